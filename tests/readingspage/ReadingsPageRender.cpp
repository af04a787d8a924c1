// Renders the readings page against the simulator into PNG files for a look by eye:
// readings_page_render [output prefix]   (default /tmp/readings_)
// One picture per engine (4 and 8 cylinders, on gas) and window size (800x600, 1920x1080), and one
// with the lock banner.

#include <QApplication>
#include <QPixmap>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "SimProcess.h"
#include "app/readings/FuelLamp.h"
#include "app/readings/ReadingsPage.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/Session.h"
#include "session/link/Link.h"

namespace {

bool Render(const QString& prefix, int cylinders) {
    sim::SimProcess sim;
    std::string error;
    if (!sim.Start(ZEFROSIM_PATH,
                   {"--fw", "30", "--cylinders", std::to_string(cylinders), "--no-pace", "--warm"}, error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return false;
    }
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(sim.PortPath());
    TZefroData data;
    TDataManager dm(port, data);
    if (!session::Connect(dm, 1)) {
        std::fprintf(stderr, "no controller on %s\n", sim.PortPath().c_str());
        return false;
    }
    dm.SwitchFuel(4);  // gas at once
    QThread::msleep(300);
    session::TLink link(port, dm);
    session::PollCycle(dm, 1);
    session::PollCycle(dm, 1);
    data.LambdaType = 2;  // show the lambda panel even when the simulated car has none set

    struct Shot {
        QSize Size;
        bool Locked;
    };
    for (const Shot shot : {Shot{{800, 600}, false}, Shot{{1920, 1080}, false}, Shot{{1024, 768}, true}}) {
        const QSize size = shot.Size;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new TReadingsPage(link, &window);
        auto* lamp = new TFuelLamp(link, &window);
        column->addWidget(page, 1);
        column->addWidget(lamp, 0, Qt::AlignRight);
        window.resize(size);
        window.show();
        QApplication::processEvents();
        page->RebuildLayout(true);
        page->SetLocked(shot.Locked);
        data.LambdaType = shot.Locked ? 0 : 2;  // the locked picture also shows the page without a probe
        for (int i = 0; i < 2; ++i)
            page->Refresh(link.Run([](session::TJobContext& c) {
                session::PollCycle(c.Manager(), 1);
                return session::ReadPage(session::EPageReads::Readings, c.Manager());
            }));
        lamp->Update();
        QApplication::processEvents();
        const QString file = prefix + QString::number(cylinders) + QStringLiteral("cyl_") +
                             QString::number(size.width()) + QLatin1Char('x') +
                             QString::number(size.height()) +
                             (shot.Locked ? QStringLiteral("_locked") : QString()) + QStringLiteral(".png");
        if (!window.grab().save(file)) return false;
        std::printf("%s\n", file.toLocal8Bit().constData());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/readings_");
    return Render(prefix, 4) && Render(prefix, 8) ? 0 : 1;
}
