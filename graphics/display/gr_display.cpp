// Opening and closing the display, its locks, the bell and its accessors.
#include "graphics/display/gr_display.h"

#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <thread>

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

// The turns of the GUI lock between the GUI thread and the threads that wait for it in GrLock.
// The mutex alone favours the thread that releases it and takes it straight back: the GUI thread
// of a busy loop would keep it for good. The GUI thread hands it over at its loop's turns
// (GrLetLockedCallsThrough) and a waiting thread lets the GUI thread take it back first.
struct GuiLockTurns {
    std::mutex mutex;
    std::condition_variable changed;
    // Threads inside GrLock that wait for the GUI lock.
    uint32_t waiting = 0;
    // How often GrLock has given the lock to a thread that did not hold it.
    uint64_t taken = 0;
    // The GUI thread has released the lock for waiting threads (GrLetLockedCallsThrough).
    bool handingOver = false;
    // A thread got the lock handed over, and the GUI thread takes it back next.
    bool guiReturns = false;
};

GuiLockTurns& Turns() {
    static GuiLockTurns turns;
    return turns;
}

// How often this thread holds the GUI lock through GrLock and the display's opening.
thread_local int32_t tHeld = 0;

// The longest the GUI thread waits for a thread it let through, and the longest a thread waits
// in GrLock for the GUI thread to take the lock back: bounds against a thread that is counted
// but takes the lock some other way, never reached in a sound run.
constexpr std::chrono::milliseconds kTurnBound{200};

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
    // Always true: a missing or damaged configuration leaves the built-in fonts.
    (void)GrLoadFontConfig();
    display.active.store(true);
    GrOpenMouse();
    GrMapWindow(GrRootWindow());
    GrInstallSignalHandlers();
    GrGuiLock().lock();
    ++tHeld;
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
        --tHeld;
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

std::recursive_mutex& GrGuiLock() {
    static std::recursive_mutex lock;
    return lock;
}

void GrLock() {
    if (tHeld > 0) {
        GrGuiLock().lock();
        ++tHeld;
        return;
    }
    GuiLockTurns& turns = Turns();
    {
        std::unique_lock<std::mutex> guard(turns.mutex);
        (void)turns.changed.wait_for(guard, kTurnBound, [&turns] { return !turns.guiReturns; });
        ++turns.waiting;
    }
    GrGuiLock().lock();
    ++tHeld;
    {
        const std::lock_guard<std::mutex> guard(turns.mutex);
        --turns.waiting;
        ++turns.taken;
        // A thread that comes back for the lock before the GUI thread has taken it back waits.
        if (turns.handingOver) {
            turns.guiReturns = true;
        }
    }
    turns.changed.notify_all();
}

void GrUnlock(bool wake) {
    if (wake) {
        GrPostWakeUp();
    }
    --tHeld;
    GrGuiLock().unlock();
}

bool GrLetLockedCallsThrough() {
    // Only a thread that holds the lock once can hand it over.
    if (tHeld != 1) {
        return false;
    }
    GuiLockTurns& turns = Turns();
    std::unique_lock<std::mutex> guard(turns.mutex);
    if (turns.waiting == 0) {
        return false;
    }
    const uint64_t before = turns.taken;
    turns.handingOver = true;
    guard.unlock();
    GrGuiLock().unlock();
    guard.lock();
    (void)turns.changed.wait_for(guard, kTurnBound, [&turns, before] {
        return turns.taken != before || turns.waiting == 0;
    });
    turns.guiReturns = true;
    guard.unlock();
    GrGuiLock().lock();
    guard.lock();
    turns.handingOver = false;
    turns.guiReturns = false;
    guard.unlock();
    turns.changed.notify_all();
    return true;
}
