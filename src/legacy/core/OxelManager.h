#pragma once
// oxel::TDataManager: the previous generation's protocol manager. Every command is one transaction
// (request in one write, fixed-length reply, verified, decoded into the record); the commands and
// their layouts are one table (OxelCommands.cpp). Unlike the current generation there is no latch
// and a failed reply is decoded as zeros at once.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "legacy/core/OxelData.h"

class TComMultiPort;

namespace oxel {

// Kinds of PollCycle.
enum EPollKind : int { PollReadings = 1, PollStatus = 2 };

struct TLinkState {
    bool LinkOk = true;  // created set: the first poll reconnects without reopening the port
    bool CycleFailed = false;
    bool LastCycleFailed = true;  // created set
    uint32_t FailedCycles = 0;
    bool JustConnected = false;  // set by a reconnection; the session's tick reports it once
    uint8_t WorkType = 0;        // the work type last sent with 0x20 (and acknowledged)
};

class TDataManager {
public:
    TDataManager(TComMultiPort& port, TZefroData& data);
    TDataManager(const TDataManager&) = delete;
    TDataManager& operator=(const TDataManager&) = delete;

    TComMultiPort& Port() { return port_; }
    TZefroData& Data() { return data_; }
    TLinkState Link;

    // ---- Transaction layer: request bytes, reply; false when the reply did not arrive intact
    // (the buffer is then zeroed and still decoded by the callers).
    bool Transact(std::span<const uint8_t> request, std::span<uint8_t> reply);

    // ---- The one routine every command goes through: builds the request of the command table's
    // row for code with args, runs the transaction, accounts for the result and decodes. True when
    // the reply arrived intact (and, except for the version request, the link is up); reply (when
    // given, at least the row's reply length) receives the reply as decoded. Throws
    // std::invalid_argument for a code the table lacks or a wrong number of args.
    bool Command(uint8_t code, std::span<const uint8_t> args = {}, std::span<uint8_t> reply = {});

    // ---- Commands (true: the reply arrived intact). Each decodes into the record.
    bool ReadVersion();        // 0x01
    bool ReadCompileInfo();    // 0x02
    bool ReadConfiguration();  // 0x03, then 0x07 for 2, 1, 3, 4, 7, 8, 9
    bool WriteBase(uint8_t temp, uint16_t rpm, uint8_t mask, uint8_t flags);  // 0x04
    bool ReadLive();                                         // 0x05, and 0x06 for 4 or more injectors
    bool ReadParam(uint8_t index);                           // 0x07
    bool WriteParam(uint8_t index, uint8_t value);           // 0x08
    bool ReadModel();                                        // 0x10
    bool WriteModel();                                       // 0x11 from the record's model
    bool ReadTroubleCodes();                                 // 0x13
    bool ClearTroubleCodes();                                // 0x14
    bool WriteInjectorProfile();                             // 0x15, the fixed set
    bool DiagnosticMode(uint8_t value);                      // 0x18
    bool SetWorkType(uint8_t workType);                      // 0x20; Link.WorkType on success
    bool ReadStatus();                                       // 0x21
    bool ReadCollector();                                    // 0x22
    bool ReadMemoryWord(uint16_t address, uint16_t& value);  // 0x31; value 0 on failure
    bool WriteMemoryWord(uint16_t address, uint16_t value);  // 0x32
    bool WriteMemoryByte(uint16_t address, uint8_t value);   // 0x34
    bool ReadServiceByte(uint16_t address, uint8_t& value);  // 0x33 (the service read); 0 on failure
    bool ReadCalibrationRpm();                               // 0x50
    bool ReadIdent(uint8_t index);  // 0x53 (0: revision letter, 1: second identity byte)

    // The poll cycle of the given kind; true when it went without failure.
    bool PollCycle(EPollKind kind);
    // LinkOk := the version code is 0x13.
    bool CheckVersion();
    // The text of the incompatible-version box (the window shows it): "strInfoProgVer" ...
    static std::string VersionMismatchText(uint8_t version, const std::string& productVersion);

private:
    void ReportFailure();

    TComMultiPort& port_;
    TZefroData& data_;
};

// The request frame of a command as the table builds it (for tests and the trace).
std::vector<uint8_t> Request(uint8_t code, std::span<const uint8_t> args = {});

}  // namespace oxel
