#include "settings/ui/LangWidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace langui {
namespace {

constexpr QStringView kClearList = u"^";
// What a list held before its "^" line: its items' values and its selection. The items that follow
// take these values by position, so a translated list still stores and selects the same values.
constexpr char kReplacedValues[] = "langReplacedValues";
constexpr char kReplacedSelection[] = "langReplacedSelection";

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QObject* FindDepthFirst(QObject* parent, const QString& name) {
    for (QObject* child : parent->children()) {
        if (child->objectName() == name) return child;
        if (QObject* found = FindDepthFirst(child, name)) return found;
    }
    return nullptr;
}

// The tab widget and index of a tab page, if control is one.
QTabWidget* TabOf(QObject* control, int& index) {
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
    if (!property.isWritable() || property.metaType().id() != QMetaType::QString) return false;
    return property.write(control, value);
}

// A list line: "^" clears the list, any other value appends an item. The n-th item after the
// clear takes the value of the n-th item before it, and the selection stays on the same item, so
// the list stores and selects the same values in every language. The replacement changes no
// choice, so it signals nothing.
void ApplyListLine(QComboBox* combo, const QString& value) {
    if (value == kClearList) {
        const QSignalBlocker quiet(combo);
        QVariantList values;
        for (int i = 0; i < combo->count(); ++i) values << combo->itemData(i);
        combo->setProperty(kReplacedValues, values);
        combo->setProperty(kReplacedSelection, combo->currentIndex());
        combo->clear();
        return;
    }
    const QVariant selection = combo->property(kReplacedSelection);
    if (!selection.isValid()) {  // items added to a list that no file has cleared
        combo->addItem(value);
        return;
    }
    const QSignalBlocker quiet(combo);
    const QVariantList values = combo->property(kReplacedValues).toList();
    const int index = combo->count();
    combo->addItem(value, index < values.size() ? values[index] : QVariant());
    // The first item of an empty list would otherwise become the selection by itself.
    const int selected = selection.toInt();
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

}  // namespace

QObject* FindControl(QObject* window, const QString& name) {
    if (!window || name.isEmpty()) return nullptr;
    for (QObject* child : window->children())
        if (child->objectName() == name) return child;
    return FindDepthFirst(window, name);
}

void ApplyText(QObject* control, const QString& value) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        ApplyListLine(combo, value);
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
    if (qobject_cast<QGroupBox*>(control) || TabOf(control, index)) return;
    if (auto* widget = qobject_cast<QWidget*>(control)) widget->setToolTip(hint);
}

QWidget* TQtLangWindows::FindWindow(std::string_view window) {
    const QString name = FromUtf8(window);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) return widget;
    return nullptr;
}

bool TQtLangWindows::HasWindow(std::string_view window) { return FindWindow(window) != nullptr; }

void TQtLangWindows::SetCaption(std::string_view window, const std::string& caption) {
    if (QWidget* widget = FindWindow(window)) widget->setWindowTitle(FromUtf8(caption));
}

void TQtLangWindows::SetCharset(std::string_view, int) {}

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

namespace {

// One window, addressed by its section's name.
class TOneWindow final : public ILangWindows {
public:
    explicit TOneWindow(QWidget* window) : window_(window) {}
    bool HasWindow(std::string_view window) override { return Is(window); }
    void SetCaption(std::string_view window, const std::string& caption) override {
        if (Is(window)) window_->setWindowTitle(FromUtf8(caption));
    }
    void SetCharset(std::string_view, int) override {}
    bool SetHint(std::string_view window, std::string_view control, const std::string& hint) override {
        QObject* found = Is(window) ? FindControl(window_, FromUtf8(control)) : nullptr;
        if (found) ApplyHint(found, FromUtf8(hint));
        return found != nullptr;
    }
    bool SetText(std::string_view window, std::string_view control, const std::string& value) override {
        QObject* found = Is(window) ? FindControl(window_, FromUtf8(control)) : nullptr;
        if (found) ApplyText(found, FromUtf8(value));
        return found != nullptr;
    }
    void SetStatusFieldCharset(int) override {}

private:
    bool Is(std::string_view window) const { return window_->objectName() == FromUtf8(window); }
    QWidget* window_;
};

}  // namespace

bool ApplyWindowSection(TLM& languages, QWidget* window) {
    if (!window) return false;
    TOneWindow target(window);
    return languages.ApplyWindowSection(window->objectName().toStdString(), target);
}

}  // namespace langui
