/*
 * Builds the main window, with a title carrying oxel::FileVersion, an 800 by 600 size and a status
 * bar label showing SharedPort's port path.
 */
#include "legacy/FMainOxel.h"

#include <QLabel>
#include <QStatusBar>

#include "OxelVersion.h"
#include "comm/SharedPort.h"

TFormMainOxel::TFormMainOxel(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormMain");
    setWindowTitle(QString("Oxel - %1").arg(QString::fromLatin1(oxel::FileVersion)));
    resize(800, 600);
    auto* port = new QLabel(QString::fromStdString(SharedPort().PortPath()), this);
    port->setObjectName("StBPort");
    statusBar()->addWidget(port);
}
