/*
 * Writes the controller's settings as state-file text that ParseStateText and ApplyState can read
 * back. Small helpers each append one line or section to a shared output string. Every key and its
 * number format match what the matching Applier method in the state file parser accepts, so a dump
 * loads back with the same values.
 */
#include "StateDump.h"

#include <cstdio>

#include "TroubleCodes.h"

namespace sim {
namespace {

void Value(std::string& out, const char* key, unsigned value) {
    out.append(key).append(" = ").append(std::to_string(value)).append("\n");
}

// The four-byte buffer fits two uppercase hex digits and the terminator, so 0x0A is written as "
// 0A". The [memory] and [trouble] readers parse these bytes in base 16.
void Hex(std::string& out, uint8_t byte) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", byte);
    out.append(" ").append(hex);
}

template <typename Array>
void List(std::string& out, const char* key, const Array& values) {
    out.append(key).append(" =");
    // The cast sends every element type through the int overload of to_string, so uint8_t values
    // print as numbers and not as characters.
    for (const auto v : values) out.append(" ").append(std::to_string(static_cast<int>(v)));
    out += '\n';
}

// X Y pairs up to the last point in use, as the state file's [model] reads them back.
void Points(std::string& out, const char* key, const std::array<ModelPoint, 20>& points) {
    // Trailing default points are dropped. With three points set and seventeen empty, six numbers
    // are written. The parser resets the unnamed tail to defaults, so the array reloads the same;
    // an all-empty array writes the key with nothing after "=".
    size_t used = points.size();
    while (used > 0 && points[used - 1] == ModelPoint{}) --used;
    out.append(key).append(" =");
    for (size_t i = 0; i < used; ++i)
        out.append(" ").append(std::to_string(points[i].X)).append(" ").append(std::to_string(points[i].Y));
    out += '\n';
}

template <typename Array>
void Numbered(std::string& out, const char* section, const Array& values) {
    out.append("[").append(section).append("]\n");
    // Keys are the plain indices 0..size-1, which Applier::Indexed reads back as the array index.
    for (size_t i = 0; i < values.size(); ++i) Value(out, std::to_string(i).c_str(), values[i]);
}

}  // namespace

std::string DumpSettings(const ControllerState& s) {
    std::string out = "[config]\n";
    Value(out, "T", s.SwitchTemp);
    Value(out, "RPM", s.SwitchRpm);
    Value(out, "InjMask", s.InjMask);
    Value(out, "Flags", s.BaseFlags);
    Value(out, "FlagsCSpare", s.FlagsCSpare);
    Value(out, "CapTie", s.CapTie ? 1 : 0);
    Numbered(out, "bytes", s.ByteParams);
    Numbered(out, "words", s.WordParams);
    Numbered(out, "cal", s.CalParams);
    out += "[model]\n";
    Points(out, "points", s.ModelPoints);
    Points(out, "template", s.TemplatePoints);
    List(out, "idle", s.IdlePoints);
    out += "[corrections]\n";
    // Same names in the same order as the keys Applier::Corrections uses.
    static const char* const kTables[CorrTableCount] = {"pressure", "manifold", "gastemp", "rpm"};
    for (size_t t = 0; t < CorrTableCount; ++t) List(out, kTables[t], s.Corrections[t]);
    out += "[injectors]\n";
    List(out, "table", s.GasInjectorTable);
    List(out, "profile", s.InjectorProfile);
    // Only the eight bytes from mem::Thresholds are written, as "address = hex bytes". The address
    // is decimal and the bytes are hexadecimal, as [memory] expects.
    out += "[memory]\n" + std::to_string(mem::Thresholds) + " =";
    for (uint16_t a = mem::Thresholds; a < mem::Thresholds + 8; ++a) Hex(out, s.Memory[a]);
    out += "\n[trouble]\ncodes =";
    for (const uint8_t byte : s.TroubleCodes) Hex(out, byte);
    out += '\n';
    if (HasFreezeFrame(s)) {
        out += "[freeze]\n";
        // Memory holds the group zero-based. Adding 1 writes 1..255, and Freeze subtracts 1 again
        // when reading.
        Value(out, "group", s.Memory[FreezeGroup] + 1u);
        Value(out, "mask", s.Memory[FreezeMask]);
        // Each reading is keyed by its FreezeItem key, which Freeze's item loop matches on reload.
        for (const FreezeItem& item : FreezeItems) Value(out, item.Key, FreezeValue(s, item));
    }
    return out;
}

}  // namespace sim
