#pragma once
// Controls both model pages build alike: a number up-down, and the bank correction (an extra
// multiplier in percent and an offset for the injectors ticked "1" ... "8").

#include <QString>

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace calui {

// The nozzle advice's text of a key (strNToL, strNToH, strNnorm, strNok) in the current language;
// empty for another key.
QString AdviceText(const char* key);

QSpinBox* NumberSpin(const QString& name, int min, int max, QWidget* parent);

struct TBankCorrectionControls {
    QSpinBox* Percent = nullptr;       // -40 ... 40 %
    QLineEdit* Offset = nullptr;       // ms
    std::array<QCheckBox*, 8> Mask{};  // tags 1, 2, 4 ... 128
};
// The group box GrB<prefix>Correction with UpD<prefix>CorrMult, Edt<prefix>CorrOffset and
// ChB<prefix>CorrMask1 ... 8.
QGroupBox* BuildBankCorrection(const QString& caption, const QString& prefix, TBankCorrectionControls& out,
                               QWidget* parent);

}  // namespace calui
