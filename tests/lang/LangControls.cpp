#include "LangControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace langcheck {
namespace {

bool HasLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// "0,5": a number written with a decimal comma.
bool HasDecimalComma(const QString& text) {
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        if (text[i] == u',' && text[i - 1].isDigit() && text[i + 1].isDigit()) return true;
    return false;
}

// Lists the code fills itself: the readings page's injector selector ("strAvg", "strInj" n), the
// injector models (the edition's names, by code) and pressure sensors (type names) of the
// configuration page and of the wizard.
const QStringList kListsFilledByCode = {QStringLiteral("CmbOdcInjDisplay"), QStringLiteral("CmBKnfInjType"),
                                        QStringLiteral("CmBKnfPressureSensorType"),
                                        QStringLiteral("CmBConfInjType"),
                                        QStringLiteral("CmBConfPressSensType")};

// Texts the same in every language: the status bar's copyright line names the maker; the model
// chart's hidden editing-state line is for a look while debugging; the map page's live displays
// show a number and its unit ("rpm", "bar"), and its stored-map box the map's name; the wizard's
// valve switch shows its state, "ON" or "OFF", set by the code.
const QStringList kSameInEveryLanguage = {
    QStringLiteral("StatusField"),     QStringLiteral("PnlModelKeyboardStatus"),
    QStringLiteral("DgDCalMapRPM"),    QStringLiteral("DgDCalMapPressure"),
    QStringLiteral("ChBMapG3Visible"), QStringLiteral("DpSConfValve")};

bool Addressable(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u"qt_") && !kSameInEveryLanguage.contains(name);
}

// The text a custom control (a panel drawn by the program) shows through a writable property.
QString TextProperty(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty("text");
    if (index < 0) return {};
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable() || property.metaType().id() != QMetaType::QString) return {};
    return property.read(object).toString();
}

QTabWidget* TabOf(QWidget* page, int& index) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// An action's tool tip only when it was set: Qt otherwise derives one from the text.
QString ExplicitToolTip(const QAction* action) {
    QAction plain(action->text());
    return action->toolTip() == plain.toolTip() ? QString() : action->toolTip();
}

void Add(std::vector<TShownText>& out, QStringList names, EShown kind, const QObject* object,
         QStringList texts) {
    texts.removeAll(QString());
    const auto translatable = [kind](const QString& text) {
        return HasLetter(text) || (kind == EShown::List && HasDecimalComma(text));
    };
    if (texts.isEmpty() || !std::any_of(texts.begin(), texts.end(), translatable)) return;
    out.push_back(
        {std::move(names), kind, QString::fromLatin1(object->metaObject()->className()), std::move(texts)});
}

void CollectOne(QObject* object, std::vector<TShownText>& out) {
    const QString name = object->objectName();
    if (auto* action = qobject_cast<QAction*>(object)) {
        // A menu's own item is collected with the menu.
        if (action->isSeparator() || action->menu() || !Addressable(name)) return;
        Add(out, {name}, EShown::Caption, action, {action->text()});
        Add(out, {name}, EShown::Hint, action, {ExplicitToolTip(action)});
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        QStringList names;
        if (Addressable(name)) names << name;
        if (Addressable(menu->menuAction()->objectName())) names << menu->menuAction()->objectName();
        if (names.isEmpty()) return;
        Add(out, names, EShown::Caption, menu, {menu->title()});
        Add(out, names, EShown::Hint, menu, {ExplicitToolTip(menu->menuAction())});
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !Addressable(name)) return;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        bool values = false;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
            values = values || combo->itemData(i).isValid();
        }
        Add(out, {name}, EShown::List, combo, items);
        if (!out.empty() && out.back().Names.front() == name) {
            out.back().CarriesValues = values;
            out.back().FilledByCode = kListsFilledByCode.contains(name);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        Add(out, {name}, EShown::Caption, button, {button->text()});
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        Add(out, {name}, EShown::Caption, label, {label->text()});
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        Add(out, {name}, EShown::Caption, group, {group->title()});
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        Add(out, {name}, EShown::List, plain, plain->toPlainText().split(u'\n'));
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        Add(out, {name}, EShown::List, rich, rich->toPlainText().split(u'\n'));
    } else {
        int index = -1;
        if (QTabWidget* tabs = TabOf(widget, index))
            Add(out, {name}, EShown::Caption, widget, {tabs->tabText(index)});
        else
            Add(out, {name}, EShown::Caption, widget, {TextProperty(widget)});
    }
    int index = -1;
    if (!qobject_cast<QGroupBox*>(widget) && !TabOf(widget, index))
        Add(out, {name}, EShown::Hint, widget, {widget->toolTip()});
}

}  // namespace

std::vector<TShownText> CollectShownTexts(QObject* root) {
    std::vector<TShownText> out;
    if (!root) return out;
    CollectOne(root, out);
    for (QObject* object : root->findChildren<QObject*>()) CollectOne(object, out);
    return out;
}

QStringList DraftLines(const TShownText& shown) {
    const QString& name = shown.Names.front();
    QStringList lines;
    switch (shown.Kind) {
        case EShown::Caption: lines << name + u'=' + shown.Texts.front(); break;
        case EShown::Hint: lines << name + QStringLiteral("=|") + shown.Texts.front(); break;
        case EShown::List:
            if (shown.FilledByCode) break;  // the code fills it; the file must not
            lines << name + QStringLiteral("=^");
            for (const QString& item : shown.Texts) lines << name + u'=' + item;
            break;
    }
    return lines;
}

}  // namespace langcheck
