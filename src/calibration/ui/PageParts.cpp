/*
 * Builds the Qt controls that the model pages share: a right-aligned number spin box, and a
 * bank-correction group box whose percent spin, millisecond offset field and eight injector check
 * boxes are handed back through TBankCorrectionControls. Object names are built from the caller's
 * prefix, so each page gets its own set of names. AdviceText looks a key up in a fallback table
 * and asks the language layer for the text, passing the table's text as the default.
 */
#include "calibration/ui/PageParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <string_view>

#include "settings/LangText.h"

namespace calui {
namespace {

// Used symmetrically, so the correction spin takes -40 … 40.
constexpr int kCorrectionLimit = 40;  // percent
constexpr int kOffsetFieldWidth = 70;

// The advice texts when the language file has none.
// clang-format off
constexpr struct { const char* Key; const char* Text; } kAdviceTexts[] = {
    {"strNToL",  "Dysze za małe – zalecane większe dysze."},
    {"strNToH",  "Dysze za duże – zalecane mniejsze dysze."},
    {"strNnorm", "Dysze dobrane na granicy normy."},
    {"strNok",   "Dysze dobrane prawidłowo."},
};
// clang-format on

}  // namespace

QString AdviceText(const char* key) {
    for (const auto& row : kAdviceTexts)
        if (std::string_view(row.Key) == key) return QString::fromStdString(lang::Text(row.Key, row.Text));
    return {};
}

QSpinBox* NumberSpin(const QString& name, int min, int max, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

QGroupBox* BuildBankCorrection(const QString& caption, const QString& prefix, TBankCorrectionControls& out,
                               QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName("GrB" + prefix + "Correction");
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("[%]"), box), 0, 0);
    out.Percent = NumberSpin("UpD" + prefix + "CorrMult", -kCorrectionLimit, kCorrectionLimit, box);
    grid->addWidget(out.Percent, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("[ms]"), box), 0, 2);
    out.Offset = new QLineEdit(box);
    out.Offset->setObjectName("Edt" + prefix + "CorrOffset");
    out.Offset->setMaximumWidth(kOffsetFieldWidth);
    grid->addWidget(out.Offset, 0, 3);
    // Column 4 takes the spare width, so the four controls stay packed to the left.
    grid->setColumnStretch(4, 1);
    auto* maskRow = new QHBoxLayout;
    for (size_t i = 0; i < out.Mask.size(); ++i) {
        const QString n = QString::number(i + 1);
        out.Mask[i] = new QCheckBox(n, box);
        out.Mask[i]->setObjectName("ChB" + prefix + "CorrMask" + n);
        // Each box carries its bit of the mask as its tag: box 1 gives 1, box 3 gives 4, box 8
        // gives 128.
        out.Mask[i]->setProperty("tag", 1 << i);
        maskRow->addWidget(out.Mask[i]);
    }
    maskRow->addStretch(1);
    // The mask row sits in row 1 and spans all five columns, including the stretch column.
    grid->addLayout(maskRow, 1, 0, 1, 5);
    return box;
}

}  // namespace calui
