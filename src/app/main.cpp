#include <QApplication>
#include <QStringList>

#include "app/FMain.h"
#include "settings/LangManager.h"
#include "widgets/Winetka.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    // The splash stays until the main window is shown. Then, in this order: the language
    // manager, the main window (the shared message dialogs, the small windows and the settings
    // come with it). The shared port, the protocol manager and the device record are created on
    // first use.
    ShowStartupSplash();
    LM();
    TFormMain window(args);
    window.show();
    const int result = QApplication::exec();
    ReleaseStartupSplash();
    return result;
}
