// Main window start-up and steady polling against the paced simulator: the time to the first
// painted window, then resident memory and CPU time while polling on the readings page, then (as
// long again) how late a 10 ms timer on the window's thread fires while it polls (what a key or a
// drag waits for).
// Usage: bench_app_startup [seconds of each polling phase, default 60] [--paints]. Prints figures;
// asserts nothing. --paints adds how often each control painted while polling.

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CpuTime.h"
#include "SimProcess.h"
#include "app/FMain.h"
#include "protocol/DataManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Seconds since this process started, from /proc (10 ms resolution).
double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Field 22 (starttime) counted from the field after the command name (field 3).
    size_t pos = close + 2;
    for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos) + 1;
    const double startTicks = std::strtod(text.c_str() + pos, nullptr);
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = 0;
    uptimeFile >> uptime;
    return uptime - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

using bench::CpuSeconds;
using bench::TCpu;

// Counts paint events per control ("class name").
class TPaintCount : public QObject {
public:
    void Print() const {
        std::vector<std::pair<int, QString>> rows;
        for (const auto& [control, count] : counts_) rows.emplace_back(count, control);
        std::sort(rows.rbegin(), rows.rend());
        std::printf("paint events while polling:\n");
        for (const auto& [count, control] : rows) std::printf("  %6d %s\n", count, qPrintable(control));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        QString name = watched->objectName();
        if (name.isEmpty() && watched->parent() != nullptr)
            name = "(in " + watched->parent()->objectName() + ")";
        ++counts_[QString::fromLatin1(watched->metaObject()->className()) + " " + name];
        return false;
    }

private:
    std::map<QString, int> counts_;
};

// Notes the first paint of any widget of the main window.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget* window) : window_(window) {}
    bool Painted() const { return painted_; }
    Clock::time_point When() const { return when_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == window_) {
                painted_ = true;
                when_ = Clock::now();
            }
        }
        return false;
    }

private:
    QWidget* window_;
    bool painted_ = false;
    Clock::time_point when_{};
};

// A 10 ms timer on the window's thread that notes how late each of its ticks comes.
class TLatencyProbe : public QObject {
public:
    static constexpr int IntervalMs = 10;

    TLatencyProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(IntervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            if (last_ != Clock::time_point{}) late_.push_back(std::max(0.0, Ms(last_, now) - IntervalMs));
            last_ = now;
        });
    }
    void Start() { timer_.start(); }
    void Print() {
        if (late_.empty()) return;
        std::sort(late_.begin(), late_.end());
        const auto at = [this](double q) {
            return late_[static_cast<size_t>(q * static_cast<double>(late_.size() - 1))];
        };
        std::printf(
            "  10 ms probe, lateness:  median %.1f ms, 99th percentile %.1f ms (target < 20), max %.1f ms\n",
            at(0.5), at(0.99), late_.back());
    }

private:
    QTimer timer_;
    Clock::time_point last_{};
    std::vector<double> late_;
};

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point atMain = Clock::now();
    const double beforeMain = SecondsSinceProcessStart();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const bool countPaints = argc > 2 && std::strcmp(argv[2], "--paints") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    sim::SimProcess simulator;
    std::string error;
    const Clock::time_point simStart = Clock::now();
    if (!simulator.Start(sim::DefaultSimulatorPath(argv[0]), {}, error)) {
        std::fprintf(stderr, "simulator did not start: %s\n", error.c_str());
        return 1;
    }
    const double simMs = Ms(simStart, Clock::now());

    const Clock::time_point appStart = Clock::now();
    QApplication app(argc, argv);
    const Clock::time_point appReady = Clock::now();
    TFormMain window({"--port", QString::fromStdString(simulator.PortPath())});
    const Clock::time_point windowReady = Clock::now();
    TFirstPaint firstPaint(&window);
    app.installEventFilter(&firstPaint);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!firstPaint.Painted() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const Clock::time_point painted = firstPaint.Painted() ? firstPaint.When() : Clock::now();
    app.removeEventFilter(&firstPaint);

    // Start-up without the simulator's own start, which a user never waits for.
    const double startupMs = Ms(atMain, painted) - simMs;
    std::printf("start-up to first paint:  %8.1f ms (target < 400; %.0f ms before main)\n", startupMs,
                beforeMain * 1000.0);
    std::printf("  QApplication:           %8.1f ms\n", Ms(appStart, appReady));
    std::printf("  window created:         %8.1f ms (it connects after its first paint)\n",
                Ms(appReady, windowReady));
    std::printf("  show to first paint:    %8.1f ms\n", Ms(windowReady, painted));

    TPaintCount paints;
    if (countPaints) app.installEventFilter(&paints);
    // First the program's own cost, then (the probe costs CPU time of its own) the window's
    // lateness while it polls.
    const TCpu cpuBefore = CpuSeconds();
    const Clock::time_point pollStart = Clock::now();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    QApplication::exec();
    const double wall = Ms(pollStart, Clock::now()) / 1000.0;
    const TCpu cpuAfter = CpuSeconds();
    TLatencyProbe probe;
    probe.Start();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    QApplication::exec();
    const double user = cpuAfter.User - cpuBefore.User;
    const double system = cpuAfter.System - cpuBefore.System;
    const double cpu = user + system;
    auto percent = [wall](double part) { return wall > 0 ? 100.0 * part / wall : 0.0; };

    std::printf("polling on the readings page for %.1f s (link %s)\n", wall,
                DataManager().Link.LinkOk ? "up" : "DOWN");
    std::printf("  resident memory:        %8.1f MB (peak %.1f MB; target < 80)\n",
                StatusKb("VmRSS") / 1024.0, StatusKb("VmHWM") / 1024.0);
    std::printf("  CPU time:               %8.3f s = %.2f %% of one core (target < 1)\n", cpu, percent(cpu));
    std::printf("    in the program:       %8.3f s = %.2f %%\n", user, percent(user));
    std::printf("    in the system:        %8.3f s = %.2f %% (the port's reads and waits)\n", system,
                percent(system));
    std::printf("then %d s more with a probe timer on the window's thread\n", seconds);
    probe.Print();
    if (countPaints) paints.Print();
    simulator.Stop();
    return 0;
}
