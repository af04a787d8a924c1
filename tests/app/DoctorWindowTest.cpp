// The main window's connection doctor and protocol trace as a user meets them: a scan that finds
// no controller opens the port window with the reasons, and Help shows the frames of the session.

#include <QTableView>
#include <filesystem>

#include "MainWindowFixture.h"
#include "comm/SharedPort.h"
#include "protocol/ProtocolTrace.h"
#include "widgets/ProtocolTraceWindow.h"
#include "widgets/SelectComPort.h"

using platform::EDoctorFinding;

namespace {

class DoctorWindowTest : public testsupport::MainWindowFixture {
protected:
    // A /sys without serial adapters and an empty /proc.
    platform::TDoctorRoots FakeRoots() {
        root_ = ::testing::TempDir() + "zefro-doctor-window-" + std::to_string(::getpid());
        std::filesystem::create_directories(root_ + "/sys/class/tty/tty1");
        std::filesystem::create_directories(root_ + "/proc");
        return {root_ + "/sys", root_ + "/proc"};
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    std::string root_;
};

}  // namespace

TEST_F(DoctorWindowTest, AScanWithoutControllerOpensThePortWindowWithTheReasons) {
    StartSim({"--fault", "drop:100"});
    window_ = std::make_unique<TFormMain>(QStringList{"-NOCONNECT"});
    TFormMain& w = *window_;
    w.Timerek()->stop();
    w.DoctorRoots = FakeRoots();
    w.PortList = [this] {
        return std::vector<platform::PortInfo>{{"/nonexistent/ttyUSB7", {}}, {link_, {}}};
    };

    // The port window as the user gets it: modal, the reasons above the list. The test reads it
    // and closes it.
    QString told;
    bool listed = false;
    auto readPortWindow = [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* ports = dynamic_cast<TFrmSelectComPort*>(top); ports && ports->isVisible()) {
                told = ports->FindingsLabel()->isVisible() ? ports->FindingsLabel()->text() : QString();
                listed = ports->SelectedPath().has_value();
                ports->reject();
                return true;
            }
        return false;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { readPortWindow(); });
    poll.start(20);
    w.MnIDeviceConnectClick();
    ASSERT_TRUE(WaitFor([&] { return !told.isEmpty(); }, 30000));
    poll.stop();

    const auto& findings = w.DoctorFindings();
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].Kind, EDoctorFinding::NoAdapter);
    EXPECT_EQ(findings[1].Kind, EDoctorFinding::PortMissing);
    EXPECT_EQ(findings[2].Kind, EDoctorFinding::NoAnswer);
    EXPECT_TRUE(told.contains("/nonexistent/ttyUSB7")) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(findings[2].Port))) << told.toStdString();
    EXPECT_TRUE(listed);
    // Nothing connected and no message box besides the window.
    EXPECT_EQ(ZefroData().FirmwareVersion, 0);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(DoctorWindowTest, AChosenPortWithoutControllerShowsThePortWindowAgainWithTheReason) {
    StartSim({"--bootloader"});
    // The port in use is the simulator's (the settings may name another).
    window_ = std::make_unique<TFormMain>(QStringList{"-NOCONNECT", "--port", QString::fromStdString(link_)});
    TFormMain& w = *window_;
    w.Timerek()->stop();
    w.Link().Sync();

    // First the user takes the simulator's port (the one in use, selected); the second time the
    // window tells why it gave no controller, and the user cancels.
    std::vector<QString> told;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* ports = dynamic_cast<TFrmSelectComPort*>(top); ports && ports->isVisible()) {
                told.push_back(ports->FindingsLabel()->isVisible() ? ports->FindingsLabel()->text()
                                                                   : QString());
                told.size() == 1 ? ports->accept() : ports->reject();
            }
    });
    poll.start(20);
    w.MnIDeviceCOM_XClick();
    ASSERT_TRUE(WaitFor([&] { return told.size() >= 2; }, 30000));
    poll.stop();

    EXPECT_TRUE(told[0].isEmpty());
    ASSERT_EQ(w.DoctorFindings().size(), 1u);
    EXPECT_EQ(w.DoctorFindings()[0].Kind, EDoctorFinding::Bootloader);
    EXPECT_TRUE(told[1].contains(QString::fromStdString(link_))) << told[1].toStdString();
}

TEST_F(DoctorWindowTest, HelpShowsTheSessionsFramesWithTheirVerdicts) {
    StartSim({});
    TFormMain& w = Open();
    w.TimerekTimer();
    ASSERT_TRUE(DataManager().Link.LinkOk);
    QAction* item = Item("MnIHelpProtocolTrace");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    TFrmProtocolTrace* trace = w.ProtocolTraceWindow();
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(trace->isVisible());
    const auto& model = trace->Model();
    ASSERT_GT(model.rowCount(), 2);
    // The connection began with the version request and its good reply.
    bool versionOk = false;
    for (int row = 0; row + 1 < model.rowCount() && !versionOk; ++row)
        versionOk = model.index(row, TProtocolTraceModel::ColBytes).data().toString() == "C0 01 01 C2" &&
                    model.index(row + 1, TProtocolTraceModel::ColVerdict).data().toString() == "ok";
    EXPECT_TRUE(versionOk);

    // The controller goes away: the next tick's failures arrive in the open window.
    const int before = model.rowCount();
    sim_.Stop();
    w.TimerekTimer();
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() > before; }, 5000));
    bool timedOut = false;
    for (int row = before; row < model.rowCount(); ++row)
        timedOut =
            timedOut || model.index(row, TProtocolTraceModel::ColVerdict).data().toString() == "time-out";
    EXPECT_TRUE(timedOut);
}
