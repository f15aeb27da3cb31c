// The program's cursor state and screen lock.
#include "graphics/cursor/gr_cursor_state.h"

std::recursive_mutex& GrScreenLock() {
    static std::recursive_mutex lock;
    return lock;
}

GrCursorState& GrCursors() {
    static GrCursorState state;
    return state;
}
