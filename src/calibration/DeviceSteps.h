#pragma once
// Single transfers of the calibration pages' write sequences, each sending the record's values:
// the corrections, the Model2 write. A step names itself for the failure text the way the model
// transfers do: the request bytes after the lead byte, then the fields ("08 2D TgasCorType").

#include <cstdint>
#include <initializer_list>
#include <string>

#include "calibration/ModelTransfers.h"

class TDataManager;

namespace calibration {

enum class EDeviceStep : uint8_t {
    ReadCalParam,         // 0x12, Number
    WriteCalParam,        // 0x16, Number, the record's value
    ReadByteParam,        // 0x07, Number
    WriteByteParam,       // 0x08, Number, composed from the record's fields
    WriteWordParam,       // 0x52, Number, composed from the record's fields
    ReadCorrections,      // table Number (1 gas pressure, 2 manifold, 3 gas temperature, 4 engine speed)
    WriteCorrections,     // table Number from the record
    WriteModelPoints,     // 0xD5, line Number
    WriteTemplatePoints,  // 0x96, line Number
    WriteIdlePoints,      // 0xC1, P1X P1Y P2X P2Y
};

struct TDeviceStep {
    EDeviceStep Kind;
    uint8_t Number = 0;
    const char* Name = "";  // the fields it carries
};

// Runs the step; true when the controller answered it.
bool RunStep(TDataManager& manager, const TDeviceStep& step);
// "16 4A CMActive", "D1 CPS", "D5 01 model points 10-19".
std::string DescribeStep(const TDeviceStep& step);
// Runs the steps in order up to the first one not answered, which the result names.
TTransferResult RunSteps(TDataManager& manager, std::initializer_list<TDeviceStep> steps);

}  // namespace calibration
