// The readings page and the fuel lamp as windows, offscreen: against the simulator, and on a
// record filled by hand where the simulator cannot be steered.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <string>

#include "SimProcess.h"
#include "TestApp.h"
#include "app/readings/FuelLamp.h"
#include "app/readings/PageColors.h"
#include "app/readings/PageLogic.h"
#include "app/readings/ReadingsPage.h"
#include "app/readings/SwitchPanel.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/readings/TextForms.h"
#include "session/Connection.h"
#include "session/Session.h"
#include "session/link/Link.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/LevelBar.h"
#include "widgets/PaintShape.h"

namespace {

QApplication& App() { return testsupport::App("readingspage_window_tests"); }

template <typename T>
T* Child(QWidget& parent, const std::string& name) {
    auto* child = parent.findChild<T*>(QString::fromStdString(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

std::string CaptionOf(QWidget& parent, const std::string& name) {
    auto* display = Child<TDigitalDisplay>(parent, name);
    return display ? display->Caption().toStdString() : std::string();
}

std::string TextOf(QWidget& parent, const std::string& name) {
    auto* label = Child<QLabel>(parent, name);
    return label ? label->text().toStdString() : std::string();
}

// A page and a fuel lamp over a protocol manager on a link thread; the port is given by the
// fixtures. The test changes the record while the link is idle, then lets the pages see it.
class PageFixture : public ::testing::Test {
protected:
    PageFixture() { App(); }

    void MakeWindows() {
        link = std::make_unique<session::TLink>(port, dm);
        page = std::make_unique<TReadingsPage>(*link, nullptr);
        page->resize(1024, 700);
        page->show();
        lamp = std::make_unique<TFuelLamp>(*link, nullptr);
        lamp->show();
        QApplication::processEvents();
    }
    // The pages see the record as it is now.
    void Sync() {
        link->Run([](session::TJobContext&) {});
    }
    // The page's refresh after a poll, with its own reads made on the link thread.
    void RefreshPage() {
        page->Refresh(link->Run([](session::TJobContext& c) {
            return session::ReadPage(session::EPageReads::Readings, c.Manager());
        }));
    }

    TComMultiPort port;
    TZefroData data;
    TDataManager dm{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TReadingsPage> page;
    std::unique_ptr<TFuelLamp> lamp;
};

class PageOnSimulator : public PageFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, {"--fw", "30", "--cylinders", "8", "--no-pace"}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        ASSERT_TRUE(session::Connect(dm, 1));
        MakeWindows();
    }
    void TearDown() override {
        lamp.reset();
        page.reset();
        port.Close();
        sim.Stop();
    }
    // Polls until the fuel state is the one expected (the simulated engine needs a step or two).
    bool PollUntilState(uint8_t state) {
        for (int i = 0; i < 40; ++i) {
            if (session::PollCycle(dm, 1) && data.SwitchState == state) {
                Sync();
                return true;
            }
            QThread::msleep(25);
        }
        return false;
    }

    sim::SimProcess sim;
};

TEST_F(PageOnSimulator, ShowsTheControllersReadings) {
    // The corrections table read back with a negative value in it.
    data.InjCorr[1] = 0xF6;
    data.InjCorr[2] = 0x05;
    ASSERT_TRUE(dm.WriteGasInjTable());
    data.InjCorr[1] = data.InjCorr[2] = 0;
    ASSERT_TRUE(dm.ReadGasInjTable());

    ASSERT_TRUE(session::PollCycle(dm, 1));
    page->RebuildLayout(true);
    RefreshPage();
    ASSERT_NE(data.RpmWord, 0) << "the simulated engine idles";
    ASSERT_EQ(data.SwitchState, 3) << "a cold engine runs on petrol";

    EXPECT_EQ(CaptionOf(*page, "DgDOdcRPM"), readings::FormatRpm(data.RpmWord));
    EXPECT_EQ(CaptionOf(*page, "DgDOdcTred"), readings::FormatTemperature(data.TredRaw));
    EXPECT_EQ(CaptionOf(*page, "DgDOdcTgaz"), readings::FormatTemperature(data.TgasRaw));
    EXPECT_EQ(TextOf(*page, "LblOdcVbat"), readings::FormatSupplyVoltage(data.SupplyRaw));

    auto* selector = Child<QComboBox>(*page, "CmbOdcInjDisplay");
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->count(), 9);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        auto* bar = Child<TLevelBar>(*page, "PrBOdcPetrol" + std::to_string(k));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisibleTo(page.get()));
        EXPECT_GT(bar->value(), 0);
        const std::string load = TextOf(*page, "LblOdcWskTb" + std::to_string(k));
        EXPECT_TRUE(load == "MAX" || (!load.empty() && load.back() == '%')) << load;
        // On petrol the gas side stays at zero whatever the controller reports.
        EXPECT_EQ(Child<TLevelBar>(*page, "PrBOdcLPG" + std::to_string(k))->value(), 0);
    }
    EXPECT_EQ(CaptionOf(*page, "DgDOdcLPG"), "0.00");

    // One injector chosen: its petrol time and the markers beside its bars.
    selector->setCurrentIndex(3);
    RefreshPage();
    EXPECT_EQ(CaptionOf(*page, "DgDOdcPetrol"), readings::FormatTime(data.PetrolTime[3]));
    auto* marker = Child<QWidget>(*page, "PnlOdcInjMarkPetrol");
    auto* bar3 = Child<TLevelBar>(*page, "PrBOdcPetrol3");
    EXPECT_TRUE(marker->isVisibleTo(page.get()));
    EXPECT_EQ(marker->mapTo(page.get(), QPoint(0, 0)).y(), bar3->mapTo(page.get(), QPoint(0, 0)).y());
    EXPECT_EQ(marker->height(), bar3->height());

    EXPECT_TRUE(Child<QWidget>(*page, "PnlOdcGasInjCorr")->isVisibleTo(page.get()));
    EXPECT_EQ(TextOf(*page, "LblOdcGasInjCorr1"), "-10%");
    EXPECT_EQ(TextOf(*page, "LblOdcGasInjCorr2"), "5%");
}

TEST_F(PageOnSimulator, FuelLampClicksSwitchTheController) {
    ASSERT_TRUE(PollUntilState(3));
    lamp->Update();
    EXPECT_EQ(TextOf(*lamp, "PnlStatusGazSwitchText"), "BENZYNA  ");
    QSignalSpy switched(lamp.get(), &TFuelLamp::FuelSwitched);
    auto* shape = Child<TPaintShape>(*lamp, "ShpStatusGazState");
    auto* text = Child<QLabel>(*lamp, "PnlStatusGazSwitchText");

    // On petrol a right click asks for gas at once.
    QTest::mouseClick(shape, Qt::RightButton);
    EXPECT_EQ(dm.Link.WorkType, 4);
    EXPECT_EQ(switched.count(), 1);
    ASSERT_TRUE(PollUntilState(5));
    lamp->Update();
    EXPECT_EQ(text->text().toStdString(), "GAZ");
    EXPECT_EQ(shape->Brush().color(), QColor(0, 255, 0));
    EXPECT_EQ(lamp->toolTip().toStdString(), "WorkType: 4");

    // The page shows gas times now.
    page->RebuildLayout(true);
    RefreshPage();
    EXPECT_NE(CaptionOf(*page, "DgDOdcLPG"), "0.00");
    EXPECT_GT(Child<TLevelBar>(*page, "PrBOdcLPG1")->value(), 0);

    // On gas a left click on the text goes back to petrol.
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_EQ(dm.Link.WorkType, 2);
    ASSERT_TRUE(PollUntilState(3));

    // A right click on the text sends and opens the fuel menu too.
    QTest::mouseClick(text, Qt::RightButton);
    EXPECT_EQ(dm.Link.WorkType, 4);
    EXPECT_TRUE(lamp->FuelMenu()->isVisible());
    lamp->FuelMenu()->hide();
    EXPECT_EQ(switched.count(), 3);
}

TEST_F(PageOnSimulator, CtrlClickOffersTheMenuAndBusyAutocalibrationIgnoresClicks) {
    ASSERT_TRUE(PollUntilState(3));
    auto* shape = Child<TPaintShape>(*lamp, "ShpStatusGazState");
    QSignalSpy switched(lamp.get(), &TFuelLamp::FuelSwitched);

    QTest::mouseClick(shape, Qt::LeftButton, Qt::ControlModifier);
    QMenu* menu = lamp->FuelMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(switched.count(), 0);
    for (const auto& item : readingspage::FuelMenuItems()) {
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(item.Name));
        ASSERT_NE(action, nullptr) << item.Name;
        EXPECT_EQ(action->isEnabled(), item.Gas) << item.Name;  // on petrol only the gas items
    }
    menu->findChild<QAction*>(QStringLiteral("MnIChangeFuelGasDirect"))->trigger();
    menu->hide();
    EXPECT_EQ(dm.Link.WorkType, 4);
    EXPECT_EQ(switched.count(), 1);
    ASSERT_TRUE(PollUntilState(5));

    lamp->AutocalBusy = [] { return true; };
    QTest::mouseClick(shape, Qt::LeftButton);
    QTest::mouseClick(shape, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(dm.Link.WorkType, 4);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(switched.count(), 1);
}

// No controller: the reads of a refresh fail and answer 0, the record is filled by hand.
class PageOnRecord : public PageFixture {
protected:
    void SetUp() override {
        port.SetDevicePath("/nonexistent/zefro-readings-page");
        data.FirmwareVersion = 0x15;
        data.InjSW = 4;
        data.InjMask = 0x0F;
        data.SwitchState = 3;
        data.RpmWord = 7480;
        for (int k = 1; k <= 4; ++k) data.PetrolTime[k] = 748;
        MakeWindows();
        page->RebuildLayout(true);
    }
    QColor StateLed() {
        auto* led = dynamic_cast<readingspage::TLed*>(Child<QWidget>(*page, "PnlOdcPanelStan"));
        return led ? led->Color() : QColor();
    }
};

TEST_F(PageOnRecord, StoppedEngineShowsDashesAndWaitingForGasBlinks) {
    RefreshPage();
    EXPECT_EQ(TextOf(*page, "LblOdcWskTb1"), "10%");
    data.RpmWord = 0;
    data.SwitchState = 4;
    std::vector<QColor> seen;
    for (int i = 0; i < 3; ++i) {
        RefreshPage();
        seen.push_back(StateLed());
    }
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(TextOf(*page, "LblOdcWskTb" + std::to_string(k)), "--");
        EXPECT_EQ(TextOf(*page, "LblOdcWskTg" + std::to_string(k)), "--");
    }
    const QColor gas = readingspage::SlotColor(PalLedGas);
    const QColor petrol = readingspage::SlotColor(PalLedPetrol);
    EXPECT_EQ(seen, (std::vector<QColor>{gas, petrol, gas}));
}

TEST_F(PageOnRecord, WithoutInjectorsTheBarsKeepTheirSizesAndOnlyTheMeanIsOffered) {
    auto* bar = Child<TLevelBar>(*page, "PrBOdcPetrol1");
    const QRect before = bar->geometry();
    data.InjSW = 0;
    Sync();
    page->RebuildLayout(true);
    EXPECT_EQ(Child<QComboBox>(*page, "CmbOdcInjDisplay")->count(), 1);
    EXPECT_EQ(bar->geometry(), before);
    RefreshPage();  // no division by the injector count
    EXPECT_EQ(CaptionOf(*page, "DgDOdcPetrol"), "0.00");
}

TEST_F(PageOnRecord, LambdaAndCorrectionPanelsFollowTheConfiguration) {
    RefreshPage();
    EXPECT_FALSE(Child<QWidget>(*page, "PnlOdcLambda")->isVisibleTo(page.get()));
    EXPECT_FALSE(Child<QWidget>(*page, "PnlOdcGasInjCorr")->isVisibleTo(page.get()));
    data.LambdaType = 1;
    data.LambdaRaw = 51;  // the rich end of a 0-1 V probe
    RefreshPage();
    EXPECT_TRUE(Child<QWidget>(*page, "PnlOdcLambda")->isVisibleTo(page.get()));
    EXPECT_EQ(CaptionOf(*page, "DgDOdcLambda"), "1.02");
    auto* bar = Child<QWidget>(*page, "PnlOdcBarLambda");
    auto* marker = Child<QWidget>(*page, "LblOdcLambdaPnl");
    EXPECT_EQ(marker->x(), bar->width() - marker->width());
}

}  // namespace
