// The map-file fuzzer as a plain test program: the seed files of a corpus folder, mutated with a
// fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <random>
#include <string>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
    // Mostly edits that keep the file's shape (digits, separators, line ends), some raw bytes; a few
    // inputs are pure noise.
    return testsupport::RunFuzz(argc, argv, "map file", [](std::string& input, std::mt19937& rng) {
        testsupport::MutateTextChars(input, rng);
    });
}
