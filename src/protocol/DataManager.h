#pragma once
// TDataManager: the one object that talks to the controller. Every command is one synchronous
// transaction (request out, fixed-length reply back, verified, decoded into the device record);
// the manager keeps the link state, counts failures and runs the poll cycle of the main window.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "comm/ComMultiPort.h"
#include "protocol/Commands.h"
#include "protocol/ProtocolTrace.h"
#include "protocol/ZefroData.h"

// Kinds of PollCycle: which live readings one cycle fetches.
enum EPollKind : int {
    PollNothing = 0,
    PollMainReadings = 1,  // commands 0x05 and 0x06
    PollStatusOld = 2,     // status block decoded for firmware 0x14/0x15
    PollStatus30 = 4,      // status block decoded for firmware 0x30
};

// Result of one transaction: the reply (zero-filled when it failed) and whether to decode it.
struct TReply {
    bool Ok = false;      // the reply arrived intact
    bool Decode = false;  // the caller decodes (false: skip, the record keeps its values)
    std::array<uint8_t, protocol::MaxReplyLength> Bytes{};

    uint8_t Byte(size_t i) const { return i < Bytes.size() ? Bytes[i] : uint8_t{0}; }
    // 16-bit value, most significant byte at i.
    uint16_t Word(size_t i) const { return static_cast<uint16_t>((Byte(i) << 8) | Byte(i + 1)); }
    // 32-bit value, most significant byte at i.
    uint32_t Long(size_t i) const { return (uint32_t{Word(i)} << 16) | Word(i + 2); }
};

// The link's state; a fresh program and a reset have it as declared here.
struct TLinkState {
    bool LinkOk = false;          // result of the last reply read
    bool CycleFailed = false;     // a transaction failed since the current poll cycle began
    bool LastCycleFailed = true;  // the previous cycle had a failure (true: the first cycle skips readings)
    uint32_t FailedCycles = 0;    // consecutive poll cycles with a failure
    bool JustConnected = false;   // set by a reconnection; the main window consumes it
    bool RevisionKnown = false;   // revision letter inside A..F
    bool RevisionNewer = false;   // revision letter beyond F
    bool TroubleCodesPending = false;  // stored trouble codes at connection; consumed by the main window
    uint8_t WorkType = 0;              // last work mode sent by SwitchFuel
};

class TDataManager {
public:
    explicit TDataManager(TComMultiPort& port, TZefroData& data);
    TDataManager(const TDataManager&) = delete;
    TDataManager& operator=(const TDataManager&) = delete;

    TComMultiPort& Port() { return port_; }
    TZefroData& Data() { return data_; }

    // ---- Link state, reset as a whole
    TLinkState Link;

    // ---- Frame and transaction layer
    // The trace every request and reply is added to (none: not traced). The program's manager
    // traces into protocol::ProtocolTrace().
    void SetTrace(protocol::TProtocolTrace* trace) { trace_ = trace; }
    protocol::TProtocolTrace* Trace() const { return trace_; }
    // Adds a request about to be written to the trace; the reply read next is traced under the
    // same command name.
    void TraceRequest(std::span<const uint8_t> frame, const char* command);
    // Reads one reply of exactly length bytes (see the latch); sets LinkOk except when latched.
    bool ReadReply(uint8_t* buffer, size_t length);
    // Failure accounting after a transaction; true when the caller must skip decoding.
    bool ReportResult(bool ok);
    // One transaction of a command with the given argument bytes.
    TReply Transact(protocol::ECommand command, std::initializer_list<uint8_t> args = {});
    TReply Transact(protocol::ECommand command, const uint8_t* args, size_t count);
    // Bootloader probe (BC E1 E1 7E, 6-byte 0xBD reply); stores BootloaderVersion.
    bool ProbeBootloader();

    // ---- Identification
    bool ReadVersion();
    // True when the reply arrived intact (false also when nothing was sent).
    bool ReadIdentByte(uint8_t index);
    void ReadIdentification();
    bool ReadCompileInfo();
    // Whether the controller's version is one this program serves; sets LinkOk to that. The
    // window tells the user (VersionMismatchText) where it wants to.
    bool CheckVersion();
    std::string VersionCodeText() const;
    std::string VersionText() const;
    std::string SerialText();
    bool ReadLockState();        // C0 3F 00: LockState := 0, then reply byte 2
    bool ReadLockStateParam1();  // C0 3F 01 (factory reset): LockState := reply byte 2
    bool Lock(uint32_t code);
    bool Unlock(uint32_t code);

    // ---- Live readings
    bool ReadMainReadings();
    bool ReadStatusOld();
    bool ReadStatus30();
    bool ReadManifold();
    bool ReadCalRpm();
    bool SwitchFuel(uint8_t n);

    // ---- Generic access
    uint16_t ReadValue(uint8_t index);     // 0x40, index 0 sends nothing
    uint8_t ReadByteParam(uint8_t index);  // 0x07, also stored in the record
    bool WriteByteParam(uint8_t index, uint8_t value);
    uint16_t ReadWordParam(uint8_t index);  // 0x51, also stored in the record
    bool WriteWordParam(uint8_t index, int16_t value);
    uint16_t ReadMemWord(uint16_t address);
    bool WriteMemWord(uint16_t address, uint16_t value);
    uint8_t ReadMemByte(uint16_t address);
    bool WriteMemByte(uint16_t address, uint8_t value);

    // ---- Configuration transfers (the sequences are TDevData's)
    bool ReadChannelCount();
    bool ReadBaseBlock();
    bool WriteBaseBlock(uint8_t t, uint16_t rpm, uint8_t injMask, uint8_t flags);
    bool ReadConfigBlock();
    bool WriteConfigBlock();  // the 25 data bytes composed from the record
    bool ReadLevelThresholds();
    bool WriteLevelThresholds(int set);  // set 1 (PW0..PW3) or 2 (0900..0903) from the record

    // ---- Model and calibration
    bool ReadModelBlock();
    uint16_t ReadCalParam(uint8_t index);  // also stored in the record for the model parameters
    bool WriteCalParam(uint8_t index, uint16_t value);
    bool ReadIdlePoints();
    bool WriteIdlePoints();
    bool ReadModelPoints(uint8_t line);
    bool WriteModelPoints(uint8_t line);
    bool ReadTemplatePoints(uint8_t line);
    bool WriteTemplatePoints(uint8_t line);
    bool WriteAutocalStep(const std::array<uint8_t, 12>& step);

    // ---- Corrections (table 1 gas pressure, 2 manifold pressure, 3 gas temperature, 4 engine speed)
    bool ReadCorrections(int table);
    bool WriteCorrections(int table);

    // ---- Maps and adaptation
    bool ReadMapG3Row(int table, uint8_t row);  // table 1 (0xDC) or 2 (0xDD)
    bool WriteMapG3Word(uint8_t row, uint16_t value);
    bool ReadMapPage(bool gas, uint8_t page, std::array<uint16_t, 16>& points);
    bool ClearMapData(uint8_t selector);

    // ---- Trouble codes and service
    bool ReadTroubleCodes();
    bool ClearTroubleCodes();
    bool GasValve(uint8_t v);
    bool SwitchEmulators(uint8_t v);
    uint8_t ReadEmulatorState();
    uint16_t ReadInjectorAssignment(uint8_t index);
    bool ResetLearnedValue();

    // ---- Gas injector test and injector table
    bool ReadInjTestValues();
    bool ReadInjTestTimes();
    bool InjTestControl(uint8_t i);
    bool ReadGasInjTable();
    bool WriteGasInjTable();

private:
    TComMultiPort& port_;
    TZefroData& data_;
    protocol::TProtocolTrace* trace_ = nullptr;
    const char* tracedCommand_ = "";
};

// The program's one protocol manager, over SharedPort() and ZefroData().
TDataManager& DataManager();
