// Upgrade files: the trailer's checks in their order with their messages, the file's description,
// and files that cannot be used at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "UpgradeFiles.h"
#include "upgrade/Upgrade.h"

namespace {

using upgradetest::FileParts;
using upgradetest::MakeFile;
using Bytes = std::vector<uint8_t>;

// Trailer byte i of a file.
uint8_t& T(Bytes& file, size_t i) { return file[file.size() - 38 + i]; }

// Each row damages one part of a valid file and expects the message of the earliest check that
// fails. Rows that call Seal make the sum (byte 36) and size byte (37) right again, so the damaged
// field refuses rather than the sum or size. The first row shows that the size byte is checked
// before the marks, and a 37-byte file gets a different message from an empty one.
TEST(UpgradeFile, RefusesByTheFirstFailingCheck) {
    const struct {
        const char* Name;
        // Damage edits the file in place through T, whose index counts from the start of the
        // 38-byte trailer.
        std::function<void(Bytes&)> Damage;
        const char* Message;
    } cases[] = {
        {"size byte wrong, marks too: the size is looked at first",
         [](Bytes& f) { T(f, 37) ^= 1, T(f, 2) = '*'; }, "Wrong file or file corrupted"},
        {"a mark missing", [](Bytes& f) { T(f, 4) = '*', upgradetest::Seal(f); }, "Incompatible file format"},
        {"sum wrong", [](Bytes& f) { T(f, 36) ^= 0x40; }, "Incompatible file format"},
        {"a byte under the sum changed", [](Bytes& f) { T(f, 20) ^= 1; }, "Incompatible file format"},
        {"version 14", [](Bytes& f) { T(f, 7) = 0x14, upgradetest::Seal(f); },
         "Required firmware version: 15\nFound version: 14"},
        {"version 0A prints as %x", [](Bytes& f) { T(f, 7) = 0x0A, upgradetest::Seal(f); },
         "Required firmware version: 15\nFound version: a"},
        {"body not whole blocks", [](Bytes& f) { f.insert(f.begin(), 0x00), upgradetest::Seal(f); },
         "Plik aktualizacji jest uszkodzony: oprogramowanie w nim nie składa się z pełnych bloków po 36 "
         "bajtów."},
        {"no body", [](Bytes& f) { f.erase(f.begin(), f.end() - 38), upgradetest::Seal(f); },
         "Plik aktualizacji nie zawiera oprogramowania."},
        {"shorter than the trailer", [](Bytes& f) { f.resize(37); }, "File error 2 [Count<>BufferSize]"},
        {"empty", [](Bytes& f) { f.clear(); }, "Plik aktualizacji nie zawiera oprogramowania."},
    };
    // Every row starts from a fresh default file (3 blocks, version 0x30), so damages never add
    // up.
    for (const auto& c : cases) {
        Bytes file = MakeFile({});
        c.Damage(file);
        std::string message;
        EXPECT_FALSE(upgrade::ParseUpgradeFile(file, message)) << c.Name;
        EXPECT_EQ(message, c.Message) << c.Name;
    }
    // Version 0x15 is accepted where 0x14 was refused above, pinning the lower bound between them.
    std::string message;
    FileParts lowest;
    lowest.Version = 0x15;
    EXPECT_TRUE(upgrade::ParseUpgradeFile(MakeFile(lowest), message)) << message;
}

// The description is the version as two hex digits and the letter, then the trailer's time and
// date in brackets. In the second row, bytes 0x01 and 0xFF print as '?' inside the text form. In
// the last two rows, even the printable 'A0000000' and '12345678901' come out as hex, with ' : '
// between time and date, so printability alone does not pick the form.
TEST(UpgradeFile, DescribesTheFirmwareAsTextOrAsHexBytes) {
    const struct {
        FileParts Parts;
        const char* Description;
    } cases[] = {
        {{3, 0x15, 'F', "10:24:31", "Feb 17 2013"}, "15F (10:24:31 Feb 17 2013)"},
        {{3, 0x30, 'E', "0\x01\xFF:00:0", "Feb 17 2013"}, "30E (0??:00:0 Feb 17 2013)"},
        {{3, 0x15, 'F', "\x01\x02\x03\x04\x05\x06\x07\x08", "\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14"},
         "15F (01 02 03 04 05 06 07 08 : 0A 0B 0C 0D 0E 0F 10 11 12 13 14)"},
        {{3, 0x15, 'F', "A0000000", "12345678901"},
         "15F (41 30 30 30 30 30 30 30 : 31 32 33 34 35 36 37 38 39 30 31)"},
    };
    for (const auto& c : cases) {
        std::string message;
        const auto file = upgrade::ParseUpgradeFile(MakeFile(c.Parts), message);
        ASSERT_TRUE(file) << message;
        EXPECT_EQ(file->Description, c.Description);
        EXPECT_EQ(file->VersionCode, c.Parts.Version);
        // The body leaves out the 38-byte trailer: 3 blocks give 108 bytes.
        EXPECT_EQ(file->Body().size(), c.Parts.Blocks * 36);
    }
}

TEST(UpgradeFile, NamesAFileItCannotRead) {
    // The folder's name carries the process id, so parallel runs of the test do not share it.
    const auto dir = std::filesystem::temp_directory_path() / ("upgrade-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder.upg");
    // A zero-byte file starts with the same message as an empty byte vector given to
    // ParseUpgradeFile.
    std::ofstream(dir / "empty.upg").close();
    {
        const Bytes good = MakeFile({});
        std::ofstream(dir / "good.upg", std::ios::binary)
            .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    }
    const struct {
        const char* Name;
        const char* Starts;
    } cases[] = {
        {"folder.upg", "To jest folder, a nie plik aktualizacji:\n"},
        {"empty.upg", "Plik aktualizacji nie zawiera oprogramowania.\n"},
        {"missing.upg", "Nie można odczytać pliku aktualizacji:\n"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(upgrade::ReadUpgradeFile(dir / c.Name, message)) << c.Name;
        EXPECT_TRUE(message.starts_with(c.Starts)) << message;
        // Every refusal names the file as well as the reason.
        EXPECT_NE(message.find(c.Name), std::string::npos) << message;
    }
    std::string message;
    const auto file = upgrade::ReadUpgradeFile(dir / "good.upg", message);
    ASSERT_TRUE(file) << message;
    // An accepted file keeps the path it was read from.
    EXPECT_EQ(file->Path, dir / "good.upg");
    std::filesystem::remove_all(dir);
}

}  // namespace
