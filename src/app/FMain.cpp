#include "app/FMain.h"

#include <QLabel>
#include <QStatusBar>

#include "Version.h"
#include "comm/SharedPort.h"

namespace {
// The program name of the edition this build applies.
constexpr const char* EditionProgramName = "Zefro";
}  // namespace

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormMain");
    const QString caption =
        QString("%1 - %2 (+1.45)").arg(EditionProgramName, QString::fromLatin1(zefro::FileVersion));
    setWindowTitle(caption);
    resize(1024, 700);
    portPanel_ = new QLabel(this);
    portPanel_->setObjectName("StBPort");
    portPanel_->setText(QString::fromStdString(SharedPort().PortPath()));
    statusBar()->addWidget(portPanel_);
}
