// The lock rule's wipe of the device record when the window has no lock information: a controller
// that stopped answering leaves no configuration behind to be shown, saved or written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "MainWindowFixture.h"
#include "ProgramGlobals.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "app/FMain.h"
#include "protocol/DataManager.h"
#include "protocol/ZefroData.h"
#include "widgets/Dialogs.h"

namespace {

using LockWipeTest = testsupport::MainWindowFixture;

TEST_F(LockWipeTest, LostLinkWipesTheConfigurationAsALockDoes) {
    StartSim({"--cylinders", "6"});
    TFormMain& w = Open();
    w.TimerekTimer();
    const TZefroData& d = ZefroData();
    ASSERT_TRUE(DataManager().Link.LinkOk);
    ASSERT_EQ(d.LockState, 0xF0);
    ASSERT_NE(d.T, 0);
    ASSERT_NE(d.RPM, 0);
    ASSERT_EQ(d.InjMask, 0x3F);
    ASSERT_EQ(d.InjSW, 6);

    // The controller goes away: no lock state can be read, and nothing of its settings stays.
    sim_.Stop();
    w.TimerekTimer();
    EXPECT_FALSE(DataManager().Link.LinkOk);
    EXPECT_EQ(d.LockState, 0);
    EXPECT_EQ(d.T, 0);
    EXPECT_EQ(d.RPM, 0);
    EXPECT_EQ(d.InjMask, 0);
    EXPECT_EQ(d.InjSW, 6);  // kept by the wipe
    EXPECT_TRUE(w.findChild<QLabel*>("PnlStatusLock")->isHidden());
    EXPECT_FALSE(w.findChild<QAction*>("MnIDeviceLock")->property("allowed").toBool());
    EXPECT_TRUE(w.findChild<QAction*>("MnIDeviceUnlock")->property("allowed").toBool());
    EXPECT_FALSE(w.findChild<QAction*>("MnIFileSaveAs")->isVisible());
}

}  // namespace
