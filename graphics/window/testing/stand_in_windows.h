// A stand-in for the window tree in tests: a root window and nothing below it, whose exposes are
// scripted. It records what the display asks of the tree.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "graphics/event/gr_event.h"
#include "graphics/window/gr_window.h"

// The stand-in's window record.
struct GrWindow {
    int id = 0;
};

namespace gr_testing {

struct WindowTree {
    GrWindow root{0};
    bool rootMapped = false;
    int32_t width = 0;
    int32_t height = 0;
    int sizeChanges = 0;
    int resets = 0;
    // Forced invalidations of the root.
    int rootRepaints = 0;
    // Handed out by GrNextExpose while the display is active.
    std::deque<GrEvent> exposes;
    // The window under a screen point; by default the root inside the screen, none outside.
    std::function<GrWindow*(int32_t x, int32_t y)> windowAt;
};

// Back to the default tree, nothing recorded.
void ResetWindowTree();
[[nodiscard]] WindowTree& Windows();

}  // namespace gr_testing
