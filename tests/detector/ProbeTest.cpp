// Probing the port for the known device kinds, played on a pseudo-terminal, and the hand-off.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>

#include "Pty.h"
#include "TempFolder.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/detector/Detector.h"

namespace {

using Bytes = std::vector<uint8_t>;
using DD = TDetectedDevice;

// A frame with its checksum appended.
Bytes Frame(Bytes bytes) {
    // The checksum is the low byte of the sum of all bytes. For example, Frame({0xD0, 0x00, 0x13})
    // appends 0xE3, since 0xD0 + 0x13 = 0xE3.
    bytes.push_back(static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u)));
    return bytes;
}

// The pseudo-terminal plays the device, and the port is opened on its path in SetUp, so every test
// probes an open port.
class DetectorProbe : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureSharedPort(port);
        port.SetDevicePath(pty.Path());
        port.Open();
    }

    // One probe with the test playing the device: once a 4-byte request has arrived, the device
    // sends reply (nothing when empty). Returns what the port sent.
    Bytes ProbeAnswering(TDetector& detector, const Bytes& reply, int& result) {
        // The device thread polls the terminal every millisecond and appends whatever the port
        // wrote. It answers once, after at least four bytes, a whole request, have arrived. It
        // runs until done is set after Probe returns.
        std::atomic<bool> done{false};
        Bytes sent;
        std::thread device([&] {
            bool answered = false;
            while (!done) {
                const Bytes got = pty.Received();
                sent.insert(sent.end(), got.begin(), got.end());
                if (!answered && sent.size() >= 4) {
                    if (!reply.empty()) pty.Send(reply);
                    answered = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        result = detector.Probe(port);
        done = true;
        device.join();
        // Bytes written after the thread's last poll are still read here, so the returned request
        // is complete.
        const Bytes rest = pty.Received();
        sent.insert(sent.end(), rest.begin(), rest.end());
        return sent;
    }

    // With no reply, every probe must find nothing, which makes this helper usable for checking
    // only what each call sends.
    Bytes ProbeSilent(TDetector& detector) {
        int result = -1;
        const Bytes sent = ProbeAnswering(detector, {}, result);
        EXPECT_EQ(result, 0);
        return sent;
    }

    testsupport::Pty pty;
    TComMultiPort port;
};

// Each Probe call sends the request of the next selected kind. After the last kind, one call sends
// nothing, and the next starts over at the first kind. With an empty selection, every call sends
// nothing.
TEST_F(DetectorProbe, OneSelectedKindPerCallThenNothingThenOverAgain) {
    const Bytes zefro30 = {0xC0, 0x01, 0x01, 0xC2}, boot30 = {0xBA, 0xE1, 0xE1, 0x7C},
                zefro40 = {0xC1, 0x01, 0x01, 0xC3}, boot40 = {0xBC, 0xE1, 0xE1, 0x7E};
    const struct {
        const char* Name;
        TDetectedDevices Devices;
        std::vector<Bytes> Requests;  // per call; empty: the call sends nothing
        // clang-format off
    } cases[] = {
        {"zefrocfg's choice", {DD::ddZefro30, DD::ddBootloader40}, {zefro30, boot40, {}, zefro30, boot40}},
        {"default", TDetector().DetectedDevices(), {zefro30, boot30, {}, zefro30}},
        {"all four", {DD::ddZefro30, DD::ddBootloader30, DD::ddZefro40, DD::ddBootloader40},
         {zefro30, boot30, zefro40, boot40, {}, zefro30}},
        {"last only", {DD::ddBootloader40}, {boot40, {}, boot40}},
        {"none", {}, {{}, {}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh detector per case starts the cycle at the first selected kind.
        TDetector detector;
        detector.SetDetectedDevices(c.Devices);
        for (size_t call = 0; call < c.Requests.size(); ++call)
            EXPECT_EQ(ProbeSilent(detector), c.Requests[call]) << c.Name << ", call " << call + 1;
    }
}

TEST_F(DetectorProbe, DefaultSelectionIsTheCurrentControllerAndItsOldLoader) {
    EXPECT_EQ(TDetector().DetectedDevices(), (TDetectedDevices{DD::ddZefro30, DD::ddBootloader30}));
    EXPECT_FALSE(TDetector().UseDevelopmentExeNames());
}

// A reply counts only when it is complete, its checksum is right and its sync byte matches the
// probed kind. Controller replies are four bytes and loader replies six. The third byte then picks
// the result. Any other reply gives result 0 and generation 0, in both the return value and
// LastResult.
TEST_F(DetectorProbe, RepliesMapToResultsAndGenerations) {
    const struct {
        const char* Name;
        DD Kind;
        Bytes Reply;
        int Result;
        int Generation;
        // clang-format off
    } cases[] = {
        {"previous generation", DD::ddZefro30, Frame({0xD0, 0x00, 0x13}), 1, 1},
        {"family 14", DD::ddZefro30, Frame({0xD0, 0x00, 0x14}), 2, 2},
        {"family 15", DD::ddZefro30, Frame({0xD0, 0x7F, 0x15}), 3, 2},
        {"family 30", DD::ddZefro30, Frame({0xD0, 0x00, 0x30}), 4, 2},
        {"unknown code", DD::ddZefro30, Frame({0xD0, 0x00, 0x22}), 0, 0},
        {"bad checksum", DD::ddZefro30, {0xD0, 0x00, 0x13, 0xE4}, 0, 0},
        {"wrong sync byte", DD::ddZefro30, Frame({0xD1, 0x00, 0x13}), 0, 0},
        {"reply one byte short", DD::ddZefro30, {0xD0, 0x00, 0x13}, 0, 0},
        {"old loader", DD::ddBootloader30, Frame({0xBB, 0x00, 0x01, 0x02, 0x03}), 7, 2},
        {"old loader, bad checksum", DD::ddBootloader30, {0xBB, 0x00, 0x01, 0x02, 0x03, 0x00}, 0, 0},
        {"next generation 35", DD::ddZefro40, Frame({0xD1, 0x00, 0x35}), 5, 3},
        {"next generation 40", DD::ddZefro40, Frame({0xD1, 0x00, 0x40}), 6, 3},
        {"next generation, other code", DD::ddZefro40, Frame({0xD1, 0x00, 0x30}), 0, 0},
        {"new loader", DD::ddBootloader40, Frame({0xBD, 0x00, 0x00, 0x00, 0x00}), 8, 3},
        {"new loader answered by a controller", DD::ddBootloader40, Frame({0xD0, 0x00, 0x14, 0x00, 0x00}), 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        TDetector detector;
        detector.SetDetectedDevices({c.Kind});
        int result = -1;
        ProbeAnswering(detector, c.Reply, result);
        EXPECT_EQ(result, c.Result) << c.Name;
        EXPECT_EQ(detector.LastResult(), c.Result) << c.Name;
        EXPECT_EQ(detector.Generation(), c.Generation) << c.Name;
        // Reading the terminal empties whatever the port sent after the helper finished.
        pty.Received();  // nothing of one case reaches the next
    }
}

TEST(DetectorClosedPort, ProbingAPortThatIsNotOpenFindsNothing) {
    TComMultiPort port;  // the searching program may probe before any port opened
    ConfigureSharedPort(port);
    TDetector detector;
    EXPECT_EQ(detector.Probe(port), 0);
    EXPECT_EQ(detector.Generation(), 0);
}

// Stale 0x55 bytes sit in the input before the probe. With up to 50, the probe drains them all and
// reads the reply. With 51, one stale byte remains where the sync byte is expected, so the result
// is 0.
TEST_F(DetectorProbe, StaleInputIsDrainedUpToFiftyBytes) {
    const Bytes answer = Frame({0xD0, 0x00, 0x13});
    const struct {
        size_t Stale;
        int Result;
    } cases[] = {{1, 1}, {50, 1}, {51, 0}};  // one byte beyond the drain spoils the sync byte
    for (const auto& c : cases) {
        TDetector detector;
        detector.SetDetectedDevices({DD::ddZefro30});
        pty.Send(Bytes(c.Stale, 0x55));
        // The pause lets the stale bytes reach the port's input before the probe starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int result = -1;
        ProbeAnswering(detector, answer, result);
        EXPECT_EQ(result, c.Result) << c.Stale << " stale bytes";
        // Let anything left over arrive, then throw it away so the next case starts clean.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        uint8_t byte = 0;
        uint32_t got = 0;
        // Reading stops at the first failed read or the first read that returns no byte.
        while (port.Read(&byte, 1, got) && got == 1) {
        }
    }
}

// Under the lsReadDataWithControl strategy, another thread must be able to lock the port within
// three seconds after a successful probe.
TEST_F(DetectorProbe, ReleasesThePortLockTheWriteKeptForReadDataWithControl) {
    port.SetThreadSafe(true);
    port.SetLockingStrategy(TComMultiPortLockingStrategy::lsReadDataWithControl);
    TDetector detector;
    detector.SetDetectedDevices({DD::ddZefro30});
    int result = -1;
    ProbeAnswering(detector, Frame({0xD0, 0x00, 0x30}), result);
    EXPECT_EQ(result, 4);

    auto other = std::async(std::launch::async, [&] {
        port.Lock();
        port.Unlock();
    });
    if (other.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        ADD_FAILURE() << "the probe kept the port locked";
        // The probe ran on this thread, so a lock it kept belongs here and must be released here
        // for the other thread to finish.
        port.Unlock();  // this thread owns it: let the other thread finish
    }
    other.wait();
}

// The hand-off after a probe: which program starts, with which arguments and where.
class HandOffTest : public DetectorProbe {
protected:
    struct Start {
        std::string Program;
        std::vector<std::string> Args;
        std::string Folder;
    };

    // The recorder stands in for starting a program. It keeps every call's program, arguments and
    // folder, and on failure it sets the error text the hand-off passes on.
    TProgramStarter Recorder(bool succeed = true) {
        return [this, succeed](const std::string& p, const std::vector<std::string>& a, const std::string& f,
                               std::string& error) {
            starts.push_back({p, a, f});
            if (!succeed) error = "could not run";
            return succeed;
        };
    }

    // Probes kind; a call that lands past the last kind probes nothing, so the next one probes it.
    void ProbeWith(TDetector& detector, DD kind, const Bytes& reply) {
        detector.SetDetectedDevices({kind});
        int result = -1;
        // A single-kind selection can leave the detector's cycle on the empty call, which sends
        // nothing. A second probe then sends the request and reads the reply.
        if (ProbeAnswering(detector, reply, result).empty()) ProbeAnswering(detector, reply, result);
    }

    detectortest::TempFolder folder;
    std::vector<Start> starts;
};

// A generation-1 controller goes to the Oxel program found in the same folder as this program. It
// starts in that folder with "/nologo", "--port" and the probed port path.
TEST_F(HandOffTest, PreviousGenerationStartsItsProgramWithNologoAndThePort) {
    const std::string self = folder.Program("zefrocfg-3.0.3.3");
    const std::string oxel = folder.Program("Oxel-1.3.0.0");
    TDetector detector(self);
    ProbeWith(detector, DD::ddZefro30, Frame({0xD0, 0x00, 0x13}));
    std::string error;
    EXPECT_TRUE(HandOff(detector, pty.Path(), error, 2, Recorder()));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Program, oxel);
    EXPECT_EQ(starts[0].Args, (std::vector<std::string>{"/nologo", "--port", pty.Path()}));
    EXPECT_EQ(starts[0].Folder, folder.Path());
}

// A generation-3 loader goes to the Zefro4 program, which gets "/nologo" alone, without the port.
TEST_F(HandOffTest, NextGenerationGetsOnlyNologo) {
    folder.Program("Zefro4-4.0.1");
    TDetector detector(folder.Program("zefrocfg-3.0.3.3"));
    ProbeWith(detector, DD::ddBootloader40, Frame({0xBD, 0x00, 0x02, 0x00, 0x00}));
    std::string error;
    EXPECT_TRUE(HandOff(detector, pty.Path(), error, 2, Recorder()));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Args, std::vector<std::string>{"/nologo"});
}

// The fourth argument is the calling program's own generation. A generation-2 controller starts
// nothing when 2 is given, but starts Another-3.0 when 1 is given.
TEST_F(HandOffTest, NothingStartsForOwnGenerationNoFileOrAFailedStart) {
    folder.Program("Oxel-1.3.0.0");
    folder.Program("Another-3.0");
    TDetector detector(folder.Program("zefrocfg-3.0.3.3"));
    std::string error;

    ProbeWith(detector, DD::ddZefro30, Frame({0xD0, 0x00, 0x14}));
    EXPECT_FALSE(HandOff(detector, pty.Path(), error, 2, Recorder())) << "this program's own generation";
    EXPECT_TRUE(starts.empty());

    // Oxel hands a generation-2 controller over to the first "*-3.0*" program.
    EXPECT_TRUE(HandOff(detector, pty.Path(), error, 1, Recorder()));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Program, folder / "Another-3.0");
    starts.clear();

    // A generation-3 controller with no "-4.0" program in the folder starts nothing and returns
    // false.
    ProbeWith(detector, DD::ddZefro40, Frame({0xD1, 0x00, 0x40}));
    EXPECT_EQ(detector.Generation(), 3);
    EXPECT_FALSE(HandOff(detector, pty.Path(), error, 2, Recorder())) << "no \"*-4.0*\" program";
    EXPECT_TRUE(starts.empty());

    // A failing starter is called once, the hand-off returns false, and the starter's error text
    // comes back in error.
    ProbeWith(detector, DD::ddZefro30, Frame({0xD0, 0x00, 0x13}));
    EXPECT_FALSE(HandOff(detector, pty.Path(), error, 2, Recorder(false)))
        << "a failed start keeps us running";
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(error, "could not run");
}

}  // namespace
