// The corrections sheet against zefrosim: the tables shown on entering and written back with one
// edit, the manifold table by revision, field texts that are no number or out of range, the
// standard buttons, a write the controller does not answer, a locked controller, and in the main
// window the F11 item, the read on entering and the question on leaving an edited sheet.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "calibration/Corrections.h"
#include "calibration/ui/CorrectionsPage.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "widgets/Dialogs.h"

namespace {

namespace cal = calibration;
using Requests = std::vector<std::string>;
using Table = cal::TCorrectionTable;

// Tables unlike every standard one, the signed byte's ends among them; gas pressure, speed and
// manifold active, gas temperature not; working pressure 1,00 bar.
// clang-format off
const Table kPressure = {90, 70, 50, 40, 30, 20, 10, 5, 0, -5, -8, -10, -14, -16, -20, -22, -24, -26, -30, -128};
// Drives the corrections page against a zefrosim process seeded from a state file, and checks both
// what the page shows and the requests the simulator logs. The fixture writes StateText to a
// temporary ini, starts the simulator with a log, connects a data manager, builds a link and the
// page on it, and takes a mark so Since returns only requests logged after that point. Frame and
// Logged bring expected and logged requests into the same hex text, and Shown reads a table back
// out of the page's line edits by their object names. A dialog answerer records every message text
// in asked and answers Ok, so refusals and failures are checked without a modal. The last test
// repeats the entering and leaving steps inside the main window fixture with the same state.
const Table kManifold = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10};
const Table kGasTemp =  {-20, -15, -11, -9, -7, -5, -3, -2, -1, 0, 1, 2, 3, 5, 7, 9, 11, 13, 15, 127};
const Table kRpm =      {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10};
// clang-format on
constexpr uint8_t kActive = cal::ActiveGasPressure | cal::ActiveRpm | cal::ActiveManifold;

// Joins the values with single spaces and no leading separator, e.g. {1, -2} gives "1 -2";
// std::to_string takes the promoted int, so a value prints as a number, not a character.
std::string Numbers(const Table& t) {
    std::string s;
    for (int8_t v : t) s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
}

// The ini the simulator loads through --state: the active-table bits under key 74, one entry under
// [bytes], and the four tables as space-separated lists.
std::string StateText() {
    return "[cal]\n74 = " + std::to_string(kActive) +
           "\n[bytes]\n30 = 104\n[corrections]\npressure = " + Numbers(kPressure) +
           "\nmanifold = " + Numbers(kManifold) + "\ngastemp = " + Numbers(kGasTemp) +
           "\nrpm = " + Numbers(kRpm) + "\n";
}

// A table request as the simulator logs it, after "C0": the command and the 20 values.
std::string Frame(uint8_t command, const Table& t) {
    // Four bytes fit the longest piece written, " %02X": a space, two digits and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", command);
    std::string s = hex;
    for (int8_t v : t) {
        // The cast to uint8_t keeps each value to two digits: -1 prints " FF" and -128 " 80",
        // where a sign-extended int would print eight digits.
        std::snprintf(hex, sizeof hex, " %02X", static_cast<uint8_t>(v));
        s += hex;
    }
    return s;
}

// Keeps only lines beginning "> C0 " and strips those five characters, so "> C0 D1 5A ..." becomes
// "D1 5A ..."; a log that cannot be opened yields an empty list.
Requests Logged(const std::string& path) {
    std::ifstream in(path);
    Requests requests;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5));
    return requests;
}

// Indexed by table - 1 in Shown, so this order has to match the values of cal::ECorrectionTable.
const char* const kPanelNames[] = {"Press", "Pcol", "Tgas", "Rpm"};

// The fields of a table on a widget that holds the page.
Table Shown(const QWidget& holder, cal::ECorrectionTable table) {
    // A missing field records a failure and returns the zero table, so the caller's comparison
    // fails as well instead of reading past it.
    Table t{};
    for (int i = 0; i < CorrectionCount; ++i) {
        const QString name = QString("EdCor%1%2").arg(kPanelNames[table - 1]).arg(i + 1);
        const auto* field = holder.findChild<QLineEdit*>(name);
        if (!field) {
            ADD_FAILURE() << name.toStdString();
            return t;
        }
        // QString::toInt gives 0 for text that is no number, and the cast truncates to the signed
        // byte, so this reads what the field holds, not what the page would send.
        t[static_cast<size_t>(i)] = static_cast<int8_t>(field->text().toInt());
    }
    return t;
}

class CorrectionsPageFixture : public ::testing::Test {
protected:
    // Every dialog is answered Ok and its text kept, so a test can assert that nothing was asked
    // or what the message said.
    void SetUp() override {
        testsupport::App("corrections_page_tests");
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return dialogs::EModalResult::Ok;
        });
    }
    void TearDown() override {
        // The page is built on *link, so it goes first, then the link, then the simulator; the
        // first test calls Stop at the end of each case and TearDown calls it once more.
        Stop();
        dialogs::SetDialogAnswerer({});
    }
    void Stop() {
        page.reset();
        link.reset();
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
    }
    void Start(const char* revision) {
        // The process id keeps concurrent runs apart; every Start in one process reuses the same
        // two names, which is why Stop deletes the files between cases.
        const std::string base = ::testing::TempDir() + "zefrosim-corrpage-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        // Written before the simulator starts, because --state makes it load this file at
        // start-up.
        std::ofstream(statePath) << StateText();
        std::string error;
        ASSERT_TRUE(sim.Start(
            ZEFROSIM_PATH,
            {"--fw", "30", "--rev", revision, "--no-pace", "--log", logPath, "--state", statePath}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // Clears the record and the link state so a second Start in the same test does not begin
        // with the previous case's tables or connection.
        data = TZefroData{};
        manager.Link = TLinkState{};
        // The connection has to succeed before the link and page exist; ASSERT returns early,
        // leaving page null for the rest of that test.
        ASSERT_TRUE(session::Connect(manager, 1));
        link = std::make_unique<session::TLink>(port, manager);
        page = std::make_unique<TCorrectionsPage>(*link);
        // Mirrors the page's modified state into the fixture so tests can check when an edit marks
        // or clears it.
        page->SetModified = [this](bool on) { modified = on; };
        page->resize(1024, 600);
        page->show();
        // As the window does after a connection: the record's tables (none read yet).
        page->Fill();
        QApplication::processEvents();
        // Taken after the connection's own traffic, so Since() counts only what the page requests.
        Mark();
    }

    void Mark() { mark = Logged(logPath).size(); }
    Requests Since() const {
        const Requests all = Logged(logPath);
        // std::min keeps the start inside the list if the log now holds fewer lines than the mark.
        return Requests(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }
    QLineEdit* Field(const char* table, int column) {
        auto* field = page->findChild<QLineEdit*>(QString("EdCor%1%2").arg(table).arg(column));
        EXPECT_NE(field, nullptr) << table << column;
        return field;
    }
    void Click(const char* name) {
        auto* button = page->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    void Type(QLineEdit* field, const char* text) {
        // Selecting first makes the typed text replace the field; typing through QTest sends real
        // key events, so the page's edit handling runs and calls SetModified.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TCorrectionsPage> page;
    std::string logPath, statePath;
    size_t mark = 0;
    bool modified = false;
    std::vector<std::string> asked;
};

// Revision F has no manifold table, G has one; each case restarts the simulator with the same
// state and checks the read on entering, one edit written back, and a read after clearing.
TEST_F(CorrectionsPageFixture, EnteringShowsTheTablesAndOneEditWritesEveryOtherValueBack) {
    struct Case {
        const char* Revision;
        bool Manifold;
    } const cases[] = {{"F", false}, {"G", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Revision);
        Start(c.Revision);
        page->Enter();
        const Requests read = Since();
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read[0].substr(0, 5), "12 4A");
        bool manifoldRead = false;
        // True once any request of the read starts with "97 ", the manifold table's request.
        for (const std::string& r : read) manifoldRead = manifoldRead || r.rfind("97 ", 0) == 0;
        EXPECT_EQ(manifoldRead, c.Manifold);
        EXPECT_EQ(page->findChild<QGroupBox*>("GrBCorPcol")->isEnabled(), c.Manifold);

        EXPECT_EQ(Shown(*page, cal::GasPressureTable), kPressure);
        EXPECT_EQ(Shown(*page, cal::GasTempTable), kGasTemp);
        EXPECT_EQ(Shown(*page, cal::RpmTable), kRpm);
        // Without the manifold table the page shows the record's, never read.
        EXPECT_EQ(Shown(*page, cal::ManifoldTable), c.Manifold ? kManifold : Table{});
        EXPECT_TRUE(page->findChild<QCheckBox*>("ChBCorPressActive")->isChecked());
        EXPECT_FALSE(page->findChild<QCheckBox*>("ChBCorTgasActive")->isChecked());
        EXPECT_TRUE(page->findChild<QCheckBox*>("ChBCorRpmActive")->isChecked());
        EXPECT_TRUE(page->findChild<QCheckBox*>("ChBCorPcolActive")->isChecked());
        EXPECT_FALSE(modified);

        Type(Field("Tgas", 5), "-6");
        EXPECT_TRUE(modified);
        Mark();
        Click("BtnCorWriteCorrections");
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(modified);
        // Field column 5 is index 4, so the edit replaces -7 with -6.
        Table gasTemp = kGasTemp;
        gasTemp[4] = -6;
        // Expected write order: "16 4A" first, then the pressure, manifold (revision G only), gas
        // temperature and speed tables, each with its full 20 values.
        Requests want = {"16 4A", Frame(0xD1, kPressure)};
        if (c.Manifold) want.push_back(Frame(0x98, kManifold));
        want.push_back(Frame(0xD3, gasTemp));
        want.push_back(Frame(0xDA, kRpm));
        const Requests written = Since();
        ASSERT_EQ(written.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(written[i].substr(0, want[i].size()), want[i]) << i;

        // Clearing first proves Read takes the values from the controller, not from the fields it
        // left.
        page->Clear();
        ASSERT_TRUE(page->Read());
        EXPECT_EQ(Shown(*page, cal::GasTempTable), gasTemp);
        EXPECT_EQ(Shown(*page, cal::GasPressureTable), kPressure);
        EXPECT_TRUE(page->findChild<QCheckBox*>("ChBCorPcolActive")->isChecked());
        Stop();
    }
}

TEST_F(CorrectionsPageFixture, FieldTextsThatAreNoNumberCountAsZeroAndOutOfRangeIsRefused) {
    Start("G");
    page->Enter();
    // Accepted texts, one per column of the speed table.
    struct Accepted {
        const char* Text;
        int8_t Sent;
    } const accepted[] = {{"abc", 0}, {"", 0},        {"1.5", 0},  {" 12 ", 12},
                          {"+5", 5},  {"-128", -128}, {"127", 127}};
    // Columns 1 to 7 of the speed table get the texts in order, so rpm[i] holds what column i + 1
    // should send.
    Table rpm = kRpm;
    for (size_t i = 0; i < std::size(accepted); ++i) {
        Type(Field("Rpm", static_cast<int>(i) + 1), accepted[i].Text);
        rpm[i] = accepted[i].Sent;
    }
    // Each refused text makes Write fail with no request at all and one message quoting both the
    // range end -128 and the text; the field keeps the text for correction.
    for (const char* refused : {"128", "-129", "200", "99999999999"}) {
        SCOPED_TRACE(refused);
        Type(Field("Press", 3), refused);
        asked.clear();
        Mark();
        EXPECT_FALSE(page->Write());
        EXPECT_TRUE(Since().empty());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("-128"), std::string::npos) << asked[0];
        EXPECT_NE(asked[0].find(refused), std::string::npos) << asked[0];
        EXPECT_EQ(Field("Press", 3)->text().toStdString(), refused);
    }
    Type(Field("Press", 3), "50");
    Mark();
    ASSERT_TRUE(page->Write());
    const Requests written = Since();
    // On revision G a write is "16 4A" and four tables, so index 4 is the speed table.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[4].substr(0, Frame(0xDA, rpm).size()), Frame(0xDA, rpm));
    // Column 1 held "abc"; after the write it shows the 0 that went out.
    EXPECT_EQ(Field("Rpm", 1)->text(), "0");  // what was sent
}

TEST_F(CorrectionsPageFixture, StandardAndZeroButtonsChangeOnlyThePage) {
    Start("G");
    page->Enter();
    Mark();
    // Sets WorkPress in the record through a link job, which is where the pressure standard button
    // takes it from.
    const auto setWorkPress = [this](uint8_t p) {
        link->Run([p](session::TJobContext& c) { c.Data().WorkPress = p; });
    };
    // The gas-pressure standard for the working pressure: 0 % in its column, the base table's
    // first entry all the way left of it when the pressure is high.
    setWorkPress(104);
    Click("BtnCorPressStandard");
    EXPECT_EQ(Shown(*page, cal::GasPressureTable), cal::PressureCorrections(104));
    EXPECT_EQ(Field("Press", 9)->text(), "0");
    EXPECT_EQ(Field("Press", 1)->text(), "102");
    setWorkPress(198);
    Click("BtnCorPressStandard");
    EXPECT_EQ(Field("Press", 19)->text(), "0");
    for (int column = 1; column <= 11; ++column) EXPECT_EQ(Field("Press", column)->text(), "102") << column;

    Click("BtnCorTgas3");
    EXPECT_EQ(Shown(*page, cal::GasTempTable), cal::GasTempTable3);
    Click("BtnCorTgasStandard");
    EXPECT_EQ(Shown(*page, cal::GasTempTable), cal::GasTempStandard);
    Click("BtnCorRpmZero");
    EXPECT_EQ(Shown(*page, cal::RpmTable), Table{});
    Click("BtnCorPcolStandard");
    EXPECT_EQ(Shown(*page, cal::ManifoldTable), Table{});
    // Of the speed standard buttons, only the zero button is usable here.
    for (const char* name : {"BtnCorRpm2", "BtnCorRpm3", "BtnCorRpm4"})
        EXPECT_FALSE(page->findChild<QPushButton*>(name)->isEnabled()) << name;
    EXPECT_TRUE(modified);
    // No request at all: every button changed only the fields.
    EXPECT_TRUE(Since().empty());
}

TEST_F(CorrectionsPageFixture, UnansweredWriteNamesTheTransfersAndKeepsTheEdits) {
    Start("G");
    page->Enter();
    Type(Field("Rpm", 20), "12");
    ASSERT_TRUE(modified);
    // With the simulator gone every transfer goes unanswered, yet Write still tries all five, as
    // the single message shows.
    sim.Stop();
    EXPECT_FALSE(page->Write());
    ASSERT_EQ(asked.size(), 1u);
    // Every table was tried: each failed transfer is named.
    for (const char* transfer : {"16 4A", "D1", "98", "D3", "DA"})
        EXPECT_NE(asked[0].find(transfer), std::string::npos) << transfer << " in " << asked[0];
    EXPECT_TRUE(modified);
    EXPECT_EQ(Field("Rpm", 20)->text(), "12");
    // A read that fails leaves the page as it is.
    EXPECT_FALSE(page->Read());
    EXPECT_EQ(Field("Rpm", 20)->text(), "12");
    EXPECT_EQ(Shown(*page, cal::GasPressureTable), kPressure);
}

TEST_F(CorrectionsPageFixture, NothingHappensWhileTheSettingsAreLocked) {
    Start("G");
    page->Enter();
    Type(Field("Tgas", 1), "3");
    page->SetLocked(true);
    // Reset by hand, so any change made while locked would show up as modified turning true.
    modified = false;
    Mark();
    page->Enter();
    // Neither reading, the standard buttons nor writing may send anything or change a field while
    // locked.
    Click("BtnCorReadCorrections");
    for (const char* button :
         {"BtnCorPressZero", "BtnCorTgasStandard", "BtnCorTgas2", "BtnCorWriteCorrections"})
        Click(button);
    EXPECT_TRUE(Since().empty());
    EXPECT_FALSE(modified);
    EXPECT_EQ(Shown(*page, cal::GasPressureTable), kPressure);
    EXPECT_EQ(Field("Tgas", 1)->text(), "3");
}

// The pressure columns carry the language's decimal separator; the other labels read the same in
// every language.
TEST_F(CorrectionsPageFixture, ColumnLabelsFollowTheLanguage) {
    Start("G");
    // A missing label yields "missing <name>" instead of crashing, so the failing comparison names
    // it.
    const auto label = [this](const char* name) {
        auto* l = page->findChild<QLabel*>(name);
        return l ? l->text().toStdString() : std::string("missing ") + name;
    };
    struct Case {
        const char* Code;
        const char* Pressure;
    } const cases[] = {{"EN", "1.5"}, {"TR", "1,5"}, {"PL", "1,5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        ASSERT_TRUE(
            LM().LoadLanguageData(c.Code, std::string("_") + c.Code + ".lang", "FileVersion=3.0.3.3\r\n"));
        page->LanguageChanged();
        EXPECT_EQ(label("LblCorPressCol14"), c.Pressure);
        EXPECT_EQ(label("LblCorPcolCol14"), c.Pressure);
        EXPECT_EQ(label("LblCorPressCol20"), ">");
        EXPECT_EQ(label("LblCorTgasCol1"), "-10");
        EXPECT_EQ(label("LblCorTgasCol19"), "80");
        EXPECT_EQ(label("LblCorRpmCol1"), "<1000");
        EXPECT_EQ(label("LblCorRpmCol19"), "6000");
        // The speed table has no label for column 2.
        EXPECT_EQ(page->findChild<QLabel*>("LblCorRpmCol2"), nullptr);
    }
}

// ---- In the main window

using CorrectionsSheetInWindow = testsupport::MainWindowFixture;
using testsupport::EModalResult;
using testsupport::TDialogRequest;

TEST_F(CorrectionsSheetInWindow, F11ReadsOnEnteringAndLeavingAnEditAsks) {
    const std::string state = log_ + ".ini";
    std::ofstream(state) << StateText();
    StartSim({"--fw", "30", "--rev", "G", "--log", log_, "--state", state});
    TFormMain& w = Open();
    w.TimerekTimer();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(Item("MnIWindowCalCorrections")->isVisible());
    ASSERT_TRUE(Item("MnIWindowCalCorrections")->isEnabled());
    // Counts gas-temperature writes in the whole log; the difference around a switch tells whether
    // leaving the sheet wrote.
    const auto writes = [this] {
        int n = 0;
        for (const std::string& r : Logged(log_)) n += r.rfind("D3 ", 0) == 0 ? 1 : 0;
        return n;
    };
    QWidget* sheet = w.Sheet("TbSCalCorrections");
    auto* write = sheet->findChild<QPushButton*>("BtnCorWriteCorrections");
    ASSERT_NE(write, nullptr);

    struct Case {
        EModalResult Answer;
        bool Leaves;
        int Writes;
    } const cases[] = {
        {EModalResult::Cancel, false, 0}, {EModalResult::No, true, 0}, {EModalResult::Yes, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        QTest::keyClick(&w, Qt::Key_F11);
        // F11 opens the corrections sheet inside the calibration page control.
        ASSERT_EQ(w.PgCCalibration()->ActiveSheet(), sheet);
        // Entering read the controller's tables; nothing is marked and there is nothing to write.
        EXPECT_EQ(Shown(*sheet, cal::GasTempTable), kGasTemp);
        EXPECT_EQ(Shown(*sheet, cal::ManifoldTable), kManifold);
        EXPECT_FALSE(w.Modified());
        EXPECT_FALSE(write->isEnabled());

        auto* field = sheet->findChild<QLineEdit*>("EdCorTgas2");
        field->selectAll();
        QTest::keyClicks(field, "4");
        ASSERT_TRUE(w.Modified());
        EXPECT_TRUE(write->isEnabled());
        shown_.clear();
        answer_ = [&c](const TDialogRequest&) { return c.Answer; };
        const int before = writes();
        EXPECT_EQ(w.SwitchToSheet("TbSMeasure"), c.Leaves);
        EXPECT_EQ(shown_.size(), 1u);
        EXPECT_EQ(writes() - before, c.Writes);
        // After the case, No answers, so the extra switch for Cancel leaves without writing and
        // the next case enters a fresh sheet.
        answer_ = [](const TDialogRequest&) { return EModalResult::No; };
        if (!c.Leaves) {
            ASSERT_TRUE(w.SwitchToSheet("TbSMeasure"));
        }
    }
    // Yes wrote the edit: the next entering reads it back.
    QTest::keyClick(&w, Qt::Key_F11);
    Table gasTemp = kGasTemp;
    // Column 2 is index 1; only the Yes case wrote the 4, and entering reads it back.
    gasTemp[1] = 4;
    EXPECT_EQ(Shown(*sheet, cal::GasTempTable), gasTemp);
    // CORRECTIONS_PAGE_PNG=<prefix> also writes pictures of the window on the sheet at two sizes.
    if (const QString prefix = qEnvironmentVariable("CORRECTIONS_PAGE_PNG"); !prefix.isEmpty()) {
        // The window is taken out of any maximized or minimized state so each resize takes effect
        // before the grab.
        w.setWindowState(Qt::WindowNoState);
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            w.resize(size);
            QApplication::processEvents();
            w.grab().save(QString("%1-%2x%3.png").arg(prefix).arg(size.width()).arg(size.height()));
        }
    }
    // Only the state file is removed here.
    std::remove(state.c_str());
}

}  // namespace
