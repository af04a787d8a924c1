// Adaptation in the main window against zefrosim: the box, its warning and the model-editing
// controls of the Model2 and map sheets after the revision, the stored petrol map and the
// controller's switch (byte 31 bit 6); the switch going back unchanged with a Model2 write; opening
// "Adaptacja" reading the map; the template clear behind its question.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "calibration/ui/MapPage.h"
#include "calibration/ui/Model2Page.h"

namespace {

using Requests = std::vector<std::string>;
using testsupport::EModalResult;
using testsupport::TDialogRequest;

// The stored petrol map: the first `valid` of its 40 bins hold a time.
std::string StoredMap(int valid) {
    std::string words;
    for (int n = 0; n < 40; ++n) {
        const int time = 200 + 10 * n;
        words += std::to_string(n < valid ? (0x8000 | time) : time) + " " + std::to_string(n) + " " +
                 std::to_string(2 * n) + " ";
    }
    return "[storedmap]\npetrol = " + words + "\n";
}
const std::string kComplete = StoredMap(40);
const std::string kIncomplete = StoredMap(3);

// Byte 31 with its other bits set, so that a write that loses one of them shows.
constexpr int kSwitchesOff = 0x05;
constexpr int kSwitchesOn = 0x45;

std::string Hex(int byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// The model-editing controls adaptation takes away, on both sheets.
constexpr const char* kModelControls[] = {"BtBModel2Default",
                                          "SpBModel2SetNewModel",
                                          "ChtModel2",
                                          "BtnCalMapPetrolClear",
                                          "BtnCalMapClearAdaptationTemplateClear",
                                          "BtnCalMapLoadFromFile",
                                          "BtnCalMapSetModel"};

class AdaptationInWindow : public testsupport::MainWindowFixture {
protected:
    void TearDown() override {
        std::remove(state_.c_str());
        MainWindowFixture::TearDown();
    }

    // A plain connection to the controller, then the Model2 sheet entered (its model read) and one
    // tick of the main timer.
    TFormMain& OpenOnModel2(const char* revision, int switches, const std::string& storedMap) {
        state_ = log_ + ".ini";
        std::ofstream(state_) << "[bytes]\n31 = " << switches << "\n" << storedMap;
        StartSim({"--fw", "30", "--rev", revision, "--log", log_, "--state", state_});
        TFormMain& w = Open();
        w.TimerekTimer();
        EXPECT_TRUE(w.SwitchToSheet("TbSCalibration"));
        EXPECT_EQ(w.PgCCalibration()->ActiveSheet(), w.Sheet("TbSCalModel2"));
        w.TimerekTimer();
        model2_ = w.Sheet("TbSCalModel2")->findChild<TModel2Page*>();
        map_ = w.Sheet("TbSCalMap")->findChild<TMapPage*>();
        EXPECT_NE(model2_, nullptr);
        EXPECT_NE(map_, nullptr);
        return w;
    }

    // The requests to the controller without their header and checksum.
    Requests Logged() const {
        std::ifstream in(log_);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0 && line.size() > 8)
                requests.push_back(line.substr(5, line.size() - 8));
        return requests;
    }
    void Mark() { mark_ = Logged().size(); }
    // The requests since Mark that start with one of the prefixes.
    Requests Since(const std::vector<std::string>& prefixes) const {
        const Requests all = Logged();
        Requests out;
        for (size_t i = std::min(mark_, all.size()); i < all.size(); ++i)
            for (const std::string& p : prefixes)
                if (all[i].rfind(p, 0) == 0) {
                    out.push_back(all[i]);
                    break;
                }
        return out;
    }

    QWidget* Control(const char* name) const { return window_->findChild<QWidget*>(name); }
    QCheckBox* Box() const { return window_->findChild<QCheckBox*>("ChBModel2Adaptation"); }
    bool Warning() const { return !Control("LblModel2AdaptMapIncomplete")->isHidden(); }
    bool TabVisible(const char* name) const {
        auto* tabs = window_->findChild<QTabWidget*>("PgCModel2");
        return tabs->isTabVisible(tabs->indexOf(Control(name)));
    }
    // Every model-editing control off while adapting; otherwise on, but "Wczytaj z pliku...", which
    // needs revision F.
    void ExpectModelControls(bool adapting, const char* revision) const {
        for (const char* name : kModelControls) {
            const bool fromF = std::string(name) == "BtnCalMapLoadFromFile";
            EXPECT_EQ(Control(name)->isEnabled(), !adapting && (!fromF || revision[0] >= 'F')) << name;
        }
        EXPECT_EQ(TabVisible("TbSModel2Model"), !adapting);
    }

    std::string state_;
    size_t mark_ = 0;
    TModel2Page* model2_ = nullptr;
    TMapPage* map_ = nullptr;
};

// Revision D shows the controller's switch but never lets it change, and its write sends the byte
// back as it was; from E the box follows the stored map, and a ticked box stays switchable.
TEST_F(AdaptationInWindow, TheBoxFollowsTheRevisionTheStoredMapAndTheSwitch) {
    struct Case {
        const char* Revision;
        int Switches;
        const std::string& Map;
        bool ReadMapFirst;  // the stored map's state known from a map read
        bool Enabled;
        bool Warning;
    } const cases[] = {
        {"D", kSwitchesOn, kComplete, true, false, false},
        {"D", kSwitchesOff, kComplete, true, false, false},
        {"E", kSwitchesOff, kIncomplete, true, false, true},
        {"E", kSwitchesOff, kComplete, true, true, false},
        {"F", kSwitchesOn, kComplete, true, true, false},
        {"F", kSwitchesOff, kIncomplete, true, false, true},
        // Not yet read, the stored map counts as incomplete.
        {"E", kSwitchesOff, kComplete, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Revision) + " switches " + Hex(c.Switches) +
                     (c.ReadMapFirst ? "" : " unread"));
        TFormMain& w = OpenOnModel2(c.Revision, c.Switches, c.Map);
        if (c.ReadMapFirst) {
            map_->ReadMap();
            w.TimerekTimer();
        }
        EXPECT_EQ(Box()->isChecked(), c.Switches == kSwitchesOn);
        EXPECT_EQ(Box()->isEnabled(), c.Enabled);
        EXPECT_EQ(Warning(), c.Warning);
        const bool adapting = c.Enabled && c.Switches == kSwitchesOn;
        ExpectModelControls(adapting, c.Revision);
        // The corrections tab belongs to the advanced view and goes while adapting.
        EXPECT_FALSE(TabVisible("TbSModel2Corrections"));
        w.findChild<QCheckBox*>("ChBAdvancedView")->setChecked(true);
        EXPECT_EQ(TabVisible("TbSModel2Corrections"), !adapting);

        // The write sends the switch as the box shows it, the byte's other bits kept.
        Mark();
        ASSERT_TRUE(model2_->Write());
        EXPECT_EQ(Since({"08 1F"}), Requests{"08 1F " + Hex(c.Switches)});
        window_.reset();
        sim_.Stop();
    }
}

// Adaptation on with an incomplete stored map: the box stays enabled so that it can be switched
// off, and the model stays out of reach until it is; the next write sends the switch off.
TEST_F(AdaptationInWindow, AdaptingOnAnIncompleteMapKeepsTheModelOutOfReachUntilSwitchedOff) {
    TFormMain& w = OpenOnModel2("E", kSwitchesOn, kIncomplete);
    map_->ReadMap();
    w.TimerekTimer();
    EXPECT_TRUE(Box()->isChecked());
    EXPECT_TRUE(Box()->isEnabled());
    EXPECT_TRUE(Warning());
    ExpectModelControls(true, "E");
    // Only "Adaptacja" is left to show.
    EXPECT_EQ(window_->findChild<QTabWidget*>("PgCModel2")->currentWidget(), Control("TbSModel2Adaptation"));

    // Clicking the box sends nothing by itself; the tick gives the controls back, and the box,
    // with the map still incomplete, cannot be ticked again.
    Mark();
    Box()->click();
    w.TimerekTimer();
    EXPECT_EQ(Since({"08 ", "DE "}), Requests{});
    EXPECT_FALSE(Box()->isChecked());
    EXPECT_FALSE(Box()->isEnabled());
    ExpectModelControls(false, "E");
    ASSERT_TRUE(model2_->Write());
    EXPECT_EQ(Since({"08 1F"}), Requests{"08 1F " + Hex(kSwitchesOff)});
}

// Opening "Adaptacja" reads the map, so a stored map completed since shows at once.
TEST_F(AdaptationInWindow, OpeningTheTabReadsTheStoredMap) {
    OpenOnModel2("E", kSwitchesOff, kComplete);
    ASSERT_TRUE(Warning());
    Mark();
    window_->findChild<QTabWidget*>("PgCModel2")->setCurrentWidget(Control("TbSModel2Adaptation"));
    EXPECT_FALSE(Since({"DC "}).empty());
    EXPECT_FALSE(Warning());
    EXPECT_TRUE(Box()->isEnabled());
}

// "Kasuj WZORZEC" (revision D, whose switch the installer cannot change, so the button stays): no
// sends nothing; yes switches adaptation off and clears the petrol map with its template.
TEST_F(AdaptationInWindow, TheTemplateClearAsksFirst) {
    TFormMain& w = OpenOnModel2("D", kSwitchesOn, kComplete);
    ASSERT_TRUE(w.SwitchToSheet("TbSCalMap"));
    auto* clear = window_->findChild<QPushButton*>("BtnCalMapClearAdaptationTemplateClear");
    ASSERT_TRUE(clear->isEnabled());

    answer_ = [](const TDialogRequest&) { return EModalResult::No; };
    shown_.clear();
    Mark();
    clear->click();
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(Since({"08 ", "DE "}), Requests{});

    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    clear->click();
    EXPECT_EQ(Since({"08 ", "DE "}), (Requests{"08 1F " + Hex(kSwitchesOff), "DE 03"}));
}

// The standard settings clear the box even where the installer cannot (revision D); the switch goes
// off with the next write.
TEST_F(AdaptationInWindow, StandardSettingsSwitchAdaptationOffWithTheNextWrite) {
    OpenOnModel2("D", kSwitchesOn, kComplete);
    ASSERT_TRUE(Box()->isChecked());
    Mark();
    window_->findChild<QPushButton*>("BtBModel2Default")->click();
    EXPECT_FALSE(Box()->isChecked());
    EXPECT_EQ(Since({"08 "}), Requests{});
    ASSERT_TRUE(model2_->Write());
    EXPECT_EQ(Since({"08 1F"}), Requests{"08 1F " + Hex(kSwitchesOff)});
}

}  // namespace
