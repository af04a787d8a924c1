#pragma once
// The controller's configuration as one table of fields: for each record field its
// configuration-file key, where the controller keeps it (a byte or word parameter, a position in
// one of the configuration blocks, a threshold set) and which bits. Reading, writing, the page and
// the file all work from this table, so no parameter's encoding is written twice.

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "protocol/ZefroData.h"

namespace protocol {

enum class ESource : uint8_t {
    ByteParam,    // command 0x07 / 0x08, Number = parameter
    WordParam,    // command 0x51 / 0x52, Number = parameter
    BaseBlock,    // command 0x03 reply (firmware 0x14/0x15), Number = byte position
    ConfigBlock,  // command 0xD8 reply / 0xD9 request (firmware 0x30), Number = byte position
    Thresholds1,  // command 0x35 reply, Number = byte position
    Thresholds2,  // command 0x36 reply, Number = byte position
    Derived,      // computed by the program (InjSW from InjMask, InjHW from read-only value 28)
};

// Firmware families a row belongs to.
enum EFamily : uint8_t { FamilyNone = 0, FamilyOld = 1, Family30 = 2, FamilyBoth = 3 };

using TFieldRef = std::variant<uint8_t TZefroData::*, uint16_t TZefroData::*, int8_t TZefroData::*>;

// One entry of a drop-down list: the text shown and the value stored in the record.
struct TListItem {
    const char* Text;
    int32_t Value;
};

// The values a field may take on the page and in the wizard. Reading back selects the first row
// whose value equals the stored one; a list may have more rows than it offers (Offered), which
// reading back still matches.
struct TValueList {
    const char* Name;  // what the list chooses, for messages
    std::span<const TListItem> Items;
    uint8_t Offered;      // items the page and the wizard offer
    uint8_t CompareBits;  // 0: whole values; otherwise the low bits compared on reading back
};

struct TConfigField {
    const char* Key;  // configuration-file key; also the field's name
    TFieldRef Field;
    ESource Source;
    uint8_t Number;                    // parameter number, or byte position (the high byte of a word)
    uint8_t Shift;                     // lowest bit of the value
    uint8_t Bits;                      // width: 1 to 8 within a byte, 14 or 16 for a word
    uint8_t Families;                  // EFamily bits
    const TValueList* List = nullptr;  // the values the page and the wizard offer, if a list
};

std::span<const TConfigField> ConfigFields();

// The value list of a key (nullptr for fields entered as text or check boxes).
const TValueList* ValueListOf(std::string_view key);
// The row of the first item of the list whose value equals value (within CompareBits), or -1.
int FindListRow(const TValueList& list, int32_t value);
// The value of a row, or fallback for a row outside the list (no selection is -1).
int32_t ListValue(const TValueList& list, int row, int32_t fallback);
// Items of the injector-count list (InjSW) the hardware offers: InjHW 4 -> "3", "4"; 6 -> "3" to
// "6"; 8 -> all five; -1 for InjHW 0 (the list stays as it is).
int CountItemsForHardware(uint8_t injHW);

// The family of a firmware version code (FamilyNone for unknown codes).
uint8_t FamilyOf(uint8_t firmwareVersion);

// The row of a key for the family, or nullptr.
const TConfigField* FindConfigField(std::string_view key, uint8_t family = FamilyBoth);

int32_t GetFieldValue(const TZefroData& data, const TFieldRef& field);
void SetFieldValue(TZefroData& data, const TFieldRef& field, int32_t value);

// Stores a parameter value into every field the parameter carries for the record's family.
void StoreByteParam(TZefroData& data, uint8_t number, uint8_t value);
void StoreWordParam(TZefroData& data, uint8_t number, uint16_t value);
// The value of a parameter composed from the record's fields (0 for parameters of no field).
uint8_t ComposeByteParam(const TZefroData& data, uint8_t number);
uint16_t ComposeWordParam(const TZefroData& data, uint8_t number);

// Stores the fields of a block from its whole reply frame (byte 0 = sync byte).
void StoreBlock(TZefroData& data, ESource block, std::span<const uint8_t> frame);
// Writes the fields of a block into the frame positions they occupy (other bytes untouched).
void ComposeBlock(const TZefroData& data, ESource block, std::span<uint8_t> frame);

// Number of gas injectors for a mask: 7 -> 3, 15 -> 4, 31 -> 5, 63 -> 6, 255 -> 8; 0 for others.
uint8_t InjCountFromMask(uint8_t mask);
// InjSW from InjMask (other masks keep the count); with limitToHardware, at most InjHW.
void ApplyInjMask(TZefroData& data, bool limitToHardware);
// InjHW from read-only value 28: 0 -> 0, 1 -> 4, 2 -> 6, 3 -> 8; other values keep InjHW.
void ApplyChannelCount(TZefroData& data, uint16_t value);

}  // namespace protocol
