// Renders the configuration page filled from the simulator, both tabs, for a look by eye:
// config_page_render [prefix] writes prefix.png (basic tab) and prefix-advanced.png.

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>
#include <string>

#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "config/ui/ConfigPage.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"

int main(int argc, char** argv) {
    // Sets the offscreen platform only when QT_QPA_PLATFORM is unset, so the render needs no
    // display while a caller can still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string prefix = argc > 1 ? argv[1] : "/tmp/config_page";
    sim::SimProcess sim;
    std::string error;
    // Firmware 15 revision E without pacing; if the simulator fails to start, its error text goes
    // to stderr and the program exits with 1 before any image is written.
    if (!sim.Start(ZEFROSIM_PATH, {"--fw", "15", "--rev", "E", "--no-pace"}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(sim.PortPath());
    TZefroData data;
    TDataManager manager(port, data);
    session::TLink link(port, manager);
    // The page is built only after the connection succeeds; a failed connection also exits with 1.
    if (!session::Connect(manager, 1)) return 1;
    TConfigPage page(link);
    page.resize(800, 600);
    page.Read();
    page.show();
    // Processing events after show lets the layout settle before the first grab; the same is done
    // after switching to tab index 1, the advanced tab.
    QApplication::processEvents();
    page.grab().save(QString::fromStdString(prefix + ".png"));
    page.findChild<QTabWidget*>(QStringLiteral("PgCKnf"))->setCurrentIndex(1);
    QApplication::processEvents();
    page.grab().save(QString::fromStdString(prefix + "-advanced.png"));
    sim.Stop();
    return 0;
}
