#pragma once
// Upgrade files for the tests: a body whose first block describes its image the way zefrosim's
// bootloader reads it ("ZF", length in blocks, firmware code, letter, compile time and date), and
// the 38-byte trailer with its marks, sum and size byte.

#include <cstdint>
#include <string>
#include <vector>

namespace upgradetest {

struct FileParts {
    size_t Blocks = 3;
    uint8_t Version = 0x30;
    char Letter = 'F';
    std::string Time = "11:22:33";     // 8 bytes, any values
    std::string Date = "Mar 01 2014";  // 11 bytes
    uint8_t HeaderFirmware = 0;        // the header's firmware code; 0: Version
    size_t HeaderBlocks = 0;           // the header's length; 0: Blocks
};

// Trailer bytes 36 (sum of 5..35) and 37 (size modulo 256) made right for the bytes as they are.
inline void Seal(std::vector<uint8_t>& file) {
    const size_t t = file.size() - 38;
    unsigned sum = 0;
    for (size_t i = 5; i <= 35; ++i) sum += file[t + i];
    file[t + 36] = static_cast<uint8_t>(sum);
    file[t + 37] = static_cast<uint8_t>(file.size());
}

inline std::vector<uint8_t> MakeBody(const FileParts& f) {
    std::vector<uint8_t> body(f.Blocks * 36);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 3);
    if (body.empty()) return body;
    const size_t blocks = f.HeaderBlocks ? f.HeaderBlocks : f.Blocks;
    body[0] = 'Z';
    body[1] = 'F';
    body[2] = static_cast<uint8_t>(blocks >> 8);
    body[3] = static_cast<uint8_t>(blocks);
    body[4] = f.HeaderFirmware ? f.HeaderFirmware : f.Version;
    body[5] = static_cast<uint8_t>(f.Letter);
    for (size_t i = 0; i < 8; ++i) body[6 + i] = static_cast<uint8_t>(f.Time.at(i));
    for (size_t i = 0; i < 11; ++i) body[14 + i] = static_cast<uint8_t>(f.Date.at(i));
    return body;
}

inline std::vector<uint8_t> MakeFile(const FileParts& f) {
    std::vector<uint8_t> file = MakeBody(f);
    std::vector<uint8_t> trailer(38, 0);
    for (size_t i = 0; i < 5; ++i) trailer[i] = 0x23;
    trailer[5] = 0x01;
    trailer[6] = 0x5A;
    trailer[7] = f.Version;
    trailer[8] = static_cast<uint8_t>(f.Letter);
    for (size_t i = 0; i < 8; ++i) trailer[9 + i] = static_cast<uint8_t>(f.Time.at(i));
    trailer[17] = ' ';
    for (size_t i = 0; i < 11; ++i) trailer[18 + i] = static_cast<uint8_t>(f.Date.at(i));
    file.insert(file.end(), trailer.begin(), trailer.end());
    Seal(file);
    return file;
}

}  // namespace upgradetest
