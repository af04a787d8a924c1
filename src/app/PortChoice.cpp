/*
 * Builds a modal dialog on the stack whose combo box lists this machine's serial ports, with the
 * product name after each path when one is known. It returns the selected item's stored path, so
 * the product text never reaches the caller.
 */
#include "app/PortChoice.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/PortList.h"
#include "settings/LangText.h"

namespace app {

std::optional<std::string> ChoosePort(QWidget* parent, const std::string& current) {
    QDialog dialog(parent);
    dialog.setObjectName("FrmSelectComPort");
    dialog.setWindowTitle(QString::fromStdString(lang::Text("strSelectPort", "Wybierz port")));
    auto* list = new QComboBox(&dialog);
    list->setObjectName("CmbComPort");
    for (const platform::PortInfo& port : platform::ListSerialPorts()) {
        QString text = QString::fromStdString(port.Path);
        if (!port.ProductName.empty()) text += " (" + QString::fromStdString(port.ProductName) + ")";
        list->addItem(text, QString::fromStdString(port.Path));
        // When current matches more than one listed path, the last one wins. When it matches none,
        // the combo keeps the first item, which addItem makes current on an empty list.
        if (port.Path == current) list->setCurrentIndex(list->count() - 1);
    }
    auto* ok = new QPushButton(QString::fromStdString(lang::Text("strOK", "OK")), &dialog);
    ok->setObjectName("BtnSelectComPortOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdString(lang::Text("strCancel", "Anuluj")), &dialog);
    cancel->setObjectName("BtnSelectComPortCancel");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("COM", &dialog));
    row->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addLayout(buttons);

    // Cancel, closing the window and an empty port list all give nullopt.
    if (dialog.exec() != QDialog::Accepted || list->currentIndex() < 0) return std::nullopt;
    return list->currentData().toString().toStdString();
}

}  // namespace app
