// The update against zefrosim on its pseudo-terminal through the real port: a whole update leaves
// the file's body as the controller's image and its firmware running; each failure stops at once
// with its messages and leaves the controller in its bootloader or its old firmware; a line cut in
// the middle of the blocks is followed by an update that succeeds. And the bootloader's receive
// routine on a line the test plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Pty.h"
#include "SimProcess.h"
#include "UpgradeFiles.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "upgrade/Bootloader40DataManager.h"
#include "upgrade/Upgrade.h"

namespace {

using upgradetest::FileParts;
using Bytes = std::vector<uint8_t>;
using Messages = std::vector<std::string>;

const std::string kNoResponse = "Urządzenie nie odpowiada";
const std::string kUpdated = "Oprogramowanie urządzenia zostało pomyślnie zaktualizowane.";
// The simulator's own firmware before any update.
const std::string kFactoryDescription = "30F (10:24:31 Feb 17 2013)";

class UpgradeAgainstSim : public testing::Test {
protected:
    sim::SimProcess simulator;
    TComMultiPort port;
    std::filesystem::path imagePath =
        std::filesystem::temp_directory_path() / ("upgrade-image-" + std::to_string(::getpid()));
    Messages messages;
    std::vector<int> waits;
    std::vector<std::string> trace;
    bool erase = true;
    upgrade::TUpgradeHooks hooks;

    void Start(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--no-pace", "--image-out", imagePath.string()});
        std::string error;
        ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(simulator.PortPath());
        port.Open();
        hooks.Show = [this](const std::string& text, upgrade::TMessageCaption) { messages.push_back(text); };
        hooks.Wait = [this](int ms) { waits.push_back(ms); };
        hooks.Trace = [this](const std::string& line) { trace.push_back(line); };
        hooks.BeforeErase = [this] { return erase; };
        upgrade::SetInBootloader(false);
        upgrade::ResetTexts();
    }
    void TearDown() override { std::filesystem::remove(imagePath); }

    static upgrade::TUpgradeFile File(const FileParts& parts) {
        std::string message;
        auto file = upgrade::ParseUpgradeFile(upgradetest::MakeFile(parts), message);
        EXPECT_TRUE(file) << message;
        return file ? *file : upgrade::TUpgradeFile{};
    }
    upgrade::TUpgradeResult Update(const upgrade::TUpgradeFile& file) {
        messages.clear();
        waits.clear();
        return upgrade::RunUpdate(port, file, hooks);
    }
    // What the controller runs after leaving its bootloader ("-" while it stays there).
    std::string RunningFirmware() {
        upgrade::LeaveBootloader(port, hooks);
        messages.clear();
        return upgrade::ConnectToBootloader(port, hooks).View.DeviceDescription;
    }
    // The programmed image, once the simulator has ended.
    Bytes Image() {
        simulator.Stop();
        std::ifstream in(imagePath, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Traced(const std::string& line) const {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    // The lines appear in the trace in this order (others between them).
    bool TracedInOrder(const std::vector<std::string>& lines) const {
        auto at = trace.begin();
        for (const auto& line : lines) {
            at = std::find(at, trace.end(), line);
            if (at == trace.end()) return false;
            ++at;
        }
        return true;
    }
};

TEST_F(UpgradeAgainstSim, WholeUpdateProgramsTheBodyAndStartsTheNewFirmware) {
    for (size_t blocks : {1u, 4u}) {
        SCOPED_TRACE(blocks);
        Start();
        const auto file = File({blocks, 0x15, 'E', "09:08:07", "Jan 02 2015"});
        const auto r = Update(file);
        EXPECT_TRUE(r.Ok);
        EXPECT_EQ(messages, Messages{kUpdated});
        EXPECT_EQ(r.Message, kUpdated);
        EXPECT_EQ(r.View.DeviceDescription, "15E (09:08:07 Jan 02 2015)");
        EXPECT_EQ(r.View.FirmwareVersion, "15E");
        EXPECT_EQ(r.View.BootloaderVersion, "2.1");
        EXPECT_TRUE(r.View.InBootloader) << "connected again afterwards";
        // Into the bootloader and back for the identity, the header's 10 ms, the erase of block 0,
        // before the reset, after it, and the second connection.
        EXPECT_EQ(waits, (std::vector<int>{900, 100, 10, 3000, 100, 900, 900, 100}));
        // The way in, the bootloader's and the application's replies, the header's bytes 4-7 and
        // the first block of the loop, in the trace's two shapes.
        EXPECT_TRUE(Traced("208 226 0 178 - D0 E2 00 B2"));
        EXPECT_TRUE(Traced("189 225 2 1 0 161- BD E1 02 01 00 A1"));
        EXPECT_TRUE(Traced("208 1 48 1- D0 01 30 01"));
        EXPECT_TRUE(Traced("21 69 48 57 - 15 45 30 39"));
        EXPECT_TRUE(Traced("188 230 90 70 - BD FF 00 BC"));
        // The steps' replies in their order: init, header, erase 1 and 0, write defaults 1, EEPROM
        // erase, init, the first block.
        EXPECT_TRUE(TracedInOrder(
            {"189 226 0 159 - BD E2 00 9F", "21 69 48 57 - 15 45 30 39", "189 255 0 188 - BD FF 00 BC",
             "189 227 0 160 - BD E3 00 A0", "189 227 0 160 - BD E3 00 A0", "189 232 1 166 - BD E8 01 A6",
             "189 228 0 161 - BD E4 00 A1", "189 226 0 159 - BD E2 00 9F", "188 230 90 70 - BD FF 00 BC"}));
        upgrade::LeaveBootloader(port, hooks);
        const auto body = file.Body();
        EXPECT_EQ(Image(), Bytes(body.begin(), body.end())) << "exactly the body's blocks, no trailer";
    }
}

TEST_F(UpgradeAgainstSim, AFailingStepStopsTheUpdateAtOnce) {
    FileParts foreign;
    foreign.HeaderFirmware = 0x13;
    FileParts overlong;
    overlong.HeaderBlocks = 2;
    const struct {
        const char* Name;
        FileParts Parts;
        bool Erase;
        Messages Said;
        size_t ImageBlocks;
        std::string Afterwards;  // what the controller runs when it leaves the bootloader
    } cases[] = {
        {"header refused", foreign, true, {"Incorrect file version"}, 0, kFactoryDescription},
        {"block refused",
         overlong,
         true,
         {"Error-pbf", kNoResponse + " -pbf"},
         2,
         "30F (11:22:33 Mar 01 2014)"},
        {"backup refused", {}, false, {}, 0, kFactoryDescription},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        erase = c.Erase;
        const auto r = Update(File(c.Parts));
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(messages, c.Said);
        EXPECT_EQ(r.Message, c.Said.empty() ? "" : c.Said.back());
        EXPECT_TRUE(r.View.InBootloader);
        EXPECT_EQ(RunningFirmware(), c.Afterwards);
        EXPECT_EQ(Image().size(), c.ImageBlocks * 36);
    }
}

TEST_F(UpgradeAgainstSim, AnUpdateCutInTheBlocksIsFollowedByOneThatSucceeds) {
    const auto file = File({4, 0x30, 'G', "12:00:00", "Dec 13 2026"});
    for (const char* cut : {"0", "1", "3"}) {
        SCOPED_TRACE(cut);
        Start({"--cut-after-block", cut});
        const auto first = Update(file);
        EXPECT_FALSE(first.Ok);
        EXPECT_EQ(messages, Messages{kNoResponse + " -pbf"}) << "no reply: no 'Error-pbf'";
        EXPECT_TRUE(first.View.InBootloader);
        const auto second = Update(file);
        EXPECT_TRUE(second.Ok);
        EXPECT_EQ(second.View.DeviceDescription, "30G (12:00:00 Dec 13 2026)");
        upgrade::LeaveBootloader(port, hooks);
        const auto body = file.Body();
        EXPECT_EQ(Image(), Bytes(body.begin(), body.end()));
    }
}

// The bootloader's reply may follow one stray byte, not two; a wrong sum leaves the version zero.
TEST(BootReply, SkipsOneStrayByteAndNoMore) {
    const Bytes version{0xBD, 0xE1, 0x02, 0x01, 0x00, 0xA1};
    const struct {
        Bytes Before;
        uint8_t Sum;
        bool Ok;
        uint8_t Major;
    } cases[] = {
        {{}, 0xA1, true, 2},
        {{0x55}, 0xA1, true, 2},
        {{0x55, 0x56}, 0xA1, false, 0},
        {{}, 0xA2, false, 0},
    };
    for (const auto& c : cases) {
        testsupport::Pty line;
        TComMultiPort port;
        ConfigureSharedPort(port);
        port.SetDevicePath(line.Path());
        port.Open();
        Bytes sent = c.Before;
        sent.insert(sent.end(), version.begin(), version.end() - 1);
        sent.push_back(c.Sum);
        line.Send(sent);
        auto& boot = upgrade::Bootloader40Manager();
        boot.Bind(&port, {});
        EXPECT_EQ(boot.ReadBootloaderVersion(), c.Ok);
        EXPECT_EQ(boot.Version()[0], c.Major);
        EXPECT_EQ(line.Received(), (Bytes{0xBC, 0xE1, 0xE1, 0x7E}));
        boot.Bind(nullptr, {});
    }
}

}  // namespace

// A block's reply: byte 2 must be 0; a header block also needs byte 1 = 0xFF. The request for 36
// zero bytes ends with the sum 0xA2.
TEST(BootReply, AHeaderBlockNeedsItsOwnEcho) {
    const struct {
        uint8_t Echo;
        uint8_t Status;
        bool Header;
        bool Ok;
    } cases[] = {
        {0xE6, 0, false, true}, {0xE6, 0, true, false},  {0xFF, 0, true, true},
        {0xFF, 0, false, true}, {0xE6, 1, false, false}, {0xFF, 1, true, false},
    };
    for (const auto& c : cases) {
        testsupport::Pty line;
        TComMultiPort port;
        ConfigureSharedPort(port);
        port.SetDevicePath(line.Path());
        port.Open();
        line.Send({0xBD, c.Echo, c.Status, static_cast<uint8_t>(0xBD + c.Echo + c.Status)});
        auto& boot = upgrade::Bootloader40Manager();
        boot.Bind(&port, {}, [](int) {});
        EXPECT_EQ(boot.ProgramBlock(Bytes(36, 0), c.Header), c.Ok) << int(c.Echo) << " " << c.Header;
        Bytes request{0xBC, 0xE6};
        request.resize(38, 0);
        request.push_back(0xA2);
        EXPECT_EQ(line.Received(), request);
        boot.Bind(nullptr, {});
    }
}
