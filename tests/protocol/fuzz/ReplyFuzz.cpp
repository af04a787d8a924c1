// Fuzz target over every decoder of controller replies. The input is the controller's side of
// the line: for each request the manager writes, one control byte says how to answer:
//   bit 7 set: a well-formed reply of the right length for the request's code, data bytes from
//              the input (version and lock-state bytes mostly steered to accepted values),
//              correct checksum (bit 6 adds one stray byte after it, bit 5 flips the checksum);
//   bit 7 clear: the next (control & 0x3F) input bytes as they are (garbage, short, long, none).
// Whatever arrives, the manager must stay consistent: no crash, the record's packed fields in
// range, the link state as the transaction layer defines it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FakeController.h"
#include "ScriptedDevice.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"

namespace {

struct InputStream {
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    bool Empty() const { return Pos >= Size; }
    uint8_t Next() { return Pos < Size ? Data[Pos++] : uint8_t{0}; }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

void Answer(InputStream& in, const std::vector<uint8_t>& request, std::deque<uint8_t>& out) {
    if (in.Empty()) return;  // silence once the input is used up
    const uint8_t control = in.Next();
    if ((control & 0x80) != 0) {
        const bool boot = !request.empty() && request[0] == 0xBC;
        const size_t length = boot ? 6 : prototest::FakeController::ReplyLength(request.size() > 1 ? request[1] : 0);
        if (length < 4) return;
        std::vector<uint8_t> frame{static_cast<uint8_t>(boot ? 0xBD : 0xD0), in.Next()};
        while (frame.size() + 1 < length) frame.push_back(in.Next());
        // Steer the version and lock-state bytes towards the values that open the deeper paths.
        const uint8_t code = request.size() > 1 ? request[1] : 0;
        static constexpr uint8_t kVersions[] = {0x14, 0x15, 0x30};
        static constexpr uint8_t kLockStates[] = {0xF0, 0xF0, 0x0F};
        if (!boot && code == 0x01 && frame[2] % 4 != 3) frame[2] = kVersions[frame[2] % 4];
        if (!boot && code == 0x3F && frame[2] % 4 != 3) frame[2] = kLockStates[frame[2] % 4];
        unsigned sum = 0;
        for (uint8_t b : frame) sum += b;
        frame.push_back(static_cast<uint8_t>(sum ^ ((control & 0x20) != 0 ? 0x01 : 0x00)));
        if ((control & 0x40) != 0) frame.push_back(in.Next());
        out.insert(out.end(), frame.begin(), frame.end());
    } else {
        for (int i = 0; i < (control & 0x3F) && !in.Empty(); ++i) out.push_back(in.Next());
    }
}

void CheckRecord(const TZefroData& d) {
    const uint8_t counts[] = {0, 3, 4, 5, 6, 8};
    bool countOk = false;
    for (uint8_t c : counts) countOk = countOk || d.InjSW == c;
    Check(countOk);
    Check(d.InjHW == 0 || d.InjHW == 4 || d.InjHW == 6 || d.InjHW == 8);
    Check(d.PetrolTime[1] <= 8191 && d.PetrolTime[2] <= 32767);
    Check(d.SwitchState <= 15 && d.CalState <= 15);
    for (int k = 1; k <= MaxCylinders; ++k) Check(d.PetrolTime[k] != 0 || d.GasTime[k] == 0);
    Check(d.RevisionLetter.size() <= 1);
    Check(d.CompileTime.empty() || d.CompileTime.size() == 8);
    Check(d.CompileDate.empty() || d.CompileDate.size() == 11);
    Check(d.RPM <= 0x3FFF);
}

void CheckCycle(const TDataManager& m, bool result) {
    Check(result == !m.LastCycleFailed);
    Check(m.LastCycleFailed == (m.FailedCycles != 0));
}

void RunReadCommands(TDataManager& m, TDevData& dev) {
    std::array<uint16_t, 16> page{};
    m.ReadCompileInfo();
    m.ReadIdentification();
    m.CheckVersion(true);
    (void)m.SerialText();
    (void)m.VersionText();
    m.ReadLockState();
    m.ReadLockStateParam1();
    m.Lock(1234);
    m.ReadMainReadings();
    m.ReadStatusOld();
    m.ReadStatus30();
    m.ReadManifold();
    m.ReadCalRpm();
    m.SwitchFuel(4);
    m.ReadValue(13);
    for (uint8_t n : {1, 28, 29, 31, 37, 49, 50}) m.ReadByteParam(n);
    for (uint8_t n : {8, 11, 14}) m.ReadWordParam(n);
    m.ReadMemWord(84);
    m.ReadMemByte(148);
    m.ReadChannelCount();
    m.ReadBaseBlock();
    m.ReadConfigBlock();
    m.ReadLevelThresholds();
    dev.ReadConfiguration();
    dev.WriteConfiguration();
    m.ReadModelBlock();
    for (uint8_t n : {1, 2, 12, 74, 83}) m.ReadCalParam(n);
    m.ReadIdlePoints();
    for (uint8_t line : {0, 1, 2}) {
        m.ReadModelPoints(line);
        m.ReadTemplatePoints(line);
    }
    for (int t = 0; t <= 5; ++t) m.ReadCorrections(t);
    m.ReadMapG3Row(1, 39);
    m.ReadMapG3Row(2, 0);
    m.ReadMapG3Row(1, 40);
    m.ReadMapPage(false, 0, page);
    m.ReadMapPage(true, 7, page);
    m.ReadTroubleCodes();
    m.ReadEmulatorState();
    m.ReadInjectorAssignment(1);
    m.ReadInjTestValues();
    m.ReadInjTestTimes();
    m.ReadGasInjTable();
    m.ProbeBootloader();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto line = std::make_shared<prototest::ScriptedLine>();
    auto in = std::make_shared<InputStream>(InputStream{data, size});
    line->Responder = [in](const std::vector<uint8_t>& request, std::deque<uint8_t>& out) {
        Answer(*in, request, out);
    };
    TComMultiPort port(std::make_unique<prototest::ScriptedDevice>(line));
    ConfigureSharedPort(port);
    port.SetDevicePath("/fuzz");
    TZefroData record;
    TDataManager manager(port, record);
    TDevData dev(record, manager);

    // Poll cycles of every kind until the input runs dry, then every read command once more
    // on whatever link state is left.
    const int kinds[] = {PollNothing, PollMainReadings, PollStatusOld, PollStatus30, 3};
    for (int round = 0; round < 64 && !in->Empty(); ++round) {
        const bool result = manager.PollCycle(kinds[round % 5]);
        CheckCycle(manager, result);
        CheckRecord(record);
        if (round % 4 == 3) {
            RunReadCommands(manager, dev);
            CheckRecord(record);
        }
    }
    RunReadCommands(manager, dev);
    CheckRecord(record);
    const bool result = manager.PollCycle(PollMainReadings);
    CheckCycle(manager, result);
    CheckRecord(record);
    return 0;
}
