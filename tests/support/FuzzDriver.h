#pragma once
// What the fuzzers' plain test programs share: their arguments and seed files, the fixed random
// source, the loop that mutates a seed and feeds it, and the edits of text files (line by line, or
// character by character). Each program keeps its own pieces and values (what its format is made
// of) and its own edits where the format needs them.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "settings/AtomicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace testsupport {

struct TFuzzRun {
    long Count = 3000;               // argv[1]: how many inputs
    std::vector<std::string> Seeds;  // argv[2]: the corpus folder's files, in name order
    std::mt19937 Rng{20261213u};     // fixed, so a run repeats
};

// The run of a program named name; nothing (said on stderr) without seed files.
inline std::optional<TFuzzRun> FuzzRunFromArgs(int argc, char** argv, const char* name) {
    TFuzzRun run;
    if (argc > 1) run.Count = std::strtol(argv[1], nullptr, 10);
    if (argc > 2) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::string bytes;
            if (settings::ReadWholeFile(file, bytes)) run.Seeds.push_back(std::move(bytes));
        }
    }
    if (run.Seeds.empty()) {
        std::fprintf(stderr, "%s fuzz: no seed files\n", name);
        return std::nullopt;
    }
    return run;
}

inline void Feed(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

inline int FuzzDone(const TFuzzRun& run, const char* name) {
    std::printf("%s fuzz: %ld inputs over %zu seeds\n", name, run.Count, run.Seeds.size());
    return 0;
}

// The whole program of a fuzzer over seed files: each input a seed, in turn, changed by
// mutate(std::string& input, std::mt19937& rng) and fed. The exit status for main.
template <typename Mutate>
int RunFuzz(int argc, char** argv, const char* name, Mutate mutate) {
    auto run = FuzzRunFromArgs(argc, argv, name);
    if (!run) return 1;
    for (long i = 0; i < run->Count; ++i) {
        std::string input = run->Seeds[static_cast<size_t>(i) % run->Seeds.size()];
        mutate(input, run->Rng);
        Feed(input);
    }
    return FuzzDone(*run, name);
}

// A few inputs are pure noise: true when input was made so.
inline bool MakeNoise(std::string& input, std::mt19937& rng, int damage) {
    if (damage >= 3) return false;
    std::uniform_int_distribution<int> byte(0, 255);
    input.assign(static_cast<size_t>(byte(rng)) * 8, '\0');
    for (auto& c : input) c = static_cast<char>(byte(rng));
    return true;
}

// Where a line edit puts one of the values: after the line's '=' (INI files), or over the field
// of TAB-separated columns that holds the edited position.
enum class TValueAt { AfterEquals, Field };

// Edits of a line-shaped file that mostly keep its shape: pieces of lines and digits put in, raw
// bytes, whole lines dropped or doubled, a value replaced by one of values, the end cut.
inline void MutateLines(std::string& input, std::mt19937& rng, std::span<const char* const> pieces,
                        std::span<const char* const> values, TValueAt valueAt) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    const int damage = percent(rng);
    if (MakeNoise(input, rng, damage)) return;
    const int edits = 1 + damage / 30;
    for (int e = 0; e < edits && !input.empty(); ++e) {
        const size_t at = static_cast<size_t>(rng() % input.size());
        const size_t lineStart = input.rfind('\n', at) == std::string::npos ? 0 : input.rfind('\n', at) + 1;
        const size_t newline = input.find('\n', at);
        const size_t lineEnd = newline == std::string::npos ? input.size() : newline + 1;
        switch (rng() % 8) {
            case 0: input[at] = static_cast<char>(byte(rng)); break;
            case 1: input.insert(at, pieces[rng() % pieces.size()]); break;
            case 2: input[at] = "0123456789"[rng() % 10]; break;
            case 3: input.erase(at, 1); break;
            case 4: input.erase(lineStart, lineEnd - lineStart); break;
            case 5: input.insert(lineStart, input.substr(lineStart, lineEnd - lineStart)); break;
            case 6: {
                if (valueAt == TValueAt::AfterEquals) {
                    const size_t equals = input.find('=', lineStart);
                    const size_t valueEnd = input.find_first_of("\r\n", lineStart);
                    if (equals < valueEnd && valueEnd != std::string::npos)
                        input.replace(equals + 1, valueEnd - equals - 1, values[rng() % values.size()]);
                } else {
                    const size_t fieldStart = input.find_last_of("\t\n", at) + 1;
                    const size_t fieldEnd = std::min(input.find_first_of("\t\r\n", at), input.size());
                    if (fieldStart <= fieldEnd)
                        input.replace(fieldStart, fieldEnd - fieldStart, values[rng() % values.size()]);
                }
                break;
            }
            default: input.resize(at); break;
        }
    }
}

// Edits of a text file character by character, mostly keeping its shape (digits, separators, line
// ends), some raw bytes, the end cut; where pieces are given, some edits put one of them in (a
// format's marker lines).
inline void MutateTextChars(std::string& input, std::mt19937& rng, std::span<const char* const> pieces = {}) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    const int damage = percent(rng);
    if (MakeNoise(input, rng, damage)) return;
    const int edits = 1 + damage / 40;
    for (int e = 0; e < edits && !input.empty(); ++e) {
        const size_t at = static_cast<size_t>(rng() % input.size());
        switch (rng() % (pieces.empty() ? 5 : 6)) {
            case 0: input[at] = static_cast<char>(byte(rng)); break;
            case 1: input.resize(at); break;
            case 2: input.insert(at, 1, "0123456789,.-\t\r\n "[rng() % 17]); break;
            case 3: input[at] = "0123456789"[rng() % 10]; break;
            case 5: input.insert(at, pieces[rng() % pieces.size()]); break;
            default: input.erase(at, 1); break;
        }
    }
}

}  // namespace testsupport
