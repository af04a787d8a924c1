// Oxel's configuration-file fuzzer as a plain test program: the seed files of a corpus folder,
// mutated with a fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <string>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
    // Pieces an INI file is made of, and values at the edges of the fields' ranges.
    // clang-format off
    static const char* const kPieces[] = {
        "=", "[", "]", "\r\n", ";", ",", ".", "-", "0", "1", "255", "256", "65535", "65536", "1e9", "nan",
        "inf", "[Model]\r\n", "[Config]\r\n", "[Info]\r\n", "Mult=", "P4=", "E1=", "T=", "InjSW=", "\t", " ",
    };
    static const char* const kValues[] = {
        "0", "-1", "1", "3", "8", "9", "15", "16", "63,99", "64", "175", "-175,3", "350", "351", "1499", "1500",
        "-100", "-101", "255", "256", "65535", "65536", "9.9", "0,1", "1e300", "", "x", "$FF", "0x10",
    };
    // clang-format on
    return testsupport::RunFuzz(
        argc, argv, "Oxel configuration file", [](std::string& input, std::mt19937& rng) {
            testsupport::MutateLines(input, rng, kPieces, kValues, testsupport::TValueAt::AfterEquals);
        });
}
