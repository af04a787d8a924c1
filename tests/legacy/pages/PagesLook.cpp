// A look at the calibration and diagnostics pages as a user sees them, without the main window:
// the simulator (firmware 13, paced) on a pseudo-terminal, both pages in a window of their own,
// ticking every 200 ms with the visible sheet's plan. For screenshots under Xvfb:
//   oxel_pages_look [page sheet [seconds]]   page 0 calibration, 1 diagnostics
// The window closes itself after the seconds (default 8); then the picture can be taken of a frame
// written by the program itself: it saves /tmp/oxel-pages-look.png just before closing.

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <string>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "legacy/link/OxelLink.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/DiagnosticsPage.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int pageIndex = argc > 1 ? std::stoi(argv[1]) : 0;
    const int sheet = argc > 2 ? std::stoi(argv[2]) : 0;
    const int seconds = argc > 3 ? std::stoi(argv[3]) : 8;

    sim::SimProcess sim;
    std::string error;
    if (!sim.Start(ZEFROSIM_PATH, {"--fw", "13", "--warm", "--active-code", "2:3", "--stored-code", "3:5"},
                   error))
        return 1;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(sim.PortPath());
    oxel::TZefroData data;
    oxel::TDataManager manager(port, data);
    oxel::TLink link(port, manager);
    link.Run([](oxel::TJobContext& c) { c.Session.Port().Open(); });
    link.TickNow({});

    QTabWidget window;
    window.resize(1000, 700);
    auto* calibration = new oxel::TCalibrationPage(link);
    auto* diagnostics = new oxel::TDiagnosticsPage(link);
    window.addTab(calibration, QStringLiteral("Kalibracja (F4)"));
    window.addTab(diagnostics, QStringLiteral("Diagnostyka (F6)"));
    window.setCurrentIndex(pageIndex);
    oxel::TOxelPage* pages[] = {calibration, diagnostics};
    if (pageIndex == 0)
        calibration->ShowSheet(sheet);
    else
        diagnostics->ShowSheet(sheet);
    window.show();
    pages[pageIndex]->Enter();
    calibration->Fill();
    if (pageIndex == 0 && sheet == oxel::TCalibrationPage::SheetMap)
        calibration->findChild<QPushButton*>("BtnCalMapRead")->click();
    if (pageIndex == 0 && sheet == oxel::TCalibrationPage::SheetAutocal)
        calibration->findChild<QPushButton*>("SpBCalStart1")->click();
    if (pageIndex == 1 && sheet == oxel::TDiagnosticsPage::SheetOscilloscope)
        diagnostics->findChild<QPushButton*>("BtnDgnStart")->click();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (link.Busy()) return;
        oxel::TOxelPage* shown = pages[window.currentIndex()];
        link.Tick(shown->Plan(), [&, shown](const oxel::TTickResult& r) {
            for (oxel::TOxelPage* p : pages) p->Tick(r, link.Snapshot(), p == shown);
        });
    });
    timer.start(200);
    QTimer::singleShot(seconds * 1000, [&] {
        window.grab().save(QStringLiteral("/tmp/oxel-pages-look.png"));
        diagnostics->StopOscilloscope();
        app.quit();
    });
    const int status = app.exec();
    timer.stop();
    link.Sync();
    return status;
}
