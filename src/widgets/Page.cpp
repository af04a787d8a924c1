#include "widgets/Page.h"

#include "widgets/Dialogs.h"

bool LeaveAfterAsking(TPage& page, bool modified) {
    if (!modified) return true;
    switch (dialogs::AskSaveChanges()) {
        case dialogs::EModalResult::Yes: return page.Write();
        case dialogs::EModalResult::No: return true;
        default: return false;
    }
}
