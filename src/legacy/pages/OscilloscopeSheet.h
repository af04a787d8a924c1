#pragma once
// oxel::TOscilloscopeSheet: the sheet "   Oscyloskop   ". "Start" clears the traces and has the
// controller enter its diagnostic mode; every tick then adds one sample to a ring as wide as the
// trace area, drawn as traces on fixed full scales. With "Auto zapis" checked the samples go to a
// recording file in the user's data folder each time the ring wraps, and the rest at "Stop".

#include <QString>
#include <QWidget>

#include <vector>

#include "legacy/calc/OxelFiles.h"
#include "legacy/link/OxelLink.h"
#include "legacy/pages/PageParts.h"

class QCheckBox;
class QPushButton;

namespace oxel {

class TOscTraces;

class TOscilloscopeSheet : public QWidget {
public:
    // The ring's largest size (the trace area's width in pixels beyond it is not used).
    static constexpr int MaxSamples = 501;

    TOscilloscopeSheet(TLink& link, const TFileHooks& files, QWidget* parent = nullptr);
    ~TOscilloscopeSheet() override;

    // "Start" / "Stop".
    void StartStop();
    void Start();
    void Stop();
    bool Running() const { return running_; }

    // Every tick while running: one sample of the snapshot.
    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown);
    void LanguageChanged();

    // The recording of the run (empty when none).
    QString RecordingPath() const { return path_; }
    // The ring's size (the trace area's width when the run started, at most MaxSamples).
    int RingSize() const { return ringSize_; }
    // The ring: sample i at the trace area's column i; next: the column the next sample takes.
    const std::vector<TScopeSample>& Ring() const { return ring_; }
    int Next() const { return next_; }

private:
    void Build();
    // The samples not yet written, appended to the recording while "Auto zapis" is checked; a
    // failure is said once.
    void Flush();
    void SayWriteFailed(const std::string& error);
    void ShowCaption();

    TLink& link_;
    const TFileHooks& files_;
    bool running_ = false;
    QString path_;
    bool writeFailedSaid_ = false;
    int numbered_ = 0;  // samples numbered so far (written or given up)
    int ringSize_ = MaxSamples;
    std::vector<TScopeSample> ring_;
    int next_ = 0;
    std::vector<TScopeSample> pending_;  // taken since the last append
    qint64 startMs_ = 0;
    QPushButton* start_ = nullptr;
    QCheckBox* autoSave_ = nullptr;
    TOscTraces* traces_ = nullptr;
};

}  // namespace oxel
