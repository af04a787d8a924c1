#include "legacy/pages/OscilloscopeSheet.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "legacy/pages/OscTraces.h"
#include "widgets/Dialogs.h"

namespace oxel {
namespace {

// Diagnostic mode values of the recording's start and stop.
constexpr uint8_t kModeRecording = 1;
constexpr uint8_t kModeStopped = 2;

TScopeSample SampleOf(const TZefroData& d, double seconds) {
    TScopeSample s;
    s.Time = seconds;
    s.PetrolMs = AveragePetrolMs(d);
    s.GasMs = AverageGasMs(d);
    s.SysPressure = PressureBar(d.SysPressure);
    s.Collector = PressureBar(d.Collector);
    s.GasTemp = Temperature(d.GasTemp);
    s.ReducerTemp = Temperature(d.ReducerTemp);
    s.Rpm = Rpm(d.RpmCode);
    s.Battery = BatteryVolts(d.Battery);
    s.LambdaV = LambdaVolts(d.Lambda, d.LambdaType);
    s.FuelState = d.FuelState;
    return s;
}

}  // namespace

TOscilloscopeSheet::TOscilloscopeSheet(TLink& link, const TFileHooks& files, QWidget* parent)
    : QWidget(parent), link_(link), files_(files) {
    setObjectName(QStringLiteral("PnlDgnOscilloscope"));
    Build();
}

TOscilloscopeSheet::~TOscilloscopeSheet() {
    // What the run took since the last append still goes to its file.
    if (running_) Flush();
}

void TOscilloscopeSheet::Build() {
    auto* outer = new QVBoxLayout(this);
    traces_ = new TOscTraces(this);
    outer->addWidget(traces_, 1);
    auto* buttons = new QHBoxLayout;
    start_ = pages::Button("BtnDgnStart", "Start", this);
    start_->setMinimumWidth(100);
    autoSave_ = new QCheckBox(QStringLiteral("Auto zapis"), this);
    autoSave_->setObjectName(QStringLiteral("ChBDgnAutoSave"));
    buttons->addWidget(start_);
    buttons->addWidget(autoSave_);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, [this] { StartStop(); });
    traces_->Show(&ring_, ringSize_, next_);
}

void TOscilloscopeSheet::StartStop() {
    if (running_)
        Stop();
    else
        Start();
}

void TOscilloscopeSheet::Start() {
    if (running_) return;
    ring_.clear();
    pending_.clear();
    next_ = 0;
    numbered_ = 0;
    writeFailedSaid_ = false;
    ringSize_ = std::min(MaxSamples, traces_->Columns());
    traces_->Show(&ring_, ringSize_, next_);
    link_.Run([](TJobContext& c) { return c.Manager().DiagnosticMode(kModeRecording); });

    const QDateTime now = QDateTime::currentDateTime();
    startMs_ = now.toMSecsSinceEpoch();
    path_.clear();
    if (autoSave_->isChecked()) {
        const QString folder = files_.Folder();
        QDir().mkpath(folder);
        path_ =
            QDir(folder).filePath(QStringLiteral("data_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                  QStringLiteral(".dat"));
        // The file and its header now, so a folder that takes nothing is said at once.
        std::string error;
        if (!AppendScopeSamples(path_.toStdString(), {}, 1, &error)) SayWriteFailed(error);
    }
    running_ = true;
    ShowCaption();
}

void TOscilloscopeSheet::Stop() {
    if (!running_) return;
    running_ = false;
    Flush();
    link_.Run([](TJobContext& c) { return c.Manager().DiagnosticMode(kModeStopped); });
    ShowCaption();
}

void TOscilloscopeSheet::Tick(const TTickResult&, const TSnapshot& snapshot, bool) {
    if (!running_) return;
    const double seconds = (QDateTime::currentMSecsSinceEpoch() - startMs_) / 1000.0;
    const TScopeSample sample = SampleOf(snapshot.Record, seconds);
    if (static_cast<int>(ring_.size()) < ringSize_)
        ring_.push_back(sample);
    else
        ring_[next_] = sample;
    next_ = (next_ + 1) % ringSize_;
    if (!path_.isEmpty()) pending_.push_back(sample);
    // The sweep reached the right edge: this lap goes to the file.
    if (next_ == 0) Flush();
    traces_->Show(&ring_, ringSize_, next_);
}

void TOscilloscopeSheet::Flush() {
    if (path_.isEmpty() || pending_.empty()) return;
    // Unchecked meanwhile: these samples are not kept, the numbers go on.
    if (!autoSave_->isChecked()) {
        numbered_ += static_cast<int>(pending_.size());
        pending_.clear();
        return;
    }
    std::string error;
    if (!AppendScopeSamples(path_.toStdString(), pending_, numbered_ + 1, &error)) SayWriteFailed(error);
    // Numbers count every sample taken, so a gap in the file shows where samples were lost.
    numbered_ += static_cast<int>(pending_.size());
    pending_.clear();
}

void TOscilloscopeSheet::SayWriteFailed(const std::string& error) {
    if (writeFailedSaid_) return;
    writeFailedSaid_ = true;
    const QString text = pages::Text("strOscSaveErr", "Nie można zapisać pomiaru do pliku:") +
                         QStringLiteral(" ") + path_ + QStringLiteral("\n") + QString::fromStdString(error);
    // Said after the tick: the sampling goes on meanwhile.
    QPointer<TOscilloscopeSheet> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self) dialogs::ShowError(text);
    });
}

void TOscilloscopeSheet::ShowCaption() {
    start_->setText(running_ ? pages::Text("strStop", "Stop") : pages::Text("strStart", "Start"));
}

void TOscilloscopeSheet::LanguageChanged() {
    // Before the first start the caption is the language file's; afterwards the sheet's own.
    if (running_ || numbered_ > 0 || !ring_.empty()) ShowCaption();
}

}  // namespace oxel
