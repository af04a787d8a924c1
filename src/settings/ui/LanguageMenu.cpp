/*
 * Builds and drives the main window's language menu. Items are QActions under the main window and
 * are looked up again by object name, not kept in members. The constructor hands the manager this
 * object's window adapter. Attach wires the menu's opening to MenuLangClick and each item to
 * LanguageItemClick, which calls SwitchLanguage. SwitchLanguage loads the file, copies the Model2
 * list captions, then runs the callbacks.
 */
#include "settings/ui/LanguageMenu.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QWidget>

#include "settings/LangManager.h"
#include "settings/ui/LangPictures.h"

namespace langui {
namespace {

// Converts by explicit length, so a view that is not null-terminated converts correctly.
QString Name(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TLanguageMenu::TLanguageMenu(TLM& languages, QWidget* mainWindow, QObject* parent)
    : QObject(parent), languages_(languages), mainWindow_(mainWindow) {
    languages_.Windows = &windows_;
}

TLanguageMenu::~TLanguageMenu() {
    // Clears the manager's pointer only while it still points to this object's adapter.
    if (languages_.Windows == &windows_) languages_.Windows = nullptr;
}

QAction* TLanguageMenu::Item(const std::string& code) const {
    const TLanguage* language = FindLanguage(code);
    if (!language || !mainWindow_) return nullptr;
    return qobject_cast<QAction*>(FindControl(mainWindow_, Name(language->MenuItem)));
}

void TLanguageMenu::CreateItems(QMenu* menu) {
    for (const TLanguage& language : Languages()) {
        // An item already in the main window is kept, so a second call adds no duplicates.
        if (Item(std::string(language.Code))) continue;
        auto* item = new QAction(Name(language.Caption), mainWindow_);
        item->setObjectName(Name(language.MenuItem));
        item->setCheckable(true);
        item->setVisible(false);
        menu->addAction(item);
    }
}

void TLanguageMenu::Attach(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &TLanguageMenu::MenuLangClick);
    for (const TLanguage& language : Languages()) {
        QAction* item = Item(std::string(language.Code));
        if (!item) continue;
        const std::string code(language.Code);
        // The code is copied into a std::string held by the lambda, so each connection keeps its
        // own language code.
        connect(item, &QAction::triggered, this, [this, code] { LanguageItemClick(code); });
    }
}

void TLanguageMenu::ShowItemsOfMask(uint16_t mask) {
    for (const TLanguage& language : Languages())
        if (QAction* item = Item(std::string(language.Code)))
            item->setVisible((mask & (1u << language.MaskBit)) != 0);
}

void TLanguageMenu::MenuLangClick() {
    for (const TLanguage& language : Languages())
        if (QAction* item = Item(std::string(language.Code)))
            item->setChecked(language.Code == languages_.CurrentCode());
    if (OnMenuOpened) OnMenuOpened();
}

void TLanguageMenu::LanguageItemClick(const std::string& code) {
    if (code != languages_.CurrentCode()) SwitchLanguage(code, false);
    // A checkable item toggles itself; the check follows the current language.
    if (QAction* item = Item(code)) item->setChecked(code == languages_.CurrentCode());
}

bool TLanguageMenu::SwitchLanguage(const std::string& code, bool atStartUp) {
    bool loaded = true;
    // At start-up the code argument is ignored, and loaded stays true whatever the manager loads.
    if (atStartUp)
        languages_.LoadCurrentOrDefault();
    else
        loaded = languages_.LoadLanguage(code);

    if (auto* list =
            qobject_cast<QComboBox*>(FindControl(mainWindow_, QStringLiteral("CmBModel2RPMCorrectionType"))))
        for (int i = 0; i < static_cast<int>(Model2RpmCorrectionTypes.size()) && i < list->count(); ++i)
            Model2RpmCorrectionTypes[static_cast<size_t>(i)] = list->itemText(i);

    QImage schema;
    const bool hasSchema = LoadLangPicture(languages_, schema, "schema", ".jpg");
    if (OnSchemaPicture) OnSchemaPicture(hasSchema ? &schema : nullptr);
    if (OnCodeTexts) OnCodeTexts();
    if (OnRefresh) OnRefresh();
    return loaded;
}

}  // namespace langui
