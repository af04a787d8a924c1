// Oxel's screenshots: a warm previous-generation controller with a trouble code, each page and
// calibration or diagnostics sheet in turn.

#include <QAbstractButton>
#include <QApplication>
#include <memory>

#include "GuideShots.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/DiagnosticsPage.h"
#include "legacy/ui/FMainOxel.h"

namespace guide {
namespace {

// Which page's own ShowSheet picks the inner sheet after the main page shows. None leaves the main
// page as SwitchToWindowItem shows it, and then Sheet is not read.
enum class EInner { None, Calibration, Diagnostics };

// One picture of the legacy window. Sheet counts only when Inner names a page; the entries with
// EInner::None carry 0 there.
struct TOxelShot {
    const char* Name;   // the picture's file name
    const char* Main;   // the main page's sheet
    EInner Inner;       // whose sheet follows
    int Sheet;          // which one
    const char* Click;  // a button clicked once the sheet shows (nullptr: none)
    int WaitMs;         // how long the page runs before the shot
};

// clang-format off
constexpr TOxelShot kShots[] = {
    {"oxel-readings",        "TbSMeasure",     EInner::None,        0,                                          nullptr,       3000},
    {"oxel-config",          "TbSConfig",      EInner::None,        0,                                          nullptr,       800},
    {"oxel-calibration",     "TbSCalibration", EInner::Calibration, oxel::TCalibrationPage::SheetModel,         nullptr,       1500},
    {"oxel-map",             "TbSCalibration", EInner::Calibration, oxel::TCalibrationPage::SheetMap,           "BtnCalMapRead", 2500},
    {"oxel-schema",          "TbSSchema",      EInner::None,        0,                                          nullptr,       500},
    {"oxel-diagnostics",     "TbSDiagnostic",  EInner::Diagnostics, oxel::TDiagnosticsPage::SheetTroubleCodes,  nullptr,       1000},
    {"oxel-oscilloscope",    "TbSDiagnostic",  EInner::Diagnostics, oxel::TDiagnosticsPage::SheetOscilloscope,  "BtnDgnStart", 8000},
};
// clang-format on

void Click(TShots& shots, QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (button)
        button->click();
    else
        shots.Fail(QStringLiteral("no button ") + QString::fromLatin1(name));
}

}  // namespace

// Runs the legacy program's shots against a simulated previous-generation controller and returns
// how many failures were counted. The order is: the simulator with firmware 13 and its trouble
// codes, the window on the simulator's port, the wait for the link, English, finding the two
// pages, then each table entry in turn, and at the end stopping the oscilloscope and closing.
int ShootOxel(const QString& folder) {
    TShots shots(folder);
    if (!shots.StartSim({"--fw", "13", "--warm", "--active-code", "2:3", "--stored-code", "3:5"}))
        return shots.Failures();
    auto window = std::make_unique<TFormMainOxel>(
        QStringList{QStringLiteral("--port"), QString::fromStdString(shots.PortPath())});
    // ScreenSize answers the guide's size, so whatever the window derives from it matches the
    // 1024x768 pictures.
    window->ScreenSize = [] { return QSize(kWidth, kHeight); };
    window->resize(kWidth, kHeight);
    window->show();
    // The link must be up and the record must report 0x13, the hex reading of the "13" given to
    // the simulator. The wait gives up after 20000 ms.
    if (!TShots::WaitFor([&] { return window->LinkOk() && window->Link().Record().Version == 0x13; },
                         20000)) {
        shots.Fail(QStringLiteral("no previous-generation controller found"));
        return shots.Failures();
    }
    if (!SwitchLanguage(window.get(), "EN")) shots.Fail(QStringLiteral("English could not be chosen"));
    // The size is set again after the language switch, so every picture comes out at kWidth x
    // kHeight.
    window->resize(kWidth, kHeight);

    // The pages are no Q_OBJECTs: found by their C++ type.
    oxel::TCalibrationPage* calibration = nullptr;
    oxel::TDiagnosticsPage* diagnostics = nullptr;
    // findChildren searches the whole widget tree. The first widget of each type is kept, and
    // dynamic_cast gives null for every other widget.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!calibration) calibration = dynamic_cast<oxel::TCalibrationPage*>(child);
        if (!diagnostics) diagnostics = dynamic_cast<oxel::TDiagnosticsPage*>(child);
    }
    // A missing page is only counted. The Calibration and Diagnostics entries then show their main
    // page alone, because the ShowSheet calls below are guarded.
    if (!calibration || !diagnostics)
        shots.Fail(QStringLiteral("the calibration or diagnostics page is missing"));
    for (const TOxelShot& shot : kShots) {
        if (!window->SwitchToWindowItem(QString::fromLatin1(shot.Main))) {
            shots.Fail(QStringLiteral("could not show ") + QString::fromLatin1(shot.Name));
            continue;
        }
        if (shot.Inner == EInner::Calibration && calibration) calibration->ShowSheet(shot.Sheet);
        if (shot.Inner == EInner::Diagnostics && diagnostics) diagnostics->ShowSheet(shot.Sheet);
        // The 300 ms pause lets the sheet show before its button is clicked. The oscilloscope
        // entry then runs 8000 ms, so the trace fills before the shot.
        if (shot.Click) {
            TShots::Wait(300);
            Click(shots, window.get(), shot.Click);
        }
        TShots::Wait(shot.WaitMs);
        shots.Save(window.get(), QString::fromLatin1(shot.Name));
    }
    // The oscilloscope started by BtnDgnStart is stopped here, after all the shots, rather than by
    // a second click after its own picture.
    if (diagnostics) diagnostics->StopOscilloscope();
    window->SwitchToWindowItem(QStringLiteral("TbSMeasure"));
    TShots::Wait(300);
    window->close();
    window.reset();
    shots.StopSim();
    return shots.Failures();
}

}  // namespace guide
