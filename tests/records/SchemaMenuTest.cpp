// "Drukuj schemat..." of the main window's File menu against the simulated controller: enabled,
// Ctrl+P, and it opens the preview of the schema page's picture on an A4 landscape page with 10 mm
// margins, with printing and the PDF export beside it.

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <functional>

#include "MainWindowFixture.h"
#include "app/SchemaPage.h"

namespace {

class SchemaMenu : public testsupport::MainWindowFixture {};

TEST_F(SchemaMenu, PrintSchemaPreviewsTheSchemaPagesPictureOnALandscapePage) {
    StartSim({});
    TFormMain& w = Open();
    QAction* item = Item("MnIFilePrintSch");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // The language's schema as the schema page shows it: a blue picture twice as wide as high.
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 210));
    auto* schema = w.Sheet("TbSSchema")->findChild<app::TSchemaPage*>();
    ASSERT_NE(schema, nullptr);
    schema->SetPicture(&picture);

    QPageLayout layout;
    QImage page;
    bool pdfAction = false;
    std::function<void()> grab = [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* pages = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        if (!pages || pages->pageCount() < 1) {
            QTimer::singleShot(20, grab);
            return;
        }
        layout = dialog->printer()->pageLayout();
        pdfAction = dialog->findChild<QAction*>("ActPreviewExportPdf") != nullptr;
        pages->fitInView();
        page = pages->grab().toImage();
        dialog->reject();
    };
    QTimer::singleShot(0, grab);
    item->trigger();

    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.margins(QPageLayout::Millimeter).toMargins(), QMargins(10, 10, 10, 10));
    EXPECT_TRUE(pdfAction);
    // The picture in the middle of the preview.
    const QColor middle = page.pixelColor(page.rect().center());
    EXPECT_TRUE(middle.blue() > 150 && middle.red() < 100) << middle.name().toStdString();
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
