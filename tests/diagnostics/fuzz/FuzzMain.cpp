// The recording-reader fuzzer as a plain test program: the seed files of a corpus folder, mutated
// with a fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <random>
#include <string>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
    // Mostly edits that keep the file's shape (digits, separators, whole fields and rows), some raw
    // bytes; a few inputs are pure noise. Values at the edges: of the sample numbers, of the limit on
    // readings, numbers that are none.
    // clang-format off
    static const char* const kPieces[] = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ",", ".", "-", "\t", "\r", "\n", " ",
    };
    static const char* const kValues[] = {
        "0", "1", "454", "501", "502", "-1", "5", "2147483648", "999999999.999", "-1000000000", "1000000000.01",
        "0,5", "0.5.5", "1e3", "nan", "", "-", ".5", "5.", "-0.00",
    };
    // clang-format on
    return testsupport::RunFuzz(argc, argv, "recording", [](std::string& input, std::mt19937& rng) {
        testsupport::MutateLines(input, rng, kPieces, kValues, testsupport::TValueAt::Field);
    });
}
