#include <QApplication>
#include <QStringList>

#include "app/FMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The start-up splash appears here and stays until the main window is shown.
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    // Created in this order: the language manager, the shared resources (message dialogs), the
    // main window, then the small windows and the upgrade modules as they arrive. The settings,
    // the shared port, the protocol manager and the device record exist before: they are created
    // on first use.
    TFormMain window(args);
    window.show();
    const int result = QApplication::exec();
    // The splash, if it still exists, is freed here.
    return result;
}
