// Renders the Model2 sheet filled from the simulator at two window sizes, for a look by eye:
// model2_page_render [prefix] writes prefix-1024x768.png, prefix-1920x1080.png and
// the corrections and adaptation tabs as prefix-tab1.png and prefix-tab2.png.

#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>
#include <fstream>
#include <string>

#include "SimProcess.h"
#include "calibration/ui/Model2Page.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string prefix = argc > 1 ? argv[1] : "/tmp/model2_page";
    // A bent model with its idle points in use and the values shown.
    const std::string state = prefix + "-state.ini";
    std::ofstream(state) << "[cal]\n1 = 1229\n2 = 187\n11 = 1147\n12 = 65442\n13 = 165\n[bytes]\n37 = 1\n"
                            "[words]\n14 = 4\n[model]\npoints = 0 187 374 655 935 1309 1870 2618 3740 4862\n"
                            "idle = 561 842 1122 1496\n";
    sim::SimProcess sim;
    std::string error;
    if (!sim.Start(ZEFROSIM_PATH, {"--fw", "30", "--no-pace", "--state", state}, error)) {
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
    TModel2Page page(link);
    page.Read();
    if (auto* values = page.findChild<QCheckBox*>(QStringLiteral("ChBModel2ShowValues")))
        values->setChecked(true);
    page.show();
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        page.resize(w, h);
        QApplication::processEvents();
        page.grab().save(
            QString::fromStdString(prefix + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png"));
    }
    // The other two tabs at the smaller size.
    if (auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("PgCModel2"))) {
        page.resize(1024, 768);
        for (int tab : {1, 2}) {
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
            page.grab().save(QString::fromStdString(prefix + "-tab" + std::to_string(tab) + ".png"));
        }
    }
    sim.Stop();
    std::remove(state.c_str());
    return 0;
}
