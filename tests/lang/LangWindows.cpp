#include "LangWindows.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWidget>

#if ZEFRO_LANG_WITH_APP
#include "app/FMain.h"
#endif
#if ZEFRO_LANG_WITH_CONFIG_PAGE
#include "comm/SharedPort.h"
#include "config/ui/ConfigPage.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"
#endif
#if ZEFRO_LANG_WITH_DIALOGS
#include "widgets/Dialogs.h"
#endif
#if ZEFRO_LANG_WITH_SMALL_WINDOWS
#include "widgets/FAbout.h"
#endif

#include "LangSources.h"
#include "TestApp.h"

namespace langcheck {

void EnsureApplication() {
    if (QApplication::instance()) return;
    // The windows read and may write the settings: keep them away from the user's.
    const QString home = QDir::tempPath() + QStringLiteral("/zefro-lang-check");
    QDir().mkpath(home);
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", home.toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    testsupport::App("lang_check");
}

TLangWindows::TLangWindows() {
    EnsureApplication();
#if ZEFRO_LANG_WITH_DIALOGS
    dialogs::SetDialogAnswerer([](const dialogs::TDialogRequest&) { return dialogs::EModalResult::Ok; });
#endif
#if ZEFRO_LANG_WITH_APP
    // Offline: the window sends nothing and scans no port.
    auto main = std::make_unique<TFormMain>(QStringList{QStringLiteral("-OFFLINE")});
    Add(QStringLiteral("FormMain"), QStringLiteral("TFormMain -OFFLINE"), main.get(), false);
    owned_.push_back(std::move(main));
#endif
#if ZEFRO_LANG_WITH_CONFIG_PAGE
    // The configuration page sits on the main window's sheet "Konfiguracja (F3)".
    link_ = std::make_unique<session::TLink>(SharedPort(), DataManager());
    auto config = std::make_unique<TConfigPage>(static_cast<session::TLink&>(*link_));
    Add(QStringLiteral("FormMain"), QStringLiteral("TConfigPage"), config.get(), false);
    owned_.push_back(std::move(config));
#endif
#if ZEFRO_LANG_WITH_SMALL_WINDOWS
    // The about window ("[FormAbout]"). The splash, the port window and the picture window have
    // no section of their own: their texts are message keys.
    auto about = std::make_unique<TFormAbout>();
    Add(QStringLiteral("FormAbout"), QStringLiteral("TFormAbout"), about.get(), true);
    owned_.push_back(std::move(about));
#endif
    // Windows that the ones above created as top-level windows of their own ("FormAbout").
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QString name = top->objectName();
        if (!WindowSections().count(name.toStdString())) continue;
        const bool known = std::any_of(windows_.begin(), windows_.end(),
                                       [&](const TLangWindow& w) { return w.Root == top; });
        if (!known) Add(name, QString::fromLatin1(top->metaObject()->className()), top, name != u"FormMain");
    }
}

TLangWindows::~TLangWindows() {
    windows_.clear();
    owned_.clear();
#if ZEFRO_LANG_WITH_DIALOGS
    dialogs::SetDialogAnswerer({});
#endif
}

void TLangWindows::Add(QString section, QString label, QObject* root, bool checkCaption) {
    windows_.push_back({std::move(section), std::move(label), root, checkCaption});
}

}  // namespace langcheck
