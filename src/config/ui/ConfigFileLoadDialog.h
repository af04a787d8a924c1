#pragma once
// TFrmConfigFileLoad: what loading a settings file would change in the controller, before anything
// is written: one line per value that differs (what it is, the controller's value, the file's), and
// the choice to write the file into the controller or to leave it.

#include <QDialog>

#include <vector>

#include "config/ConfigFile.h"

class QTableWidget;

class TConfigFileLoadDialog : public QDialog {
public:
    TConfigFileLoadDialog(const QString& path, const std::vector<config::TFileDifference>& differences,
                          QWidget* parent = nullptr);
    QTableWidget* Table() const { return table_; }

private:
    QTableWidget* table_ = nullptr;
};
