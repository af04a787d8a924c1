/*
 * Builds a map from form field names to display text out of one controller record. Settings that
 * take their value from a configuration list are looked up in that list, and the item is shown
 * through the caller's listText or the list's own text. Injector count, injector name, power,
 * capacity and idle time are written only when set. Multiplier, offset and the four times and
 * enrichments are always written.
 */
#include "records/CardConfig.h"

#include <cmath>
#include <cstdio>

#include "config/ConfigActions.h"
#include "config/InjectorTables.h"
#include "protocol/ConfigFields.h"
#include "protocol/DevData.h"
#include "protocol/ZefroData.h"

namespace records {

namespace {

constexpr double kTicksPerMs = 187.0;

// "%.1f" and "%.2f".
std::string Fixed(double value, int decimals) {
    // snprintf follows the current C locale's decimal separator, unlike readings::FormatFixed,
    // which always writes ".".
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// lround rounds halves away from zero, so 74.5 gives "75".
std::string Whole(double value) { return std::to_string(static_cast<long>(std::lround(value))); }

// The fields shown as the item of a configuration list that holds the record's value.
struct TListField {
    const char* Field;
    const char* ConfigKey;
};
constexpr TListField kListFields[] = {
    {"EdtTemp", "T"},
    {"EdtRPM", "RPM"},
    {"EdtImpulsy", "RPMsource"},
    {"EdtPoziom", "ReserveType"},
    {"EdtBenzyna1", "LowPT"},
    {"EdtBenzyna2", "LowPD"},
};

}  // namespace

std::map<std::string, std::string> CardFromController(const TZefroData& record, const TListText& listText) {
    std::map<std::string, std::string> card;
    for (const TListField& row : kListFields) {
        const protocol::TValueList* list = protocol::ValueListOf(row.ConfigKey);
        if (!list) continue;
        // A record value that matches no row of the list leaves the field out of the card rather
        // than showing a wrong item.
        const int at = protocol::FindListRow(*list, ConfigValue(record, row.ConfigKey));
        if (at < 0) continue;
        const protocol::TListItem& item = list->Items[static_cast<size_t>(at)];
        // An empty listText, or one that returns an empty string, falls back to the list item's
        // own text.
        const std::string shown = listText ? listText(row.ConfigKey, item.Value) : std::string();
        card[row.Field] = shown.empty() ? item.Text : shown;
    }
    // A zero injector count leaves both fields unset; otherwise the same count fills both the
    // injector count and the cylinder count.
    if (record.InjSW != 0) {
        card["EdtWtryskiwaczeIlosc"] = std::to_string(record.InjSW);
        card["EdtCylindry"] = std::to_string(record.InjSW);
    }
    if (const config::TInjectorName* injector = config::FindInjector(record.InjTypeName))
        card["EdtWtryskiwacze"] = injector->Name;
    if (record.Power != 0) card["EdtMoc"] = Whole(config::HorsePower(record.Power));
    if (record.EngineCubicCapacity != 0) card["EdtPojemnosc"] = std::to_string(record.EngineCubicCapacity);
    // The idle time is stored in ticks, so 374 ticks gives 374 / 187 = "2.00" ms.
    if (record.IdleHotTb != 0) card["EdtCzasWtrysku"] = Fixed(record.IdleHotTb / kTicksPerMs, 2);
    card["EdtMULT"] = Fixed(record.Mult, 1);
    card["EdtOFFSET"] = Fixed(record.Offset, 1);
    const int32_t times[] = {record.P1, record.P2, record.P3, record.P4};
    const int32_t enrichments[] = {record.E1, record.E2, record.E3, record.E4};
    const char* timeKeys[] = {"EdtTA", "EdtTB", "EdtTC", "EdtTD"};
    const char* enrichmentKeys[] = {"EdtA", "EdtB", "EdtC", "EdtD"};
    for (size_t i = 0; i < 4; ++i) {
        card[timeKeys[i]] = std::to_string(times[i]);
        card[enrichmentKeys[i]] = std::to_string(enrichments[i]);
    }
    return card;
}

}  // namespace records
