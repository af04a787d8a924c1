// The reply fuzzer as a plain test program: a fixed-seed corpus of mostly well-formed replies
// with noise, run for a bounded number of inputs. Argument: the number of inputs (default 3000).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    std::mt19937 rng(20261213u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 2048);
    std::uniform_int_distribution<int> percent(0, 99);
    for (long i = 0; i < count; ++i) {
        std::vector<uint8_t> input(static_cast<size_t>(length(rng)));
        // Most control bytes ask for well-formed replies, so decoding is reached deep into the
        // reconnection; a share of raw, short, stray and corrupt replies breaks in everywhere.
        const int wellFormed = percent(rng);
        for (auto& b : input) {
            b = static_cast<uint8_t>(byte(rng));
            if (percent(rng) < wellFormed) b = static_cast<uint8_t>((b & 0x7F) | 0x80);
            if (percent(rng) < wellFormed) b = static_cast<uint8_t>(b & 0x9F);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("reply fuzz: %ld inputs\n", count);
    return 0;
}
