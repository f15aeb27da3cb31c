/*
 * Defines the window tree's functions over one static record that tests script and read. A test
 * program links either these or the real tree's, since both define the same names.
 */
#include "graphics/window/testing/stand_in_windows.h"

#include "graphics/display/gr_display.h"

namespace gr_testing {

WindowTree& Windows() {
    static WindowTree tree;
    return tree;
}

void ResetWindowTree() {
    // Also drops scripted exposes and windowAt, while the root keeps its address.
    Windows() = WindowTree{};
}

}  // namespace gr_testing

GrWindow* GrRootWindow() {
    return &gr_testing::Windows().root;
}

void GrSetScreenSize(int32_t width, int32_t height) {
    gr_testing::WindowTree& tree = gr_testing::Windows();
    tree.width = width;
    tree.height = height;
    ++tree.sizeChanges;
}

void GrMapWindow(GrWindow* window) {
    if (window == GrRootWindow()) {
        gr_testing::Windows().rootMapped = true;
    }
}

void GrResetWindows() {
    gr_testing::WindowTree& tree = gr_testing::Windows();
    tree.rootMapped = false;
    ++tree.resets;
}

void GrInvalidateWindow(GrWindow* window, bool force) {
    if (window == GrRootWindow() && force) {
        ++gr_testing::Windows().rootRepaints;
    }
}

GrWindow* GrWindowAt(int32_t x, int32_t y, bool) {
    gr_testing::WindowTree& tree = gr_testing::Windows();
    if (tree.windowAt) {
        return tree.windowAt(x, y);
    }
    // With the default size of 0 by 0, no point hits the root.
    return x >= 0 && y >= 0 && x < tree.width && y < tree.height ? &tree.root : nullptr;
}

bool GrNextExpose(GrEvent* event) {
    gr_testing::WindowTree& tree = gr_testing::Windows();
    // While the display is inactive, exposes stay queued.
    if (!GrDisplayActive() || tree.exposes.empty()) {
        return false;
    }
    // A null event only asks whether one is pending and leaves it in the queue.
    if (event != nullptr) {
        *event = tree.exposes.front();
        tree.exposes.pop_front();
    }
    return true;
}

bool GrScreenNeedsPaint() {
    return !gr_testing::Windows().exposes.empty();
}
