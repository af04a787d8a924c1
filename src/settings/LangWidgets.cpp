/*
 * Carries language-file lines onto Qt objects. TQtLangWindows finds a top-level window by object
 * name, FindControl finds a named object inside it, and ApplyText or ApplyHint choose by the
 * object's type where the value goes. Lists and memos treat "^" as clear and any other value as a
 * new line; actions, menus, buttons, labels, group boxes and tab pages take the value as their
 * caption.
 */
#include "settings/LangWidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace langui {
namespace {

// Only a value of exactly "^" clears a list or memo; every other value is added to it.
constexpr QStringView kClearList = u"^";

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Visits each child before that child's own children, so the first match is the earliest object in
// this walk.
QObject* FindDepthFirst(QObject* parent, const QString& name) {
    for (QObject* child : parent->children()) {
        if (child->objectName() == name) return child;
        if (QObject* found = FindDepthFirst(child, name)) return found;
    }
    return nullptr;
}

// The tab widget and index of a tab page, if control is one.
QTabWidget* TabOf(QObject* control, int& index) {
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's grandparent is the
    // tab widget; indexOf gives -1 for any other widget, and then nullptr is returned.
    auto* page = qobject_cast<QWidget*>(control);
    auto* stack = page ? qobject_cast<QStackedWidget*>(page->parentWidget()) : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// A custom control with a writable text property (a panel drawn by the program).
bool SetTextProperty(QObject* control, const QString& value) {
    const QMetaObject* meta = control->metaObject();
    const int index = meta->indexOfProperty("text");
    if (index < 0) return false;
    const QMetaProperty property = meta->property(index);
    // Only a writable QString property is written; any other type, or a read-only property, leaves
    // the control unchanged.
    if (!property.isWritable() || property.metaType().id() != QMetaType::QString) return false;
    return property.write(control, value);
}

}  // namespace

// Direct children are checked first, so a direct child named "Edit1" wins over a same-named object
// nested deeper, even one inside an earlier child.
QObject* FindControl(QObject* window, const QString& name) {
    if (!window || name.isEmpty()) return nullptr;
    for (QObject* child : window->children())
        if (child->objectName() == name) return child;
    return FindDepthFirst(window, name);
}

void ApplyText(QObject* control, const QString& value) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (value == kClearList)
            combo->clear();
        else
            combo->addItem(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        if (value == kClearList)
            plain->clear();
        else
            plain->appendPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        if (value == kClearList)
            rich->clear();
        else
            rich->append(value);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(value);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(value);
    } else {
        // Anything else is either a tab page, whose tab text is set, or an object with a text
        // property; SetTextProperty's result is ignored, so an object with neither stays
        // unchanged.
        int index = -1;
        if (QTabWidget* tabs = TabOf(control, index))
            tabs->setTabText(index, value);
        else
            SetTextProperty(control, value);
    }
}

void ApplyHint(QObject* control, const QString& hint) {
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setToolTip(hint);
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->menuAction()->setToolTip(hint);
        return;
    }
    int index = -1;
    // Group boxes and tab pages get no tooltip; any other widget does.
    if (qobject_cast<QGroupBox*>(control) || TabOf(control, index)) return;
    if (auto* widget = qobject_cast<QWidget*>(control)) widget->setToolTip(hint);
}

// Only top-level widgets are searched, and the first one with that object name wins.
QWidget* TQtLangWindows::FindWindow(std::string_view window) {
    const QString name = FromUtf8(window);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) return widget;
    return nullptr;
}

bool TQtLangWindows::HasWindow(std::string_view window) {
    return FindWindow(window) != nullptr;
}

void TQtLangWindows::SetCaption(std::string_view window, const std::string& caption) {
    if (QWidget* widget = FindWindow(window)) widget->setWindowTitle(FromUtf8(caption));
}

// The character-set calls do nothing for Qt windows.
void TQtLangWindows::SetCharset(std::string_view, int) {}

// FindControl returns nullptr for a missing window, so false means either the window or the
// control was not found.
bool TQtLangWindows::SetHint(std::string_view window, std::string_view control, const std::string& hint) {
    QObject* found = FindControl(FindWindow(window), FromUtf8(control));
    if (found) ApplyHint(found, FromUtf8(hint));
    return found != nullptr;
}

bool TQtLangWindows::SetText(std::string_view window, std::string_view control, const std::string& value) {
    QObject* found = FindControl(FindWindow(window), FromUtf8(control));
    if (found) ApplyText(found, FromUtf8(value));
    return found != nullptr;
}

void TQtLangWindows::SetStatusFieldCharset(int) {}

}  // namespace langui
