// Draws the gas injector test window offscreen into PNG files for looking at by eye, against
// zefrosim with the third of four injectors slow, each under a strip with its title (the offscreen
// platform draws no frame): in Polish while the test runs and with its result, and with the
// result in English from the shipped English file plus the window section "[FormInjTest]" and the
// two texts a language file may carry (DRAFT below):
// injector_test_render [folder]  (default /tmp: injtest_pl_running.png, injtest_pl.png, injtest_en.png)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <cstdio>
#include <string>

#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "diagnostics/ui/InjectorTestWindow.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"

namespace {

constexpr int kTitleHeight = 24;

constexpr const char* kDraftSection =
    "[FormInjTest]=Gas injector test\r\n"
    "GrBInjectors=Tested injectors\r\n"
    "BtBSetAllCylindersActive=|Select all\r\n"
    "BtBSetAllCylindersInactive=|Deselect all\r\n"
    "BtnStartTest=START\r\n"
    "GrBCalculatedCorrValues=Calculated corrections\r\n"
    "BtBCopyCorrToDevice=&Copy corrections\r\n"
    "GrBDeviceCorrection=Stored gas injector corrections\r\n"
    "BtBReadGasInjCorrTab=&Read\r\n"
    "BtBWriteGasInjTab=&Write\r\n"
    "BtBClearGasInjCorrTab=&Zero\r\n"
    "BtnClose=Close\r\n\r\n";
constexpr const char* kDraftStrings =
    "strInjTestLoadChanged=WARNING!!! The test was stopped because a significant load change was "
    "detected.\r\n"
    "strInjTestErrorCaption=Error\r\n";

void Render(QWidget& window, const QString& path) {
    QApplication::processEvents();
    const QPixmap body = window.grab();
    QImage image(body.width(), body.height() + kTitleHeight, QImage::Format_RGB32);
    image.fill(QColor(0xD8, 0xDE, 0xE8));
    QPainter painter(&image);
    painter.drawText(QRect(6, 0, body.width() - 6, kTitleHeight), Qt::AlignVCenter, window.windowTitle());
    painter.drawPixmap(0, kTitleHeight, body);
    painter.end();
    image.save(path);
}

bool WaitForResult(QWidget& window) {
    QElapsedTimer clock;
    clock.start();
    auto* result = window.findChild<QLabel*>(QStringLiteral("LblTestResult"));
    while (result && result->isHidden() && clock.elapsed() < 20000) QTest::qWait(100);
    return result && !result->isHidden();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    sim::SimProcess sim;
    std::string error;
    if (!sim.Start(ZEFROSIM_PATH,
                   {"--no-pace", "--engine", "idle", "--warm", "--injector-efficiency", "1,1,0.85,1"},
                   error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(sim.PortPath());
    TZefroData data;
    TDataManager manager(port, data);
    if (!session::Connect(manager, 1)) return 1;
    session::TLink link(port, manager);
    {
        TFormInjTest window(link);
        window.show();
        window.BtnStartTestClick();
        QTest::qWait(2200);
        Render(window, folder + "/injtest_pl_running.png");
        if (!WaitForResult(window)) return 1;
        Render(window, folder + "/injtest_pl.png");
    }
    QFile file(QStringLiteral(ZEFRO_LANG_DIR "/_EN.lang"));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QByteArray text = file.readAll();
    text.insert(text.indexOf("[Strings]") + static_cast<int>(qstrlen("[Strings]\r\n")), kDraftStrings);
    text.insert(text.indexOf("[Strings]"), kDraftSection);
    if (!LM().LoadLanguageData("EN", "_EN.lang", std::string_view(text.constData(), text.size()))) return 1;
    {
        // The controller still reports the last results.
        TFormInjTest window(link);
        window.show();
        window.BtBCopyCorrToDeviceClick();
        Render(window, folder + "/injtest_en.png");
    }
    sim.Stop();
    return 0;
}
