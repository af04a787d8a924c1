/*
 * Works out the wizard's navigation state from a page index and the level reached, where the level
 * is the highest page the wizard has opened. It gives the enabled buttons, the "(n/m)" counter
 * text, the progress bits merged into the controller's markers, the page to start on and the level
 * after "DALEJ".
 */
#include "config/Wizard.h"

#include <algorithm>
#include <cstdio>

namespace config {
namespace {

constexpr uint16_t kPassedAdvanced = 0x0001;  // left beyond page 3
constexpr uint16_t kPassedVerify = 0x0002;    // left beyond page 4
constexpr uint16_t kAutocalDone = 0x0004;
constexpr int kLastEditedPage = static_cast<int>(EWizardPage::Advanced);
constexpr int kVerifyPage = static_cast<int>(EWizardPage::Verify);

}  // namespace

TWizardButtons WizardButtons(int page) {
    TWizardButtons b;
    b.Prev = page > 0;
    // Page 0 gives Prev off with Next, Read and Write on. Page 4 (Verify) gives Next on but Read
    // off, because 4 is past page 3. Page 6 gives only Prev.
    b.Next = page < WizardLastPage;
    // Reading and writing belong to the pages that edit the configuration.
    b.Read = b.Next && page <= kLastEditedPage;
    b.Write = b.Read;
    return b;
}

std::string WizardPageCounter(int page) {
    char text[16];
    // Page 0 gives "(1/7)".
    std::snprintf(text, sizeof text, "(%d/%d)", page + 1, WizardPageCount);
    return text;
}

uint16_t WizardMarkers(uint16_t markers, int wizardLevel) {
    // Bits are only ever set here, never cleared. A level of 4 sets bit 0, and a level of 5 sets
    // bits 0 and 1.
    if (wizardLevel > kLastEditedPage) markers |= kPassedAdvanced;
    if (wizardLevel > kVerifyPage) markers |= kPassedVerify;
    return markers;
}

int WizardStartPage(uint16_t markers, int page, int wizardLevel) {
    // A verified configuration without a completed autocalibration always opens on page 5,
    // whatever the saved page.
    if ((markers & kPassedVerify) != 0 && (markers & kAutocalDone) == 0)
        return static_cast<int>(EWizardPage::AutoCal);
    return std::min(page, wizardLevel);
}

int WizardLevelAfterNext(int page, int wizardLevel) {
    // The level only rises when "DALEJ" is pressed on the page at the level itself, and it is
    // capped at 6. Page 3 at level 3 gives 4, while page 2 at level 4 stays at 4.
    return page == wizardLevel ? std::min(wizardLevel + 1, WizardLastPage) : wizardLevel;
}

}  // namespace config
