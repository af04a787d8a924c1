#pragma once
// "Otwórz zapis...": an oscilloscope recording (".dat") read back into the stopped oscilloscope
// sheet. The file dialog starts in the data folder, where recordings are written. A file that is
// not a recording is refused with the reason; rows that do not parse are skipped and their count
// told. The first sweep is shown as a stopped measurement (strips, cursor, displays and time
// labels work on it as on live samples); a longer recording gets a scroll bar over its sweeps
// beside the button. Start or Reset ends the replay.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "diagnostics/OscRecordingReader.h"

class QLabel;
class QScrollBar;
class TOscilloscopePage;

class TOscReplay : public QObject {
public:
    // Connects the page's "Otwórz zapis..." button and enables it; the sweep bar goes beside it,
    // hidden until a recording of more than one sweep is shown.
    explicit TOscReplay(TOscilloscopePage& page);

    // The file dialog, then Open.
    void BtnOscOpenRecordingClick();
    // Reads the file at path and shows its first sweep. False, with the reason in an error box,
    // when nothing could be shown; skipped rows are told in a warning box.
    bool Open(const QString& path);

    // The recording's sweeps (none when no replay is on) and the one shown.
    int SweepCount() const { return static_cast<int>(sweeps_.size()); }
    int CurrentSweep() const;
    // Shows sweep index (0-based) of the recording; the bar follows.
    void ShowSweep(int index);
    QScrollBar* SweepBar() const { return sweepBar_; }

    // Test seam: in place of the file dialog; returns the chosen path, empty for none.
    std::function<QString()> ChooseRecordingFile;

private:
    void EndReplay();
    void ShowSweepLabel();

    TOscilloscopePage& page_;
    std::vector<std::vector<diagnostics::OscSample>> sweeps_;
    QScrollBar* sweepBar_ = nullptr;
    QLabel* sweepLabel_ = nullptr;
};

// The texts of the boxes: why a file was refused, and the note of skipped rows (empty when none).
QString OscRecordingRefusalText(diagnostics::EOscRecordingRefusal refusal);
QString OscRecordingSkippedText(const diagnostics::TOscRecordingLoad& load);
