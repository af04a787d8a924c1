/*
 * Builds the readings page into the given sheet and the fuel lamp under its own parent, then
 * forwards the main window's calls to them through a private implementation. The page fills the
 * sheet edge to edge, the lamp receives only UpdateLamp and SetAutocalBusy, and each fuel switch
 * sent from the lamp makes the page redraw its switch panel.
 */
#include "app/ReadingsHost.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/readings/FuelLamp.h"
#include "app/readings/ReadingsPage.h"

namespace app {

struct TReadingsHost::TImpl {
    TReadingsPage* Page = nullptr;
    TFuelLamp* Lamp = nullptr;
};

TReadingsHost::TReadingsHost(session::TLink& link, QWidget* sheet, QWidget* lampParent) : impl_(new TImpl) {
    impl_->Page = new TReadingsPage(link, sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(impl_->Page);
    impl_->Lamp = new TFuelLamp(link, lampParent);
    // With the page as the context object, the connection ends when the page is destroyed.
    QObject::connect(impl_->Lamp, &TFuelLamp::FuelSwitched, impl_->Page,
                     [page = impl_->Page] { page->RefreshSwitchPanel(); });
}

QWidget* TReadingsHost::Page() const {
    return impl_->Page;
}
QWidget* TReadingsHost::Lamp() const {
    return impl_->Lamp;
}
void TReadingsHost::Refresh(const session::TPageValues& values) {
    impl_->Page->Refresh(values);
}
void TReadingsHost::RebuildLayout(bool resetSelector) {
    impl_->Page->RebuildLayout(resetSelector);
}
void TReadingsHost::SetPressureSensorInfo(const QString& text) {
    impl_->Page->SetPressureSensorInfo(text);
}

void TReadingsHost::RefreshPressureSensorLayout() {
    impl_->Page->RefreshPressureSensorLayout();
}
void TReadingsHost::RefreshSwitchPanel() {
    impl_->Page->RefreshSwitchPanel();
}
void TReadingsHost::SetLocked(bool locked) {
    impl_->Page->SetLocked(locked);
}
void TReadingsHost::UpdateLamp() {
    impl_->Lamp->Update();
}
void TReadingsHost::SetAutocalBusy(std::function<bool()> busy) {
    impl_->Lamp->AutocalBusy = std::move(busy);
}

// Defaulted here, where TImpl is complete, so that unique_ptr can delete it.
TReadingsHost::~TReadingsHost() = default;

}  // namespace app
