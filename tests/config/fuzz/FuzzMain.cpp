// The configuration-file fuzzer as a plain test program: the seed files of a corpus folder,
// mutated with a fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <string>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
    // Pieces an INI file is made of, and values at the edges of the ranges.
    // clang-format off
    static const char* const kPieces[] = {
        "=", "[", "]", "\r\n", ";", ",", ".", "-", "0", "1", "255", "256", "-129", "65535", "65536", "1e9",
        "nan", "[Map]", "[Model]\r\n", "M2XP1=", "CPS1=", "MapG3_0_0=1\r\n", "Ver=0000030F", "Ver=0000015A",
        "\t", " ",
    };
    // Values a line may take: the edges of the ranges, the two separators, no number.
    static const char* const kValues[] = {
        "0", "-1", "1", "127", "128", "-128", "-129", "255", "256", "65535", "65536", "-9,5", "9.9", "0,1",
        "10,5", "1e300", "", "x", "2147483648",
    };
    // clang-format on
    return testsupport::RunFuzz(argc, argv, "configuration file", [](std::string& input, std::mt19937& rng) {
        testsupport::MutateLines(input, rng, kPieces, kValues, testsupport::TValueAt::AfterEquals);
    });
}
