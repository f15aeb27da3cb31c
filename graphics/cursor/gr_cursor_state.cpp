// The program's cursor state and screen lock, and the cursor's answer to the mouse.
#include "graphics/cursor/gr_cursor_state.h"

#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_draw_bracket.h"
#include "graphics/event/gr_mouse.h"

namespace {

using ScreenLock = std::lock_guard<std::recursive_mutex>;

// The live cursor: the mouse reader hands every change of the pointer here, and the current
// cursor is drawn, moved and taken off the screen from the reader's thread.
void FollowPointer(GrPointerChange change, int32_t x, int32_t y) {
    const ScreenLock screen(GrScreenLock());
    GrCursorState& cursors = GrCursors();
    switch (change) {
        case GrPointerChange::kReset:
            cursors.drawn = false;
            break;
        case GrPointerChange::kShown:
            if (cursors.hideCount-- == 1) {
                GrDrawCursor();
            }
            break;
        case GrPointerChange::kMoved:
            GrMoveCursor(cursors.current, x, y);
            break;
        case GrPointerChange::kHidden:
            // The hide count the reader's start took is given back, so that the next opening
            // shows the cursor again.
            if (cursors.drawn) {
                GrRemoveCursor();
            }
            ++cursors.hideCount;
            break;
        case GrPointerChange::kForgotten:
            cursors.current = nullptr;
            cursors.drawn = false;
            break;
    }
}

// Before main: whatever opens the mouse links this state, and with it the cursor that follows.
[[maybe_unused]] const bool gFollowing = (GrPointerListenerSlot().Set(&FollowPointer), true);

}  // namespace

std::recursive_mutex& GrScreenLock() {
    static std::recursive_mutex lock;
    return lock;
}

GrCursorState& GrCursors() {
    static GrCursorState state;
    return state;
}
