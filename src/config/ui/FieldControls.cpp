/*
 * Builds the wizard's list, check and number controls and records each one with its configuration
 * key in one of three binding vectors, so that Fill, Clear and Collect can walk every bound
 * control without knowing the pages. Fill copies each key's value from the record into its
 * control, Clear empties all of them, and Collect writes their state back into the choices by key.
 * List and Check find a bound control by a linear search over the keys. Each control is created
 * with the given parent as its Qt owner; the vectors hold only pointers, which stay valid as long
 * as those widgets live.
 */
#include "config/ui/FieldControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>

#include "config/InjectorTables.h"
#include "protocol/ConfigFields.h"
#include "protocol/DevData.h"

namespace config {
namespace {

// The key of the injector-count list that RebuildCountList refills; List(kCount) finds it only
// after a page has added it with AddList.
constexpr std::string_view kCount = "InjSW";

// Sets the Qt object name and hands the same control back, so creating and naming fit in one
// expression.
template <class T>
T* Named(T* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Adds the first count items of the value list, each with its Value as item data; Items is indexed
// without a check, so count must not exceed the list's size.
void AddItems(QComboBox* box, const protocol::TValueList& list, int count) {
    for (int i = 0; i < count; ++i) {
        const protocol::TListItem& item = list.Items[static_cast<size_t>(i)];
        box->addItem(QString::fromUtf8(item.Text), item.Value);
    }
}

}  // namespace

QComboBox* TFieldControls::AddList(const char* key, const char* name, QWidget* parent) {
    auto* box = Named(new QComboBox(parent), name);
    // Only the leading Offered items are shown; a key with no value list gets an empty box.
    if (const protocol::TValueList* list = protocol::ValueListOf(key)) AddItems(box, *list, list->Offered);
    lists_.push_back({box, key});
    return box;
}

QComboBox* TFieldControls::AddCodeList(const char* key, const char* name, QWidget* parent) {
    auto* box = Named(new QComboBox(parent), name);
    // Codes = true makes Fill select by findData(value) directly instead of going through the
    // key's value list.
    lists_.push_back({box, key, true});
    return box;
}

QComboBox* TFieldControls::AddInjectorList(const char* name, std::span<const uint8_t> codes,
                                           QWidget* parent) {
    // Codes that FindInjector does not know are skipped, so the list can hold fewer items than
    // codes given.
    QComboBox* box = AddCodeList("InjTypeName", name, parent);
    for (const uint8_t code : codes)
        if (const TInjectorName* row = FindInjector(code)) box->addItem(QString::fromUtf8(row->Name), code);
    return box;
}

QCheckBox* TFieldControls::AddCheck(const char* key, const char* name, const char* caption, QWidget* parent) {
    auto* box = Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    checks_.push_back({box, key});
    return box;
}

QLineEdit* TFieldControls::AddNumber(const char* key, const char* name, QWidget* parent) {
    auto* edit = Named(new QLineEdit(parent), name);
    // Accepts only 0 to 65535, the range of a 16-bit word, which Collect later converts with
    // TextToWord.
    edit->setValidator(new QIntValidator(0, 65535, edit));
    numbers_.push_back({edit, key});
    return edit;
}

void TFieldControls::RebuildCountList(uint8_t injHW) {
    // A negative count leaves the box as it is, as does a missing value list or a box no page has
    // added.
    const int items = protocol::CountItemsForHardware(injHW);
    const protocol::TValueList* list = protocol::ValueListOf(kCount);
    QComboBox* box = List(kCount);
    if (items < 0 || list == nullptr || box == nullptr) return;
    // Blocks the box's signals while it is cleared and refilled, so listeners don't take the
    // passing empty state for a user change.
    const QSignalBlocker quiet(box);
    const QVariant current = box->currentData();
    box->clear();
    AddItems(box, *list, items);
    // Reselects the previous item's data; if that item now lies beyond the new count, findData
    // returns -1 and nothing is selected.
    box->setCurrentIndex(current.isValid() ? box->findData(current) : -1);
}

void TFieldControls::Fill(const TZefroData& data) {
    for (const TBound& b : lists_) {
        auto* box = static_cast<QComboBox*>(b.Control);
        const int32_t value = ConfigValue(data, b.Key);
        // Lists of a value list compare as it says; lists of codes (injectors, sensors) by code. A
        // value the list does not offer selects nothing; the record keeps it.
        const protocol::TValueList* list = b.Codes ? nullptr : protocol::ValueListOf(b.Key);
        if (list != nullptr) {
            // The row is turned back into its item's Value and searched for in the box, so a row
            // beyond the Offered items also selects nothing.
            const int row = protocol::FindListRow(*list, value);
            box->setCurrentIndex(row < 0 ? -1 : box->findData(list->Items[static_cast<size_t>(row)].Value));
        } else {
            box->setCurrentIndex(box->findData(value));
        }
    }
    for (const TBound& b : checks_)
        static_cast<QCheckBox*>(b.Control)->setChecked(ConfigValue(data, b.Key) != 0);
    for (const TBound& b : numbers_)
        static_cast<QLineEdit*>(b.Control)->setText(QString::number(ConfigValue(data, b.Key)));
}

void TFieldControls::Clear() {
    for (const TBound& b : lists_) static_cast<QComboBox*>(b.Control)->setCurrentIndex(-1);
    for (const TBound& b : checks_) static_cast<QCheckBox*>(b.Control)->setChecked(false);
    for (const TBound& b : numbers_) static_cast<QLineEdit*>(b.Control)->clear();
}

void TFieldControls::Collect(TConfigChoices& choices) const {
    for (const TBound& b : lists_) {
        const auto* box = static_cast<const QComboBox*>(b.Control);
        // A list with no selection leaves its key out of the choices, so the write keeps the
        // record's value.
        if (box->currentIndex() >= 0) choices.Values[b.Key] = box->currentData().toInt();
    }
    for (const TBound& b : checks_)
        choices.Values[b.Key] = static_cast<QCheckBox*>(b.Control)->isChecked() ? 1 : 0;
    for (const TBound& b : numbers_)
        choices.Values[b.Key] = TextToWord(static_cast<QLineEdit*>(b.Control)->text().toStdString());
}

QComboBox* TFieldControls::List(std::string_view key) const {
    for (const TBound& b : lists_)
        if (key == b.Key) return static_cast<QComboBox*>(b.Control);
    return nullptr;
}

QCheckBox* TFieldControls::Check(std::string_view key) const {
    for (const TBound& b : checks_)
        if (key == b.Key) return static_cast<QCheckBox*>(b.Control);
    return nullptr;
}

}  // namespace config
