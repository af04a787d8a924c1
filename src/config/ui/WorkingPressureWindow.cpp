/*
 * Builds the working-pressure window and the functions that drive it. The constructor lays out the
 * captions, the pressure list filled from WorkPressureItems and the three buttons, then applies
 * the language section. showEvent reselects the record's working pressure each time the program
 * shows the window. "Wyznacz" fills the list through DetermineWorkPressureInto, and accepting
 * posts a job that writes the selected row and then closes. DetermineAndConfirmWorkPressure first
 * runs the determination and opens the window only when that took a value; a runner, when set,
 * stands in for the modal loop.
 */
#include "config/ui/WorkingPressureWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "config/WorkingPressure.h"
#include "config/ui/DetermineWorkPressure.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/Common.h"

namespace {

// A word-wrapped label whose object name ties it to the language section.
QLabel* Caption(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

// With autoDefault off, a button does not become the dialog's default when it takes focus.
QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TFormWorkingPressure::TFormWorkingPressure(session::TLink& link, QWidget* parent)
    : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("FormWorkingPressure"));
    setWindowTitle(QStringLiteral("Ciśnienie robocze"));
    setModal(true);
    Build();
    connect(determine_, &QPushButton::clicked, this, [this] { BtnWorkPressDetermineClick(); });
    connect(accept_, &QPushButton::clicked, this, [this] { BtnWorkPressAcceptClick(); });
    connect(continue_, &QPushButton::clicked, this, [this] { BtnWorkPressContinueClick(); });
    // Applied last, after Build, so every named widget already exists.
    langui::ApplyWindowSection(LM(), this);
}

void TFormWorkingPressure::Build() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption("LblWorkPressInfo", "Sterownik gazowy wyznaczył ciśnienie robocze ", this));
    layout->addWidget(Caption("LblWorkPressHint",
                              "Wartość powinna być ok 0,1-0,2 bara niższa od wskazań ciśnienia na biegu "
                              "jałowym przy pracy na gazie.",
                              this));
    layout->addWidget(Caption("LblWorkPressAgain",
                              "Jeśli wartość ciśnienia roboczego jest zła lub chcesz użyć innej wyznacz "
                              "ponownie lub wpisz prawidłową.",
                              this));

    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("CmBWorkPressure"));
    // List rows follow the order of WorkPressureItems. WorkPressureRow and WriteWorkPressure rely
    // on that same row index.
    for (const protocol::TListItem& item : config::WorkPressureItems())
        list_->addItem(common::DecimalText(QString::fromUtf8(item.Text)));
    determine_ = Button("BtnWorkPressDetermine", "Wyznacz", this);
    auto* value = new QHBoxLayout;
    auto* valueCaption = Caption("LblWorkPressValue", "Wyznaczone ciśnienie robocze:", this);
    // Unwrapped, so the caption stays on one line beside the list.
    valueCaption->setWordWrap(false);
    value->addWidget(valueCaption);
    value->addWidget(list_);
    value->addWidget(Caption("LblWorkPressUnit", "[bar]", this));
    value->addStretch(1);
    value->addWidget(determine_);
    layout->addLayout(value);

    accept_ = Button("BtnWorkPressAccept", "Zaakceptuj i kontynuuj", this);
    continue_ = Button("BtnWorkPressContinue", "Kontynuuj", this);
    // Only the accept button is visible. "Kontynuuj" exists but is hidden.
    continue_->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(continue_);
    buttons->addWidget(accept_);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void TFormWorkingPressure::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore by the window system, leaves the installer's current
    // pick alone; only a show by the program reselects.
    if (event->spontaneous()) return;
    // The item of the record's working pressure; none when the value is not in the list.
    list_->setCurrentIndex(config::WorkPressureRow(link_.Record().WorkPress));
}

bool TFormWorkingPressure::BtnWorkPressDetermineClick() {
    return config::DetermineWorkPressureInto(link_, list_);
}

void TFormWorkingPressure::BtnWorkPressAcceptClick() {
    // The row is captured by value, so the job writes the row selected at the click, even after
    // the window has closed.
    const int row = list_->currentIndex();
    link_.Run([row](session::TJobContext& c) { return config::WriteWorkPressure(c.Manager(), row); });
    accept();
}

void TFormWorkingPressure::BtnWorkPressContinueClick() { accept(); }

namespace config {
namespace {
// A function-local static: one runner for the program, empty until set.
std::function<void(TFormWorkingPressure&)>& Runner() {
    static std::function<void(TFormWorkingPressure&)> runner;
    return runner;
}
}  // namespace

void SetWorkPressureWindowRunner(std::function<void(TFormWorkingPressure&)> runner) {
    // Setting an empty function brings back the window's own modal loop.
    Runner() = std::move(runner);
}

bool DetermineAndConfirmWorkPressure(session::TLink& link, QComboBox* list, QWidget* parent) {
    // A failed determination returns false without the window ever showing.
    if (!DetermineWorkPressureInto(link, list)) return false;
    TFormWorkingPressure window(link, parent);
    // With a runner, the window is shown without a modal loop and the runner answers it. Otherwise
    // exec blocks until the window closes.
    if (Runner()) {
        window.show();
        Runner()(window);
    } else {
        window.exec();
    }
    // After the window closes, the list shows the record's WorkPress again, whatever was picked in
    // the window. A null list is skipped.
    if (list != nullptr) list->setCurrentIndex(WorkPressureRow(link.Record().WorkPress));
    return true;
}

}  // namespace config
