// zefrocfg's screenshots: a warm car on gas with a trouble code, each page in turn, then the small
// windows (installation card, lock, port choice, protocol trace, firmware update, injector test);
// and the port window with what the connection doctor finds on a controller that does not answer.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <memory>

#include "GuideShots.h"
#include "app/FMain.h"
#include "widgets/PageControl.h"
#include "widgets/ProtocolTraceWindow.h"

namespace guide {
namespace {

struct TPageShot {
    const char* Firmware;  // the simulated controller's firmware the page is shot with
    const char* Name;      // the picture's file name
    const char* Main;      // the main page's sheet
    const char* Inner;     // the sheet inside it (nullptr: none)
    const char* Click;     // a button clicked once the page shows (nullptr: none)
    int WaitMs;            // how long the page runs before the shot
};

// The pages in the guide's order; the clicked buttons start what the page shows at work (the map
// page runs a lap of the simulated drive, so the gas map fills). The configuration page belongs to
// the 0x14 and 0x15 controllers, the wizard to 0x30.
// clang-format off
constexpr TPageShot kPages[] = {
    {"30", "readings",                 "TbSMeasure",      nullptr,             nullptr,         3000},
    {"15", "config",                   "TbSConfig",       "TbSKnfBasic",       nullptr,         800},
    {"15", "config-advanced",          "TbSConfig",       "TbSKnfAdvanced",    nullptr,         800},
    {"30", "wizard",                   "TbSConfigurator", "TbSConfEngine",     nullptr,         1000},
    {"30", "calibration-autocal",      "TbSConfigurator", "TbSConfAutoCal",    nullptr,         1000},
    {"30", "calibration-model",        "TbSCalibration",  "TbSCalModel2",      nullptr,         1500},
    {"30", "calibration-map",          "TbSCalibration",  "TbSCalMap",         "BtnCalMapRead", 60000},
    {"30", "calibration-corrections",  "TbSCalibration",  "TbSCalCorrections", nullptr,         1000},
    {"30", "schema",                   "TbSSchema",       nullptr,             nullptr,         500},
    {"30", "diagnostics-codes",        "TbSDiagnostic",   "TbSDgnErrorCodes",  nullptr,         1000},
    {"30", "diagnostics-oscilloscope", "TbSDiagnostic",   "TbSDgnOscyloskop",  "BtnDgnStart",   6000},
    {"30", "diagnostics-advanced",     "TbSDiagnostic",   "TbSDgnAdvance",     nullptr,         1000},
};
// clang-format on

// The main window at the guide's size; on the simulator's port, or (scan) looking for the
// controller over a port list that holds only the simulator's port.
std::unique_ptr<TFormMain> OpenWindow(TShots& shots, bool scan = false) {
    const QString port = QString::fromStdString(shots.PortPath());
    QStringList args{QStringLiteral("-LOWRESOLUTION")};
    if (!scan) args << QStringLiteral("--port") << port;
    auto window = std::make_unique<TFormMain>(args);
    if (scan)
        window->PortList = [path = shots.PortPath()] {
            return std::vector<platform::PortInfo>{{path, "USB serial adapter"}};
        };
    window->setWindowState(Qt::WindowNoState);
    window->resize(kWidth, kHeight);
    window->show();
    return window;
}

void Click(TShots& shots, QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (button)
        button->click();
    else
        shots.Fail(QStringLiteral("no button ") + QString::fromLatin1(name));
}

}  // namespace

// The pages of one firmware; with 0x30 also the small windows.
int ShootCurrent(const QString& folder, const char* firmware) {
    TShots shots(folder);
    if (!shots.StartSim({"--fw", firmware, "--warm", "--active-code", "2:3", "--stored-code", "3:5"}))
        return shots.Failures();
    std::unique_ptr<TFormMain> window = OpenWindow(shots);
    const int code = QByteArray(firmware).toInt(nullptr, 16);
    if (!TShots::WaitFor([&] { return window->Link().Record().FirmwareVersion == code; }, 20000)) {
        shots.Fail(QStringLiteral("no controller found"));
        return shots.Failures();
    }
    if (!SwitchLanguage(window.get(), "EN")) shots.Fail(QStringLiteral("English could not be chosen"));
    window->resize(kWidth, kHeight);
    // The stored trouble code takes the window to its page once after the connection.
    TShots::Wait(2000);

    for (const TPageShot& page : kPages) {
        if (QByteArray(page.Firmware) != firmware) continue;
        const QString main = QString::fromLatin1(page.Main);
        const QString inner = page.Inner ? QString::fromLatin1(page.Inner) : QString();
        if (!window->SwitchToSheet(main) || (!inner.isEmpty() && !window->SwitchToSheet(inner))) {
            shots.Fail(QStringLiteral("could not show ") + QString::fromLatin1(page.Name));
            continue;
        }
        if (!window->SheetShown(main) || (!inner.isEmpty() && !window->SheetShown(inner))) {
            shots.Fail(QString::fromLatin1(page.Name) + QStringLiteral(": its tab is hidden"));
            continue;
        }
        if (page.Click) {
            TShots::Wait(300);
            Click(shots, window.get(), page.Click);
        }
        TShots::Wait(page.WaitMs);
        shots.Save(window.get(), QString::fromLatin1(page.Name));
        if (page.Click && QByteArray(page.Click) == "BtnDgnStart") Click(shots, window.get(), "BtnDgnStart");
    }
    if (code != 0x30) {
        window->close();
        window.reset();
        shots.StopSim();
        return shots.Failures();
    }

    // The injector test, from the advanced diagnostics page.
    window->SwitchToSheet(QStringLiteral("TbSDiagnostic"));
    window->SwitchToSheet(QStringLiteral("TbSDgnAdvance"));
    shots.SaveModal([&] { Click(shots, window.get(), "BtnDgnInjectorsTest"); },
                    QStringLiteral("injector-test"));
    window->show();
    window->SwitchToSheet(QStringLiteral("TbSMeasure"));
    TShots::Wait(500);

    // The installation card (its button sits on the records page).
    shots.SaveModal([&] { Click(shots, window.get(), "BtnEwiKartaMontazu"); },
                    QStringLiteral("installation-card"));
    // The lock's password window.
    shots.SaveModal([&] { window->MnIDeviceLockClick(); }, QStringLiteral("lock"));
    // The port window as "Device" > "COM ..." opens it.
    shots.SaveModal([&] { window->MnIDeviceCOM_XClick(); }, QStringLiteral("port-window"));
    TShots::Wait(1000);

    // The protocol trace of what went on so far.
    window->MnIHelpProtocolTraceClick();
    TShots::Wait(500);
    shots.Save(window->ProtocolTraceWindow(), QStringLiteral("trace"));
    if (window->ProtocolTraceWindow()) window->ProtocolTraceWindow()->close();

    window->close();
    window.reset();
    shots.StopSim();
    return shots.Failures();
}

int ShootDoctor(const QString& folder) {
    TShots shots(folder);
    // A controller whose replies are all lost: the start's connection fails and the doctor looks.
    if (!shots.StartSim({"--fw", "30", "--fault", "drop:100"})) return shots.Failures();
    std::unique_ptr<TFormMain> window;
    bool shown = false;
    shots.SaveModal(
        [&] {
            window = OpenWindow(shots, true);
            SwitchLanguage(window.get(), "EN");
            TShots::WaitFor([&] { return shown; }, 30000);
        },
        QStringLiteral("port-window-doctor"), [&](QWidget*) { shown = true; });
    window.reset();
    shots.StopSim();
    return shots.Failures();
}

int ShootUpgrade(const QString& folder) {
    TShots shots(folder);
    // A controller that waits in its bootloader: the window offers the update by itself, or the
    // menu item opens it. The window is shot and closed without updating.
    if (!shots.StartSim({"--fw", "30", "--bootloader"})) return shots.Failures();
    std::unique_ptr<TFormMain> window;
    bool shown = false;
    shots.SaveModal(
        [&] {
            window = OpenWindow(shots);
            SwitchLanguage(window.get(), "EN");
            if (!TShots::WaitFor([&] { return shown; }, 8000))
                window->findChild<QAction*>(QStringLiteral("MnIDeviceUpgradeFirmware"))->trigger();
        },
        QStringLiteral("firmware-update"), [&](QWidget*) { shown = true; });
    window.reset();
    shots.StopSim();
    return shots.Failures();
}

}  // namespace guide
