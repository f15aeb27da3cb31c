// The window tree's global state, shared by the tree's operations and its exposes.
#pragma once

#include "graphics/region/gr_rect.h"
#include "graphics/region/gr_region.h"
#include "graphics/window/gr_window.h"

struct GrWindowTreeState {
    GrWindow root;
    // What is painted already.
    GrRegion valid;
    GrRect screen;
};

[[nodiscard]] GrWindowTreeState& GrWindowTree();
// Sends the event through the hook; nothing while none is installed (the display maps the root
// before the toolkit installs its hook).
void GrSendWindowEvent(const GrEvent& event);
// Clears the invalidated flag of the window and of its invalidated descendants, descending only
// through invalidated windows.
void GrClearInvalidated(GrWindow* window);
