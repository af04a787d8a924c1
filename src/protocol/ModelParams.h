#pragma once
// Device encodings of the model's calibration parameters (commands 0x12, 0x16 and the 0x10 block).

#include <cstdint>

#include "protocol/ZefroData.h"

namespace protocol {

// Parameters 1..13, 74 and 83 have a record field; others are left alone.
void DecodeCalParam(TZefroData& data, uint8_t index, uint16_t value);
// The device value of a parameter from the record (0 for parameters without a field).
uint16_t EncodeCalParam(const TZefroData& data, uint8_t index);

// Ticks of 1/187 ms.
inline constexpr double TicksPerMs = 187.0;

}  // namespace protocol
