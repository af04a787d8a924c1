// The model sheet against the simulator: the fields go to the controller as the model write and
// come back by a read; the standard settings touch only the spins and write nothing; a write the
// controller does not confirm is said, and neither it nor a read without an answer changes the
// fields; a settings file's model is shown and written after the question.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <fstream>

#include "LoggedFrame.h"
#include "PagesFixture.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/ModelSheet.h"
#include "widgets/DigitalDisplay.h"

namespace {

using oxel::TCalibrationPage;
using oxel::TModelSheet;

class ModelSheetTest : public oxeltest::PagesFixture {
protected:
    void Open() {
        Connect({"--engine", "idle"});
        page_ = std::make_unique<TCalibrationPage>(*link_);
        page_->ShowSheet(TCalibrationPage::SheetModel);
        page_->resize(900, 600);
        page_->show();
        page_->Enter();
    }
    void TearDown() override {
        page_.reset();
        PagesFixture::TearDown();
    }

    QLineEdit* Edit(const char* name) const { return page_->findChild<QLineEdit*>(name); }
    QSpinBox* Spin(const QString& name) const { return page_->findChild<QSpinBox*>(name); }
    void Click(const char* name) const { page_->findChild<QPushButton*>(name)->click(); }

    // The eight spins: segment times A..D, then enrichments A..D.
    std::array<int, 8> Spins() const {
        std::array<int, 8> values{};
        for (int k = 0; k < 4; ++k) {
            const QString letter(QChar('A' + k));
            values[k] = Spin("UpDProg" + letter)->value();
            values[4 + k] = Spin("UpDWzbogacenieProg" + letter)->value();
        }
        return values;
    }
    void SetSpins(const std::array<int, 8>& values) const {
        for (int k = 0; k < 4; ++k) {
            const QString letter(QChar('A' + k));
            Spin("UpDProg" + letter)->setValue(values[k]);
            Spin("UpDWzbogacenieProg" + letter)->setValue(values[4 + k]);
        }
    }

    std::unique_ptr<TCalibrationPage> page_;
};

TEST_F(ModelSheetTest, FieldsAreWrittenAsTheModelAndReadBack) {
    Open();
    EXPECT_EQ(Edit("EdtModMULT")->text(), "1.00") << "the factory model read on entering";
    EXPECT_EQ(Edit("YEdModOffset")->text(), "1.00");
    EXPECT_EQ(Spins(), (std::array<int, 8>{5, 10, 15, 20, 0, 0, 0, 0}));

    Edit("EdtModMULT")->setText("1,25");  // a decimal comma is taken as well
    Edit("YEdModOffset")->setText("0.80");
    SetSpins({4, 9, 14, 18, 5, 0, -3, 10});
    Click("BtBModWrite");
    // Slope × 1024, offset × 187, times × 187, (1 + enrichment) × 4096, rounded, high byte first.
    EXPECT_EQ(
        Count(testsupport::LoggedRequest({0xC0, 0x11, 0x05, 0x00, 0x00, 0x96, 0x02, 0xEC, 0x06, 0x93, 0x0A,
                                          0x3A, 0x0D, 0x26, 0x10, 0xCD, 0x10, 0x00, 0x0F, 0x85, 0x11, 0x9A})),
        1);
    EXPECT_TRUE(shown_.empty());

    page_->Model().ShowModel(oxel::FactoryModel());
    Click("BtBModRead");
    EXPECT_EQ(Edit("EdtModMULT")->text(), "1.25");
    EXPECT_EQ(Edit("YEdModOffset")->text(), "0.80");
    EXPECT_EQ(Spin("UpDModMult")->value(), 25);
    EXPECT_EQ(Spins(), (std::array<int, 8>{4, 9, 14, 18, 5, 0, -3, 10}));
    // The curve runs on past the fourth point (18 ms) to the chart's edge.
    const auto curve = page_->Model().SeriesPoints(TModelSheet::SeriesCurve);
    ASSERT_EQ(curve.size(), 6u);
    EXPECT_DOUBLE_EQ(curve.back().x(), 20.0);
}

TEST_F(ModelSheetTest, EachTickShowsTheEnginesPointAndReadings) {
    Open();
    ASSERT_TRUE(Tick(*page_).PollOk);
    // The cold idling engine runs on petrol: its point sits at 0.5 ms of gas.
    const auto live = page_->Model().SeriesPoints(TModelSheet::SeriesLive);
    ASSERT_EQ(live.size(), 1u);
    const oxel::TZefroData& d = link_->Record();
    EXPECT_DOUBLE_EQ(live[0].x(), oxel::AveragePetrolMs(d));
    EXPECT_DOUBLE_EQ(live[0].y(), 0.5);
    EXPECT_EQ(page_->findChild<TDigitalDisplay*>("DgDModRPM")->Caption(),
              QString::number(oxel::Rpm(d.RpmCode)));
    EXPECT_NE(page_->findChild<TDigitalDisplay*>("DgDModRPM")->Caption(), "0");
    EXPECT_TRUE(page_->findChild<QLabel*>("LblModBenzyna")->styleSheet().contains("255,0,0"))
        << "petrol in red";
}

TEST_F(ModelSheetTest, StandardSettingsSetOnlyTheSpinsAndWriteNothing) {
    Open();
    Edit("EdtModMULT")->setText("1.40");
    Edit("YEdModOffset")->setText("0.60");
    SetSpins({3, 7, 12, 16, 4, 4, 4, 4});
    Click("BtBModDefault");
    EXPECT_EQ(Spins(), (std::array<int, 8>{5, 10, 15, 20, 0, 0, 0, 0}));
    EXPECT_EQ(Edit("EdtModMULT")->text(), "1.40");
    EXPECT_EQ(Edit("YEdModOffset")->text(), "0.60");
    link_->Sync();
    EXPECT_EQ(Count("> C0 11"), 0);
}

TEST_F(ModelSheetTest, WithoutAnAnswerTheFieldsStay) {
    Open();
    sim_.Stop();
    Edit("EdtModMULT")->setText("1.30");
    SetSpins({6, 11, 16, 19, 1, 2, 3, 4});
    Click("BtBModWrite");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Error);
    EXPECT_EQ(Edit("EdtModMULT")->text(), "1.30");
    EXPECT_EQ(Spins(), (std::array<int, 8>{6, 11, 16, 19, 1, 2, 3, 4}));
    // Nor does a read that gets no answer put its zeros in their place.
    Click("BtBModRead");
    EXPECT_EQ(Edit("EdtModMULT")->text(), "1.30");
    EXPECT_EQ(Spins(), (std::array<int, 8>{6, 11, 16, 19, 1, 2, 3, 4}));
}

TEST_F(ModelSheetTest, AFilesModelIsShownThenWrittenOnlyAfterYes) {
    Open();
    const std::string path = folder_.filePath("model.ddf").toStdString();
    std::ofstream(path) << "[Config]\nInjSW=4\n[Model]\nMult=1.1\nOffset=0.5\nP1=3\nP2=8\nP3=12\nP4=20\n"
                           "E1=2\nE2=0\nE3=0\nE4=-1\n";
    page_->Files().ChooseOpenFile = [&](const QString&, const QString& filter) {
        EXPECT_TRUE(filter.contains("*.ddf"));
        return QString::fromStdString(path);
    };
    for (const auto answer : {dialogs::EModalResult::No, dialogs::EModalResult::Yes}) {
        SCOPED_TRACE(answer == dialogs::EModalResult::Yes ? "yes" : "no");
        page_->Model().ShowModel(oxel::FactoryModel());
        shown_.clear();
        answer_ = [answer](const oxeltest::TDialogRequest&) { return answer; };
        Click("SpBModReadFrom");
        EXPECT_EQ(Edit("EdtModMULT")->text(), "1.10");
        EXPECT_EQ(Spins(), (std::array<int, 8>{3, 8, 12, 20, 2, 0, 0, -1}));
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].Buttons, dialogs::EDialogButtons::YesNo);
        link_->Sync();
        EXPECT_EQ(Count("> C0 11"), answer == dialogs::EModalResult::Yes ? 1 : 0);
    }
}

}  // namespace
