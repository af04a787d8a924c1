/*
 * Builds one wizard page's grid of labelled digital displays from a fixed table, then refreshes
 * their captions and fill colours from each polled record. The constructor walks kDisplays and
 * keeps only the rows of the requested kind. It stores each kept display with the reading it shows
 * in displays_, and Refresh formats each of those readings from the record and the page values.
 * The verification page's lambda display sits on its own panel, which Refresh shows only for a
 * non-zero LambdaType; on the installation page lambdaPanel_ stays null and is skipped.
 */
#include "config/ui/WizardLiveDisplays.h"

#include <QGridLayout>
#include <QLabel>

#include <numeric>

#include "protocol/readings/ColorRules.h"
#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"
#include "session/PollPlan.h"
#include "settings/Palette.h"
#include "widgets/DigitalDisplay.h"

namespace {

// The readings a display can show. TShown keeps one as an int, and Refresh casts it back before
// Text switches on it.
enum EValue : uint8_t { Rpm, Petrol, Gas, Psys, Pcol, Tred, Tgas, Lambda };

// One table row: the page it belongs to, the object names of the display and of its label, the
// UTF-8 caption, and the reading.
struct TDisplayRow {
    TWizardLiveDisplays::EKind Kind;
    const char* Display;
    const char* Label;
    const char* Caption;
    EValue Value;
};

using K = TWizardLiveDisplays::EKind;

// clang-format off
constexpr TDisplayRow kDisplays[] = {
    {K::Installation, "DgDConfGasElementsRPM", "LblConfGasElementsRPM", "RPM", Rpm},
    {K::Installation, "DgDConfGasElementsLambda", "LblConfGasElementsLambda", "Lambda [V]", Lambda},
    {K::Verification, "DgDConfRPM", "LblConfRPM", "RPM", Rpm},
    {K::Verification, "DgDConfPetrol", "LblConfPetrol", "Benzyna [ms]", Petrol},
    {K::Verification, "DgDConfLPG", "LblConfLPG", "LPG [ms]", Gas},
    {K::Verification, "DgDConfPsys", "LblConfPsys", "Ciśnienie [bar]", Psys},
    {K::Verification, "DgDConfPcol", "LblConfPcol", "Podciśnienie [bar]", Pcol},
    {K::Verification, "DgDConfTred", "LblConfTred", "Reduktor [°C]", Tred},
    {K::Verification, "DgDConfTgas", "LblConfTgas", "Gaz [°C]", Tgas},
    {K::Verification, "DgDConfLambda", "LblConfLambda", "Lambda [V]", Lambda},
};
// clang-format on

QColor SlotColor(int slot) {
    // The palette slot's RGB as a QColor. At build time the slot is SlotDisplayNormal; at refresh
    // it is the slot chosen by a colour rule.
    const TRgb rgb = EditionPalette().Rgb(slot);
    return QColor(rgb.R, rgb.G, rgb.B);
}

// The mean of the active channels' times, ms.
double MeanMs(const uint32_t (&table)[MaxCylinders + 1], uint8_t count) {
    // The count is clamped to 1 ... MaxCylinders, so a zero count still divides by 1 and the sum
    // never runs past the table; entry 0 is skipped. Example: count 2, entries 374 and 561 give
    // sum 935, /2 = 467.5, /187 = 2.5.
    const int n = std::clamp<int>(count, 1, MaxCylinders);
    const double sum = std::accumulate(std::begin(table) + 1, std::begin(table) + 1 + n, 0.0);
    return sum / n / 187.0;
}

// Formats one reading from the record. The system pressure also takes page values 13 and 15 into
// its conversion. The empty return is reached only for a value outside the enum.
std::string Text(EValue value, const TZefroData& d, const session::TPageValues& v) {
    switch (value) {
        case Rpm: return readings::FormatRpm(d.RpmWord);
        case Petrol: return readings::FormatMs(MeanMs(d.PetrolTime, d.InjSW));
        case Gas: return readings::FormatMs(MeanMs(d.GasTime, d.InjSW));
        case Psys:
            return readings::FormatSystemPressure(
                d.PsysRaw, readings::SystemPressure(d.PsysRaw, d.PressureSensorType, v.Value13, v.Value15));
        case Pcol:
            return readings::FormatPressure(readings::ManifoldPressure(d.PcolRaw, d.PressureSensorType));
        case Tred: return readings::FormatTemperature(d.TredRaw);
        case Tgas: return readings::FormatTemperature(d.TgasRaw);
        case Lambda: return readings::FormatLambda(d.LambdaRaw, d.LambdaType);
    }
    return {};
}

}  // namespace

TWizardLiveDisplays::TWizardLiveDisplays(EKind kind, QWidget* parent) : QWidget(parent) {
    setObjectName(kind == EKind::Installation ? QStringLiteral("PnlConfGasElementsLive")
                                              : QStringLiteral("PnlConfVerifyLive"));
    auto* grid = new QGridLayout(this);
    int cell = 0;
    // cell counts the displays placed so far on this page. Each takes a label row and a display
    // row, four per row pair: cell 5 puts its label at row 2, its display at row 3, column 1.
    for (const TDisplayRow& row : kDisplays) {
        if (row.Kind != kind) continue;
        QWidget* holder = this;
        QGridLayout* into = grid;
        int at = cell;
        // The lambda display of the verification page sits on a panel of its own, shown with a probe.
        if (row.Value == Lambda && kind == EKind::Verification) {
            // The panel takes the cell's two grid rows, and at = 0 puts the label and display at
            // rows 0 and 1 of the panel's own grid. cell still advances, so later displays leave
            // that place free.
            lambdaPanel_ = new QWidget(this);
            lambdaPanel_->setObjectName(QStringLiteral("PnlConfLambda"));
            into = new QGridLayout(lambdaPanel_);
            into->setContentsMargins(0, 0, 0, 0);
            holder = lambdaPanel_;
            grid->addWidget(lambdaPanel_, (cell / 4) * 2, cell % 4, 2, 1);
            at = 0;
        }
        auto* label = new QLabel(QString::fromUtf8(row.Caption), holder);
        label->setObjectName(QString::fromLatin1(row.Label));
        auto* display = new TDigitalDisplay(holder);
        display->setObjectName(QString::fromLatin1(row.Display));
        display->SetRounded(true);
        display->SetWeight(70);
        display->setMinimumSize(140, 50);
        // Each display shows "0" in the normal colour until the first Refresh.
        display->SetCaption(QStringLiteral("0"));
        display->SetColorFill(SlotColor(readings::SlotDisplayNormal));
        into->addWidget(label, (at / 4) * 2, at % 4);
        into->addWidget(display, (at / 4) * 2 + 1, at % 4);
        displays_.push_back({display, row.Value});
        ++cell;
    }
    // An empty stretched row below the last used one keeps the displays packed at the top.
    grid->setRowStretch(grid->rowCount(), 1);
}

void TWizardLiveDisplays::Refresh(const TZefroData& record, const session::TPageValues& values) {
    readings::TReadingsView view = readings::ViewOfRecord(record);
    // Page value 33 overwrites the view's ReadOnly33 before any rule is evaluated, so rules see
    // the page's value rather than the record's.
    view.ReadOnly33 = values.Value33;
    if (lambdaPanel_) lambdaPanel_->setVisible(record.LambdaType != 0);
    for (const TShown& s : displays_) {
        s.Display->SetCaption(QString::fromStdString(Text(static_cast<EValue>(s.Value), record, values)));
        // Rules are looked up by the display's object name. A display without a rule keeps its
        // last fill colour.
        if (const auto rule = readings::ColorRuleOf(s.Display->objectName().toStdString()))
            s.Display->SetColorFill(SlotColor(readings::EvaluateColorRule(*rule, view).Slot));
    }
}
