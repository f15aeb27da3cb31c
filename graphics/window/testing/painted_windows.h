// Windows as the toolkit's hook paints them in the window tests: each window has a colour, and
// the hook records every event and fills each exposed rectangle with its window's colour through
// the window's context (the off-screen image while a shadow is composed). The picture the
// screen should show is painted from the tree's rectangles with the painter's algorithm.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/event/gr_event.h"
#include "graphics/window/gr_window.h"

namespace window_testing {

inline constexpr uint32_t kRootColor = 0x403020;

struct PaintedWindow {
    GrWindow record;
    uint32_t color = 0;
    // The shape in screen coordinates, as rectangles.
    std::vector<GrRect> shape;
};

// Installs the hook for its lifetime and records the events it receives.
class PaintingHook {
public:
    PaintingHook();
    ~PaintingHook();
    PaintingHook(const PaintingHook&) = delete;
    PaintingHook& operator=(const PaintingHook&) = delete;

    [[nodiscard]] static std::vector<GrEvent>& events();
    // Fills the exposed rectangle in its window's colour.
    static void Paint(const GrEvent& event);
    // Takes and paints every pending expose; the count.
    static int Drain();

private:
    Platform::ScopedHook<GrEventHook> hook_;
};

// Destroys every window below the root, children first.
void DestroyAll();

// The picture of the tree (its windows' colours, the root's elsewhere), painted bottom to top,
// each window clipped to its ancestors' shapes: rows of red, green and blue bytes.
[[nodiscard]] std::vector<uint8_t> PaintersPicture(int32_t width, int32_t height);
// Whether a screen point lies in a window's shape.
[[nodiscard]] bool InShape(const PaintedWindow& window, int32_t x, int32_t y);

}  // namespace window_testing
