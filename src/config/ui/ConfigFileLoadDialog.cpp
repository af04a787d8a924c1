/*
 * Builds the modal confirmation shown before a settings file is written into the controller. It
 * has an intro naming the file, a read-only three-column table with one row per difference
 * (setting, controller value, file value), and write and cancel buttons tied to accept and reject,
 * so the result of exec tells the caller whether to write. With no differences the table is hidden
 * and the dialog is made shorter.
 */
#include "config/ui/ConfigFileLoadDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "settings/LangText.h"

namespace {

QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

QString Str(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TConfigFileLoadDialog::TConfigFileLoadDialog(const QString& path,
                                             const std::vector<config::TFileDifference>& differences,
                                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrmConfigFileLoad"));
    setWindowTitle(Text("strLoadCnfCaption", "Wczytywanie ustawień z pliku"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(this);
    intro->setWordWrap(true);
    // The intro changes with the list: an empty list says the file matches the controller, any
    // other list says that writing will change the rows below. In both cases the path follows on
    // its own line.
    intro->setText(differences.empty()
                       ? Text("strLoadCnfSame", "Plik zawiera te same ustawienia co sterownik:") + "\n" + path
                       : Text("strLoadCnfDifferences",
                              "Zapisanie pliku w sterowniku zmieni poniższe ustawienia. Plik:") +
                             "\n" + path);
    layout->addWidget(intro);

    // The row count is fixed up front from the differences, so the loop below only fills cells and
    // never inserts rows.
    table_ = new QTableWidget(static_cast<int>(differences.size()), 3, this);
    table_->setObjectName(QStringLiteral("GrdConfigFileDifferences"));
    table_->setHorizontalHeaderLabels({Text("strLoadCnfSetting", "Ustawienie"),
                                       Text("strLoadCnfController", "W sterowniku"),
                                       Text("strLoadCnfFile", "W pliku")});
    table_->verticalHeader()->hide();
    // Read-only table: cells cannot be edited, and a click selects the whole row.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (size_t i = 0; i < differences.size(); ++i) {
        const config::TFileDifference& d = differences[i];
        const int row = static_cast<int>(i);
        // The setting column joins the difference's section and key with " / ", so the section
        // stays visible when two sections share a key name.
        table_->setItem(row, 0, new QTableWidgetItem(Str(d.Section) + QStringLiteral(" / ") + Str(d.Key)));
        table_->setItem(row, 1, new QTableWidgetItem(Str(d.ControllerValue)));
        table_->setItem(row, 2, new QTableWidgetItem(Str(d.FileValue)));
    }
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // An empty table is hidden rather than shown with headers only, since the intro already says
    // nothing would change.
    table_->setVisible(!differences.empty());
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* write =
        buttons->addButton(Text("strLoadCnfWrite", "Zapisz w sterowniku"), QDialogButtonBox::AcceptRole);
    write->setObjectName(QStringLiteral("BtnConfigFileWrite"));
    QPushButton* cancel =
        buttons->addButton(Text("strLoadCnfCancel", "Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnConfigFileCancel"));
    // Cancel is the default button, so pressing Enter leaves the controller untouched. Writing
    // needs an explicit click.
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog's starting height follows the table: 160 without differences, 480 with them. The
    // width is 640 in both cases.
    resize(640, differences.empty() ? 160 : 480);
}
