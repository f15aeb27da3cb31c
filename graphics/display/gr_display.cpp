// Opening and closing the display, its locks, the bell and its accessors.
#include "graphics/display/gr_display.h"

#include <fcntl.h>

#include <cstdio>

#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/display/gr_crash_handler.h"
#include "graphics/display/gr_display_state.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/font/gr_font_config.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"
#include "platform/framebuffer.h"
#include "platform/vga.h"

namespace {

constexpr const char* kFramebuffers[] = {"/dev/fb0", "/dev/fb/0", "/devfs/fb/0"};

// The whole screen in black.
void ClearScreen(GrDisplayState& display) {
    if (display.screen != nullptr) {
        display.screen->setForeground(0);
        display.screen->fillRegion(GrRegion(GrRect{0, 0, display.width_, display.height_}));
    }
}

}  // namespace

GrDisplayState& GrDisplay() {
    static GrDisplayState display;
    return display;
}

bool GrOpenDisplay(int32_t& width, int32_t& height, int32_t& depth, int32_t) {
    GrDisplayState& display = GrDisplay();
    if (display.open.load()) {
        return false;
    }
    for (const char* path : kFramebuffers) {
        if (display.framebuffer >= 0) {
            break;
        }
        display.framebuffer = Platform::Framebuffer::Open(path, O_RDWR);
    }
    if (display.framebuffer < 0) {
        return false;
    }
    display.portAccess = Platform::Vga::Seam().IoPerm(Platform::kVgaGraphicsIndex, 2, 1) == 0;
    if (!GrOpenWakeUps()) {
        GrCloseWakeUps();
        return false;
    }
    // Without a keyboard the display still opens.
    (void)GrOpenKeyboard();
    if (!GrInitVideoMode(width, height, depth)) {
        // Nothing of this attempt stays: a retry starts afresh (the device stays open for it).
        GrCloseKeyboard();
        GrCloseWakeUps();
        return false;
    }
    (void)GrLoadFontConfig();
    display.active.store(true);
    GrOpenMouse();
    GrMapWindow(GrRootWindow());
    GrInstallSignalHandlers();
    GrGuiLock().lock();
    display.guiThread = std::this_thread::get_id();
    display.open.store(true);
    ClearScreen(display);
    width = display.width_;
    height = display.height_;
    depth = display.depth_;
    return true;
}

void GrCloseDisplay() {
    GrDisplayState& display = GrDisplay();
    if (!display.open.load()) {
        return;
    }
    ClearScreen(display);
    GrCloseMouse();
    {
        // Also when the console was away (which hides the cursor once more): the next opening
        // starts hidden until its mouse reader runs, as the first did.
        const std::lock_guard<std::recursive_mutex> screen(GrScreenLock());
        GrCursors().hideCount = 1;
        GrCursors().drawn = false;
    }
    GrCloseKeyboard();
    GrResetWindows();
    display.active.store(false);
    GrEndVideoMode();
    GrFreeFontConfig();
    GrRemoveSignalHandlers();
    Platform::Framebuffer::Close(display.framebuffer);
    display.framebuffer = -1;
    display.open.store(false);
    // Only the thread that opened the display holds the lock it took.
    if (display.guiThread == std::this_thread::get_id()) {
        GrGuiLock().unlock();
    }
    display.guiThread = std::thread::id();
    GrCloseWakeUps();
}

bool GrChangeVideoMode(const int32_t* width, const int32_t* height, const int32_t* depth) {
    const GrDisplayState& display = GrDisplay();
    return display.open.load() && width != nullptr && height != nullptr && depth != nullptr &&
           *width == display.width_ && *height == display.height_ && *depth == display.depth_;
}

bool GrDisplayOpen() {
    return GrDisplay().open.load();
}

bool GrDisplayActive() {
    return GrDisplay().active.load();
}

std::recursive_mutex& GrGuiLock() {
    static std::recursive_mutex lock;
    return lock;
}

void GrLock() {
    GrGuiLock().lock();
}

void GrUnlock(bool wake) {
    if (wake) {
        GrPostWakeUp();
    }
    GrGuiLock().unlock();
}

void GrBeep() {
    std::fputc(7, stdout);
    std::fflush(stdout);
}

int64_t GrScreenLineLength() {
    return GrDisplay().lineLength;
}

uint8_t* GrScreenAddress() {
    return GrDisplay().address;
}

int32_t* GrScreenDitherRows() {
    return GrDisplay().lineBuffer.get();
}

uint64_t GrScreenMemoryLength() {
    return GrDisplay().mappingLength;
}

GrScreenContextCreator GrScreenContextFactory() {
    return GrDisplay().screenFactory;
}
