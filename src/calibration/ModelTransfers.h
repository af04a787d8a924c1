#pragma once
// The model's exchanges with the controller as sequences of transfers over TDataManager: the
// Model1 read and write and the device part of the Model2 read. Each runs on the link thread; it
// stops at the first transfer the controller does not answer and names that transfer.

#include <cstdint>
#include <span>
#include <string>

#include "calibration/ModelAdvice.h"
#include "protocol/FamilyProfile.h"

class TDataManager;

namespace calibration {

enum class ETransfer : uint8_t {
    ModelBlock,      // 0x10: Mult, Offset, P1..P4, E1..E4
    ReadCalParam,    // 0x12, Number
    WriteCalParam,   // 0x16, Number, the record's value
    ReadByteParam,   // 0x07, Number
    ReadWordParam,   // 0x51, Number
    ModelPoints,     // 0xD4, line Number
    TemplatePoints,  // 0x95, line Number
    IdlePoints,      // 0xC0
};

struct TTransfer {
    ETransfer Kind;
    uint8_t Number = 0;
    const char* Name = "";              // the fields it carries, for the failure text
    EFeature Needs = EFeature::Always;  // runs only where the controller has the feature
    // A byte parameter read without this feature is taken as ForcedValue.
    EFeature ForcedWithout = EFeature::Always;
    uint8_t ForcedValue = 0;
};

struct TTransferResult {
    bool Ok = true;
    // The transfer that failed: request bytes after the lead byte and the fields, "16 0B CorrectionMult".
    std::string Failed;
};

std::span<const TTransfer> Model1ReadSequence();
std::span<const TTransfer> Model1WriteSequence();
std::span<const TTransfer> Model2ReadSequence();

// Runs a sequence over the record of the manager; transfers whose feature the connected
// controller lacks are left out.
TTransferResult RunTransfers(TDataManager& manager, std::span<const TTransfer> sequence);

// The Model1 read: the model block, then the bank correction (parameters 11, 12, 13).
TTransferResult ReadModel1(TDataManager& manager);
// The Model1 write of the record's values: parameters 1, 2, 11, 12, 13, 3 ... 10.
TTransferResult WriteModel1(TDataManager& manager);
// The controller's part of the Model2 read: from revision D the template points, the correction
// variants, the switch options and the markers; the working pressure; the model points and
// parameters 1, 2, 11, 12, 13; the idle points and the option byte.
TTransferResult ReadModel2(TDataManager& manager);

// The Model2 advice on fresh idle points: reads them (0xC0; a failed read leaves the record's) and
// gives the advice of the record.
TNozzleAdvice ReadModel2Advice(TDataManager& manager, bool oneIdlePoint);

}  // namespace calibration
