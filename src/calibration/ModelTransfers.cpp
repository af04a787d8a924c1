/*
 * Describes each model exchange as a constant table of transfers. RunTransfers walks a table in
 * order, skips transfers whose feature the connected controller's family profile lacks, and runs
 * each through the data manager. It stops at the first one that fails and returns that transfer's
 * request bytes and field names. Byte parameters can be replaced by a forced value on controllers
 * without a given feature.
 */
#include "calibration/ModelTransfers.h"

#include <cstdio>

#include "protocol/Commands.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/ModelParams.h"

namespace calibration {

namespace {

using T = ETransfer;
using F = EFeature;
using protocol::ECommand;

// clang-format off
constexpr TTransfer kModel1Read[] = {
    {T::ModelBlock, 0, "Mult Offset P1-P4 E1-E4"},
    {T::ReadCalParam, 11, "CorrectionMult"},
    {T::ReadCalParam, 12, "CorrectionOffset"},
    {T::ReadCalParam, 13, "CorrectionMask"},
};

// The write order is Mult, Offset and the bank correction first, then the points and enrichments.
// Each value is encoded from the record at the moment of its own transfer.
constexpr TTransfer kModel1Write[] = {
    {T::WriteCalParam, 1,  "Mult"},
    {T::WriteCalParam, 2,  "Offset"},
    {T::WriteCalParam, 11, "CorrectionMult"},
    {T::WriteCalParam, 12, "CorrectionOffset"},
    {T::WriteCalParam, 13, "CorrectionMask"},
    {T::WriteCalParam, 3,  "P1"},
    {T::WriteCalParam, 4,  "P2"},
    {T::WriteCalParam, 5,  "P3"},
    {T::WriteCalParam, 6,  "P4"},
    {T::WriteCalParam, 7,  "E1"},
    {T::WriteCalParam, 8,  "E2"},
    {T::WriteCalParam, 9,  "E3"},
    {T::WriteCalParam, 10, "E4"},
};

// The transfers marked with a feature run only when the profile has it. The last entry reads the
// option byte and stores 1 in its place where the profile lacks OptionByte.
constexpr TTransfer kModel2Read[] = {
    {T::TemplatePoints, 0,  "template points 0-9",   F::TemplateModel},
    {T::TemplatePoints, 1,  "template points 10-19", F::TemplateModel},
    {T::ReadByteParam,  45, "TgasCorType",           F::CorrectionVariants},
    {T::ReadByteParam,  46, "RPMCorType",            F::CorrectionVariants},
    {T::ReadByteParam,  31, "AdaptationMode",        F::TemplateModel},
    {T::ReadWordParam,  14, "Markers",               F::TemplateModel},
    {T::ReadByteParam,  30, "WorkPress"},
    {T::ModelPoints,    0,  "model points 0-9"},
    {T::ModelPoints,    1,  "model points 10-19"},
    {T::ReadCalParam,   1,  "Mult"},
    {T::ReadCalParam,   2,  "Offset"},
    {T::ReadCalParam,   11, "CorrectionMult"},
    {T::ReadCalParam,   12, "CorrectionOffset"},
    {T::ReadCalParam,   13, "CorrectionMask"},
    {T::IdlePoints,     0,  "P1X P1Y P2X P2Y"},
    {T::ReadByteParam,  37, "UseOnIdleModel",        F::Always, F::OptionByte, 1},
};
// clang-format on

struct TKindCommand {
    T Kind;
    ECommand Command;
};
// clang-format off
constexpr TKindCommand kCommands[] = {
    {T::ModelBlock,     ECommand::ModelBlock},
    {T::ReadCalParam,   ECommand::ReadCalParam},
    {T::WriteCalParam,  ECommand::WriteCalParam},
    {T::ReadByteParam,  ECommand::ReadByteParam},
    {T::ReadWordParam,  ECommand::ReadWordParam},
    {T::ModelPoints,    ECommand::ModelPoints},
    {T::TemplatePoints, ECommand::TemplatePoints},
    {T::IdlePoints,     ECommand::IdlePoints},
};
// clang-format on

std::string Describe(const TTransfer& t) {
    // Each of the eight transfer kinds has an entry, so the bare-name fallback is not reached for
    // the current kinds.
    for (const auto& k : kCommands) {
        if (k.Kind != t.Kind) continue;
        const auto& command = protocol::CommandSpec(k.Command);
        // The model block repeats its code, the idle points send 0.
        const uint8_t second = t.Kind == T::ModelBlock ? command.Code : t.Number;
        char text[16];
        // Two hex bytes and a space each, then the name. Eleven characters including the
        // terminator fit in the buffer.
        std::snprintf(text, sizeof text, "%02X %02X ", command.Code, second);
        return text + std::string(t.Name);
    }
    return t.Name;
}

// One transfer; true when the controller answered it.
bool Run(TDataManager& manager, const TFamilyProfile* profile, const TTransfer& t) {
    TZefroData& data = manager.Data();
    switch (t.Kind) {
        case T::ModelBlock: return manager.ReadModelBlock();
        case T::ReadCalParam: manager.ReadCalParam(t.Number); break;
        case T::WriteCalParam:
            return manager.WriteCalParam(t.Number, protocol::EncodeCalParam(data, t.Number));
        case T::ReadByteParam:
            manager.ReadByteParam(t.Number);
            // Forcing is skipped when no profile is known, so the controller's own reply then
            // stays in the record.
            if (profile != nullptr && !profile->Has(t.ForcedWithout, data))
                protocol::StoreByteParam(data, t.Number, t.ForcedValue);
            break;
        case T::ReadWordParam: manager.ReadWordParam(t.Number); break;
        case T::ModelPoints: return manager.ReadModelPoints(t.Number);
        case T::TemplatePoints: return manager.ReadTemplatePoints(t.Number);
        case T::IdlePoints: return manager.ReadIdlePoints();
    }
    // The reads that return their value leave the reply's fate in the link state.
    return manager.Link.LinkOk;
}

}  // namespace

std::span<const TTransfer> Model1ReadSequence() { return kModel1Read; }
std::span<const TTransfer> Model1WriteSequence() { return kModel1Write; }
std::span<const TTransfer> Model2ReadSequence() { return kModel2Read; }

TTransferResult RunTransfers(TDataManager& manager, std::span<const TTransfer> sequence) {
    const TFamilyProfile* profile = ProfileOf(manager.Data().FirmwareVersion);
    for (const TTransfer& t : sequence) {
        // Without a profile, only the transfers marked Always run.
        if (t.Needs != F::Always && (profile == nullptr || !profile->Has(t.Needs, manager.Data()))) continue;
        // A default result is Ok with an empty name, so an empty sequence succeeds.
        if (!Run(manager, profile, t)) return {false, Describe(t)};
    }
    return {};
}

TTransferResult ReadModel1(TDataManager& manager) { return RunTransfers(manager, kModel1Read); }
TTransferResult WriteModel1(TDataManager& manager) { return RunTransfers(manager, kModel1Write); }
TTransferResult ReadModel2(TDataManager& manager) { return RunTransfers(manager, kModel2Read); }

TNozzleAdvice ReadModel2Advice(TDataManager& manager, bool oneIdlePoint) {
    // The read's success is not checked; the advice uses whatever idle points the record holds
    // afterwards.
    manager.ReadIdlePoints();
    return Model2Advice(manager.Data(), oneIdlePoint);
}

}  // namespace calibration
