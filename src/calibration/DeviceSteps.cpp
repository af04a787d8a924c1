/*
 * Runs single controller transfers described by a step and names them for failure texts. RunStep
 * switches on the step kind and calls the matching manager request, taking written values from the
 * manager's record through the protocol encoders. DescribeStep builds the name from HeadOf: the
 * command code in hex, then the second request byte when the request carries the number, then the
 * step's name. RunSteps runs a list in order and returns at the first step not answered.
 */
#include "calibration/DeviceSteps.h"

#include <cstdio>

#include "protocol/Commands.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/ModelParams.h"

namespace calibration {

namespace {

using S = EDeviceStep;
using protocol::ECommand;

constexpr ECommand kReadTables[] = {ECommand::Corrections1, ECommand::Corrections2, ECommand::Corrections3,
                                    ECommand::Corrections4};
constexpr ECommand kWriteTables[] = {ECommand::WriteCorrections1, ECommand::WriteCorrections2,
                                     ECommand::WriteCorrections3, ECommand::WriteCorrections4};

// Tables 1 to 4 pick their command by position; any other number falls back to the first entry, so
// table 0 or 5 reads or writes as table 1.
ECommand TableCommand(const ECommand (&commands)[4], uint8_t table) {
    return commands[table >= 1 && table <= 4 ? table - 1 : 0];
}

// The command code and whether the request's second byte is the step's number.
struct TRequestHead {
    ECommand Command;
    bool WithNumber;
};

TRequestHead HeadOf(const TDeviceStep& s) {
    switch (s.Kind) {
        case S::ReadCalParam: return {ECommand::ReadCalParam, true};
        case S::WriteCalParam: return {ECommand::WriteCalParam, true};
        case S::ReadByteParam: return {ECommand::ReadByteParam, true};
        case S::WriteByteParam: return {ECommand::WriteByteParam, true};
        case S::WriteWordParam: return {ECommand::WriteWordParam, true};
        // A table read sends 0 after its code, a table write its first value.
        case S::ReadCorrections: return {TableCommand(kReadTables, s.Number), true};
        case S::WriteCorrections: return {TableCommand(kWriteTables, s.Number), false};
        case S::WriteModelPoints: return {ECommand::WriteModelPoints, true};
        case S::WriteTemplatePoints: return {ECommand::WriteTemplatePoints, true};
        // The idle-points request carries the four point values and no number, so only its code is
        // printed.
        case S::WriteIdlePoints: return {ECommand::WriteIdlePoints, false};
    }
    // Reached only for a kind value outside the enumerators.
    return {ECommand::ReadCalParam, true};
}

}  // namespace

bool RunStep(TDataManager& manager, const TDeviceStep& s) {
    const TZefroData& data = manager.Data();
    switch (s.Kind) {
        // The read calls report nothing, so whether the controller answered is taken from the link
        // state the call leaves behind.
        case S::ReadCalParam: manager.ReadCalParam(s.Number); return manager.Link.LinkOk;
        case S::ReadByteParam: manager.ReadByteParam(s.Number); return manager.Link.LinkOk;
        case S::WriteCalParam:
            return manager.WriteCalParam(s.Number, protocol::EncodeCalParam(data, s.Number));
        case S::WriteByteParam:
            return manager.WriteByteParam(s.Number, protocol::ComposeByteParam(data, s.Number));
        case S::WriteWordParam:
            return manager.WriteWordParam(s.Number,
                                          static_cast<int16_t>(protocol::ComposeWordParam(data, s.Number)));
        case S::ReadCorrections: return manager.ReadCorrections(s.Number);
        case S::WriteCorrections: return manager.WriteCorrections(s.Number);
        case S::WriteModelPoints: return manager.WriteModelPoints(s.Number);
        case S::WriteTemplatePoints: return manager.WriteTemplatePoints(s.Number);
        case S::WriteIdlePoints: return manager.WriteIdlePoints();
    }
    return false;
}

std::string DescribeStep(const TDeviceStep& s) {
    const TRequestHead head = HeadOf(s);
    // A table read asks with 0, whichever table.
    const uint8_t second = s.Kind == S::ReadCorrections ? 0 : s.Number;
    // A head is at most six characters plus the terminator when code and number each fit in a
    // byte; snprintf truncates rather than overruns.
    char text[16];
    if (head.WithNumber)
        std::snprintf(text, sizeof text, "%02X %02X ", protocol::CommandSpec(head.Command).Code, second);
    else
        std::snprintf(text, sizeof text, "%02X ", protocol::CommandSpec(head.Command).Code);
    // Code 0x16, number 74 and name "CMActive" give "16 4A CMActive".
    return text + std::string(s.Name);
}

TTransferResult RunSteps(TDataManager& manager, std::initializer_list<TDeviceStep> steps) {
    for (const TDeviceStep& s : steps)
        if (!RunStep(manager, s)) return {false, DescribeStep(s)};
    // A default result when every step was answered, including an empty list.
    return {};
}

}  // namespace calibration
