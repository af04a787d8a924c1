#include "widgets/Page.h"

#include "widgets/Common.h"

TPollPause::TPollPause(const std::function<bool()>& active, const std::function<void(bool)>& setActive)
    : setActive_(active ? setActive : std::function<void(bool)>{}), wasActive_(active ? active() : false) {
    // Without a way to learn the timer's state it is left alone rather than left stopped.
    if (setActive_) setActive_(false);
}

TPollPause::~TPollPause() {
    if (setActive_) setActive_(wasActive_);
}

bool LeaveAfterAsking(TPage& page, bool modified) {
    return common::ConfirmLeave(modified, [&page] { return page.Write(); });
}
