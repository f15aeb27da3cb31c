// The screen-drawing bracket and the cursor's appearance around it.
#include "graphics/cursor/gr_draw_bracket.h"

#include <mutex>

#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/screen/gr_screen.h"

namespace {

bool Meets(const GrRect& a, const GrRect& b) {
    return !a.isEmpty() && !b.isEmpty() && a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// Whether any span of the region meets the rectangle (the test needs no region of its own).
bool Meets(const GrRegion& area, const GrRect& rect) {
    if (rect.isEmpty()) {
        return false;
    }
    for (int32_t b = 0; b < area.bandCount(); ++b) {
        const GrBand& band = area.bands()[b];
        if (band.bottom <= rect.y1 || band.top >= rect.y2) {
            continue;
        }
        for (int32_t k = 0; k < band.list.count; ++k) {
            if (band.list.spans[k].x1 < rect.x2 && rect.x1 < band.list.spans[k].x2) {
                return true;
            }
        }
    }
    return false;
}

template <class Area>
void Begin(const Area& area) {
    GrScreenLock().lock();
    GrCursorState& state = GrCursors();
    ++state.hideCount;
    if (state.drawn && state.current != nullptr && Meets(area, state.current->drawnRect())) {
        GrRemoveCursor();
    }
}

void BeginRegion(const GrRegion& area) {
    Begin(area);
}

void BeginRect(const GrRect& area) {
    Begin(area);
}

// Before main: the screen contexts bracket their drawing with this one. Whatever shows a cursor
// links this file (the cursor state draws and removes the cursor through it).
constexpr GrDrawBracketHook kBracket{&BeginRegion, &BeginRect, &GrEndDraw};
[[maybe_unused]] const bool gBracketing = (GrDrawBracketSlot().Set(&kBracket), true);

}  // namespace

void GrBeginDraw(const GrRegion& area) {
    Begin(area);
}

void GrBeginDraw(const GrRect& area) {
    Begin(area);
}

void GrEndDraw() {
    GrCursorState& state = GrCursors();
    if (state.hideCount == 1 && state.current != nullptr) {
        int32_t x = 0;
        int32_t y = 0;
        // Read without the mouse mutex, which the lock order forbids under the screen lock.
        GrMousePosition(x, y);
        GrCursor& cursor = *state.current;
        if (state.drawn && (cursor.x() != x || cursor.y() != y)) {
            GrRemoveCursor();
        }
        if (!state.drawn) {
            cursor.setPosition(x, y);
            GrDrawCursor();
        }
    }
    --state.hideCount;
    GrScreenLock().unlock();
}

void GrDrawCursor() {
    const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
    GrCursorState& state = GrCursors();
    if (state.current != nullptr) {
        state.current->draw();
    }
    state.drawn = state.current != nullptr;
}

void GrRemoveCursor() {
    const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
    GrCursorState& state = GrCursors();
    state.drawn = false;
    if (state.current != nullptr) {
        state.current->remove();
    }
}
