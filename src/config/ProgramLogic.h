#pragma once
// TProgramLogic: the wizard's four configuration summary texts (engine, gas installation,
// switch-over conditions, advanced options). Labels come from the current language by key (a
// missing key reads "!_" and the key); values partly from the device record and partly from what
// the wizard's lists and check boxes show, asked through a view. Lines end with CR LF.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/ZefroData.h"

namespace config {

// What the wizard's controls show, by control name (CmBConfNomRPM, ChBConfFuelOverlap ...).
struct TWizardView {
    // The text of a list's selected item; empty without a selection.
    std::function<std::string(std::string_view list)> ListText;
    std::function<bool(std::string_view box)> Checked;
    std::function<bool(std::string_view box)> Visible;
};

// The controls as the wizard fills them from the record: each list shows the item of its field's
// value (injectors and pressure sensors by name), each box its field, and the boxes the wizard's
// layout hides are not visible. data must outlive the view.
TWizardView RecordView(const TZefroData& data);

// One line of a summary (the tables in ProgramLogic.cpp).
struct TSummaryLine;

class TProgramLogic {
public:
    // data must outlive the object.
    TProgramLogic(const TZefroData& data, TWizardView view);

    std::string EngineSummary() const;
    std::string InstallationSummary() const;
    std::string SwitchingSummary() const;
    std::string AdvancedSummary() const;

private:
    std::string Compose(const char* title, std::span<const TSummaryLine> lines) const;
    std::string Value(const TSummaryLine& line) const;
    bool Shown(const TSummaryLine& line) const;

    const TZefroData& data_;
    TWizardView view_;
};

}  // namespace config
