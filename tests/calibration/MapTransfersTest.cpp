// The maps' exchanges against zefrosim: the requests each family and revision gets for reading,
// clearing, the collection range and the writes, and what reads back afterwards.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "calibration/MapTransfers.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

namespace calibration {
namespace {

using Requests = std::vector<std::string>;

// a is taken by value, so the caller's list is copied, extended with b and returned.
Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "DC 00" ... "DC 27": one request per bin of a stored table.
Requests BinRequests(const char* code) {
    // For each bin n from 0 to StoredMapBins - 1, the request is the code followed by n as two
    // uppercase hex digits.
    Requests r;
    char text[8];
    for (int n = 0; n < StoredMapBins; ++n) {
        std::snprintf(text, sizeof text, "%s %02X", code, n);
        r.push_back(text);
    }
    return r;
}

// Each word is written as its high byte, then its low byte, each followed by a space, so 0x1403
// becomes "14 03 ". This is how the state's [memory] lines are given.
std::string Hex(const std::vector<uint16_t>& words) {
    std::string s;
    char text[8];
    for (uint16_t w : words) {
        std::snprintf(text, sizeof text, "%02X %02X ", w >> 8, w & 0xFF);
        s += text;
    }
    return s;
}

// Point words at 0.2 .. 0.9 bar of the other sensor kind, every range, distinct times.
std::vector<uint16_t> PointWords(int count, int firstTime) {
    std::vector<uint16_t> words;
    // i % 8 goes into the top three bits, i % 20 into bits 7 to 12, and firstTime + i into the low
    // seven bits. For example, i = 9 with firstTime = 1 gives 1<<13 | 9<<7 | 10. The callers keep
    // firstTime + i below 128 so it stays in its field.
    for (int i = 0; i < count; ++i)
        words.push_back(static_cast<uint16_t>((i % 8) << 13 | (i % 20) << 7 | (firstTime + i)));
    return words;
}

// 1.20 bar: off the axis of a standard engine.
constexpr uint16_t kPointAt12Bar = 2 << 13 | 31 << 7 | 40;

// Three words per bin: a time of 200 + 10n, with bit 15 set only for the first validBins bins,
// then n, then 2n. With validBins = 3, bin 2 gives 0x8000 | 220 and bin 3 gives a plain 230.
std::vector<uint16_t> StoredWords(int validBins) {
    std::vector<uint16_t> words;
    for (int n = 0; n < StoredMapBins; ++n) {
        const uint16_t time = static_cast<uint16_t>(200 + 10 * n);
        words.insert(words.end(), {static_cast<uint16_t>(n < validBins ? 0x8000 | time : time),
                                   static_cast<uint16_t>(n), static_cast<uint16_t>(2 * n)});
    }
    return words;
}

// Decimal words separated by spaces, the form used by the state's [storedmap] lines.
std::string Numbers(const std::vector<uint16_t>& words) {
    std::string s;
    for (uint16_t w : words) s += std::to_string(w) + " ";
    return s;
}

// Each test sets state before Start. Start writes state to a file, launches the simulator on it,
// and connects. ExpectSince then checks the requests the simulator logged.
class MapsOverSimulator : public ::testing::Test {
protected:
    // Starts the simulator with the maps of the state and connects; with recordAs the record
    // claims that firmware instead (to see a transfer the simulator does not answer).
    void Start(std::vector<std::string> args, uint8_t recordAs = 0) {
        // The process id in the name keeps separate test processes from sharing log and state
        // files.
        const std::string base = ::testing::TempDir() + "zefrosim-map-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".state";
        // The state file is written before launch, because the simulator is given its path on the
        // command line.
        std::ofstream(statePath) << state;
        args.insert(args.end(), {"--no-pace", "--engine", "off", "--log", logPath, "--state", statePath});
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // data and the link are reset on every Start, so the tests that Stop and Start again in a
        // loop begin each case without what the previous case left.
        data = TZefroData{};
        manager.Link = TLinkState{};
        ASSERT_TRUE(session::Connect(manager, 1));
        // The firmware is overridden after Connect has filled data. The simulator still answers as
        // its own firmware while the transfers choose requests for recordAs.
        if (recordAs != 0) data.FirmwareVersion = recordAs;
        // The mark is taken after connecting, so the connect exchange is never part of what
        // ExpectSince compares.
        mark = Logged().size();
    }
    void Stop() {
        sim.Stop();
        ::unlink(logPath.c_str());
        ::unlink(statePath.c_str());
    }
    void TearDown() override { Stop(); }

    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        // Only lines starting with "> C0 " count. The five-character prefix and the last three
        // characters are cut off, leaving the request bytes.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }
    // The requests since the last call, each cut to the length of the expected one.
    void ExpectSince(const Requests& expected) {
        const Requests all = Logged();
        // min guards against a log shorter than the mark. The mark then moves to the end, so the
        // next call sees only newer requests.
        const Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        ASSERT_EQ(got.size(), expected.size()) << Joined(got);
        // Each logged request is compared only up to the length of the expected one. For example,
        // "32 00 C8" matches a write whatever bytes follow it.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i])
                << "request " << i << ": " << Joined(got);
    }
    static std::string Joined(const Requests& r) {
        std::string s;
        for (const auto& x : r) s += "[" + x + "] ";
        return s;
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    // manager is built from port and data, so both must be declared before it.
    TDataManager manager{port, data};
    std::string logPath;
    std::string statePath;
    std::string state;
    // The number of logged requests already checked by ExpectSince.
    size_t mark = 0;
};

// ---------------------------------------------------------------- reading

TEST_F(MapsOverSimulator, CurrentFamilyReadsPagesOfSixteenAndTheStoredMap) {
    // Twenty petrol points, one of them off a standard engine's axis; three gas points.
    std::vector<uint16_t> petrol = PointWords(20, 1);
    // Point 7 is replaced by one at 1.2 bar. The standard-engine read drops it, leaving a count of
    // 19. The read at 376 keeps it, giving 20.
    petrol[7] = kPointAt12Bar;
    const std::vector<uint16_t> gas = PointWords(3, 60);
    const std::vector<uint16_t> stored = StoredWords(16);
    // The word at 198 holds both counts, petrol in the high byte: 0x14 = 20 petrol points and 3
    // gas points. Petrol words start at 200 and gas words at 456.
    state = "[memory]\n198 = 14 03\n200 = " + Hex(petrol) + "\n456 = " + Hex(gas) +
            "\n[storedmap]\npetrol = " + Numbers(stored) + "\ngas = " + Numbers(StoredWords(3)) + "\n";
    Start({"--fw", "30", "--rev", "F"});

    const TMapRead read = ReadMaps(manager, {0, false, false});
    EXPECT_TRUE(read.Ok);
    // After the count read at 0x00C6 = 198, the 20 petrol points take two pages of sixteen (D6 00,
    // D6 01), the 3 gas points take one (D7 00), and then every bin of the first stored table is
    // read.
    ExpectSince(Requests{"31 00 C6", "D6 00", "D6 01", "D7 00"} + BinRequests("DC"));

    // 16 + 4 points taken, the point at 1.2 bar dropped from both the table and the count.
    EXPECT_EQ(read.Petrol, MapFromWords(petrol, 20, 0, false));
    EXPECT_EQ(read.Petrol.Count, 19);
    EXPECT_EQ(read.Petrol.Points.size(), 19u);
    EXPECT_EQ(read.Gas, MapFromWords(gas, 3, 0, false));
    EXPECT_EQ(read.Gas.Count, 3);

    EXPECT_TRUE(read.StoredRead);
    EXPECT_FALSE(read.SecondRead);
    for (int n = 0; n < StoredMapBins; ++n)
        for (int w = 0; w < 3; ++w) ASSERT_EQ(read.Stored.First[n][w], stored[3 * n + w]) << n << " " << w;
    EXPECT_EQ(read.Coverage, (TStoredCoverage{true, true, 16, 17, 0}));
    EXPECT_TRUE(data.StoredMapComplete);
    EXPECT_TRUE(data.StoredMapThreeZones);
    EXPECT_EQ(data.StoredMapValidBins, 16);

    // The second table on request; a turbo engine keeps the 1.2 bar point and misses bins.
    const TMapRead second = ReadMaps(manager, {0, true, true});
    // Asking for the second table adds a DD request for every bin after the DC ones.
    ExpectSince(Requests{"31 00 C6", "D6 00", "D6 01", "D7 00"} + BinRequests("DC") + BinRequests("DD"));
    EXPECT_TRUE(second.SecondRead);
    EXPECT_EQ(second.Stored.Second[2][0], 0x8000 | 220);
    EXPECT_EQ(second.Stored.Second[3][0], 230);
    EXPECT_EQ(second.Petrol.Count, 20);
    EXPECT_EQ(second.Coverage, (TStoredCoverage{false, false, 16, 40, 23}));  // nothing high
    // Each read sets the stored-map state in data anew, so this read's incomplete coverage
    // replaces the earlier complete one.
    EXPECT_FALSE(data.StoredMapComplete);
}

TEST_F(MapsOverSimulator, OlderFamilyReadsEveryPointByAddress) {
    const std::vector<uint16_t> petrol = PointWords(3, 5);
    const std::vector<uint16_t> gas = PointWords(2, 30);
    state = "[memory]\n198 = 03 02\n200 = " + Hex(petrol) + "\n456 = " + Hex(gas) + "\n";
    Start({"--fw", "14"});

    const TMapRead read = ReadMaps(manager, {0, false, true});
    EXPECT_TRUE(read.Ok);
    // Each word is read by its own address: the count at 0x00C6, petrol at 0x00C8, 0x00CA and
    // 0x00CC, and gas from 0x01C8 = 456 onward.
    ExpectSince({"31 00 C6", "31 00 C8", "31 00 CA", "31 00 CC", "31 01 C8", "31 01 CA"});
    EXPECT_EQ(read.Petrol, MapFromWords(petrol, 3, 0, false));
    EXPECT_EQ(read.Gas, MapFromWords(gas, 2, 0, false));
    EXPECT_FALSE(read.StoredRead);
    EXPECT_FALSE(read.SecondRead);
}

TEST_F(MapsOverSimulator, StoredMapOnlyFromRevisionDAndNotForSensorCode1) {
    state = "[memory]\n198 = 00 00\n[storedmap]\npetrol = " + Numbers(StoredWords(17)) + "\n";
    const struct {
        const char* Revision;
        int Sensor;
        bool Stored;
    } cases[] = {{"C", 0, false}, {"D", 0, true}, {"F", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Revision << " sensor " << c.Sensor);
        Start({"--fw", "30", "--rev", c.Revision});
        // What an earlier read left is reset whether the stored map is read or not.
        data.StoredMapComplete = data.StoredMapThreeZones = true;
        data.StoredMapValidBins = 9;
        const TMapRead read = ReadMaps(manager, {c.Sensor, false, false});
        ExpectSince(c.Stored ? Requests{"31 00 C6"} + BinRequests("DC") : Requests{"31 00 C6"});
        EXPECT_EQ(read.StoredRead, c.Stored);
        EXPECT_EQ(data.StoredMapComplete, c.Stored);
        EXPECT_EQ(data.StoredMapThreeZones, c.Stored);
        // StoredWords(17) marks 17 bins valid, and that count appears only when the table is read.
        EXPECT_EQ(data.StoredMapValidBins, c.Stored ? 17 : 0);
        // Each case runs on a fresh simulator. TearDown calls Stop again after the last one.
        Stop();
    }
}

TEST_F(MapsOverSimulator, APageNotAnsweredEndsTheReadWithWhatCameIn) {
    // The older controller answers the count but not the pages the record's family asks for.
    state = "[memory]\n198 = 12 02\n";
    Start({"--fw", "14"}, Firmware30);
    const TMapRead read = ReadMaps(manager, {0, false, false});
    // The counts are answered (0x12 = 18 petrol, 2 gas), but no point is kept when a page fails.
    EXPECT_FALSE(read.Ok);
    EXPECT_TRUE(read.Petrol.Points.empty());
    EXPECT_TRUE(read.Gas.Points.empty());
    EXPECT_FALSE(read.StoredRead);
}

// ---------------------------------------------------------------- clearing and the range

TEST_F(MapsOverSimulator, AClearNotAnsweredFailsAndSendsNothingMore) {
    // The older controller does not know the clear command the record's family sends.
    Start({"--fw", "14"}, Firmware30);
    EXPECT_FALSE(ClearGasMap(manager, false));
    // Only the first frame of the current family's gas clear is sent. On its own firmware, "30"
    // follows it with "DE 04".
    ExpectSince({"DE 02"});
}

// The older family writes 0 to the count byte (0xC6 for petrol, 0xC7 for gas) whatever the
// template flag. The current family uses DE frames, and the gas clear without a template sends
// two.
TEST_F(MapsOverSimulator, ClearingSendsTheFamilysFrames) {
    // clang-format off
    const struct {
        const char* Firmware;
        bool Gas;
        bool WithTemplate;
        Requests Frames;
    } cases[] = {
        {"14", false, false, {"34 00 C6 00"}},
        {"14", false, true,  {"34 00 C6 00"}},
        {"14", true,  false, {"34 00 C7 00"}},
        {"14", true,  true,  {"34 00 C7 00"}},
        {"30", false, false, {"DE 01"}},
        {"30", false, true,  {"DE 03"}},
        {"30", true,  false, {"DE 02", "DE 04"}},
        {"30", true,  true,  {"DE 04"}},
    };
    // clang-format on
    state = "[memory]\n198 = 05 06\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Firmware << (c.Gas ? " gas" : " petrol")
                                        << (c.WithTemplate ? " with template" : ""));
        Start({"--fw", c.Firmware});
        EXPECT_TRUE(c.Gas ? ClearGasMap(manager, c.WithTemplate) : ClearPetrolMap(manager, c.WithTemplate));
        ExpectSince(c.Frames);
        // The cleared map's count is gone, the other's kept.
        const uint16_t counts = manager.ReadMemWord(MapCountAddress);
        // The counts start at 0x0506. A gas clear zeroes the low byte, leaving 0x0500, and a
        // petrol clear zeroes the high byte, leaving 0x0006.
        EXPECT_EQ(counts, c.Gas ? 0x0500 : 0x0006);
        Stop();
    }
}

TEST_F(MapsOverSimulator, RangeChangeSendsParameter19AndClearsBothMaps) {
    state = "[memory]\n198 = 05 06\n";
    const struct {
        const char* Firmware;
        Requests Clear;
    } cases[] = {
        {"14", {"34 00 C6 00", "34 00 C7 00"}},
        {"30", {"34 00 C6 00", "34 00 C7 00", "DE 03", "DE 04"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Firmware);
        Start({"--fw", c.Firmware});
        EXPECT_TRUE(SendMapRange(manager, 3));
        EXPECT_EQ(data.MapRPMRange, 3);
        // 0x13 is parameter 19, and 03 is the range value.
        ExpectSince({"08 13 03"});
        // Range 8 is refused before any request, and MapRPMRange keeps 3.
        EXPECT_FALSE(SendMapRange(manager, 8));
        ExpectSince({});

        EXPECT_TRUE(ClearMapsForRange(manager));
        ExpectSince(c.Clear);
        // MapRPMRange is zeroed so that a 3 returned below cannot come from what SendMapRange
        // stored.
        data.MapRPMRange = 0;
        EXPECT_EQ(manager.ReadByteParam(MapRangeParam), 3);
        EXPECT_EQ(manager.ReadMemWord(MapCountAddress), 0);
        Stop();
    }
}

TEST_F(MapsOverSimulator, TemplateClearSwitchesAdaptationOffFirst) {
    // Byte parameter 31 starts at 0x45 and the petrol stored table has 17 valid bins, so both the
    // switch and the template clear have something to change.
    state = "[bytes]\n31 = 0x45\n[storedmap]\npetrol = " + Numbers(StoredWords(17)) + "\n";
    Start({"--fw", "30", "--rev", "F"});
    data.AdaptationMode = 1;
    EXPECT_TRUE(ClearTemplate(manager));
    // 0x1F is parameter 31. It is read, then written back as 0x05, which is 0x45 without its 0x40
    // bit, before the template clear "DE 03".
    ExpectSince({"07 1F", "08 1F 05", "DE 03"});
    EXPECT_EQ(data.AdaptationMode, 0);
    // With the template cleared, the stored table no longer reports three zones.
    EXPECT_FALSE(ReadMaps(manager, {0, false, false}).Coverage.ThreeZones);
    Stop();

    // The older family has neither the switch nor a template.
    Start({"--fw", "14"});
    EXPECT_FALSE(ClearTemplate(manager));
    ExpectSince({});
}

// ---------------------------------------------------------------- writes

TEST_F(MapsOverSimulator, WrittenMapPointsReadBackTheSame) {
    // Maps decoded from point words are exactly encodable, so reading them back can compare equal.
    TMap petrol = MapFromWords(PointWords(20, 3), 20, 0, false);
    TMap gas = MapFromWords(PointWords(5, 70), 5, 0, false);
    for (const char* firmware : {"30", "14"}) {
        SCOPED_TRACE(firmware);
        // Both counts start at 0x30, so the read below shows the counts that were written.
        state = "[memory]\n198 = 30 30\n";
        Start({"--fw", firmware});
        ASSERT_TRUE(WriteMapPoints(manager, petrol, gas, 0));
        const Requests all = Logged();
        const Requests sent(all.begin() + static_cast<long>(mark), all.end());
        // The expected sequence is 20 petrol word writes, then the petrol count byte 0x14 = 20 at
        // 0xC6, then 5 gas writes from 0x01C8, then the gas count 05 at 0xC7. Both families expect
        // the same frames.
        ASSERT_EQ(sent.size(), 20u + 1 + 5 + 1);
        EXPECT_EQ(sent[0].substr(0, 11), "32 00 C8 00");
        EXPECT_EQ(sent[20], "34 00 C6 14");
        EXPECT_EQ(sent[21].substr(0, 8), "32 01 C8");
        EXPECT_EQ(sent[26], "34 00 C7 05");
        mark = all.size();

        const TMapRead read = ReadMaps(manager, {0, false, false});
        EXPECT_EQ(read.Petrol, petrol);
        EXPECT_EQ(read.Gas, gas);
        Stop();
    }
}

TEST_F(MapsOverSimulator, MapPointsSendNothingUnlessEveryPointEncodes) {
    Start({"--fw", "30"});
    TMap petrol = MapFromWords(PointWords(4, 3), 4, 0, false);
    // A 30 ms time does not fit the point word, so nothing is sent, not even the valid petrol map.
    const TMap gas{{{0.5, 30.0, 0}}, 1};  // beyond the time field
    EXPECT_FALSE(WriteMapPoints(manager, petrol, gas, 0));
    ExpectSince({});

    // A map without points leaves the controller's alone.
    EXPECT_TRUE(WriteMapPoints(manager, petrol, TMap{}, 0));
    // No "34 00 C7" frame is sent, so the gas count on the controller is left as it was.
    ExpectSince({"32 00 C8", "32 00 CA", "32 00 CC", "32 00 CE", "34 00 C6 04"});
}

TEST_F(MapsOverSimulator, StoredMapOfAFileIsWrittenFromRevisionF) {
    std::array<uint16_t, StoredMapBins> words{};
    // Bit 15 is set in every bin, so a written table reads back as complete.
    for (int n = 0; n < StoredMapBins; ++n) words[n] = static_cast<uint16_t>(0x8000 | (300 + n));
    Requests writes;
    char text[16];
    for (int n = 0; n < StoredMapBins; ++n) {
        std::snprintf(text, sizeof text, "DF %02X %02X %02X", n, words[n] >> 8, words[n] & 0xFF);
        writes.push_back(text);
    }
    // Every revision is expected to clear the petrol count and the template. Only revision F then
    // writes each bin as "DF nn hi lo".
    state = "[memory]\n198 = 05 06\n[storedmap]\npetrol = " + Numbers(StoredWords(3)) + "\n";
    const struct {
        const char* Revision;
        bool Written;
        Requests Frames;
    } cases[] = {
        {"E", false, {"34 00 C6 00", "DE 03"}},
        {"F", true, Requests{"34 00 C6 00", "DE 03"} + writes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Revision);
        Start({"--fw", "30", "--rev", c.Revision});
        const TStoredLoadResult result = LoadStoredMap(manager, words);
        EXPECT_TRUE(result.Cleared);
        EXPECT_EQ(result.Written, c.Written);
        EXPECT_EQ(result.Failed, "");
        ExpectSince(c.Frames);
        // data keeps the file's bins even on revision E, where none were written.
        for (int n = 0; n < StoredMapBins; ++n) ASSERT_EQ(data.MapG3[n][0], words[n]) << n;

        // What the controller holds now: the file's bins, or the cleared table.
        const TMapRead read = ReadMaps(manager, {0, false, false});
        // On revision E the cleared table reads 0. On revision F it reads the first written bin.
        EXPECT_EQ(read.Stored.First[0][0], c.Written ? words[0] : 0);
        EXPECT_EQ(read.Coverage.Complete, c.Written);
        EXPECT_EQ(read.Petrol.Count, 0);
        Stop();
    }
}

TEST_F(MapsOverSimulator, StoredMapLoadNamesTheWriteNotAnswered) {
    // Revision C keeps no stored map: the record of a revision F controller writes into nothing.
    Start({"--fw", "30", "--rev", "C"});
    // The record claims revision F, so the load tries the bin writes. The first unanswered write,
    // "DF 00", is named in Failed, while the clear still reports success.
    data.RevisionLetter = "F";
    // Only bin 0 is set, and the remaining bins are zero.
    const std::array<uint16_t, StoredMapBins> words{0x8123};
    const TStoredLoadResult result = LoadStoredMap(manager, words);
    EXPECT_TRUE(result.Cleared);
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(result.Failed, "DF 00 stored map bin");
    EXPECT_EQ(data.MapG3[0][0], 0x8123);
}

}  // namespace
}  // namespace calibration
