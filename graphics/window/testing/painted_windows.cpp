/*
 * Paints test windows in flat colours and works out separately what the screen should show. Events
 * reach a plain function that records them and paints exposes at once, while Drain pulls pending
 * exposes and paints them the same way. The expected picture uses the tree only for stacking and
 * mapping and takes shapes from the test's own rectangles, so a wrong region in the tree shows up
 * as a difference.
 */
#include "graphics/window/testing/painted_windows.h"

#include <gtest/gtest.h>

#include "graphics/context/gr_context.h"
#include "graphics/region/gr_region.h"

namespace window_testing {
namespace {

void Hook(const GrEvent& event) {
    PaintingHook::events().push_back(event);
    if (event.type == kGrExpose) {
        PaintingHook::Paint(event);
    }
}

void Fill(std::vector<uint8_t>& rgb, int32_t width, int32_t height, const GrWindow* window,
          const std::vector<const PaintedWindow*>& ancestors) {
    // An unmapped window hides its whole subtree, so the recursion stops here.
    if (!window->mapped()) {
        return;
    }
    const auto* painted = static_cast<const PaintedWindow*>(window->owner);
    std::vector<const PaintedWindow*> chain = ancestors;
    // A window without an owner paints nothing and adds no clip for its children.
    if (painted != nullptr) {
        chain.push_back(painted);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                bool inside = true;
                for (const PaintedWindow* up : chain) {
                    inside = inside && InShape(*up, x, y);
                }
                if (inside) {
                    // Three bytes a pixel, red from the colour's lowest byte: at width 10, point
                    // (2, 1) starts at byte 36.
                    uint8_t* pixel = rgb.data() + 3 * (static_cast<size_t>(y) * width + x);
                    pixel[0] = static_cast<uint8_t>(painted->color);
                    pixel[1] = static_cast<uint8_t>(painted->color >> 8);
                    pixel[2] = static_cast<uint8_t>(painted->color >> 16);
                }
            }
        }
    }
    // Bottom to top.
    for (const GrWindow* child = window->lastChild; child != nullptr; child = child->previous) {
        Fill(rgb, width, height, child, chain);
    }
}

void DestroyBelow(GrWindow* window) {
    // Ends only because GrDestroyWindow unlinks the child, which brings the next one to the front.
    while (GrWindow* child = window->firstChild) {
        DestroyBelow(child);
        GrDestroyWindow(child);
    }
}

}  // namespace

PaintingHook::PaintingHook() : hook_(GrEventHookSlot(), &Hook) {
    events().clear();
}

PaintingHook::~PaintingHook() {
    events().clear();
}

std::vector<GrEvent>& PaintingHook::events() {
    // Static because the hook is a plain function with no instance to reach; the constructor and
    // destructor empty it so that events do not carry over between tests.
    static std::vector<GrEvent> list;
    return list;
}

void PaintingHook::Paint(const GrEvent& event) {
    const auto* painted = static_cast<const PaintedWindow*>(event.window->owner);
    GrContext* context = GrWindowContext(event.window);
    ASSERT_NE(context, nullptr);
    context->setForeground(painted != nullptr ? painted->color : kRootColor);
    context->fillRegion(GrRegion(event.rect));
    // The redirect context belongs to the window and must outlive this call; another context was
    // obtained for this paint and is freed here.
    if (context != event.window->redirect) {
        delete context;
    }
}

int PaintingHook::Drain() {
    int count = 0;
    GrEvent event;
    while (GrNextExpose(&event)) {
        Paint(event);
        ++count;
    }
    return count;
}

void DestroyAll() {
    DestroyBelow(GrRootWindow());
}

bool InShape(const PaintedWindow& window, int32_t x, int32_t y) {
    for (const GrRect& r : window.shape) {
        // Right and bottom edges are outside: a rectangle from 0 to 10 holds 0 and 9 but not 10.
        if (x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2) {
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> PaintersPicture(int32_t width, int32_t height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = static_cast<uint8_t>(kRootColor);
        rgb[i + 1] = static_cast<uint8_t>(kRootColor >> 8);
        rgb[i + 2] = static_cast<uint8_t>(kRootColor >> 16);
    }
    Fill(rgb, width, height, GrRootWindow(), {});
    return rgb;
}

}  // namespace window_testing
