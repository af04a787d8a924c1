#pragma once
// TFormWorkingPressure: the small window that shows the working pressure the controller determined
// before the autocalibration starts. The installer accepts the item of the list, picks another or
// has the controller determine it again. Modal, centred on its parent; it talks to the controller
// through jobs on the link and reads the link's snapshot.

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
namespace session {
class TLink;
}

class TFormWorkingPressure : public QDialog {
public:
    // The window takes the loaded language file's "[FormWorkingPressure]" section as it is made.
    explicit TFormWorkingPressure(session::TLink& link, QWidget* parent = nullptr);

    // "Wyznacz": the determination into the list; true when a value was taken.
    bool BtnWorkPressDetermineClick();
    // "Zaakceptuj i kontynuuj": WorkPress := the selected item, byte parameter 30 sent, closed.
    void BtnWorkPressAcceptClick();
    // "Kontynuuj" (hidden): only closes.
    void BtnWorkPressContinueClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    session::TLink& link_;
    QComboBox* list_ = nullptr;
    QPushButton* determine_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* continue_ = nullptr;
};

namespace config {

// "Wyznacz" of the wizard and the Model2 page, and the working-pressure check of the autocalibration
// start: the determination into the list and, when it took a value, the window above (modal);
// afterwards the list shows the record's working pressure. True when a value was taken.
bool DetermineAndConfirmWorkPressure(session::TLink& link, QComboBox* list, QWidget* parent);
// Tests answer the window themselves: set, it is called with the shown window instead of its
// modal loop (empty: the window runs its own loop).
void SetWorkPressureWindowRunner(std::function<void(TFormWorkingPressure&)> runner);

}  // namespace config
