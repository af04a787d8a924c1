#pragma once
// The main window of zefrocfg.

#include <QMainWindow>

class QLabel;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);

private:
    QLabel* portPanel_ = nullptr;
};
