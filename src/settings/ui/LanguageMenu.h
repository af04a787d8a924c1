#pragma once
// The main window's language menu and language switch: one item per language, shown by the
// edition's mask, checked on opening; choosing an item switches the language of every open window
// and lets the main window re-set what code (not the file) writes.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "settings/ui/LangWidgets.h"

class QAction;
class QImage;
class QMenu;
class QWidget;
class TLM;

namespace langui {

class TLanguageMenu : public QObject {
    Q_OBJECT

public:
    // mainWindow holds the menu items (found by name, MnILangPolish ...) and the Model2 list.
    // The language manager applies its files to the application's windows from now on.
    TLanguageMenu(TLM& languages, QWidget* mainWindow, QObject* parent = nullptr);
    ~TLanguageMenu() override;

    // Creates the fifteen items with their built-in captions in menu, hidden and checkable, for a
    // main window whose layout does not have them yet.
    void CreateItems(QMenu* menu);
    // Connects the menu's opening and the items' clicks.
    void Attach(QMenu* menu);
    // Shows each item whose mask bit is set, hides the others.
    void ShowItemsOfMask(uint16_t mask);
    // Opening the menu: the current language's item is checked, all others unchecked.
    void MenuLangClick();
    // An item: switches only to a language other than the current one.
    void LanguageItemClick(const std::string& code);
    // Loads the language (at start-up: the current one or Polish) and refreshes the windows.
    bool SwitchLanguage(const std::string& code, bool atStartUp);

    QAction* Item(const std::string& code) const;

    // The texts of the Model2 RPM-correction types, kept from the language's list.
    std::array<QString, 4> Model2RpmCorrectionTypes{QStringLiteral("0"), QStringLiteral("1"),
                                                    QStringLiteral("2"), QStringLiteral("3")};
    // The "schema" picture of the language, or null when it is missing (clear the images).
    std::function<void(const QImage* schema)> OnSchemaPicture;
    // Re-set the texts that code writes (status panels, dialog filters, buttons ...).
    std::function<void()> OnCodeTexts;
    // Refresh the language-dependent lists and the active page, whatever the load's outcome.
    std::function<void()> OnRefresh;
    // After the menu opened: list the trouble codes again in the current language.
    std::function<void()> OnMenuOpened;

private:
    TLM& languages_;
    QWidget* mainWindow_;
    TQtLangWindows windows_;
};

}  // namespace langui
