#pragma once
// The controller's trouble codes and the freeze frame it stores with a code: which codes are
// information and which errors, the code lines of the sheet "Kody błędów", the freeze frame's
// memory cells with their conversions and lines, and the reads and the clear as device sequences.
// No Qt: the page shows what these give.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/ZefroData.h"

class TDataManager;

namespace diagnostics {

// Groups the sheet lists (the controller reports eight), eight codes in each.
inline constexpr int ListedGroups = 4;
inline constexpr int CodesPerGroup = 8;

using TCodeBytes = std::array<uint8_t, TroubleCodeBytes>;  // 0-7 active, 8-15 stored, by group

// ---- Classes

enum class ECodeClass { Info, Error };

// How a run of codes gets its class: fixed, or information while a configuration flag is set.
enum class EClassRule { Error, Info, InfoWhenHemiEngine, InfoWhenTuningMode };

struct TClassRow {
    int Group;
    int FirstBit;  // 1-based, inclusive
    int LastBit;
    EClassRule Rule;
};
// Every code of groups 1 to 4, each in exactly one row.
std::span<const TClassRow> ClassTable();

// The configuration flags the class table looks at: byte parameters 18 (Hemi engine) and 21
// (tuned or turbo-charged engine).
struct TClassFlags {
    bool HemiEngine = false;
    bool TuningMode = false;
};
TClassFlags ClassFlagsOf(const TZefroData& d);

// The class of code (group, bit), both 1-based; codes outside the table are errors.
ECodeClass ClassOf(int group, int bit, const TClassFlags& flags);

// ---- Code lines

// "E10" + group + bit: group 3, bit 5 is "E1035".
std::string CodeNumber(int group, int bit);
// "err" + (group - 1) + (bit - 1): group 1, bit 1 is "err00".
std::string MessageKey(int group, int bit);
// "E1035: (ERROR) " or "E1035: (INFO) ".
std::string CodePrefix(int group, int bit, const TClassFlags& flags);

// The message text of a key in the current language ("!_" + key when it has none).
using TMessageText = std::function<std::string(const std::string& key)>;

struct TCodeLines {
    std::vector<std::string> Active;
    std::vector<std::string> Stored;
};
// Appends the active and the stored codes of one group (1-based), by bit ascending.
void ListTroubleCodeGroup(int group, const TCodeBytes& codes, const TClassFlags& flags,
                          const TMessageText& text, TCodeLines& lines);
// The lines of groups 1 to 4 in that order.
TCodeLines ListTroubleCodes(const TCodeBytes& codes, const TClassFlags& flags, const TMessageText& text);

// ---- Freeze frame

inline constexpr uint16_t FreezeGroupAddress = 148;  // 0-based group; NoFreezeFrame: none stored
inline constexpr uint16_t FreezeMaskAddress = 149;   // the code's bit within its group
inline constexpr uint8_t NoFreezeFrame = 0xFF;

enum class EWidth { Byte, Word };
enum class EFrameConversion {
    Speed,             // crankshaft period word -> rpm
    Time,              // ticks -> ms, two decimals
    SystemPressure,    // bar, two decimals, "0" for raw 0
    ManifoldPressure,  // bar, two decimals
    Temperature,       // degrees C, one decimal, "0" for raw 0
    SupplyVoltage,     // V, two decimals
};

// One value of the frame: "<Label>=<value><Unit>".
struct TFrameItem {
    const char* Label;
    uint16_t Address;
    EWidth Width;
    EFrameConversion Conversion;
    const char* Unit;
};
std::span<const TFrameItem> FrameItems();

// What the reads of one frame brought: the cells as read, and what the conversions took from the
// controller besides them.
struct TFreezeFrame {
    uint8_t Group = 0;                 // the byte at 148 (read again after the mask)
    uint8_t Mask = 0;                  // the byte at 149
    std::array<uint16_t, 8> Values{};  // by FrameItems()
    uint8_t PressureSensorType = 0;
    uint16_t ReadOnly13 = 0;  // read for the system pressure with a sensor type other than 1
    uint16_t ReadOnly15 = 0;
};

// The bit number of a freeze-frame mask: 1, 2, 4 ... 128 give 1 ... 8, anything else 0.
int MaskBit(uint8_t mask);

// The frame's lines, "Kod/Code= E10gb" first; decimals with ".".
std::vector<std::string> FreezeFrameLines(const TFreezeFrame& frame);

// ---- Device sequences

struct TSheetRead {
    bool CodesRead = false;  // the trouble-code read succeeded: Codes hold the controller's bytes
    TCodeBytes Codes{};
    TClassFlags Flags;
    std::optional<TFreezeFrame> Frame;  // none when 148 holds NoFreezeFrame
};

// The trouble codes, then the freeze frame: the byte at 148 (stop at NoFreezeFrame), 149, 148
// again and the items in table order (the system pressure with its read-only values where the
// sensor needs them). A failed read leaves the codes unread and the frame reads still run; a failed
// cell read gives what the manager returns on failure. Nothing at all while the link is down.
std::optional<TSheetRead> ReadTroubleCodeSheet(TDataManager& m);

// Clears the codes in the controller (command 0x14) when it is unlocked (LockState 0xF0); false
// when refused, nothing sent.
bool ClearTroubleCodesIfUnlocked(TDataManager& m);

}  // namespace diagnostics
