#pragma once
// The fuel lamp of the status bar: a coloured square and the fuel state's text. A click switches
// the fuel (left: standard, right: at once), Ctrl+click opens the fuel menu at the mouse, and a
// right click on the text opens it as well.

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
namespace session {
class TLink;
}
class TPaintShape;

class TFuelLamp : public QWidget {
    Q_OBJECT
public:
    explicit TFuelLamp(session::TLink& link, QWidget* parent = nullptr);

    // Colour and text from SwitchState, hint "WorkType: %d".
    void Update();
    // Clicks are ignored while it returns true (the controller's autocalibration is running).
    std::function<bool()> AutocalBusy;

    // The fuel menu PoMChangeFuel, for the main window's gating of its items.
    QMenu* FuelMenu() const { return menu_; }

signals:
    // After a click or a menu item sent a fuel switch.
    void FuelSwitched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Click(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos, bool onText);
    void Send(uint8_t workType);

    session::TLink& link_;
    TPaintShape* shape_ = nullptr;
    QLabel* text_ = nullptr;
    QMenu* menu_ = nullptr;
};
