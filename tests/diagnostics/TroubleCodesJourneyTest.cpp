// The trouble-code sheet in the main window against the simulated controller: a controller that
// stored codes opens the sheet by itself with its codes and freeze frame listed, "Usuń kody
// błędów" clears them; a locked controller is not cleared, and a read without a link keeps the
// memos; the sheet's font and upper half follow the window's size.
// TROUBLE_CODES_PNG=<prefix> also writes pictures of the window on the sheet at 1024x768 in Polish
// and English, and of the empty page alone at 800x600.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "MainWindowFixture.h"
#include "app/FMain.h"
#include "comm/SharedPort.h"
#include "diagnostics/ui/TroubleCodesPage.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/PageControl.h"

namespace {

// Active: group 1 bit 1 and group 3 bit 5; stored: group 1 bit 1, group 4 bit 4 and a code of
// group 6, which is never listed. The Hemi engine flag (byte 18) is set, the tuning flag (byte 21)
// is not; pressure sensor type 1. The frame: group 2 with a mask of two bits, 5000 rpm, 2 ms
// twice, both pressures 128, a reducer sensor reading 0, gas and supply 100.
constexpr const char* kState =
    "[bytes]\n"
    "18 = 1\n"
    "21 = 0\n"
    "28 = 1\n"
    "[trouble]\n"
    "codes = 01 00 10 00 00 00 00 00 01 00 00 08 00 04 00 00\n"
    "[freeze]\n"
    "group = 2\n"
    "mask = 0x03\n"
    "period = 4488\n"
    "petrol = 374\n"
    "gas = 374\n"
    "pressure = 128\n"
    "manifold = 128\n"
    "reducer = 0\n"
    "gastemp = 100\n"
    "supply = 100\n";

class TroubleCodesJourney : public testsupport::MainWindowFixture {
protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        if (!state_.empty()) std::remove(state_.c_str());
    }

    void StartWithCodes(std::vector<std::string> args) {
        state_ = link_ + ".ini";
        std::ofstream(state_) << kState;
        args.insert(args.end(), {"--state", state_, "--engine", "off", "--log", log_});
        StartSim(args);
    }

    QString Memo(const char* name) const { return window_->findChild<QPlainTextEdit*>(name)->toPlainText(); }
    void Click(const char* name) const { window_->findChild<QToolButton*>(name)->click(); }

    // Requests of the frame log with the command byte code (upper-case hex, "14").
    int Sent(const std::string& code) const {
        std::ifstream in(log_);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 " + code + " ", 0) == 0) ++count;
        return count;
    }

    static QString Line(const char* prefix, const char* key) {
        return QString::fromUtf8(prefix) + QString::fromStdString(lang::Text(key, std::string("!_") + key));
    }

    void SwitchLanguage(const std::string& code) {
        QMenu* menu = window_->findChild<QMenu*>("MenuLang");
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        window_->findChild<QAction*>(QString::fromLatin1(FindLanguage(code)->MenuItem.data()))->trigger();
        ASSERT_EQ(LM().CurrentCode(), code);
        QApplication::processEvents();
    }

    std::string state_;
};

TEST_F(TroubleCodesJourney, StoredCodesOpenTheSheetAndTheClearEmptiesIt) {
    StartWithCodes({});
    TFormMain& w = Open();
    SwitchLanguage("PL");  // whatever the settings chose at the start
    w.TimerekTimer();
    EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSDiagnostic"));
    EXPECT_EQ(w.findChild<TPageControl*>("PgCDiagnostyka")->ActiveSheet(), w.Sheet("TbSDgnErrorCodes"));
    // Hemi engine: group 1 is information; the tuning flag is clear: E1044 is an error.
    EXPECT_EQ(Memo("MemOdcTroubleCodeAct"),
              Line("E1011: (INFO) ", "err00") + "\n" + Line("E1035: (ERROR) ", "err24"));
    EXPECT_EQ(Memo("MemOdcTroubleCodeStored"),
              Line("E1011: (INFO) ", "err00") + "\n" + Line("E1044: (ERROR) ", "err33"));
    EXPECT_FALSE(Memo("MemOdcTroubleCodeAct").contains("!_"));
    EXPECT_EQ(Memo("MemOdcTroubleFrame"),
              "Kod/Code= E1020\nRpm=5000 rpm\nTb=2,00 ms\nTg=2,00 ms\nP=1,25 bar\n"
              "Pcol=1,25 bar\nTred=0 C\nTgas=35,5 C\nUsupply=9,08 V");

    // At 1024 pixels the main panel's font is 14 points; the upper half is half the panel less 30.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1024, 768);
    QApplication::processEvents();
    auto* panel = w.findChild<QWidget*>("PnlOdcTroubleCode");
    EXPECT_EQ(panel->font().pointSize(), 14);
    EXPECT_EQ(w.findChild<QWidget*>("PnlOdcActTroubleCode")->height(), panel->height() / 2 - 30);

    if (const QString prefix = qEnvironmentVariable("TROUBLE_CODES_PNG"); !prefix.isEmpty()) {
        for (const std::string code : {"PL", "EN"}) {
            SwitchLanguage(code);
            QApplication::processEvents();
            w.grab().save(QString("%1-%2-1024x768.png").arg(prefix, QString::fromStdString(code)));
        }
        // English lists the same codes with its own texts and its decimal point.
        EXPECT_EQ(Memo("MemOdcTroubleCodeAct"),
                  Line("E1011: (INFO) ", "err00") + "\n" + Line("E1035: (ERROR) ", "err24"));
        EXPECT_TRUE(Memo("MemOdcTroubleFrame").contains("Tb=2.00 ms"));
    }

    ASSERT_EQ(Sent("14"), 0);
    Click("SpBOdcClearTroubleCode");
    EXPECT_EQ(Sent("14"), 1);
    EXPECT_EQ(Memo("MemOdcTroubleCodeAct"), "");
    EXPECT_EQ(Memo("MemOdcTroubleCodeStored"), "");
    // The clear took the freeze frame too (0xFF at 148): no frame lines.
    EXPECT_EQ(Memo("MemOdcTroubleFrame"), "");
}

TEST_F(TroubleCodesJourney, LockedControllerIsNotClearedAndAReadWithoutLinkKeepsTheMemos) {
    StartWithCodes({"--locked"});
    TFormMain& w = Open();
    w.TimerekTimer();
    ASSERT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSDiagnostic"));
    const QString active = Memo("MemOdcTroubleCodeAct");
    const QString frame = Memo("MemOdcTroubleFrame");
    ASSERT_TRUE(active.startsWith("E1011: ")) << active.toStdString();
    ASSERT_TRUE(frame.startsWith("Kod/Code= E1020")) << frame.toStdString();

    Click("SpBOdcClearTroubleCode");
    EXPECT_EQ(Sent("14"), 0);
    EXPECT_EQ(Memo("MemOdcTroubleCodeAct"), active);

    sim_.Stop();
    w.TimerekTimer();
    ASSERT_FALSE(w.Link().Snapshot().Link.LinkOk);
    Click("SpBOdcReadTC");
    EXPECT_EQ(Memo("MemOdcTroubleCodeAct"), active);
    EXPECT_EQ(Memo("MemOdcTroubleFrame"), frame);
}

// The font rule's narrow side: the page alone is its own window, at 800 pixels wide.
TEST(TroubleCodesSheet, NarrowWindowTakesTheSmallFont) {
    testsupport::App("trouble_codes_journey_tests");
    session::TLink link(SharedPort(), DataManager());
    TTroubleCodesPage page(link);
    page.resize(800, 600);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.font().pointSize(), 11);
    EXPECT_EQ(page.findChild<QWidget*>("PnlOdcActTroubleCode")->height(), 600 / 2 - 30);
    if (const QString prefix = qEnvironmentVariable("TROUBLE_CODES_PNG"); !prefix.isEmpty())
        page.grab().save(prefix + "-page-800x600.png");
}

}  // namespace
