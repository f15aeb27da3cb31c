#include "graphics/display/gr_console_switch.h"

#include <linux/vt.h>

#include <mutex>

#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/cursor/gr_draw_bracket.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/gr_display_state.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"

namespace {

// The console's answer through the keyboard that owns it; the bell when it fails.
void Answer(int answer) {
    GrKeyboard* keyboard = GrProgramKeyboard();
    if (keyboard == nullptr || !keyboard->answerConsoleSwitch(answer)) {
        GrBeep();
    }
}

}  // namespace

void GrAnswerConsoleSwitch() {
    if (!GrTakeConsoleSwitchRequest() || !GrDisplayOpen()) {
        return;
    }
    GrDisplayState& display = GrDisplay();
    if (display.active.load()) {
        {
            const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
            // Hidden while away: neither drawing nor the mouse puts the cursor back.
            ++GrCursors().hideCount;
            if (GrCursors().drawn) {
                GrRemoveCursor();
            }
        }
        display.active.store(false);
        Answer(1);
        return;
    }
    Answer(VT_ACKACQ);
    display.active.store(true);
    if (GrKeyboard* keyboard = GrProgramKeyboard()) {
        keyboard->resync();
    }
    GrInvalidateWindow(GrRootWindow(), true);
    const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
    GrCursorState& cursors = GrCursors();
    if (--cursors.hideCount == 0 && cursors.current != nullptr) {
        // Where the pointer went while away.
        int32_t x = 0;
        int32_t y = 0;
        GrMousePosition(x, y);
        cursors.current->setPosition(x, y);
        GrDrawCursor();
    }
}
