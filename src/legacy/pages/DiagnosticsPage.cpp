/*
 * Builds the diagnostics page as two tabs, the oscilloscope and the trouble codes, and forwards
 * the page calls to them. Only the oscilloscope takes ticks, with shown true only while the page
 * shows and its tab is current. The trouble codes are read when the page is entered, and again
 * when their tab becomes current on a visible page.
 */
#include "legacy/pages/DiagnosticsPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "legacy/pages/OscilloscopeSheet.h"
#include "legacy/pages/TroubleCodesSheet.h"

namespace oxel {

TDiagnosticsPage::TDiagnosticsPage(TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlDiagnostic"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PgCDiagnostic"));
    layout->addWidget(tabs_);

    osc_ = new TOscilloscopeSheet(link_, files_, tabs_);
    codes_ = new TTroubleCodesSheet(link_, tabs_);
    // The language file finds a sheet's tab by the sheet's name.
    osc_->setObjectName(QStringLiteral("TbSDgnOscyloskop"));
    codes_->setObjectName(QStringLiteral("TbSDgnErrorCodes"));
    // The tab order must match ESheet, which both CurrentSheet's users and the tab signal compare
    // against.
    tabs_->addTab(osc_, QStringLiteral("   Oscyloskop   "));
    tabs_->addTab(codes_, QStringLiteral("   Kody błędów   "));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int sheet) {
        if (isVisible() && sheet == SheetTroubleCodes) codes_->Read();
    });
}

TDiagnosticsPage::~TDiagnosticsPage() = default;

void TDiagnosticsPage::ShowSheet(int sheet) {
    if (sheet >= 0 && sheet < tabs_->count()) tabs_->setCurrentIndex(sheet);
}

int TDiagnosticsPage::CurrentSheet() const { return tabs_->currentIndex(); }

void TDiagnosticsPage::Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
    osc_->Tick(result, snapshot, shown && CurrentSheet() == SheetOscilloscope);
}

// Entering the page reads the codes, whichever sheet shows.
void TDiagnosticsPage::Enter() { codes_->Read(); }

void TDiagnosticsPage::LanguageChanged() {
    osc_->LanguageChanged();
    codes_->LanguageChanged();
}

void TDiagnosticsPage::StopOscilloscope() {
    // Only a running oscilloscope is stopped; otherwise nothing happens.
    if (osc_->Running()) osc_->Stop();
}

}  // namespace oxel
