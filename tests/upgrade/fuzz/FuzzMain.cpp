// The upgrade-file fuzzer as a plain test program: the seed files of a corpus folder, mutated with
// a fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "FuzzDriver.h"

namespace {

// Trailer sum and size byte made right again, so that a mutation reaches the checks behind them.
void Seal(std::string& file) {
    if (file.size() < 38) return;
    const size_t t = file.size() - 38;
    unsigned sum = 0;
    for (size_t i = 5; i <= 35; ++i) sum += static_cast<uint8_t>(file[t + i]);
    file[t + 36] = static_cast<char>(sum);
    file[t + 37] = static_cast<char>(file.size());
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunFuzz(argc, argv, "upgrade file", [](std::string& input, std::mt19937& rng) {
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> percent(0, 99);
        const int damage = percent(rng);
        if (testsupport::MakeNoise(input, rng, damage)) return;
        // Mostly edits inside the trailer (its fields decide everything), some in the body, some
        // that change the length; most files are sealed again afterwards.
        const int edits = 1 + damage / 30;
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const size_t tail = std::min<size_t>(input.size(), 38);
            const size_t inTrailer = input.size() - tail + static_cast<size_t>(rng() % tail);
            const size_t anywhere = static_cast<size_t>(rng() % input.size());
            switch (rng() % 7) {
                case 0:
                case 1: input[inTrailer] = static_cast<char>(byte(rng)); break;
                case 2: input[inTrailer] = "0123456789#\x01\x14\x15"[rng() % 14]; break;
                case 3: input[anywhere] = static_cast<char>(byte(rng)); break;
                case 4: input.insert(anywhere, static_cast<size_t>(1 + rng() % 40), '\0'); break;
                case 5: input.erase(anywhere, static_cast<size_t>(1 + rng() % 40)); break;
                default: input.resize(static_cast<size_t>(rng() % (input.size() + 1))); break;
            }
        }
        if (percent(rng) < 70) Seal(input);
    });
}
