// The recording-reader fuzzer as a plain test program: the seed files of a corpus folder, mutated
// with a fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
    auto run = testsupport::FuzzRunFromArgs(argc, argv, "recording");
    if (!run) return 1;
    std::mt19937& rng = run->Rng;
    // Values at the edges: of the sample numbers, of the limit on readings, numbers that are none.
    // clang-format off
    static const char* const kValues[] = {
        "0", "1", "454", "501", "502", "-1", "5", "2147483648", "999999999.999", "-1000000000", "1000000000.01",
        "0,5", "0.5.5", "1e3", "nan", "", "-", ".5", "5.", "-0.00",
    };
    // clang-format on
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (long i = 0; i < run->Count; ++i) {
        std::string input = run->Seeds[static_cast<size_t>(i) % run->Seeds.size()];
        // Mostly edits that keep the file's shape (digits, separators, whole fields and rows), some
        // raw bytes; a few inputs are pure noise.
        const int damage = percent(rng);
        if (!testsupport::MakeNoise(input, rng, damage)) {
            const int edits = 1 + damage / 30;
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const size_t at = static_cast<size_t>(rng() % input.size());
                const size_t lineStart =
                    input.rfind('\n', at) == std::string::npos ? 0 : input.rfind('\n', at) + 1;
                const size_t newline = input.find('\n', at);
                const size_t lineEnd = newline == std::string::npos ? input.size() : newline + 1;
                switch (rng() % 8) {
                    case 0: input[at] = static_cast<char>(byte(rng)); break;
                    case 1: input.insert(at, 1, "0123456789,.-\t\r\n "[rng() % 17]); break;
                    case 2: input[at] = "0123456789"[rng() % 10]; break;
                    case 3: input.erase(at, 1); break;
                    case 4: input.erase(lineStart, lineEnd - lineStart); break;
                    case 5: input.insert(lineStart, input.substr(lineStart, lineEnd - lineStart)); break;
                    case 6: {
                        // A field from at to the next tab or line end takes an edge value.
                        const size_t fieldStart = input.find_last_of("\t\n", at) + 1;
                        const size_t fieldEnd = std::min(input.find_first_of("\t\r\n", at), input.size());
                        if (fieldStart <= fieldEnd)
                            input.replace(fieldStart, fieldEnd - fieldStart,
                                          kValues[rng() % std::size(kValues)]);
                        break;
                    }
                    default: input.resize(at); break;
                }
            }
        }
        testsupport::Feed(input);
    }
    return testsupport::FuzzDone(*run, "recording");
}
