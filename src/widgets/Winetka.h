#pragma once
// TFrmWinetka: the start-up splash. It shows the edition's program name while the program creates
// its windows and goes away when the main window is shown.

#include <QWidget>

class QLabel;

class TFrmWinetka : public QWidget {
public:
    TFrmWinetka();

    // Client height the splash takes when it is shown.
    static constexpr int ClientHeight = 355;
    static constexpr int ClientWidth = 500;

    // Sets the program name, shows the notice line and the picture, takes its height, shows
    // itself centred on the desktop on top of everything and paints at once.
    void ShowSplash(const QString& programName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* imGObrazek_;
    QLabel* lblProgram_;
    QLabel* lblFirma_;
};

// Creates and shows the program's splash with the edition's name (folder variant); nothing when
// it already exists. Call before any other window is created.
TFrmWinetka* ShowStartupSplash();
// The splash while it exists, else null.
TFrmWinetka* StartupSplash();
// Hides and frees the splash; nothing when it is gone already.
void ReleaseStartupSplash();
