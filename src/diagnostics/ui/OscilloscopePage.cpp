/*
 * Runs the oscilloscope sheet. While running, each polled record becomes one sample at the ring's
 * index, that column is repainted, and at each sweep's end the ring may be appended to the
 * recording file. Start toggles running and, with "Auto zapis" checked, opens and closes the file;
 * Reset clears the ring. While stopped, the cursor and handles can be dragged to move the index,
 * and the displays and time labels show the sample under it. ShowRecording loads samples from a
 * file into the stopped ring; the optional callbacks are checked before each use.
 */
#include "diagnostics/ui/OscilloscopePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTime>

#include <algorithm>
#include <utility>

#include "diagnostics/ui/OscStrip.h"
#include "protocol/ZefroData.h"
#include "session/link/Link.h"
#include "settings/AppConfig.h"
#include "settings/LangText.h"
#include "settings/ui/EditionWidgets.h"
#include "widgets/Common.h"
#include "widgets/DigitalDisplay.h"

namespace {

constexpr int kBorder = 2;  // the strip panel's border around its paint area
constexpr double kSecondsPerDay = 86400.0;

// Looks key up in the loaded language texts, falling back to builtIn.
QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// The decimals of a display: "%2.2f", "%3.1f", "%4.0f" (the width pads with spaces).
void Show(TDigitalDisplay* display, int width, int decimals, double value) {
    // The number is right-justified to width before DecimalText is applied. For example, 5 with
    // width 4 and 0 decimals gives "   5", while 85.0 with width 3 and 1 decimal gives "85.0",
    // which is already longer than the width.
    display->SetCaption(common::DecimalText(QString::number(value, 'f', decimals).rightJustified(width)));
}

}  // namespace

// Resizing to 1000x600 gives the strips a size before the first LayOut, so buffer_.Reset receives
// a real row height.
TOscilloscopePage::TOscilloscopePage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlDgnOscyloskop"));
    Build();
    resize(1000, 600);
    LayOut();
    buffer_.Reset(RowsHeight());
}

// The sweep length follows the first strip panel's width, so a different panel width changes how
// many samples a sweep holds.
int TOscilloscopePage::SweepLength() const { return stripPanels_[0]->width() - diagnostics::OscPanelMargin; }

int TOscilloscopePage::PaintWidth() const { return strips_[0]->width(); }

// One less than the strip's paint height, and never below 1, even for a strip that has no size
// yet.
int TOscilloscopePage::RowsHeight() const { return std::max(1, strips_[0]->height() - 1); }

// Time of day in seconds at millisecond resolution; it starts again from zero at midnight.
double TOscilloscopePage::SecondsOfDay() const {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// Maps the combo's index to a choice; -1 (nothing chosen) gives None.
diagnostics::EOscChoice TOscilloscopePage::Choice() const {
    switch (choice_->currentIndex()) {
        case 0: return diagnostics::EOscChoice::Lambda;
        case 1: return diagnostics::EOscChoice::Voltage;
        default: return diagnostics::EOscChoice::None;
    }
}

// ---------------------------------------------------------------- the sheet

void TOscilloscopePage::Enter() {
    // Entering the sheet turns polling on and picks the first choice if none is set.
    if (SetPollTimerActive) SetPollTimerActive(true);
    if (choice_->currentIndex() < 0) choice_->setCurrentIndex(0);
    UpdateControls();
}

// Re-applying the running state rewrites the Start/Stop caption in the new language.
void TOscilloscopePage::LanguageChanged() { ShowRunning(running_); }

void TOscilloscopePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the sheet recomputes the rows and repaints every strip.
    RebuildTraces();
    UpdateStrips();
}

void TOscilloscopePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
    // The rows follow the strips' new height.
    buffer_.Recompute(RowsHeight(), false);
}

// Re-applies the index to the current width before the rows are recomputed.
void TOscilloscopePage::RebuildTraces() {
    UpdateCursors();
    buffer_.Recompute(RowsHeight(), true);
}

// ---------------------------------------------------------------- sampling

void TOscilloscopePage::Sample(const TZefroData& record, const diagnostics::TOscTickValues& values) {
    // Samples are dropped while stopped, so polling does not overwrite a replay or a stopped
    // sweep.
    if (!running_) return;
    // column is read before Put and Advance move the index, so the repaint below covers the column
    // just written.
    const int column = buffer_.Index();
    // Without the InjectorSelection callback, selection 0 is passed.
    const int selection = InjectorSelection ? InjectorSelection() : 0;
    // A sample's time is the number of seconds since Start.
    buffer_.Put(diagnostics::SampleFromRecord(record, values, selection, SecondsOfDay() - startSeconds_),
                RowsHeight());
    ++unsaved_;
    UpdateControls();
    for (TOscStrip* strip : strips_) strip->UpdateColumns(column, column);
    // Advance reports the end of a sweep; only then, and only with "Auto zapis" checked, is the
    // sweep appended to the file.
    if (buffer_.Advance(SweepLength()) && autoSave_->isChecked()) SaveSweep();
}

void TOscilloscopePage::SaveSweep() {
    // With no open file nothing is written and unsaved_ is not reset.
    if (!recording_.IsOpen()) return;
    // A failed append is reported through Report, which passes on only the first message of a run.
    // unsaved_ is zeroed whether the append succeeded or not.
    if (!recording_.AppendSweep(buffer_.Samples(), SweepLength()))
        Report(Lang("strOscRecordWriteError", "Nie można zapisać pliku: %s")
                   .replace(QLatin1String("%s"), QString::fromStdString(recording_.Path())));
    unsaved_ = 0;
}

void TOscilloscopePage::Report(const QString& text) {
    // Only the first message after Start reaches ShowStatus, because Start clears reported_.
    if (reported_) return;
    reported_ = true;
    if (ShowStatus) ShowStatus(text);
}

// ---------------------------------------------------------------- start, stop, reset

void TOscilloscopePage::BtnDgnStartClick() {
    // Starting and stopping both need an unlocked controller; while it is locked, the click is
    // ignored.
    if (link_.Record().LockState != LockStateUnlocked) return;
    if (running_) {
        // Stopping first writes out a partly filled sweep, so samples taken since the last full
        // sweep are not lost.
        if (recording_.IsOpen()) {
            if (autoSave_->isChecked() && unsaved_ > 0) SaveSweep();
            recording_.Close();
        }
        ShowRunning(false);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    reported_ = false;
    unsaved_ = 0;
    // The file name comes from the start time. A failed create is reported, but the run still
    // starts, and SaveSweep then writes nothing.
    if (autoSave_->isChecked()) {
        const std::string folder = DataFolder ? DataFolder() : AppConfig().DataFolder;
        const QDate d = now.date();
        const QTime t = now.time();
        const std::string path = folder + diagnostics::OscRecordingName(d.year(), d.month(), d.day(),
                                                                        t.hour(), t.minute(), t.second());
        if (!recording_.Create(path)) {
            Report(Lang("strOscRecordCreateError", "Nie można utworzyć pliku: %s")
                       .replace(QLatin1String("%s"), QString::fromStdString(path)));
        }
    }
    // startSeconds_ uses the same instant as the file name, so sample times count from that
    // moment.
    startSeconds_ = now.time().msecsSinceStartOfDay() / 1000.0;
    ResetLabels();
    ShowRunning(true);
    UpdateCursors();
    UpdateStrips();
    if (SetPollTimerActive) SetPollTimerActive(true);
}

// While running, the handles are hidden and disabled, the cursor is disabled, and any drag in
// progress ends.
void TOscilloscopePage::ShowRunning(bool running) {
    running_ = running;
    startButton_->setText(running ? Lang("strStop", "Stop") : Lang("strStart", "Start"));
    for (QFrame* handle : {handle1_, handle2_}) {
        handle->setVisible(!running);
        handle->setEnabled(!running);
    }
    cursor_->setEnabled(!running);
    QPalette palette = cursor_->palette();
    palette.setColor(QPalette::Window, langui::ToQColor(running ? diagnostics::OscCursorRunning
                                                                : diagnostics::OscCursorStopped));
    cursor_->setPalette(palette);
    if (running) dragging_ = false;
}

// Reset works whether running or stopped, and sample times start again from now.
void TOscilloscopePage::BtnDgnResetClick() {
    buffer_.Reset(RowsHeight());
    ResetLabels();
    RebuildTraces();
    startSeconds_ = SecondsOfDay();
    UpdateCursors();
    UpdateStrips();
}

void TOscilloscopePage::ShowRecording(std::vector<diagnostics::OscSample> samples) {
    // A running measurement is first stopped as if Stop were clicked, which flushes and closes the
    // file.
    if (running_) BtnDgnStartClick();
    // Stopped whatever the lock (the recording needs no controller).
    if (running_) {
        recording_.Close();
        ShowRunning(false);
    }
    // Samples beyond one sweep are dropped: for example, 600 samples with a sweep of 454 keep the
    // first 454.
    const size_t sweep = static_cast<size_t>(std::max(0, SweepLength()));
    if (samples.size() > sweep) samples.resize(sweep);
    buffer_.Load(samples, RowsHeight());
    // A combo still at -1 gets its first item, so the fourth strip and its display show a value.
    if (choice_->currentIndex() < 0) choice_->setCurrentIndex(0);
    ResetLabels();
    UpdateControls();
    UpdateStrips();
}

// ---------------------------------------------------------------- cursor, displays, labels

void TOscilloscopePage::UpdateCursors() {
    // The index is set again against the paint width before it is used to place anything.
    buffer_.SetIndex(buffer_.Index(), PaintWidth());
    // The cursor's x is the paint area's left edge plus the index, one pixel per column.
    const int left = stripPanels_[0]->x() + kBorder;
    cursor_->move(left + buffer_.Index(), cursor_->y());
    // The handles are centred on the cursor: a 14-pixel handle starts 7 pixels to its left.
    const int handleLeft = left + buffer_.Index() - handle1_->width() / 2;
    handle1_->move(handleLeft, handle1_->y());
    handle2_->move(handleLeft, handle2_->y());
}

void TOscilloscopePage::UpdateDisplays() {
    // Every display shows the sample at the index, which is the cursor's column.
    const diagnostics::OscSample& s = buffer_.Sample(buffer_.Index());
    Show(timeDisplay_, 2, 2, s.Time);
    Show(displays_[0][0], 2, 2, s.Tb);
    Show(displays_[0][1], 2, 2, s.Tg);
    Show(displays_[1][0], 2, 2, s.Psys);
    Show(displays_[1][1], 2, 2, s.Pcol);
    Show(displays_[2][0], 3, 1, s.TempG);
    Show(displays_[2][1], 3, 1, s.TempR);
    Show(displays_[3][0], 4, 0, s.RPM);
    // The fourth strip's second display follows the combo; when nothing is chosen it keeps its
    // last text.
    switch (Choice()) {
        case diagnostics::EOscChoice::Lambda: Show(displays_[3][1], 2, 2, s.Lambda); break;
        case diagnostics::EOscChoice::Voltage: Show(displays_[3][1], 2, 2, s.Voltage); break;
        case diagnostics::EOscChoice::None: break;
    }
}

void TOscilloscopePage::UpdateControls() {
    UpdateCursors();
    UpdateDisplays();
    SetLabels();
}

// A label is rewritten only when its column's sample has a positive time. Otherwise it stays blank
// after ResetLabels, or keeps its earlier text.
void TOscilloscopePage::SetLabels() {
    for (size_t k = 0; k < labelsTop_.size(); ++k) {
        const double time = buffer_.Sample(diagnostics::OscLabelColumns[k]).Time;
        if (time <= 0) continue;
        // Whole seconds padded to two characters: 7.0 gives " 7".
        const QString text = QString::number(time, 'f', 0).rightJustified(2);
        labelsTop_[k]->setText(text);
        labelsBottom_[k]->setText(text);
    }
}

void TOscilloscopePage::ResetLabels() {
    for (size_t k = 0; k < labelsTop_.size(); ++k) {
        labelsTop_[k]->clear();
        labelsBottom_[k]->clear();
    }
}

void TOscilloscopePage::UpdateStrips() {
    for (TOscStrip* strip : strips_) strip->update();
}

// ---------------------------------------------------------------- dragging

bool TOscilloscopePage::eventFilter(QObject* watched, QEvent* event) {
    // Only events for the cursor and the two handles are handled here. Press, move and release are
    // consumed and never reach the frames.
    auto* control = qobject_cast<QWidget*>(watched);
    const bool grip = control == cursor_ || control == handle1_ || control == handle2_;
    if (!grip) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press starts a drag, but every press on a grip is swallowed.
            if (mouse->button() == Qt::LeftButton) DragPress(control, mouse->globalPosition().toPoint().x());
            return true;
        }
        case QEvent::MouseMove:
            DragMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x());
            return true;
        case QEvent::MouseButtonRelease: DragRelease(control); return true;
        default: return QWidget::eventFilter(watched, event);
    }
}

void TOscilloscopePage::DragPress(QWidget* control, int globalX) {
    // A drag starts only while stopped and only on an enabled grip; a second press during a drag
    // is ignored.
    if (dragging_ || running_ || !control->isEnabled()) return;
    dragging_ = true;
    // dragOrigin_ is the press's offset in pixels from the index column.
    dragOrigin_ = FromCursor(globalX);
}

// The offset in pixels of globalX from the index column, with both measured in the displays
// panel's coordinates.
int TOscilloscopePage::FromCursor(int globalX) const {
    return panelDisplays_->mapFromGlobal(QPoint(globalX, 0)).x() -
           (stripPanels_[0]->x() + kBorder + buffer_.Index());
}

void TOscilloscopePage::DragMove(int globalX) {
    if (!dragging_) return;
    // X from the index's column: the handles move with the index, so X stays relative to where they
    // now stand (also on the first move after a run, whose handles still mark the newest sample).
    buffer_.SetIndex(buffer_.Index() + FromCursor(globalX) - dragOrigin_, PaintWidth());
    // The displays and labels follow the new index, and every strip is repainted.
    UpdateControls();
    UpdateStrips();
}

// Release ends the drag, whichever grip receives it.
void TOscilloscopePage::DragRelease(QWidget*) { dragging_ = false; }
