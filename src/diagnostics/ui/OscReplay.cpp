/*
 * Loads an oscilloscope recording file into the page and lets the user step through its sweeps.
 * The constructor puts a hidden scroll bar and a label before the page's open-recording button,
 * and wires that button, the page's Start and Reset buttons and the bar. Open checks the size and
 * reads at most one byte over the limit. It then passes the bytes to ReadOscRecording and either
 * shows an error box with the refusal text or keeps the sweeps, sets the bar's range and shows
 * sweep 0. ShowSweep passes one sweep to the page and updates the label, and EndReplay drops the
 * sweeps and hides the bar and label.
 */
#include "diagnostics/ui/OscReplay.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <string_view>

#include "diagnostics/ui/OscilloscopePage.h"
#include "settings/AppConfig.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace dg = diagnostics;
using dg::EOscRecordingRefusal;

namespace {

// Looks key up in the loaded language texts, falls back to builtIn, and converts the result to a
// QString.
QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// The refusal's key and built-in text, by reason.
struct TRefusalText {
    EOscRecordingRefusal Refusal;
    const char* Key;
    const char* BuiltIn;
};
// clang-format off
constexpr TRefusalText kRefusalTexts[] = {
    {EOscRecordingRefusal::Empty,          "strOscRecordingEmpty",       "Plik jest pusty."},
    {EOscRecordingRefusal::TooLarge,       "strOscRecordingTooLarge",    "Plik jest zbyt duży (ponad %1 MB)."},
    {EOscRecordingRefusal::Binary,         "strOscRecordingBinary",      "To nie jest plik tekstowy."},
    {EOscRecordingRefusal::WrongHeader,    "strOscRecordingWrongHeader",
     "Pierwszy wiersz nie jest nagłówkiem zapisu oscyloskopu."},
    {EOscRecordingRefusal::NoSamples,      "strOscRecordingNoSamples",   "Plik nie zawiera żadnej próbki."},
    {EOscRecordingRefusal::TooManySamples, "strOscRecordingTooLong",     "Zapis jest zbyt długi (ponad %1 próbek)."},
};
// clang-format on

}  // namespace

// Searches kRefusalTexts row by row, and a refusal with no row gives an empty string. The two
// texts with %1 get their limit filled in: the byte limit in whole mebibytes (integer division
// drops the remainder), or the sample limit as it is.
QString OscRecordingRefusalText(EOscRecordingRefusal refusal) {
    for (const TRefusalText& row : kRefusalTexts) {
        if (row.Refusal != refusal) continue;
        QString text = Text(row.Key, row.BuiltIn);
        if (refusal == EOscRecordingRefusal::TooLarge)
            text = text.arg(static_cast<qulonglong>(dg::OscRecordingMaxBytes / (1024 * 1024)));
        if (refusal == EOscRecordingRefusal::TooManySamples)
            text = text.arg(static_cast<qulonglong>(dg::OscRecordingMaxSamples));
        return text;
    }
    return {};
}

// Empty when no row was skipped, so callers can test isEmpty to decide whether to append the note
// or warn. %1 is the count and %2 the line of the first skipped row.
QString OscRecordingSkippedText(const dg::TOscRecordingLoad& load) {
    if (load.SkippedRows == 0) return {};
    return Text("strOscRecordingSkipped",
                "Pominięto wiersze, których nie można odczytać: %1 (pierwszy: wiersz %2).")
        .arg(load.SkippedRows)
        .arg(load.FirstSkippedLine);
}

// Parented to the page, so the Qt object tree deletes it together with the page.
TOscReplay::TOscReplay(TOscilloscopePage& page) : QObject(&page), page_(page) {
    QPushButton* button = page_.OpenRecordingButton();
    // The bar and its "sweep of sweeps" label stand before the button in the button row.
    QWidget* row = button->parentWidget();
    sweepLabel_ = new QLabel(row);
    sweepLabel_->setObjectName(QStringLiteral("LblDgnSweep"));
    sweepBar_ = new QScrollBar(Qt::Horizontal, row);
    sweepBar_->setObjectName(QStringLiteral("ScBDgnSweep"));
    sweepBar_->setMinimumWidth(80);
    // A page step of 1 makes a click in the trough move by exactly one sweep.
    sweepBar_->setPageStep(1);
    // Only a box layout can insert at an index; with any other layout the widgets stay children of
    // row without a layout slot. Inserting the bar and then the label at the same index gives the
    // order label, bar, button.
    if (auto* layout = qobject_cast<QBoxLayout*>(row->layout())) {
        const int at = layout->indexOf(button);
        layout->insertWidget(at, sweepBar_, 1);
        layout->insertWidget(at, sweepLabel_);
    }
    // Both stay hidden until Open loads a recording of more than one sweep.
    sweepLabel_->hide();
    sweepBar_->hide();
    connect(sweepBar_, &QScrollBar::valueChanged, this, [this](int value) { ShowSweep(value); });
    connect(button, &QPushButton::clicked, this, [this] { BtnOscOpenRecordingClick(); });
    // The page builds this button disabled, so it works only once a replay object is attached.
    button->setEnabled(true);
    // A measurement that starts, or a reset, puts live samples in the ring: the replay is over.
    if (auto* start = page_.findChild<QPushButton*>(QStringLiteral("BtnDgnStart")))
        connect(start, &QPushButton::clicked, this, [this] {
            // The page's own Start handler was connected in its Build, before this one, so
            // Running() already shows the click's effect. A click refused because the controller
            // is locked leaves the replay in place.
            if (page_.Running()) EndReplay();
        });
    // Reset ends the replay unconditionally.
    if (auto* reset = page_.findChild<QPushButton*>(QStringLiteral("BtnDgnReset")))
        connect(reset, &QPushButton::clicked, this, [this] { EndReplay(); });
}

// When the ChooseRecordingFile seam is set, it replaces the dialog. Otherwise the dialog starts in
// the page's DataFolder callback's folder, or in the configured data folder when the page has no
// callback. A cancelled dialog gives an empty path and nothing happens.
void TOscReplay::BtnOscOpenRecordingClick() {
    QString path;
    if (ChooseRecordingFile) {
        path = ChooseRecordingFile();
    } else {
        const std::string folder = page_.DataFolder ? page_.DataFolder() : AppConfig().DataFolder;
        path = QFileDialog::getOpenFileName(&page_, QString(), QString::fromStdString(folder),
                                            Text("strFilterOscRecording", "Zapis oscyloskopu (*.dat)"));
    }
    if (!path.isEmpty()) Open(path);
}

// Each refusal shows one error box (a heading, the path and the reason on separate lines) and
// returns false. The sweeps already loaded are left as they were.
bool TOscReplay::Open(const QString& path) {
    const auto refuse = [&path](const QString& reason) {
        dialogs::ShowError(Text("strOscRecordingNotLoaded", "Zapis oscyloskopu nie został wczytany:") +
                           QStringLiteral("\n") + path + QStringLiteral("\n") + reason);
        return false;
    };
    // Size first: a huge file is refused before a byte of it is read.
    const QFileInfo info(path);
    if (info.size() > static_cast<qint64>(dg::OscRecordingMaxBytes))
        return refuse(OscRecordingRefusalText(EOscRecordingRefusal::TooLarge));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(Text("strOscRecordingUnreadable", "Nie można odczytać pliku."));
    // At most one byte more than the limit is read, so memory use stays bounded even if the file
    // grew after the size check.
    const QByteArray bytes = file.read(static_cast<qint64>(dg::OscRecordingMaxBytes) + 1);
    file.close();
    dg::TOscRecordingLoad load =
        dg::ReadOscRecording(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // On a failed load, the skipped-row note, if there is one, goes on a new line under the
    // refusal reason.
    if (!load.Ok()) {
        const QString skipped = OscRecordingSkippedText(load);
        return refuse(OscRecordingRefusalText(load.Refusal) +
                      (skipped.isEmpty() ? QString() : QStringLiteral("\n") + skipped));
    }
    // The sweeps are moved out of the load; load.SkippedRows stays readable for the warning below.
    sweeps_ = std::move(load.Sweeps);
    const bool several = sweeps_.size() > 1;
    {
        // With signals blocked, setRange and setValue cannot call ShowSweep early; ShowSweep(0)
        // below runs once instead. With one sweep the range is 0..0.
        const QSignalBlocker quiet(sweepBar_);
        sweepBar_->setRange(0, SweepCount() - 1);
        sweepBar_->setValue(0);
    }
    // The bar and label appear only for two or more sweeps, since a single sweep has nothing to
    // scroll.
    sweepBar_->setVisible(several);
    sweepLabel_->setVisible(several);
    ShowSweep(0);
    // The warning comes after the sweep is shown, so the data is already visible behind the box.
    if (load.SkippedRows > 0) dialogs::ShowWarning(OscRecordingSkippedText(load));
    return true;
}

// -1 means no replay is on; otherwise the bar's value is the shown sweep, because ShowSweep keeps
// the two equal.
int TOscReplay::CurrentSweep() const { return sweeps_.empty() ? -1 : sweepBar_->value(); }

void TOscReplay::ShowSweep(int index) {
    // An out-of-range index is ignored, and so is every index when no recording is loaded.
    if (index < 0 || index >= SweepCount()) return;
    // The bar is moved only when the call did not come from the bar itself. Blocking the bar's
    // signals prevents a second ShowSweep through valueChanged.
    if (sweepBar_->value() != index) {
        const QSignalBlocker quiet(sweepBar_);
        sweepBar_->setValue(index);
    }
    // ShowRecording takes its vector by value, so the page works on a copy and sweeps_ keeps every
    // sweep for later scrolling.
    page_.ShowRecording(sweeps_[static_cast<size_t>(index)]);
    ShowSweepLabel();
}

void TOscReplay::ShowSweepLabel() {
    // The label is one-based: a bar value of 0 with 5 sweeps reads "1/5".
    sweepLabel_->setText(QStringLiteral("%1/%2").arg(sweepBar_->value() + 1).arg(SweepCount()));
}

// Only the replay's own state is cleared: the sweeps, the bar and the label. The page's samples
// are left to the page.
void TOscReplay::EndReplay() {
    sweeps_.clear();
    sweepBar_->hide();
    sweepLabel_->hide();
}
