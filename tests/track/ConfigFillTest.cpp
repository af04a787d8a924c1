// Filling the configuration page from the record marks nothing, also where the page's own rules
// change a control while it fills (the RPM wire forcing the RPM source, the lambda type cleared).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <memory>

#include "TestApp.h"
#include "comm/SharedPort.h"
#include "config/ui/ConfigPage.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"

namespace {

class ConfigFillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App("track_fill_tests"); }
    void TearDown() override { ZefroData() = TZefroData{}; }
};

}  // namespace

TEST_F(ConfigFillTest, FillAndClearMarkNothing) {
    struct Case {
        const char* What;
        void (*Set)(TZefroData&);
        // clang-format off
    } const cases[] = {
        {"RPM wire not connected forces the RPM source",
         [](TZefroData& d) {
             d.RPMWireNotConnect = 1;
             d.RPMSourceType = 1;
         }},
        {"no lambda probe with a lambda type", [](TZefroData& d) { d.LambdaType = 0; }},
        {"first pressure sensor clears the RPM wire",
         [](TZefroData& d) {
             d.PressureSensorType = 1;
             d.RPMWireNotConnect = 1;
         }},
    };
    // clang-format on
    session::TLink link(SharedPort(), DataManager());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ZefroData() = TZefroData{};
        TZefroData& d = ZefroData();
        d.FirmwareVersion = FirmwareOld14;
        d.RevisionLetter = "C";
        d.LockState = LockStateUnlocked;
        d.PressureSensorType = 2;
        d.InjSW = 4;
        c.Set(d);
        link.Sync();
        TConfigPage page(link);
        page.findChild<QComboBox*>("CmBKnfLambdaType")->setCurrentIndex(2);
        int marks = 0;
        page.SetModified = [&marks](bool on) { marks += on ? 1 : 0; };
        page.Fill();
        page.Clear();
        EXPECT_EQ(marks, 0);
    }
}
