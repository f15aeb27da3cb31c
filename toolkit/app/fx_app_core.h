// FXAppCore: the application core behind FXApp. This file holds its queues: timers (due on the
// monotonic clock, platform/clock.h), chores (first in, first out) and signals (marked pending by
// their handler, delivered by the event loop), with the held queues of a suspended application.
//
// Timer and chore records are recycled through free lists; a handle names its record together
// with the record's use count, so a handle kept after its timer fired or was removed no longer
// matches the record once it serves someone else: removing it only warns.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_object.h"

class FXApp;
class FXDC;
class FXImage;
class FXTheme;
struct FXRectangle;
class FXWindow;
struct GrEvent;
struct GrWindow;

// A screen mode: width, height, depth (bits per pixel) and mode flags.
struct FXScreenMode {
    uint32_t width = 800;
    uint32_t height = 600;
    uint32_t depth = 16;
    uint32_t flags = 0;
    bool operator==(const FXScreenMode&) const = default;
};

// How windows are painted: through their virtual draw, which offers the drawing to the theme
// first (the skinned look), or through drawDefault (the plain look).
enum class FXPaintEntry { kDraw, kDrawDefault };
// The program-wide paint entry, set by the theme choice.
FXPaintEntry fxpaintentry();

// The parts of the application that later floors supply: each maker is null until the floor
// that builds it fills it in.
struct FXAppMakers {
    // The skinned look; without it a plain theme stands in, painted through draw.
    FXTheme* (*themedLook)(FXApp* app) = nullptr;
    // A window's paint pass over a rectangle, on the given device or on one of its own; without
    // the paint devices' floor nothing is painted.
    void (*paintRegion)(FXWindow* window, const FXRectangle& rectangle, FXDC* device) = nullptr;
    // Decodes PNG data into an image with the options (not created); without it the toolkit's
    // createImage makes no image.
    FXImage* (*pngImage)(FXApp* app, const uint8_t* data, uint32_t size,
                         uint32_t options) = nullptr;
    // The window over the whole screen, made when the display opens without a root window
    // set; without it the application has no root until one is set.
    FXWindow* (*rootWindow)(FXApp* app) = nullptr;
};
FXAppMakers& fxappmakers();

struct FXTimerRecord;
struct FXChoreRecord;

// A timer or chore handle; the default one is none.
template <class Record>
struct FXQueueHandle {
    Record* record = nullptr;
    uint32_t serial = 0;
    explicit operator bool() const { return record != nullptr; }
    bool operator==(const FXQueueHandle&) const = default;
};
using FXTimer = FXQueueHandle<FXTimerRecord>;
using FXChore = FXQueueHandle<FXChoreRecord>;

class FXAppCore : public FXObject {
    FXDECLARE_ABSTRACT(FXAppCore)
public:
    explicit FXAppCore(FXApp* app);
    ~FXAppCore() override;
    FXAppCore(const FXAppCore&) = delete;
    FXAppCore& operator=(const FXAppCore&) = delete;

    // The core of the program's application (null before one is made); the signal handlers
    // reach the pending flags through it.
    static FXAppCore* instance();
    FXApp* getApp() const { return app_; }

    FXTimer addTimeout(uint32_t milliseconds, FXObject* target, uint32_t id);
    FXTimer removeTimeout(FXTimer timer);
    FXChore addChore(FXObject* target, uint32_t id);
    FXChore removeChore(FXChore chore);
    // Signal numbers 0 to 63. Both kinds of handler only mark the signal pending and wake the
    // event loop; an immediate signal is delivered by the next cycle like the others (toolkit
    // code does not run inside a signal handler).
    void addSignal(int32_t sig, FXObject* target, uint32_t id, bool immediate, int32_t flags);
    void removeSignal(int32_t sig);

    // Sends every due timer its message; answers 0.
    int32_t handleTimeouts();
    // Runs the first chore; answers whether chores remain.
    int32_t handleChore();
    // Delivers pending signals until a handler answers non-zero (answer 1); 0 when none did.
    int32_t handleSignals();
    // Milliseconds to the first timer (0 when due); false with no timer queued.
    bool timeToNextTimer(uint64_t& milliseconds) const;
    bool hasChores() const { return choreHead_ != nullptr; }
    bool firstTimerDue() const;
    bool signalsPending() const;

    // Takes the timer and chore queues aside, and gives them back after those queued meanwhile.
    void suspendQueues();
    void resumeQueues();
    bool isSuspended() const { return suspended_; }

    // Drops every timer and chore whose target is the object, held ones included.
    void forgetTarget(FXObject* target);

    // Set when a handler answered non-zero: a GUI update pass is due.
    bool refreshRequested() const { return refresh_; }
    void requestRefresh() { refresh_ = true; }
    void clearRefresh() { refresh_ = false; }

    // The argument of timer, chore and signal messages (the current event record).
    void setEventRecord(void* event) { event_ = event; }

    // The display (fx_app_display.cpp).
    bool openDisplay();
    void closeDisplay();
    bool isDisplayOpen() const { return displayOpen_; }
    bool setScreenMode(const FXScreenMode& mode);
    void getScreenMode(FXScreenMode& mode) const { mode = mode_; }
    void applyScreenMode();
    FXTheme* getTheme() const { return theme_; }
    // The theme number asked for with "-theme" (0: by depth).
    void setThemeNumber(uint32_t number) { themeNumber_ = number; }
    FXWindow* getRootWindow() const { return root_; }
    void setRootWindow(FXWindow* root) { root_ = root; }
    // The MDI client over the root window, on which the frames of the top windows live.
    FXWindow* getRootMDIClient() const { return rootClient_; }
    void setRootMDIClient(FXWindow* client) { rootClient_ = client; }
    // The window menu all top-window frames share, made on first use; the root owns it.
    FXWindow* getWindowMenu() const { return windowMenu_; }
    void setWindowMenu(FXWindow* menu) { windowMenu_ = menu; }

    // The window-size signal re-applies the current screen mode.
    int32_t onSignal(FXObject* sender, FXSelector selector, void* argument);

    // The event loop (fx_app_loop.cpp).
    int32_t run();
    void runOneEvent();
    bool peekEvent();
    bool runWhileEvents(FXWindow* window);
    // Marks a loop that runs while work is pending (runWhileEvents; a test's settling loop) for
    // the scope's length. Threads waiting for the GUI lock get it between the turns of the loop;
    // while a drain runs they get it once, until the outermost drain ends, so a thread that
    // queues new work each time it holds the lock cannot keep a drain from ending.
    class DrainScope {
    public:
        explicit DrainScope(FXAppCore& core);
        ~DrainScope();
        DrainScope(const DrainScope&) = delete;
        DrainScope& operator=(const DrainScope&) = delete;

    private:
        FXAppCore& core_;
    };
    int32_t runModal();
    int32_t runModalFor(FXWindow* window);
    int32_t runPopup(FXWindow* window);
    uint32_t runUntil(const volatile uint32_t& condition, bool withInvocation);
    void stop(int32_t value);
    void stopModal(FXWindow* window, int32_t value);
    void stopModal(int32_t value);
    void pushModal(FXWindow* window);
    int32_t popModal(FXWindow* window, bool raise, bool focus);
    bool isModal(FXWindow* window) const;
    FXWindow* getModalWindow() const;
    int32_t getModality() const;
    // One step of the GUI update pass; answers whether it did something.
    bool updatePass();
    void refresh(FXWindow* window = nullptr);
    void forceRefresh();
    void flush();
    void suspend();
    void resume();
    void forgetWindow(FXWindow* window);
    // Input to the window passes the modal state.
    bool inputPermitted(FXWindow* window) const;

    // The event dispatcher (fx_app_dispatch.cpp).
    int32_t dispatchEvent(const GrEvent& event);
    FXWindow* findWindowAt(int32_t rootX, int32_t rootY, bool countOutside) const;
    FXWindow* windowFromSurface(const GrWindow* surface) const;
    FXEvent& event() { return event_record_; }
    uint32_t registerDragType(const FXString& name);
    FXString getDragTypeName(uint32_t type) const;
    // Data exchange by origin: 0 the selection, 1 the clipboard, 2 drag and drop.
    void setOwner(uint32_t origin, FXWindow* window, const uint32_t* types, uint32_t count);
    FXWindow* getOwner(uint32_t origin) const { return exchange_[origin].owner; }
    bool getData(uint32_t origin, FXWindow* requester, uint32_t type, uint8_t*& data,
                 uint32_t& size);
    void setData(uint32_t origin, FXWindow* window, uint32_t type, uint8_t* data, uint32_t size);
    bool getTypes(uint32_t origin, FXWindow* window, uint32_t*& types, uint32_t& count) const;

    // The drag in progress: its source, the surface under the pointer, the suggested and
    // accepted actions, the rectangle within which no motion is sent, whether a motion was.
    struct DragState {
        FXWindow* source = nullptr;
        GrWindow* target = nullptr;
        uint32_t suggested = 0;
        uint32_t accepted = 0;
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool motionSent = false;
    };
    DragState& drag() { return drag_; }

    FXWindow* getFocusWindow() const { return focus_; }
    void setFocusWindow(FXWindow* window) { focus_ = window; }
    FXWindow* getCursorWindow() const { return cursor_; }
    void setCursorWindow(FXWindow* window) { cursor_ = window; }
    FXWindow* getActiveWindow() const { return active_; }
    void setActiveWindow(FXWindow* window) { active_ = window; }
    FXWindow* getGrabWindow() const { return grab_; }
    void setGrabWindow(FXWindow* window) { grab_ = window; }
    FXWindow* getPopupWindow() const { return popup_; }
    void setPopupWindow(FXWindow* window) { popup_ = window; }

private:
    struct Invocation {
        Invocation* outer = nullptr;
        FXWindow* window = nullptr;
        int32_t modality = 0;  // 0 plain, 1 modal, 2 popup
        int32_t code = 0;
        bool done = false;
    };
    struct Exchange {
        FXWindow* owner = nullptr;
        uint32_t* types = nullptr;
        uint32_t count = 0;
    };
    class ScopedInvocation;

    void link(Invocation& invocation, FXWindow* window, int32_t modality);
    void unlink(Invocation& invocation);
    bool nextEvent(GrEvent& event, bool blocking);
    // Runs the loop in a new invocation for the window (null: none) until it is done or the
    // window is hidden; answers the invocation's code.
    int32_t runInvocation(FXWindow* window, int32_t modality);
    void clearExchange(uint32_t origin);
    void crossTo(FXWindow* target);
    // The steps of dispatching one event, by its kind.
    int32_t dispatchKey(const GrEvent& event, bool keyPressBefore);
    int32_t dispatchButton(const GrEvent& event, FXWindow* window);
    void countClick(uint32_t time, uint32_t code, int32_t x, int32_t y);
    int32_t dispatchMotion(const GrEvent& event, FXWindow* window);
    FXWindow* pointerTarget(const GrEvent& event, FXWindow* window, int32_t& x, int32_t& y);
    int32_t dispatchWindowChange(const GrEvent& event, FXWindow* window);
    void paintExposed(const GrEvent& event, FXWindow* window);

    struct SignalEntry {
        FXObject* target = nullptr;
        uint32_t id = 0;
        bool installed = false;
    };

    static void onSignalArrived(int sig);

    FXApp* app_;
    FXTimerRecord* timerHead_ = nullptr;
    FXTimerRecord* timerFree_ = nullptr;
    FXTimerRecord* heldTimers_ = nullptr;
    FXChoreRecord* choreHead_ = nullptr;
    FXChoreRecord* choreFree_ = nullptr;
    FXChoreRecord* heldChores_ = nullptr;
    SignalEntry* signals_ = nullptr;  // 64 entries, made on the first registration
    int32_t signalCount_ = 0;
    std::atomic<bool> pending_[64] = {};
    uint32_t timerPass_ = 0;
    bool suspended_ = false;
    bool refresh_ = true;
    void* event_ = nullptr;
    FXScreenMode mode_;
    bool displayOpen_ = false;
    bool graphicsStarted_ = false;
    uint32_t themeNumber_ = 0;
    FXTheme* theme_ = nullptr;
    FXWindow* root_ = nullptr;
    FXWindow* rootClient_ = nullptr;
    FXWindow* windowMenu_ = nullptr;
    FXEvent event_record_;
    Invocation* invocation_ = nullptr;
    FXWindow* updating_ = nullptr;
    FXWindow* focus_ = nullptr;
    FXWindow* cursor_ = nullptr;
    FXWindow* active_ = nullptr;
    FXWindow* grab_ = nullptr;
    FXWindow* popup_ = nullptr;
    Exchange exchange_[3];
    DragState drag_;
    uint8_t* exchangeData_ = nullptr;
    uint32_t exchangeSize_ = 0;
    FXString dragTypes_[128];
    uint32_t dragTypeCount_ = 2;
    uint32_t keptButtons_ = 0;
    bool lastWasKeyPress_ = false;
    bool grabInside_ = false;
    // Drains running (DrainScope), and whether the outermost one has let waiting threads
    // through already.
    int32_t drains_ = 0;
    bool drainLetThrough_ = false;
};
