// Oxel's map-file fuzzer as a plain test program: the seed files of a corpus folder, mutated with a
// fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <random>
#include <string>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
    auto run = testsupport::FuzzRunFromArgs(argc, argv, "Oxel map file");
    if (!run) return 1;
    std::mt19937& rng = run->Rng;
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (long i = 0; i < run->Count; ++i) {
        std::string input = run->Seeds[static_cast<size_t>(i) % run->Seeds.size()];
        // Mostly edits that keep the file's shape (digits, separators, line ends), some raw bytes
        // (which in a scrambled seed garble a whole region); a few inputs are pure noise.
        const int damage = percent(rng);
        if (!testsupport::MakeNoise(input, rng, damage)) {
            const int edits = 1 + damage / 40;
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const size_t at = static_cast<size_t>(rng() % input.size());
                switch (rng() % 6) {
                    case 0: input[at] = static_cast<char>(byte(rng)); break;
                    case 1: input.resize(at); break;
                    case 2: input.insert(at, 1, "0123456789,.-\t\r\n "[rng() % 17]); break;
                    case 3: input[at] = "0123456789"[rng() % 10]; break;
                    case 4: input.insert(at, rng() % 2 ? "\r\nLPG\r\n" : "\r\nPETROL\r\n"); break;
                    default: input.erase(at, 1); break;
                }
            }
        }
        testsupport::Feed(input);
    }
    return testsupport::FuzzDone(*run, "Oxel map file");
}
