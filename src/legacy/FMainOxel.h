#pragma once
// The main window of Oxel, the previous generation's configurator.

#include <QMainWindow>

class TFormMainOxel : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainOxel(QWidget* parent = nullptr);
};
