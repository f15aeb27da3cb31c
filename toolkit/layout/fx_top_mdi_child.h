// The frames of top windows. There is no window manager on the framebuffer: every created top
// window sits inside an FXTopMDIChild, an MDI child of the root MDI client that gives it a title
// bar, a border, the window buttons and menu, moving, sizing, maximising and minimising. The
// top window's own surface is that of an FXDummyContentWindow, the frame's content window.
// Focus, activation, raising and closing travel between the frame and its top window; the frame
// never closes on its own.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/window/fx_top_window.h"

class FXDummyContentWindow;

// The frame's own options: its top window's decorations and title font, in top-window style.
inline constexpr uint32_t TOP_FRAME_OPTIONS = 0x1FE0800;

class FXTopMDIChild : public FXMDIChild, public FXTopFrame {
    FXDECLARE(FXTopMDIChild)
public:
    // A hidden frame around the top window's rectangle, with its content window.
    FXTopMDIChild(FXMDIClient* client, FXTopWindow* window, const FXString& title, FXIcon* icon,
                  FXPopup* menu, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h);

    FXTopWindow* topWindow() const { return window_; }

    // What the top window asks of its frame.
    FXWindow* frameWindow() override { return this; }
    FXWindow* contentWindow() override;
    void placeAroundContent(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void contentToFrame(FXRectangle& rectangle) override;
    void placeFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
    bool isFull() const override { return (getOptions() & MDI_STATE_FULL) != 0; }
    bool isMinimized() const override { return FXMDIChild::isMinimized(); }
    bool maximize(bool notify) override { return FXMDIChild::maximize(notify); }
    bool minimize(bool notify) override { return FXMDIChild::minimize(notify); }
    FXRectangle getNormalRectangle() const override;
    void setNormalRectangle(const FXRectangle& rectangle) override;
    void setTitle(const FXString& title) override { FXMDIChild::setTitle(title); }
    void setIcon(FXIcon* icon) override { FXMDIChild::setIcon(icon); }
    void setDecorations(uint32_t decorations) override { FXMDIChild::setDecorations(decorations); }
    void setWindowMenu(FXWindow* menu) override;
    FXWindow* getWindowMenu() const override;

    void create() override;
    void layout() override;
    // The top window's rectangle follows the frame at once, also while no layout comes (a
    // modal loop's update pass does not reach the frames).
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void setFocus() override;
    void killFocus() override;
    // The top window's minimum sizes grown by the frame's decorations.
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getMinimumHeight() override;
    // Nothing when only the top window's own dialogs are above the frame; otherwise the frame
    // comes to the top and its top window's dialogs follow it.
    void raise() override;

    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCloseQuery(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeselected(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTopMDIChild() = default;

private:
    // The owned-shells command for the top window (hide, show, raise, select, deselect).
    void tellOwnedShells(uintptr_t code);
    // The top window's rectangle follows the content's place on the screen.
    void followContent();

    FXTopWindow* window_ = nullptr;
    FXDummyContentWindow* content_ = nullptr;
    bool following_ = false;
};

// The frame's content window: a plain child of the frame whose surface the top window takes as
// its own. Focus arriving at it is the top window's.
class FXDummyContentWindow : public FXWindow {
    FXDECLARE(FXDummyContentWindow)
public:
    FXDummyContentWindow(FXWindow* frame, FXTopWindow* window);
    ~FXDummyContentWindow() override;

    FXTopWindow* topWindow() const { return window_; }
    // The surface belongs to the top window: the content window only lets go of it.
    void destroy() override;
    void detach() override;

    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXDummyContentWindow() = default;

private:
    FXTopWindow* window_ = nullptr;
};
