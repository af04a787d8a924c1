// The oscilloscope running on its sheet against the paced simulator: the program's CPU time while
// every tick adds a sample and repaints the strips, apart from the time the system spends on the
// port's reads and waits. A stopped oscilloscope on the same sheet, as long again, gives the cost of
// the polling alone.
// Usage: bench_oscilloscope_cpu [seconds of each phase, default 60]. Prints figures; asserts nothing.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CpuTime.h"
#include "SimProcess.h"
#include "app/FMain.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "protocol/ZefroData.h"

namespace {

using bench::CpuSeconds;
using bench::TCpu;

// Counts the paint events of one widget.
class TPaintCount : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        return false;
    }
};

struct TPhase {
    double Wall = 0;
    TCpu Cpu;
    int Samples = 0;
    int Paints = 0;
};

// Runs the event loop for seconds; counts the samples the page took by its index's steps.
TPhase Run(TOscilloscopePage& page, int seconds) {
    TPaintCount paints;
    QWidget* strip = page.findChild<QWidget*>(QStringLiteral("PntBDgnCzasy"));
    strip->installEventFilter(&paints);
    TPhase phase;
    int last = page.Buffer().Index();
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        const int index = page.Buffer().Index();
        phase.Samples += (index - last + page.SweepLength()) % page.SweepLength();
        last = index;
    });
    counter.start(50);
    const TCpu before = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, qApp, &QApplication::quit);
    QApplication::exec();
    const TCpu after = CpuSeconds();
    phase.Wall = static_cast<double>(wall.elapsed()) / 1000.0;
    phase.Cpu = {after.User - before.User, after.System - before.System};
    phase.Paints = paints.Count;
    strip->removeEventFilter(&paints);
    return phase;
}

void Print(const char* title, const TPhase& p) {
    auto percent = [&p](double part) { return p.Wall > 0 ? 100.0 * part / p.Wall : 0.0; };
    std::printf("%s for %.1f s: %d samples, %d repaints of the first strip\n", title, p.Wall, p.Samples,
                p.Paints);
    std::printf("  CPU in the program:     %8.3f s = %.2f %% of one core\n", p.Cpu.User, percent(p.Cpu.User));
    std::printf("  CPU in the system:      %8.3f s = %.2f %% (the port's reads and waits)\n", p.Cpu.System,
                percent(p.Cpu.System));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    sim::SimProcess simulator;
    std::string error;
    if (!simulator.Start(sim::DefaultSimulatorPath(argv[0]), {"--warm"}, error)) {
        std::fprintf(stderr, "simulator did not start: %s\n", error.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    TFormMain window({"--port", QString::fromStdString(simulator.PortPath())});
    window.setWindowState(Qt::WindowNoState);
    window.resize(1024, 768);
    window.show();
    // Connected and unlocked: the oscilloscope may start.
    QElapsedTimer waited;
    waited.start();
    while (window.Link().Record().LockState != LockStateUnlocked && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (window.Link().Record().LockState != LockStateUnlocked) {
        std::fprintf(stderr, "no unlocked controller after 20 s\n");
        return 1;
    }
    window.SwitchToSheet(QStringLiteral("TbSDiagnostic"));
    window.SwitchToSheet(QStringLiteral("TbSDgnOscyloskop"));
    auto* page = window.findChild<TOscilloscopePage*>(QStringLiteral("PnlDgnOscyloskop"));

    page->BtnDgnStartClick();
    const TPhase running = Run(*page, seconds);
    page->BtnDgnStartClick();
    const TPhase stopped = Run(*page, seconds);

    Print("oscilloscope running on its sheet", running);
    Print("stopped on the same sheet (polling alone)", stopped);
    const double added = running.Wall > 0 && stopped.Wall > 0
                             ? 100.0 * (running.Cpu.User / running.Wall - stopped.Cpu.User / stopped.Wall)
                             : 0.0;
    std::printf("the oscilloscope's own share: %.2f %% of one core (target: all of the program < 2 %%)\n",
                added);
    simulator.Stop();
    return 0;
}
