// Draws the about window and the port window offscreen into PNG files for looking at by eye:
// smallwin_render [folder]  (default /tmp: about.png, ports.png, splash.png)

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <string>

#include "widgets/FAbout.h"
#include "widgets/SelectComPort.h"
#include "widgets/Winetka.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    // A logo of the logo's own size, written as the JPEG "_data.reg" of a language folder.
    QTemporaryDir lang;
    QImage logo(280, 128, QImage::Format_RGB32);
    logo.fill(QColor(0x16, 0x3A, 0x66));
    QPainter painter(&logo);
    painter.setPen(Qt::white);
    painter.setFont(QFont(painter.font().family(), 28, QFont::Bold));
    painter.drawText(logo.rect(), Qt::AlignCenter, "LOGO");
    painter.end();
    logo.save(lang.filePath("_data.reg"), "JPG");

    TFormAbout about;
    about.LangFolder = lang.path().toStdString();
    about.ReadDevice = [] {
        return TAboutDevice{true, "0010230E STAND [3-5] ", "Dec 13 2026 12:34:56", "00001030512"};
    };
    about.show();
    QApplication::processEvents();
    about.grab().save(folder + "/about.png");

    TFrmSelectComPort ports;
    ports.ListPorts = [] {
        return std::vector<platform::PortInfo>{
            {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FT232R USB UART"},
            {"/dev/ttyS0", ""},
            {"/dev/ttyUSB0", "FT232R USB UART"}};
    };
    ports.Fill("/dev/pts/4");
    ports.show();
    QApplication::processEvents();
    ports.grab().save(folder + "/ports.png");

    TFrmWinetka* splash = ShowStartupSplash();
    splash->grab().save(folder + "/splash.png");
    ReleaseStartupSplash();
    return 0;
}
