#pragma once
// What Oxel's main window asks of a page (or of a sheet inside one) besides the shared page
// interface: the reads a tick makes for it while it shows, and every tick's result. The window
// keeps the menus, the status bar and the polling timer.

#include "legacy/link/OxelLink.h"
#include "widgets/Page.h"

namespace oxel {

class TOxelPage : public TPage {
public:
    // The reads of a tick while this page shows.
    virtual TPollPlan Plan() const { return {}; }
    // Every tick, whichever page shows (the oscilloscope samples while it records); shown: this
    // page is the visible one. The snapshot is the link's, taken after the tick.
    virtual void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
        (void)result;
        (void)snapshot;
        (void)shown;
    }
};

}  // namespace oxel
