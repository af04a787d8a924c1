// The language switch on the real main window against the simulated controller: Polish, English,
// Turkish and Polish again leave no Polish text on the window, its configuration page, its lists
// or the about window; the lists keep storing the same values; the schema page shows each
// language's picture; the readings page makes room for its new captions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "ProgramGlobals.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "app/FMain.h"
#include "app/SchemaPage.h"
#include "config/ui/ConfigPage.h"
#include "protocol/DataManager.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/PageControl.h"

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// A family 15 controller whose configuration chooses an item other than the first in most lists.
constexpr const char* kState =
    "[controller]\n"
    "firmware = 15\n"
    "cylinders = 4\n"
    "[config]\n"
    "T = 88\n"
    "RPM = 22440\n"
    "Flags = 0xA7\n"  // injector class 3, level sensor 1, LPG, RPM source 1, turbo
    "[bytes]\n"
    "1 = 6\n"    // lambda 0,8 - 1,6 V
    "3 = 15\n"   // low pressure for 1,5 s
    "4 = 66\n"   // below 0,6 bar
    "10 = 27\n"  // nozzles 2,7 mm
    "11 = 3\n"   // reducer ZRV LYRA
    "12 = 2\n"   // semi-sequential injection
    "17 = 1\n"   // micro-injections ...
    "23 = 56\n"  // ... up to 0,6 ms
    "28 = 2\n"   // TX-20/30
    "[words]\n"
    "6 = 100\n"    // kW
    "7 = 1600\n"   // cm3
    "9 = 1000\n"   // emulators 2 s apart
    "10 = 300\n";  // valves 0,6 s early

// Words of the built-in Polish texts, whole words; and the letters only Polish writes.
// clang-format off
const QStringList kPolishWords = {
    "INNY",       "SEKWENCYJNY", "Rezerwa",     "cewka",   "Obrotomierz", "Wtryskiwacze", "Wtryskiwacz",
    "benzynowe",  "KM",          "BENZYNA",     "Benzyna", "nieznana",    "Odczyty",      "Konfiguracja",
    "Kalibracja", "Schemat",     "Diagnostyka", "Dysze",   "Czujnik",     "Silnik",       "Paliwo",
    "Plik",       "Okno",        "Pomoc",       "Sonda",   "sondy",       "Wersja",       "dnia",
    "Zapisz",     "Odczytaj",    "Ustal",       "Wykryj",  "Opcje",       "Czasy",        "średni"};
const QString kPolishLetters = QString::fromUtf8("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");

// The texts a language file gives: control lines, hints and their details, captions and message
// texts ("^" is no text).
QSet<QString> FileTexts(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);
    QSet<QString> texts;
    for (const QString& line : content.split(QRegularExpression("\r?\n"))) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        QString value = line.mid(equals + 1);
        if (value.startsWith('|')) value.remove(0, 1);
        for (const QString& part : value.split("||"))
            if (!part.trimmed().isEmpty() && part != "^") texts.insert(part);
    }
    return texts;
}

struct TShown {
    QString Control;
    QString Text;
};
// clang-format on

// Every text a user can see in a window: its title, menus and items, tab captions, labels,
// buttons, check boxes, group titles, list items, edit fields and hints, named or not.
std::vector<TShown> ShownTexts(QWidget* window) {
    std::vector<TShown> out;
    const auto add = [&out](const QObject* object, const QString& text) {
        if (!text.trimmed().isEmpty())
            out.push_back({object->objectName().isEmpty() ? QString(object->metaObject()->className())
                                                          : object->objectName(),
                           text});
    };
    add(window, window->windowTitle());
    QList<QObject*> objects = window->findChildren<QObject*>();
    objects.prepend(window);
    for (QObject* object : objects) {
        if (auto* action = qobject_cast<QAction*>(object)) {
            if (!action->isSeparator()) add(action, action->text());
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget) continue;
        if (auto* menu = qobject_cast<QMenu*>(widget)) add(menu, menu->title());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button, button->text());
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label, label->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group, group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) add(edit, edit->text());
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) add(tabs->widget(i), tabs->tabText(i));
        if (auto* list = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < list->count(); ++i) add(list, list->itemText(i));
        add(widget, widget->toolTip());
    }
    return out;
}

// Why a text shown in another language is Polish, or empty.
QString PolishIn(const QString& text, const QSet<QString>& polishOnly) {
    if (polishOnly.contains(text)) return "a text of the Polish file";
    for (QChar c : text)
        if (kPolishLetters.contains(c)) return QString("the letter ") + c;
    for (const QString& word : kPolishWords)
        if (text.contains(QRegularExpression("(^|\\W)" + QRegularExpression::escape(word) + "(\\W|$)")))
            return "the word " + word;
    return {};
}

class LanguageSwitchTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        state_ = link_ + ".ini";
        std::ofstream(state_) << kState;
        StartSim({"--state", state_, "--engine", "idle"});
        Open();
        // The ticks that find the controller and fill the pages from its configuration.
        for (int tick = 0; tick < 5; ++tick) window_->TimerekTimer();
        ASSERT_EQ(ZefroData().FirmwareVersion, 0x15);
        page_ = dynamic_cast<TConfigPage*>(window_->findChild<QWidget*>("TbSConfigPage"));
        ASSERT_NE(page_, nullptr);
        Switch("PL");  // whatever the settings chose at the start
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        std::remove(state_.c_str());
    }

    // The language menu's item of code, as the user chooses it.
    void Switch(const std::string& code) {
        QMenu* menu = window_->findChild<QMenu*>("MenuLang");
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        QAction* item =
            window_->findChild<QAction*>(QString::fromLatin1(FindLanguage(code)->MenuItem.data()));
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(LM().CurrentCode(), code);
        QApplication::processEvents();
    }

    QString LangFile(const std::string& code) const {
        return QString::fromStdString((LM().LangFolder / ("_" + code + ".lang")).string());
    }

    // The about window as the user opens it (Help, About), read while it is up, then closed.
    std::vector<TShown> AboutTexts() {
        std::vector<TShown> texts;
        QTimer poll;
        poll.setInterval(10);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* about = QApplication::activeModalWidget();
            if (about && about->objectName() == "FormAbout") {
                texts = ShownTexts(about);
                about->close();
            } else if (clock.elapsed() > 5000 && about) {
                about->close();
            }
        });
        poll.start();
        window_->findChild<QAction*>("MnIHelpAbout")->trigger();
        return texts;
    }

    // Every Polish text left on the main window and the about window, one line each.
    std::string PolishLeft(const std::string& code) {
        QSet<QString> polishOnly = FileTexts(LangFile("PL"));
        polishOnly.subtract(FileTexts(LangFile(code)));
        std::vector<TShown> shown = ShownTexts(window_.get());
        const std::vector<TShown> about = AboutTexts();
        EXPECT_FALSE(about.empty()) << "the about window did not open";
        shown.insert(shown.end(), about.begin(), about.end());
        std::string report;
        for (const TShown& s : shown)
            if (const QString why = PolishIn(s.Text, polishOnly); !why.isEmpty())
                report += "\n  " + s.Control.toStdString() + ": \"" + s.Text.toStdString() + "\" (" +
                          why.toStdString() + ")";
        return report;
    }

    QComboBox* List(const char* name) const { return window_->findChild<QComboBox*>(name); }

    std::string state_;
    TConfigPage* page_ = nullptr;
};

TEST_F(LanguageSwitchTest, PolishEnglishTurkishAndBackLeaveNoPolishTextAndKeepEveryValue) {
    const auto polish = page_->Choices().Values;
    // The page was filled from the controller: the lists chose the stored values.
    for (const auto& [key, value] : std::map<std::string, int>{{"InjSystemType", 2},
                                                               {"RedType", 3},
                                                               {"EngineType", 1},
                                                               {"RPMsource", 1},
                                                               {"ReserveType", 1},
                                                               {"LambdaType", 6},
                                                               {"NozzleSize", 27},
                                                               {"LowPT", 66},
                                                               {"LowPD", 15},
                                                               {"MicroInjectionTime", 56},
                                                               {"EmulatorSwitchDelay", 1000},
                                                               {"PostValveDelay", 300}})
        EXPECT_EQ(polish.at(key), value) << key;
    const QStringList polishItems = {List("CmBKnfRPMSource")->itemText(0), List("CmBKnfLowPT")->itemText(3)};
    EXPECT_EQ(polishItems, QStringList({"1 cewka na 1 cylinder", "0,6"}));

    QImage lastSchema;
    for (const std::string code : {"EN", "TR", "PL"}) {
        SCOPED_TRACE(code);
        Switch(code);
        EXPECT_EQ(page_->Choices().Values, polish);
        EXPECT_FALSE(window_->Modified());

        auto* schema = window_->findChild<app::TSchemaPage*>("ScBSchema");
        ASSERT_NE(schema, nullptr);
        EXPECT_FALSE(schema->Picture().isNull());
        EXPECT_NE(schema->Picture(), lastSchema) << "the schema of the language before";
        lastSchema = schema->Picture();

        // The injector selector's caption keeps its whole text beside the list.
        auto* caption = window_->findChild<QLabel*>("LblOdcInjDisplay");
        auto* selector = List("CmbOdcInjDisplay");
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
        EXPECT_LE(caption->geometry().right(), selector->geometry().left());
        EXPECT_EQ(selector->itemText(0), QString::fromStdString(lang::Text("strAvg", "")));

        if (code != "PL") {
            const std::string left = PolishLeft(code);
            EXPECT_TRUE(left.empty()) << "Polish texts in " << code << ":" << left;
        }
    }
    EXPECT_EQ(QStringList({List("CmBKnfRPMSource")->itemText(0), List("CmBKnfLowPT")->itemText(3)}),
              polishItems);
    EXPECT_EQ(window_->PgCMain()->tabText(window_->PgCMain()->indexOf(window_->Sheet("TbSConfig"))),
              "Konfiguracja (F3)");
    EXPECT_TRUE(shown_.empty()) << shown_.front().Text.toStdString();
}

// Edits the user has not written yet stay through a switch, in the new language's texts.
TEST_F(LanguageSwitchTest, AnUnwrittenEditSurvivesTheSwitch) {
    window_->SwitchToSheet("TbSConfig");
    List("CmBKnfRedType")->setCurrentIndex(1);  // as the user picks it
    ASSERT_TRUE(window_->Modified());
    Switch("EN");
    EXPECT_EQ(page_->Choices().Values.at("RedType"), 1);
    EXPECT_EQ(List("CmBKnfRedType")->currentText(), "ZRV ORION");
    EXPECT_EQ(List("CmBKnfInjSystemType")->currentText(), "SEMI-SEQUENTIAL");
    EXPECT_TRUE(window_->Modified());
}

}  // namespace
