// The card-file fuzzer as a plain test program: the seed files of a corpus folder, mutated with a
// fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "settings/AtomicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    std::vector<std::string> seeds;
    if (argc > 2) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::string bytes;
            if (settings::ReadWholeFile(file, bytes)) seeds.push_back(std::move(bytes));
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "card file fuzz: no seed files\n");
        return 1;
    }
    // Pieces an INI file is made of, and values at the edges of the ranges.
    // clang-format off
    static const char* const kPieces[] = {
        "=", "[", "]", "\r\n", ";", "\"", "'", " ", "\t", "[Page]\r\n", "[Company]\r\n", "[page]\r\n",
        "MemIle=", "MemStr0=", "MemStr199=", "MemStr200=", "CmbData.Date=", "EdtKodVIN=", "Adress=", "\xC5\xBC",
        "\xC5", "\xBF", "\xEF\xBB\xBF",
    };
    // Values a line may take: counts at the edges, dates of every order, quotes, long and foreign texts.
    static const char* const kValues[] = {
        "0", "-1", "199", "200", "201", "2147483647", "2147483648", "$7FFFFFFF", "29.02.2024", "29.02.2023",
        "2/29/24", "2024-02-29", "31.04.2005", "1.1.1", "\"\"", "\"a\"", "'x", "", "  ", "VVVVVVVVVVVVVVVVVVVVVVV",
        "\xA3\xF3" "d\x9F", "\xC5\xBC\xC3\xB3\xC5\x82w",
    };
    // clang-format on
    std::mt19937 rng(20261213u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (long i = 0; i < count; ++i) {
        std::string input = seeds[static_cast<size_t>(i) % seeds.size()];
        // Mostly edits that keep the file's shape (pieces of lines, digits), some raw bytes, whole
        // lines dropped or doubled; a few inputs are pure noise.
        const int damage = percent(rng);
        if (damage < 3) {
            input.assign(static_cast<size_t>(byte(rng)) * 8, '\0');
            for (auto& c : input) c = static_cast<char>(byte(rng));
        } else {
            const int edits = 1 + damage / 30;
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const size_t at = static_cast<size_t>(rng() % input.size());
                const size_t lineStart =
                    input.rfind('\n', at) == std::string::npos ? 0 : input.rfind('\n', at) + 1;
                const size_t newline = input.find('\n', at);
                const size_t lineEnd = newline == std::string::npos ? input.size() : newline + 1;
                switch (rng() % 8) {
                    case 0: input[at] = static_cast<char>(byte(rng)); break;
                    case 1: input.insert(at, kPieces[rng() % std::size(kPieces)]); break;
                    case 2: input[at] = "0123456789"[rng() % 10]; break;
                    case 3: input.erase(at, 1); break;
                    case 4: input.erase(lineStart, lineEnd - lineStart); break;
                    case 5: input.insert(lineStart, input.substr(lineStart, lineEnd - lineStart)); break;
                    case 6: {
                        const size_t equals = input.find('=', lineStart);
                        const size_t valueEnd = input.find_first_of("\r\n", lineStart);
                        if (equals < valueEnd && valueEnd != std::string::npos)
                            input.replace(equals + 1, valueEnd - equals - 1,
                                          kValues[rng() % std::size(kValues)]);
                        break;
                    }
                    default: input.resize(at); break;
                }
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::printf("card file fuzz: %ld inputs over %zu seeds\n", count, seeds.size());
    return 0;
}
