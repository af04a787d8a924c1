// Renders the Model1 sheet filled from the simulator at two window sizes, for a look by eye:
// model1_page_render [prefix] writes prefix-1024x768.png and prefix-1920x1080.png.

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <fstream>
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
    // A bent model, so that the base line and the curve part.
    const std::string state = prefix + "-state.ini";
    std::ofstream(state) << "[cal]\n1 = 1126\n2 = 206\n3 = 748\n4 = 1683\n5 = 2618\n6 = 3553\n"
                            "7 = 3891\n8 = 4506\n9 = 4096\n10 = 5120\n11 = 1147\n12 = 65442\n13 = 165\n";
    sim::SimProcess sim;
    std::string error;
    if (!sim.Start(ZEFROSIM_PATH, {"--fw", "14", "--no-pace", "--state", state}, error)) {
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
    std::remove(state.c_str());
    return 0;
}
