/*
 * Starts the Qt application: a port named on the command line becomes the shared port's device
 * path before the main window is built, shown and run.
 */
#include <QApplication>

#include "comm/SharedPort.h"
#include "legacy/FMainOxel.h"
#include "platform/PortList.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> args;
    for (const QString& a : QApplication::arguments()) args.push_back(a.toStdString());
    if (auto path = platform::PortArgument(args)) SharedPort().SetDevicePath(*path);
    TFormMainOxel window;
    QApplication::setApplicationDisplayName(window.windowTitle());
    window.show();
    return QApplication::exec();
}
