#pragma once
// Sensor characteristics of the controller: raw bytes from engineering units and back.

#include <cstdint>

namespace sim::sensors {

// Raw byte of the thermistor input for a temperature in degrees Celsius (high raw = cold).
uint8_t TempRaw(double celsius);
double TempCelsius(uint8_t raw);
// Manifold or system pressure raw byte for a pressure in bar, by pressure sensor code.
uint8_t PressureRaw(double bar, int sensorCode);
// The previous generation's pressure input.
uint8_t LegacyPressureRaw(double bar);
// Supply voltage raw byte.
uint8_t SupplyRaw(double volts);
// Engine speed period word (ticks of 1/187 ms per two revolutions); 0 for a stopped engine.
uint16_t RpmWord(double rpm);
double RpmOf(uint16_t word);

}  // namespace sim::sensors
