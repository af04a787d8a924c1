// Renders the Model1 sheet filled from the simulator at two window sizes, for a look by eye:
// model1_page_render [prefix] writes prefix-1024x768.png and prefix-1920x1080.png.

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "SimProcess.h"
#include "calibration/ui/Model1Page.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string prefix = argc > 1 ? argv[1] : "/tmp/model1_page";
    sim::SimProcess sim;
    std::string error;
    if (!sim.Start(ZEFROSIM_PATH, {"--fw", "14", "--no-pace"}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(sim.PortPath());
    TZefroData data;
    TDataManager manager(port, data);
    session::TLink link(port, manager);
    if (!session::Connect(manager, 1)) return 1;
    TModel1Page page(link);
    page.Read();
    page.show();
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        page.resize(w, h);
        QApplication::processEvents();
        page.grab().save(
            QString::fromStdString(prefix + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png"));
    }
    sim.Stop();
    return 0;
}
