// The card-file fuzzer as a plain test program: the seed files of a corpus folder, mutated with a
// fixed seed. Arguments: the number of inputs (default 3000) and the corpus folder.

#include <string>

#include "FuzzDriver.h"

int main(int argc, char** argv) {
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
    return testsupport::RunFuzz(argc, argv, "card file", [](std::string& input, std::mt19937& rng) {
        testsupport::MutateLines(input, rng, kPieces, kValues, testsupport::TValueAt::AfterEquals);
    });
}
