// The map sheet against the simulator holding known maps: both read and drawn, the fit shown on
// the model chart, the clear question (No clears nothing, Yes clears one map and reads again, a
// failed clear is said), a map file written and read back, and the message when a map is empty.

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <fstream>

#include "LoggedFrame.h"
#include "PagesFixture.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/MapSheet.h"
#include "legacy/pages/ModelSheet.h"

namespace {

using oxel::TCalibrationPage;
using oxel::TMapSheet;

// Three petrol points on one straight line (pressure raw 35, 41, 47; 20, 32 and 44 time units of
// 32/187 ms) and two gas points (raw 38 and 44) halfway between them, so the fit's petrol times
// are 26 and 38 units.
constexpr const char* kMaps =
    "[engine]\nmode = idle\n"
    "[memory]\n198 = 03 02 29 40 42 01 5A C0\n456 = 31 E0 4A 80\n";

// Units turns a count of 32/187 ms time units into ms: Units(20) = 640/187 ≈ 3.42 ms. Bar turns
// raw pressure into bar: Bar(35) = (37.198 - 10.84) / 100 ≈ 0.2636.
double Units(int n) { return n * 32 / 187.0; }
double Bar(int raw) { return (raw * 1.0628 - 10.84) / 100; }

class MapSheetTest : public oxeltest::PagesFixture {
protected:
    // A non-null state is written to a state file and passed with --state. Null starts a plain
    // idling engine with no stored maps.
    void Open(const char* state) {
        Connect(state ? std::vector<std::string>{"--state", StateFile(state)}
                      : std::vector<std::string>{"--engine", "idle"});
        page_ = std::make_unique<TCalibrationPage>(*link_);
        page_->ShowSheet(TCalibrationPage::SheetMap);
        page_->resize(900, 600);
        page_->show();
        page_->Enter();
    }
    // The page holds the link, so it is destroyed before the fixture resets the link.
    void TearDown() override {
        page_.reset();
        PagesFixture::TearDown();
    }
    TMapSheet& Map() { return page_->Map(); }
    void Click(const char* name) const { page_->findChild<QPushButton*>(name)->click(); }
    // Clicks read and waits up to 10 s for the sheet to stop reading.
    void Read() {
        Click("BtnCalMapRead");
        ASSERT_TRUE(WaitFor([&] { return !Map().Reading(); }, 10000));
    }
    size_t Points(TMapSheet::ESeries series) { return Map().SeriesPoints(series).size(); }

    std::unique_ptr<TCalibrationPage> page_;
};

// Checks the sizes first, then compares each coordinate within 1e-6.
void ExpectPoints(const std::vector<QPointF>& actual, const std::vector<QPointF>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-6) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-6) << "point " << i;
    }
}

// The fit's x values are the petrol times the petrol line gives at the gas pressures: raw 38 lies
// 3 above 35, so the time is 20 + 3 × 2 = 26 units. The sheet switches to the model chart, reads
// the model, and says nothing.
TEST_F(MapSheetTest, MapsAreReadDrawnAndFittedOntoTheModelChart) {
    Open(kMaps);
    Read();
    ExpectPoints(Map().SeriesPoints(TMapSheet::SeriesPetrol),
                 {{Bar(35), Units(20)}, {Bar(41), Units(32)}, {Bar(47), Units(44)}});
    ExpectPoints(Map().SeriesPoints(TMapSheet::SeriesGas), {{Bar(38), Units(30)}, {Bar(44), Units(40)}});

    Click("BtnCalMapCalculate");
    EXPECT_EQ(page_->CurrentSheet(), TCalibrationPage::SheetModel);
    // Gas times through the controller's model (the factory one: slope 1, offset 1 ms).
    ExpectPoints(page_->Model().SeriesPoints(oxel::TModelSheet::SeriesFit),
                 {{Units(26), Units(30) + 1}, {Units(38), Units(40) + 1}});
    EXPECT_GE(Count("> C0 10"), 1) << "the model read for the fit";
    EXPECT_TRUE(shown_.empty());
}

// No sends no clear request. Yes sends one clear request for the map at 198, reads again, and
// leaves the petrol series empty while gas keeps its two points.
TEST_F(MapSheetTest, ClearingAsksFirstClearsOneMapAndReadsAgain) {
    Open(kMaps);
    Read();
    answer_ = [](const oxeltest::TDialogRequest&) { return dialogs::EModalResult::No; };
    Click("BtnCalMapPetrolClear");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Buttons, dialogs::EDialogButtons::YesNo);
    EXPECT_EQ(shown_[0].Text.toStdString(), "Czy skasować mapę?");
    EXPECT_EQ(Count("> C0 34"), 0);

    answer_ = [](const oxeltest::TDialogRequest&) { return dialogs::EModalResult::Yes; };
    Click("BtnCalMapPetrolClear");
    ASSERT_TRUE(WaitFor([&] { return !Map().Reading(); }, 10000));
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x34, 0x00, 198, 0x00})), 1);
    EXPECT_EQ(Points(TMapSheet::SeriesPetrol), 0u);
    EXPECT_EQ(Points(TMapSheet::SeriesGas), 2u);

    shown_.clear();
    // answer_ still says Yes, so the gas clear is asked and then attempted with the simulator
    // stopped; it fails.
    sim_.Stop();
    Click("BtnCalMapLPGClear");
    ASSERT_EQ(shown_.size(), 2u) << "the question, then the failure";
    EXPECT_EQ(shown_[1].Kind, dialogs::EDialogKind::Error);
    EXPECT_EQ(shown_[1].Text.toStdString(), "Nie udało się skasować mapy.");
    EXPECT_EQ(Points(TMapSheet::SeriesGas), 2u) << "the maps shown stay";
}

// The save chooser returns the stem without an extension, and the saved file gets ".dmf" added.
// After petrol is cleared, loading that file restores the three petrol points. The 0.005 tolerance
// allows for rounding in the file's text.
TEST_F(MapSheetTest, AMapFileKeepsTheMapsShown) {
    Open(kMaps);
    Read();
    const QString stem = folder_.filePath("maps");
    page_->Files().ChooseSaveFile = [&](const QString&, const QString& filter) {
        EXPECT_EQ(filter.toStdString(), "Zefro map (*.dmf)");
        return stem;
    };
    page_->Files().ChooseOpenFile = [&](const QString&, const QString& filter) {
        EXPECT_EQ(filter.toStdString(), "Ustawienia (*.dmf)");
        return stem + ".dmf";
    };
    Click("BtnCalMapSaveAs");
    ASSERT_TRUE(QFileInfo::exists(stem + ".dmf")) << "the extension added";
    const auto petrol = Map().PetrolMap();
    const auto gas = Map().GasMap();

    answer_ = [](const oxeltest::TDialogRequest&) { return dialogs::EModalResult::Yes; };
    Click("BtnCalMapPetrolClear");
    ASSERT_TRUE(WaitFor([&] { return !Map().Reading(); }, 10000));
    ASSERT_EQ(Points(TMapSheet::SeriesPetrol), 0u);
    Click("BtnCalMapLoad");
    EXPECT_EQ(Points(TMapSheet::SeriesPetrol), 3u);
    ASSERT_EQ(Map().PetrolMap().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Map().PetrolMap()[i].Pressure, petrol[i].Pressure, 0.005);
        EXPECT_NEAR(Map().PetrolMap()[i].TimeMs, petrol[i].TimeMs, 0.005);
        EXPECT_EQ(Map().PetrolMap()[i].Rpm4000, petrol[i].Rpm4000);
    }
    EXPECT_EQ(Map().GasMap().size(), gas.size());
}

// Turning auto refresh on reads map 198 within three refresh periods with no dialog shown.
TEST_F(MapSheetTest, AutoRefreshReadsTheMapsWhileTheSheetShows) {
    Open(kMaps);
    const std::string countRead = testsupport::LoggedRequest({0xC0, 0x31, 0x00, 198});
    page_->findChild<QCheckBox*>("ChkCalMapAutoRefresh")->setChecked(true);
    ASSERT_TRUE(
        WaitFor([&] { return Count(countRead) > 0 && !Map().Reading(); }, 3 * TMapSheet::AutoRefreshMs));
    EXPECT_EQ(Points(TMapSheet::SeriesPetrol), 3u);
    EXPECT_TRUE(shown_.empty()) << "a refresh says nothing";
}

// With no maps read, calculating reports the missing points.
TEST_F(MapSheetTest, NothingIsProposedWithoutPointsOrWithoutTheModel) {
    Open(nullptr);
    Read();
    Click("BtnCalMapCalculate");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text.toStdString(), "Brak punktów mapy. Zbierz mapy benzyny i gazu podczas jazdy.");

    // Maps from a file, but a controller that no longer answers: its model would read as zeros.
    const std::string path = folder_.filePath("maps.dmf").toStdString();
    // The file has a PETROL block and an LPG block, each a header line followed by rows of Lp,
    // PoinX, PoinY and RPM>4000, with a blank line between them.
    std::ofstream(path) << "PETROL\nLp\tPoinX\tPoinY\tRPM>4000\n0\t0.30\t4.00\t0\n1\t0.50\t7.00\t0\n\n"
                           "LPG\nLp\tPoinX\tPoinY\tRPM>4000\n0\t0.40\t6.00\t0\n";
    ASSERT_TRUE(Map().LoadFrom(QString::fromStdString(path)));
    // With the controller silent, calculating shows an error, stays on the map sheet and draws no
    // fit.
    sim_.Stop();
    shown_.clear();
    Click("BtnCalMapCalculate");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Error);
    EXPECT_EQ(page_->CurrentSheet(), TCalibrationPage::SheetMap);
    EXPECT_TRUE(page_->Model().SeriesPoints(oxel::TModelSheet::SeriesFit).empty());
}

}  // namespace
