// The installation card's entry points in the main window against the simulated controller: as
// delivered, the File item is hidden and disabled and the records page with its button is not
// shown; the button opens the card window, made once, with the connected controller's settings.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "MainWindowFixture.h"
#include "protocol/ZefroData.h"
#include "records/ui/FirmInfo.h"

namespace {

class FirmInfoMenu : public testsupport::MainWindowFixture {};

TEST_F(FirmInfoMenu, TheHiddenEntryPointsOpenOneCardWindowFilledFromTheController) {
    StartSim({});
    TFormMain& w = Open();
    ASSERT_TRUE(WaitFor([&w] { return w.Link().Snapshot().Record.FirmwareVersion != 0; }, 10000));
    QAction* item = Item("MnIFileFirmInfo");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(TabShown("TbSRecords"));
    auto* button = w.Sheet("TbSRecords")->findChild<QPushButton*>("BtnEwiKartaMontazu");
    ASSERT_NE(button, nullptr);

    const TZefroData record = w.Link().Snapshot().Record;
    TFrmFirmInfo* opened[2] = {};
    QString injectors;
    for (TFrmFirmInfo*& window : opened) {
        QTimer::singleShot(0, [&window, &injectors] {
            window = dynamic_cast<TFrmFirmInfo*>(QApplication::activeModalWidget());
            if (!window) return;
            injectors = window->findChild<QLineEdit*>("EdtWtryskiwaczeIlosc")->text();
            window->reject();
        });
        button->click();
    }
    ASSERT_NE(opened[0], nullptr);
    EXPECT_EQ(opened[1], opened[0]);  // made on first use, kept
    EXPECT_EQ(opened[0]->parent(), &w);
    ASSERT_NE(record.InjSW, 0);
    EXPECT_EQ(injectors, QString::number(record.InjSW));
}

// The wizard's "RAPORT Z MONTAŻU..." (in its hidden group) previews the card's report, filled from
// the controller without the card window being shown.
TEST_F(FirmInfoMenu, TheWizardsReportButtonPreviewsTheCard) {
    StartSim({"--fw", "30"});
    TFormMain& w = Open();
    ASSERT_TRUE(WaitFor([&w] { return w.Link().Snapshot().Record.FirmwareVersion != 0; }, 10000));
    auto* report = w.findChild<QPushButton*>("BtnConfReport");
    ASSERT_NE(report, nullptr);
    QString title;
    QTimer::singleShot(0, [&title] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            title = preview->objectName();
            preview->close();
        }
    });
    report->click();
    EXPECT_EQ(title, QStringLiteral("FrmPrintPreview"));
    auto* card = w.findChild<TFrmFirmInfo*>("FrmFirmInfo");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->findChild<QLineEdit*>("EdtWtryskiwaczeIlosc")->text(),
              QString::number(w.Link().Snapshot().Record.InjSW));
}

}  // namespace
