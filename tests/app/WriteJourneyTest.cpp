// The user's whole journey with a configuration write, checked on what the controller ends up
// holding (the simulator's settings at exit): connect, open the page, write, leave, come back.
// A write must send back unchanged every value the user did not touch.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "config/ConfigWrite.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "widgets/Page.h"

namespace {

class WriteJourney : public testsupport::MainWindowFixture {
protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        std::remove(DumpPath().c_str());
    }

    std::string DumpPath() const { return link_ + ".dump"; }

    // Runs the simulator with the options and gives its settings at exit, each line prefixed by its
    // section ("bytes/3 = 2"). run: what happens while it runs (nothing: the factory settings).
    std::set<std::string> Settings(std::vector<std::string> args, const std::function<void()>& run = {}) {
        std::remove(DumpPath().c_str());
        args.insert(args.end(), {"--dump", DumpPath()});
        StartSim(args);
        if (run) run();
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
        const std::set<std::string> lines = ReadSettingsDump(DumpPath());
        EXPECT_FALSE(lines.empty()) << "no settings dump";
        return lines;
    }

    static std::vector<std::string> Changed(const std::set<std::string>& before,
                                            const std::set<std::string>& after) {
        std::vector<std::string> out;
        for (const std::string& line : after)
            if (!before.contains(line)) out.push_back(line);
        return out;
    }

    // Connects as the program starts and opens the configuration page as F3 does.
    TFormMain& OpenConfigurationPage() {
        TFormMain& w = Open();
        w.TimerekTimer();
        Item("MnIWindowConfig")->trigger();
        EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSConfig"));
        return w;
    }

    QComboBox* Combo(const char* name) const { return window_->findChild<QComboBox*>(name); }
};

struct OldCase {
    const char* Firmware;
    const char* Revision;
    const char* Cylinders;
};
constexpr OldCase kOldCases[] = {{"14", "C", "6"}, {"15", "D", "4"}, {"15", "E", "8"}};

TEST_F(WriteJourney, PageWriteWithoutEditsAfterAPlainConnectionChangesNothing) {
    for (const OldCase& c : kOldCases) {
        SCOPED_TRACE(std::string(c.Firmware) + c.Revision + "/" + c.Cylinders);
        const std::vector<std::string> options = {"--fw",     c.Firmware,    "--rev",
                                                  c.Revision, "--cylinders", c.Cylinders};
        const auto factory = Settings(options);
        const auto written = Settings(options, [&] {
            TFormMain& w = OpenConfigurationPage();
            // The count list offers the hardware's counts and shows the controller's count.
            EXPECT_EQ(Combo("CmBKnfInjCount")->currentText().toStdString(), c.Cylinders);
            // The readings page names the sensor the configuration has.
            const QString sensor = Combo("CmBKnfPressureSensorType")->currentText();
            EXPECT_FALSE(sensor.isEmpty());
            EXPECT_TRUE(w.findChild<QLabel*>("LblOdcPSTInfo")->text().endsWith(sensor));
            ASSERT_TRUE(w.Page("TbSConfig")->Write());
            for (const auto& m : shown_) ADD_FAILURE() << m.Text.toStdString();
        });
        EXPECT_EQ(Changed(factory, written), std::vector<std::string>{});
    }
}

TEST_F(WriteJourney, OneEditedListChangesExactlyItsParameterAndReadsBack) {
    struct Case {
        OldCase Controller;
        const char* List;
        const char* Choice;
        std::vector<std::string> Changed;
        // clang-format off
    } const cases[] = {
        {{"15", "E", "8"}, "CmBKnfSwitchTemp", "55", {"[config]T = 58"}},
        {{"15", "E", "8"}, "CmBKnfInjCount", "6", {"[config]InjMask = 63"}},
        {{"14", "C", "6"}, "CmBKnfLowPD", "1,5", {"[bytes]3 = 15"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.List) + " " + c.Choice);
        const std::vector<std::string> options = {"--fw",        c.Controller.Firmware,
                                                  "--rev",       c.Controller.Revision,
                                                  "--cylinders", c.Controller.Cylinders};
        const auto factory = Settings(options);
        const auto written = Settings(options, [&] {
            TFormMain& w = OpenConfigurationPage();
            QComboBox* list = Combo(c.List);
            list->setCurrentIndex(list->findText(QString::fromUtf8(c.Choice)));
            ASSERT_TRUE(w.Modified());
            auto* write = w.findChild<QPushButton*>("BtnKnfWrite");
            ASSERT_TRUE(write->isEnabled());
            write->click();
            for (const auto& m : shown_) ADD_FAILURE() << m.Text.toStdString();
            EXPECT_FALSE(w.Modified());
            // Leave the page and come back: it reads what the controller holds.
            ASSERT_TRUE(w.SwitchToSheet("TbSMeasure"));
            ASSERT_TRUE(w.SwitchToSheet("TbSConfig"));
            EXPECT_EQ(Combo(c.List)->currentText().toStdString(), c.Choice);
        });
        EXPECT_EQ(Changed(factory, written), c.Changed);
    }
}

TEST_F(WriteJourney, PageWithNoInjectorCountRefusesTheWriteByName) {
    const std::vector<std::string> options = {"--fw", "14", "--cylinders", "6"};
    const auto factory = Settings(options);
    const auto after = Settings(options, [&] {
        TFormMain& w = OpenConfigurationPage();
        Combo("CmBKnfInjCount")->setCurrentIndex(-1);
        EXPECT_FALSE(w.Page("TbSConfig")->Write());
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Warning);
    });
    EXPECT_EQ(Changed(factory, after), std::vector<std::string>{});
}

// The wizard of the current family hands the write the choices it filled from the record; with
// nothing edited the controller must end up as it was.
TEST_F(WriteJourney, CurrentFamilyWriteOfTheRecordsOwnValuesChangesNothing) {
    for (const char* revision : {"B", "C", "D", "F"}) {
        SCOPED_TRACE(revision);
        const std::vector<std::string> options = {"--fw", "30", "--rev", revision, "--cylinders", "6"};
        const auto factory = Settings(options);
        const auto written = Settings(options, [&] {
            Open().TimerekTimer();
            TZefroData& d = ZefroData();
            TDevData dev(d, DataManager());
            config::TConfigChoices choices;
            // Lists choose by value as the wizard's lists do; the rest is taken as it is.
            for (const protocol::TConfigField& f : protocol::ConfigFields()) {
                if ((f.Families & protocol::Family30) == 0 || f.Source == protocol::ESource::Derived)
                    continue;
                if (f.List == nullptr) {
                    choices.Values[f.Key] = dev.Get(f.Key);
                } else if (const int row = protocol::FindListRow(*f.List, dev.Get(f.Key)); row >= 0) {
                    choices.Values[f.Key] = protocol::ListValue(*f.List, row, 0);
                }
            }
            choices.Values["InjSW"] = d.InjSW;
            choices.RpmCorrectionVariant = (d.CMActive & 4) != 0 ? 1 : 0;
            const auto result = config::WriteConfiguration30(dev, DataManager(), choices);
            EXPECT_EQ(result.Outcome, config::EWriteOutcome::Written) << result.FailedStep;
        });
        EXPECT_EQ(Changed(factory, written), std::vector<std::string>{});
    }
}

}  // namespace
