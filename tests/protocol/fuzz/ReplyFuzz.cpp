// Fuzz target over every decoder of controller replies. The input is the controller's side of
// the line: for each request the manager writes, one control byte says how to answer:
//   bit 7 set: a well-formed reply of the right length for the request's code, data bytes from
//              the input (version and lock-state bytes mostly steered to accepted values),
//              correct checksum (bit 6 adds one stray byte after it, bit 5 flips the checksum);
//   bit 7 clear: the next (control & 0x3F) input bytes as they are (garbage, short, long, none).
// Once the input is used up the line is silent. Whatever arrives, the manager must stay
// consistent: no crash, the record's packed fields in range, the link state as the transaction
// layer defines it.
//
// The line lives in memory and answers without allocating, and the silent line is left to the
// inputs that run dry (a sweep of every command after each input would repeat the same failure
// paths every time and cost as much as the input itself).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FakeController.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "session/Connection.h"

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

// The fake controller's reply lengths by request code, looked up once.
const std::array<uint8_t, 256>& ReplyLengths() {
    static const std::array<uint8_t, 256> lengths = [] {
        std::array<uint8_t, 256> table{};
        for (size_t code = 0; code < table.size(); ++code)
            table[code] =
                static_cast<uint8_t>(prototest::FakeController::ReplyLength(static_cast<uint8_t>(code)));
        return table;
    }();
    return lengths;
}

// The controller's end of an in-memory line: each request is answered from the input as it is
// written; a read takes what is waiting (nothing waiting reads as a time-out, at once). Opening
// discards what waited, as a driver purges its buffers.
class FuzzLine final : public platform::SerialDevice {
public:
    explicit FuzzLine(InputStream& in) : in_(in) { pending_.reserve(256); }
    bool Open(const std::string&, platform::OsError&) override {
        open_ = true;
        pending_.clear();
        readPos_ = 0;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool GetState(platform::Dcb&) override { return open_; }
    bool SetState(const platform::Dcb&) override { return open_; }
    bool SetTimeouts(const platform::CommTimeouts&) override { return open_; }
    bool Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override {
        bytesRead = 0;
        if (!open_) return false;
        bytesRead = static_cast<uint32_t>(std::min<size_t>(count, pending_.size() - readPos_));
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(readPos_), bytesRead, buffer);
        readPos_ += bytesRead;
        if (readPos_ == pending_.size()) {
            pending_.clear();
            readPos_ = 0;
        }
        return true;
    }
    bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
        written = 0;
        if (!open_) return false;
        Answer(buffer, count);
        written = count;
        return true;
    }

private:
    void Answer(const uint8_t* request, uint32_t size) {
        if (in_.Empty()) return;  // silence once the input is used up
        const uint8_t control = in_.Next();
        if ((control & 0x80) == 0) {
            for (int i = 0; i < (control & 0x3F) && !in_.Empty(); ++i) pending_.push_back(in_.Next());
            return;
        }
        const uint8_t code = size > 1 ? request[1] : 0;
        const bool boot = size > 0 && request[0] == 0xBC;
        const size_t length = boot ? 6 : ReplyLengths()[code];
        if (length < 4) return;
        const size_t start = pending_.size();
        pending_.push_back(boot ? 0xBD : 0xD0);
        pending_.push_back(in_.Next());
        while (pending_.size() - start + 1 < length) pending_.push_back(in_.Next());
        // Steer the version and lock-state bytes towards the values that open the deeper paths.
        static constexpr uint8_t kVersions[] = {0x14, 0x15, 0x30};
        static constexpr uint8_t kLockStates[] = {0xF0, 0xF0, 0x0F};
        uint8_t& first = pending_[start + 2];
        if (!boot && code == 0x01 && first % 4 != 3) first = kVersions[first % 4];
        if (!boot && code == 0x3F && first % 4 != 3) first = kLockStates[first % 4];
        unsigned sum = 0;
        for (size_t i = start; i < pending_.size(); ++i) sum += pending_[i];
        pending_.push_back(static_cast<uint8_t>(sum ^ ((control & 0x20) != 0 ? 0x01 : 0x00)));
        if ((control & 0x40) != 0) pending_.push_back(in_.Next());
    }

    InputStream& in_;
    std::vector<uint8_t> pending_;
    size_t readPos_ = 0;
    bool open_ = false;
};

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
    Check(result == !m.Link.LastCycleFailed);
    Check(m.Link.LastCycleFailed == (m.Link.FailedCycles != 0));
}

void RunReadCommands(TDataManager& m, TDevData& dev) {
    std::array<uint16_t, 16> page{};
    m.ReadCompileInfo();
    m.ReadIdentification();
    m.CheckVersion();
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
    InputStream in{data, size};
    TComMultiPort port(std::make_unique<FuzzLine>(in));
    ConfigureSharedPort(port);
    port.SetDevicePath("/fuzz");
    TZefroData record;
    TDataManager manager(port, record);
    TDevData dev(record, manager);

    // Poll cycles of every kind and, every fourth cycle, every read command, until the input runs
    // dry; then one more cycle on the silent line.
    const int kinds[] = {PollNothing, PollMainReadings, PollStatusOld, PollStatus30, 3};
    for (int round = 0; round < 64 && !in.Empty(); ++round) {
        const bool result = session::PollCycle(manager, kinds[round % 5]);
        CheckCycle(manager, result);
        CheckRecord(record);
        if (round % 4 == 3) {
            RunReadCommands(manager, dev);
            CheckRecord(record);
        }
    }
    const bool result = session::PollCycle(manager, PollMainReadings);
    CheckCycle(manager, result);
    CheckRecord(record);
    return 0;
}
