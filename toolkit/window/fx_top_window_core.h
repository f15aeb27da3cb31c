// The frame of a top window and the core that holds it. There is no window manager on the
// framebuffer: every created top window sits inside a frame the toolkit draws itself (title bar,
// border, window buttons), and its own surface is that of the frame's content window. FXTopFrame
// is what a top window asks of its frame; the frame maker, installed by the frames' own floor,
// builds the frame and its content window for a top window being created.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_window_core.h"
#include "toolkit/paint/fx_rectangle.h"

class FXApp;
class FXIcon;
class FXString;
class FXTopWindow;
class FXWindow;

// Commands a top window sends its frame.
inline constexpr uint32_t ID_FRAME_CONTEXT_MENU = 35;
inline constexpr uint32_t ID_FRAME_MAXIMIZE = 44;
inline constexpr uint32_t ID_FRAME_MINIMIZE = 45;
inline constexpr uint32_t ID_FRAME_RESTORE = 46;

class FXTopFrame {
public:
    virtual ~FXTopFrame() = default;

    // The frame as a window: it is created, shown, hidden, raised and lowered as one, and gets
    // the focus messages, the frame commands above and the dispose message that ends it. Its
    // parent arranges the frames and is told when one moves.
    virtual FXWindow* frameWindow() = 0;
    // The window whose surface the top window takes as its own.
    virtual FXWindow* contentWindow() = 0;

    // Moves and sizes the frame so that its content covers the rectangle (screen coordinates).
    virtual void placeAroundContent(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // Grows the rectangle's width and height by the frame's decorations.
    virtual void contentToFrame(FXRectangle& rectangle) = 0;
    // Moves and sizes the frame itself (its decorations included).
    virtual void placeFrame(int32_t x, int32_t y, int32_t w, int32_t h) = 0;

    // The maximised state of a top window (the frame covers the screen), and the minimised one.
    virtual bool isFull() const = 0;
    virtual bool isMinimized() const = 0;
    // Without telling the top window: restoring is the frame's own command.
    // Answer whether the state changed.
    virtual bool maximize(bool notify) = 0;
    virtual bool minimize(bool notify) = 0;
    // The frame's rectangle to go back to when it is restored.
    virtual FXRectangle getNormalRectangle() const = 0;
    virtual void setNormalRectangle(const FXRectangle& rectangle) = 0;

    virtual void setTitle(const FXString& title) = 0;
    virtual void setIcon(FXIcon* icon) = 0;
    // The decoration bits of the top window's options; the frame shows its title bar, buttons
    // and border by them.
    virtual void setDecorations(uint32_t decorations) = 0;
    // The menu the frame's window button opens (null: none).
    virtual void setWindowMenu(FXWindow* menu) { (void)menu; }
    virtual FXWindow* getWindowMenu() const { return nullptr; }
};

// Builds the frame (hidden, not created) and its content window for the top window.
using FXTopFrameMaker = FXTopFrame* (*)(FXTopWindow* window);
// Builds the window menu the frames share, owned by the root window and sending to the root MDI
// client.
using FXWindowMenuMaker = FXWindow* (*)(FXApp* app);

// The core of every top window: the window core with its frame and content window, both null
// until the window is created.
class FXTopWindowCore : public FXWindowCore {
public:
    FXTopWindowCore(FXDrawable* owner, const FXDrawableCore& other) : FXWindowCore(owner, other) {}

    // The maker of frames; null until the frames' floor installs one (tests install theirs).
    static FXTopFrameMaker& frameMaker();
    // The maker of the shared window menu; null until the window menu's floor installs one.
    static FXWindowMenuMaker& windowMenuMaker();

    // The application's window menu of frames, made on first use and kept in the application
    // core (the root window owns it); null while no menu maker is installed.
    FXWindow* getWindowMenu() const;

    FXTopFrame* frame = nullptr;
    FXWindow* content = nullptr;
};
