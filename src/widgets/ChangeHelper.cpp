#include "widgets/ChangeHelper.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// One row per control kind, tried in order; the first whose kind matches hooks the control.
struct THookRow {
    bool (*Hook)(QWidget* control, QObject* context, const std::function<void()>& report);
};

template <typename T>
T* As(QWidget* w) {
    return qobject_cast<T*>(w);
}

bool HookEdit(QWidget* w, QObject* ctx, const std::function<void()>& report) {
    auto* edit = As<QLineEdit>(w);
    if (!edit) return false;
    QObject::connect(edit, &QLineEdit::textEdited, ctx, report);
    return true;
}

// Spin boxes emit no user-only signal: a change counts while the box has the focus, which typing,
// the arrows and the wheel all give it. (Typed text also reaches the line edit inside.)
bool HookSpin(QWidget* w, QObject* ctx, const std::function<void()>& report) {
    auto focused = [w, report] {
        if (w->hasFocus()) report();
    };
    if (auto* spin = As<QSpinBox>(w)) {
        QObject::connect(spin, &QSpinBox::valueChanged, ctx, focused);
        return true;
    }
    if (auto* spin = As<QDoubleSpinBox>(w)) {
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, ctx, focused);
        return true;
    }
    return false;
}

// Check boxes and radio buttons: the click (setChecked emits none). Other buttons, toggle
// buttons included (a photo window's button), edit nothing.
bool HookCheckable(QWidget* w, QObject* ctx, const std::function<void()>& report) {
    auto* button = As<QAbstractButton>(w);
    if (!As<QCheckBox>(w) && !As<QRadioButton>(w)) return false;
    QObject::connect(button, &QAbstractButton::clicked, ctx, report);
    return true;
}

bool HookCombo(QWidget* w, QObject* ctx, const std::function<void()>& report) {
    auto* combo = As<QComboBox>(w);
    if (!combo) return false;
    QObject::connect(combo, &QComboBox::activated, ctx, report);
    return true;
}

bool HookList(QWidget* w, QObject* ctx, const std::function<void()>& report) {
    auto* list = As<QAbstractItemView>(w);
    if (!list) return false;
    QObject::connect(list, &QAbstractItemView::clicked, ctx, report);
    return true;
}

// Track bars and scroll bars: the user's slider actions (setValue triggers none).
bool HookSlider(QWidget* w, QObject* ctx, const std::function<void()>& report) {
    auto* slider = As<QAbstractSlider>(w);
    if (!slider) return false;
    QObject::connect(slider, &QAbstractSlider::actionTriggered, ctx, report);
    return true;
}

constexpr THookRow kHooks[] = {{HookEdit},  {HookSpin}, {HookCheckable},
                               {HookCombo}, {HookList}, {HookSlider}};

}  // namespace

TChangeHelper::TChangeHelper(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ChangeHelper"));
}

void TChangeHelper::Watch(QWidget* control) {
    if (!control) return;
    // A hooked control's own parts (a combo box's popup list, a spin box's line edit) are not
    // controls of the panel: they would report the same change a second time.
    if (Hook(control)) return;
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) Watch(child);
}

bool TChangeHelper::Hook(QWidget* control) {
    const auto report = [this, control] { Report(control); };
    for (const THookRow& row : kHooks)
        if (row.Hook(control, this, report)) return true;
    return false;
}

void TChangeHelper::Report(QObject* sender) {
    if (OnModified) OnModified(sender);
}
