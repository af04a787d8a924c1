// The sheet "Zaawansowana" in the main window against the simulated controller, with its frame
// log: the channel switches, the two all-channel buttons and the valve send their frames and the
// next refresh shows what the controller reports (a channel on petrol has no gas time); the channel
// rows by injector count and the page body by identification byte 3; the emergency-start reset and
// the injection systems with the reset of the detected one; a locked controller is sent nothing by
// the switches while the refresh still shows its values.
// ADVANCED_PNG=<prefix> also writes pictures of the window on the sheet at 1024x768 in Polish and
// English.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FMain.h"
#include "diagnostics/ui/InjectorTestWindow.h"
#include "diagnostics/ui/ToggleSwitch.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/PageControl.h"

namespace {

class AdvancedJourney : public testsupport::MainWindowFixture {
protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        if (!state_.empty()) std::remove(state_.c_str());
    }

    void Start(std::vector<std::string> args, const std::string& state = {}) {
        if (!state.empty()) {
            state_ = link_ + ".ini";
            std::ofstream(state_) << state;
            args.insert(args.end(), {"--state", state_});
        }
        args.insert(args.end(), {"--log", log_});
        StartSim(args);
    }

    // The window on the sheet, entered through its menu item (Shift+F10).
    TFormMain& OpenOnSheet() {
        TFormMain& w = Open();
        SwitchLanguage("PL");
        w.TimerekTimer();
        Item("MnIWindowDgnAdvanced")->trigger();
        EXPECT_EQ(w.findChild<TPageControl*>("PgCDiagnostyka")->ActiveSheet(), w.Sheet("TbSDgnAdvance"));
        return w;
    }

    void SwitchLanguage(const std::string& code) {
        QMenu* menu = window_->findChild<QMenu*>("MenuLang");
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        window_->findChild<QAction*>(QString::fromLatin1(FindLanguage(code)->MenuItem.data()))->trigger();
        QApplication::processEvents();
    }

    bool WaitForGas(TFormMain& w) {
        return WaitFor(
            [&] {
                w.TimerekTimer();
                return w.Link().Record().SwitchState == 5;
            },
            20000);
    }

    // The request lines of the frame log, without the "> ".
    std::vector<std::string> Requests() const {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> ", 0) == 0) out.push_back(line.substr(2));
        return out;
    }
    // The requests logged since the last call.
    std::vector<std::string> NewRequests() {
        std::vector<std::string> all = Requests();
        std::vector<std::string> out(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return out;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& frame) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), frame));
    }
    static bool HasCommand(const std::vector<std::string>& lines, const std::string& code) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind("C0 " + code, 0) == 0; });
    }

    TToggleSwitch* Switch(const QString& name) const { return window_->findChild<TToggleSwitch*>(name); }
    TToggleSwitch* Channel(int n) const { return Switch(QStringLiteral("DpSSwitchCh%1").arg(n)); }
    double Ms(const QString& label) const {
        return window_->findChild<QLabel*>(label)
            ->text()
            .replace(QLatin1Char(','), QLatin1Char('.'))
            .toDouble();
    }
    double GasMs(int n) const { return Ms(QStringLiteral("LblDgnAdvGas%1").arg(n)); }
    QString Edit(const char* name) const { return window_->findChild<QLineEdit*>(name)->text(); }
    QString ListText(const char* name) const { return window_->findChild<QComboBox*>(name)->currentText(); }
    void Press(const char* name) const { window_->findChild<QPushButton*>(name)->click(); }

    std::string state_;
    size_t seen_ = 0;
};

TEST_F(AdvancedJourney, SwitchesSendTheirFramesAndTheRefreshShowsWhatTheControllerReports) {
    Start({"--engine", "idle", "--warm", "--cylinders", "4"});
    TFormMain& w = OpenOnSheet();
    ASSERT_TRUE(WaitForGas(w));
    NewRequests();
    w.TimerekTimer();
    // The refresh reads the sheet's values in this order after the poll.
    const std::vector<std::string> tick = NewRequests();
    const std::vector<std::string> sheetReads = {"C0 3A 00 FA",    "C0 40 0B 0B", "C0 33 00 01 F4",
                                                 "C0 33 00 B4 A7", "C0 40 1B 1B", "C0 40 26 26"};
    auto first = std::find(tick.begin(), tick.end(), sheetReads.front());
    ASSERT_NE(first, tick.end());
    EXPECT_TRUE(std::equal(sheetReads.begin(), sheetReads.end(), first));
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(Channel(n)->isChecked(), n <= 4) << "channel " << n;
    for (int n = 1; n <= 4; ++n) EXPECT_GT(GasMs(n), 0) << "cylinder " << n;
    EXPECT_TRUE(Switch("DpSValve")->isChecked()) << "on gas the valve output is on";
    EXPECT_NE(w.findChild<TDigitalDisplay*>("DgDDgnAdvGas")->Caption(), "0.00");

    // clang-format off
    const struct { const char* Action; const char* Frame; std::vector<bool> OnGas; } steps[] = {
        {"DpSSwitchCh1",               "C0 39 0E 07", {false, true, true, true}},
        {"DpSSwitchCh1",               "C0 39 0F 08", {true, true, true, true}},
        {"BtnDngAdvEmulatorAllPetrol", "C0 39 00 F9", {false, false, false, false}},
        {"BtnDngEmulatorAllGas",       "C0 39 FF F8", {true, true, true, true}},
    };
    // clang-format on
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Frame);
        if (auto* channel = Switch(step.Action))
            channel->click();
        else
            Press(step.Action);
        EXPECT_EQ(Count(NewRequests(), step.Frame), 1);
        w.TimerekTimer();
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(Channel(n)->isChecked(), step.OnGas[static_cast<size_t>(n - 1)]) << "channel " << n;
            EXPECT_EQ(GasMs(n) > 0, step.OnGas[static_cast<size_t>(n - 1)]) << "cylinder " << n;
            EXPECT_GT(Ms(QStringLiteral("LblDgnAdvPetrol%1").arg(n)), 0) << "cylinder " << n;
        }
    }
    // "Wszystkie na GAZ" turned the hidden channels on too, and the controller reports them so.
    for (int n = 5; n <= 8; ++n) EXPECT_TRUE(Channel(n)->isChecked()) << "channel " << n;

    Switch("DpSValve")->click();
    EXPECT_EQ(Count(NewRequests(), "C0 18 02 DA"), 1) << "off sends 2";
    w.TimerekTimer();
    EXPECT_FALSE(Switch("DpSValve")->isChecked());
    Switch("DpSValve")->click();
    EXPECT_EQ(Count(NewRequests(), "C0 18 01 D9"), 1) << "on sends 1";
    w.TimerekTimer();
    EXPECT_TRUE(Switch("DpSValve")->isChecked());

    if (const QString prefix = qEnvironmentVariable("ADVANCED_PNG"); !prefix.isEmpty()) {
        Channel(2)->click();  // one channel on petrol in the picture
        w.setWindowState(Qt::WindowNoState);
        w.resize(1024, 768);
        for (const std::string code : {"PL", "EN"}) {
            SwitchLanguage(code);
            w.TimerekTimer();
            QApplication::processEvents();
            w.grab().save(QString("%1-%2-1024x768.png").arg(prefix, QString::fromStdString(code)));
        }
    }
}

TEST_F(AdvancedJourney, ChannelRowsByInjectorCountAndThePageBodyByIdentificationByte3) {
    // clang-format off
    const struct { int Cylinders; int Ident3; } cases[] = {
        {4, 1}, {6, 1}, {8, 1}, {6, 0},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Cylinders << " cylinders, ident byte 3 = " << k.Ident3);
        // A lambda probe (type 1) for the lambda bar.
        Start({"--engine", "idle", "--cylinders", std::to_string(k.Cylinders)},
              "[ident]\n3 = " + std::to_string(k.Ident3) + "\n[bytes]\n1 = 1\n");
        TFormMain& w = OpenOnSheet();
        w.TimerekTimer();
        ASSERT_EQ(w.Link().Record().InjSW, k.Cylinders);
        for (int n = 4; n <= 8; ++n)
            EXPECT_EQ(Hidden(QStringLiteral("PnlSwitchCh%1").arg(n).toLatin1().constData()), n > k.Cylinders)
                << "channel " << n;
        EXPECT_EQ(Hidden("PnlDgnAdvance"), k.Ident3 == 0);
        // The sheet itself stays reachable.
        EXPECT_TRUE(w.PgCMain()->SheetVisible(w.Sheet("TbSDiagnostic")));
        EXPECT_TRUE(w.findChild<TPageControl*>("PgCDiagnostyka")->SheetVisible(w.Sheet("TbSDgnAdvance")));
        if (const QString prefix = qEnvironmentVariable("ADVANCED_PNG"); !prefix.isEmpty() && k.Ident3 != 0) {
            w.setWindowState(Qt::WindowNoState);
            w.resize(1024, 768);
            w.TimerekTimer();
            QApplication::processEvents();
            w.grab().save(QString("%1-PL-%2cyl-1024x768.png").arg(prefix).arg(k.Cylinders));
        }
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
    }
}

TEST_F(AdvancedJourney, EmergencyStartsResetAndTheInjectionSystemsWithTheResetOfTheDetectedOne) {
    // Seven emergency starts; a maximum internal temperature byte of 0 (no reading); the car's
    // system sequential, a semi-sequential one detected besides.
    Start({"--engine", "off"}, "[memory]\n1 = 07\n180 = 00\n[engine]\ninjection = 1\nother_injection = 2\n");
    TFormMain& w = OpenOnSheet();
    EXPECT_EQ(Edit("EdtDgnAdvEmergencyStarts"), "7") << "read on entering";
    EXPECT_EQ(Edit("EdtDgnAdvTpcb"), "0");
    EXPECT_NE(Edit("EdtDgnAdvActualTpcb"), "0");
    w.TimerekTimer();
    EXPECT_EQ(ListText("CmBDgnAdvLblDgnAdvActualInjSystemType"), "SEKWENCYJNY");
    EXPECT_EQ(ListText("CmBDgnAdvLblDgnAdvOtherInjSystemType"), QString::fromUtf8("PÓŁSEKWENCYJNY"));

    NewRequests();
    Press("BtnDgnAdvEmergencyStartsReset");
    const std::vector<std::string> reset = NewRequests();
    const auto write = std::find(reset.begin(), reset.end(), "C0 34 00 01 00 F5");
    ASSERT_NE(write, reset.end());
    EXPECT_NE(std::find(write, reset.end(), "C0 33 00 01 F4"), reset.end()) << "read again after the write";
    EXPECT_EQ(Edit("EdtDgnAdvEmergencyStarts"), "0");

    Press("BtnDgnAdvOtherInjSystemTypeReset");
    EXPECT_EQ(Count(NewRequests(), "C0 A0 A0 00"), 1);
    w.TimerekTimer();
    EXPECT_EQ(ListText("CmBDgnAdvLblDgnAdvActualInjSystemType"), "SEKWENCYJNY");
    EXPECT_EQ(ListText("CmBDgnAdvLblDgnAdvOtherInjSystemType"), "INNY");

    // "Testy wtryskiwaczy gazowych" opens the gas injector test window over the hidden main window
    // (closed here once shown).
    bool opened = false, mainShown = true;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* test = dynamic_cast<TFormInjTest*>(top); test && test->isVisible()) {
                opened = true;
                mainShown = w.isVisible();
                test->BtnCloseClick();
            }
    });
    closer.start(50);
    ASSERT_TRUE(w.findChild<QPushButton*>("BtnDgnInjectorsTest")->isEnabled()) << "firmware 30, revision F";
    Press("BtnDgnInjectorsTest");
    EXPECT_TRUE(opened);
    EXPECT_FALSE(mainShown);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(AdvancedJourney, LockedControllerIsSentNothingByTheSwitchesWhileTheRefreshShowsItsValues) {
    Start({"--engine", "off", "--locked"}, "[memory]\n1 = 07\n");
    TFormMain& w = OpenOnSheet();
    EXPECT_FALSE(HasCommand(Requests(), "3A")) << "entering reads nothing from a locked controller";
    EXPECT_EQ(Edit("EdtDgnAdvEmergencyStarts"), "0");

    NewRequests();
    Channel(2)->click();
    Press("BtnDngAdvEmulatorAllPetrol");
    Press("BtnDngEmulatorAllGas");
    Switch("DpSValve")->click();
    Press("BtnDgnAdvEmergencyStartsReset");
    Press("BtnDgnAdvOtherInjSystemTypeReset");  // the one control the lock does not hold back
    const std::vector<std::string> sent = NewRequests();
    for (const char* code : {"39", "18", "34", "33"}) EXPECT_FALSE(HasCommand(sent, code)) << "C0 " << code;
    EXPECT_EQ(Count(sent, "C0 A0 A0 00"), 1);
    EXPECT_TRUE(Channel(2)->isChecked()) << "the click moved the switch; nothing was sent";

    // The refresh reads the controller whatever the lock and puts the switches back.
    w.TimerekTimer();
    EXPECT_TRUE(HasCommand(NewRequests(), "3A"));
    EXPECT_FALSE(Channel(2)->isChecked());
    EXPECT_EQ(Edit("EdtDgnAdvEmergencyStarts"), "7");
}

}  // namespace
