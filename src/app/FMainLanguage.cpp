// What the main window does when the language changes: the schema page shows the language's
// picture, the texts that code writes are written again in the new language, the lists keep their
// values and the readings page is laid out for its new captions.

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/FMain.h"
#include "app/SchemaPage.h"
#include "app/readings/FuelLamp.h"
#include "app/readings/ReadingsPage.h"
#include "config/ui/ConfigPage.h"
#include "protocol/DataManager.h"
#include "settings/ui/LanguageMenu.h"
#include "widgets/FPicture.h"
#include "widgets/Page.h"
#include "widgets/ProtocolTraceWindow.h"

namespace {

// The picture window when it exists and is shown (it is made only when first asked for).
TFormPicture* ShownPictureWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* picture = dynamic_cast<TFormPicture*>(window); picture && picture->isVisible())
            return picture;
    return nullptr;
}

}  // namespace

void TFormMain::ConnectLanguageHooks() {
    QWidget* sheet = Sheet("TbSSchema");
    auto* schema = new app::TSchemaPage(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(schema);

    languageMenu_->OnSchemaPicture = [schema](const QImage* picture) { schema->SetPicture(picture); };

    languageMenu_->OnCodeTexts = [this] {
        RefreshPanelTexts();
        lamp_->Update();
        // The caption's notice follows the link; with no polling it stays as it is.
        if (!switches_.Offline) RefreshStatusTexts();
        if (TFormPicture* picture = ShownPictureWindow()) picture->RetranslateTexts();
        if (traceWindow_) traceWindow_->ApplyTexts();
    };

    languageMenu_->OnRefresh = [this] {
        // The configuration lists kept their values and selections through the new texts. A page
        // that shows the controller's configuration unedited is filled again, so every text that
        // follows the record (the power in horse-power, the pressure sensor) is in the new
        // language; edits the user has not written stay as they are.
        if (link_->Snapshot().Link.LinkOk && editable_ && !Modified()) {
            configPage_->Fill();
        } else if (auto* power = configPage_->findChild<QLineEdit*>("EdtKnfPower");
                   power && !power->text().isEmpty()) {
            // The note beside the power field follows the field: set it again in the new unit.
            // (No edit is marked: without an editable link or with the mark already set, the mark
            // does not change.)
            const QString kw = power->text();
            power->setText(QString());
            power->setText(kw);
        }
        // The injector selector takes its new texts; the captions beside it their new widths.
        readings_->RebuildLayout(false);
        for (TPage* page : pages_) page->LanguageChanged();
    };

    // Opening the language menu lists the trouble codes again in the current language (through
    // the trouble-code page's refresh).
    languageMenu_->OnMenuOpened = [this] {
        if (TPage* codes = Page("TbSDgnErrorCodes")) codes->Refresh({});
    };
}
