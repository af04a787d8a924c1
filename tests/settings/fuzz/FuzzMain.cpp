// The language-folder fuzzer as a plain test program: a fixed-seed corpus of mutated language
// files and mutated JPEG pictures. Argument: the number of inputs (default 3000).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "JpegTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    // A non-numeric argument gives 0, so no input is run.
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    const std::string language =
        "FileVersion=3.0.3.3\r\nFoo=Bar\r\n[FormMain]=Caption\r\nCmbKnfInjType=^\r\nCmbKnfInjType=One\r\n"
        "LblOdcVbat=|Short||Line 1||Line "
        "2\r\n[FormInjTest]\r\nstrX=Y\r\n[Strings]\r\nstrComError=\xB9\xE6\r\n";
    const std::string picture = settingstest::MakeJpeg(24, 16, 0, 0, 0, true);
    // A fixed seed makes every run feed the same corpus.
    std::mt19937 rng(20261213u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (long i = 0; i < count; ++i) {
        // Odd inputs start from the JPEG, even ones from the language text.
        const bool jpeg = (i & 1) != 0;
        std::string input = jpeg ? picture : language;
        // Flip, cut or insert bytes; a few inputs are pure noise.
        const int damage = percent(rng);
        // Damage 0-4, 5 of the 100 values, replaces the input by 0 to 1020 random bytes (byte
        // times 4).
        if (damage < 5) {
            input.assign(static_cast<size_t>(byte(rng)) * 4, '\0');
            for (auto& c : input) c = static_cast<char>(byte(rng));
        } else {
            // Damage 5-99 gives 1 to 10 edits; damage 47, say, gives 1 + 4 = 5. The loop stops
            // early once a cut empties the input.
            const int edits = 1 + damage / 10;
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const size_t at = static_cast<size_t>(rng() % input.size());
                switch (rng() % 4) {
                    case 0: input[at] = static_cast<char>(byte(rng)); break;
                    case 1: input.resize(at); break;
                    // Inserts one of the characters the language files use as markup, so the
                    // parser meets broken keys, lists and sections.
                    case 2: input.insert(at, 1, static_cast<char>("=|^[]\r\n"[rng() % 7])); break;
                    default: input.insert(at, 1, static_cast<char>(byte(rng))); break;
                }
            }
        }
        std::vector<uint8_t> data(input.size() + 1);
        // Byte 0 is the selector LLVMFuzzerTestOneInput reads: bit 0 picks the JPEG (1) or the
        // language file, and the random upper bits pick the language code.
        data[0] = static_cast<uint8_t>((jpeg ? 1 : 0) | (byte(rng) & 0xFE));
        std::copy(input.begin(), input.end(), data.begin() + 1);
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("language folder fuzz: %ld inputs\n", count);
    return 0;
}
