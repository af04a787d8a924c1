/*
 * Builds the calibration page as a tab widget of three sheets that share the page's link and file
 * hooks, and routes the page-level calls to them. Each Tick goes to every sheet with its own shown
 * flag, so a running autocalibration keeps advancing while another sheet or page shows. The map
 * sheet's auto refresh follows whether the map tab is current on a visible page. A fit from the
 * map sheet goes to the model sheet, which is then brought to the front.
 */
#include "legacy/pages/CalibrationPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "legacy/pages/AutocalSheet.h"
#include "legacy/pages/MapSheet.h"
#include "legacy/pages/ModelSheet.h"

namespace oxel {

TCalibrationPage::TCalibrationPage(TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlCalibration"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PgCCalibration"));
    layout->addWidget(tabs_);

    autocal_ = new TAutocalSheet(link_, tabs_);
    model_ = new TModelSheet(link_, files_, tabs_);
    // The model and map sheets keep a reference to files_, a member of the page, so the hooks live
    // as long as the sheets do.
    map_ = new TMapSheet(link_, files_, tabs_);
    // The language file finds a sheet's tab by the sheet's name.
    autocal_->setObjectName(QStringLiteral("TbSCalAuto"));
    model_->setObjectName(QStringLiteral("TbSCalModel"));
    map_->setObjectName(QStringLiteral("TbSCalMap"));
    // The tab order must match ESheet, because CurrentSheet's index is compared with SheetAutocal,
    // SheetModel and SheetMap.
    tabs_->addTab(autocal_, QStringLiteral("   Autokalibracja   "));
    tabs_->addTab(model_, QStringLiteral("    Modelowanie   "));
    tabs_->addTab(map_, QStringLiteral("         Mapa          "));

    map_->Fitted = [this](const std::vector<QPointF>& points) {
        model_->SetFit(points);
        ShowSheet(SheetModel);
    };
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
        // Leaving the map tab stops its auto refresh even while the page is hidden; on a visible
        // page, changing tabs runs Enter again, so picking the model tab reads the model.
        map_->SetShown(isVisible() && CurrentSheet() == SheetMap);
        if (isVisible()) Enter();
    });
}

TCalibrationPage::~TCalibrationPage() = default;

void TCalibrationPage::ShowSheet(int sheet) {
    // An index outside the tabs is ignored and the current sheet stays.
    if (sheet >= 0 && sheet < tabs_->count()) tabs_->setCurrentIndex(sheet);
}

int TCalibrationPage::CurrentSheet() const { return tabs_->currentIndex(); }

TPollPlan TCalibrationPage::Plan() const {
    TPollPlan plan;
    plan.AutocalibrationPage = CurrentSheet() == SheetAutocal;
    plan.MapPage = CurrentSheet() == SheetMap;
    return plan;
}

void TCalibrationPage::Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
    const int sheet = CurrentSheet();
    autocal_->Tick(result, snapshot, shown && sheet == SheetAutocal);
    model_->Tick(result, snapshot, shown && sheet == SheetModel);
    // SetShown comes before the map's Tick so the auto refresh follows the current tab on every
    // tick.
    map_->SetShown(shown && sheet == SheetMap);
    map_->Tick(result, snapshot, shown && sheet == SheetMap);
}

void TCalibrationPage::Enter() {
    map_->SetShown(CurrentSheet() == SheetMap);
    if (CurrentSheet() == SheetModel) model_->Read();
}

void TCalibrationPage::Fill() { model_->ShowModel(ModelOf(link_.Record())); }

void TCalibrationPage::Clear() { map_->SetShown(false); }

void TCalibrationPage::LanguageChanged() {
    autocal_->LanguageChanged();
    model_->LanguageChanged();
    map_->LanguageChanged();
}

}  // namespace oxel
