#pragma once
// oxel::TOscilloscopeSheet: the sheet "   Oscyloskop   ". "Start" clears the traces and has the
// controller enter its diagnostic mode; every tick then adds one sample to a ring as wide as the
// trace area, drawn as traces on fixed full scales. With "Auto zapis" checked the samples go to a
// recording file in the user's data folder each time the ring wraps, and the rest at "Stop".

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "legacy/link/OxelLink.h"
#include "legacy/pages/PageParts.h"

class QCheckBox;
class QPushButton;

namespace oxel {

class TOscTraces;

// One sample as the traces and the recording take it.
struct TOscSample {
    double Time = 0;     // seconds since the start
    double Petrol = 0;   // average petrol time, ms
    double Gas = 0;      // average gas time, ms
    double Psys = 0;     // bar
    double Pcol = 0;     // bar
    double TempGas = 0;  // °C
    double TempRed = 0;  // °C
    double Rpm = 0;
    double Voltage = 0;  // battery, V
    double Lambda = 0;   // V
    int FuelState = 0;
};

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
    // The ring's size now (the trace area's width, at most MaxSamples).
    int RingSize() const;
    const std::vector<TOscSample>& Samples() const { return ring_; }

private:
    void Build();
    // The samples not yet written, appended to the recording; a failure is said once.
    void Flush();

    TLink& link_;
    const TFileHooks& files_;
    bool running_ = false;
    QString path_;
    bool writeFailedSaid_ = false;
    int written_ = 0;               // sample numbers written so far
    int ringSize_ = 0;              // fixed at the start
    std::vector<TOscSample> ring_;  // the samples of this lap, oldest first
    double startSeconds_ = 0;
    QPushButton* start_ = nullptr;
    QCheckBox* autoSave_ = nullptr;
    TOscTraces* traces_ = nullptr;
};

}  // namespace oxel
