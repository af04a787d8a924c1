#pragma once
// Controls bound to configuration keys, as the wizard's pages show them: a list offers the items
// of its key's value list and selects the item of the record's value, a box shows its field, a
// number field its value. Collect hands the controls' state to the configuration write by key; a
// list without a selection is left out (the record keeps its value).

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/ConfigWrite.h"
#include "protocol/ZefroData.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace config {

class TFieldControls {
public:
    // A list of the key's value list (the items it offers); a key without one (a code: injector,
    // pressure sensor) gets its items, with the code as data, from the caller.
    QComboBox* AddList(const char* key, const char* name, QWidget* parent);
    // A list whose items (a code each) the caller adds; it selects by the record's value.
    QComboBox* AddCodeList(const char* key, const char* name, QWidget* parent);
    // The injector list of the codes given.
    QComboBox* AddInjectorList(const char* name, std::span<const uint8_t> codes, QWidget* parent);
    QCheckBox* AddCheck(const char* key, const char* name, const char* caption, QWidget* parent);
    // A whole number ("%d").
    QLineEdit* AddNumber(const char* key, const char* name, QWidget* parent);

    // The counts the hardware's channels allow (0 leaves the list).
    void RebuildCountList(uint8_t injHW);

    void Fill(const TZefroData& data);
    void Clear();
    void Collect(TConfigChoices& choices) const;

    QComboBox* List(std::string_view key) const;
    QCheckBox* Check(std::string_view key) const;

private:
    struct TBound {
        QWidget* Control;
        const char* Key;
        bool Codes = false;  // items by code, not from the key's value list
    };
    std::vector<TBound> lists_, checks_, numbers_;
};

}  // namespace config
