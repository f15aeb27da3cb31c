// FXWindow: the base of every visible element of the toolkit, as far as the application's event
// loop and event dispatcher use it: the window tree, the flag word, the position and size, the
// surface in the graphics layer, and the virtual steps the dispatcher calls.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"

class FXApp;
struct FXRectangle;
struct GrWindow;

// Flag bits.
inline constexpr uint32_t FLAG_SHOWN = 0x1;
inline constexpr uint32_t FLAG_ENABLED = 0x2;
inline constexpr uint32_t FLAG_UPDATE = 0x4;
inline constexpr uint32_t FLAG_FOCUSED = 0x10;
inline constexpr uint32_t FLAG_DIRTY = 0x20;
inline constexpr uint32_t FLAG_RECALC = 0x40;
inline constexpr uint32_t FLAG_SHELL = 0x800;
inline constexpr uint32_t FLAG_WINDOWLESS = 0x800000;
inline constexpr uint32_t FLAG_HAS_WINDOWLESS = 0x4000000;
inline constexpr uint32_t FLAG_CREATED = 0x40000000;

class FXWindow : public FXObject {
    FXDECLARE(FXWindow)
public:
    FXWindow();
    // A child of the parent (last in its list), or with no parent a window of its own (the
    // root); a shell when `shell` is set, owned by `owner`.
    explicit FXWindow(FXApp* app, FXWindow* parent = nullptr, FXWindow* owner = nullptr,
                      uint32_t flags = FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY | FLAG_RECALC);
    ~FXWindow() override;
    FXWindow(const FXWindow&) = delete;
    FXWindow& operator=(const FXWindow&) = delete;

    FXApp* getApp() const { return app_; }
    FXWindow* getParent() const { return parent_; }
    FXWindow* getOwner() const { return owner_; }
    FXWindow* getFirst() const { return first_; }
    FXWindow* getLast() const { return last_; }
    FXWindow* getNext() const { return next_; }
    FXWindow* getPrev() const { return prev_; }
    // The nearest shell at or above the window (the root counts as one).
    FXWindow* getShell() const;
    GrWindow* surface() const { return surface_; }

    uint32_t flags() const { return flags_; }
    void setFlags(uint32_t set) { flags_ |= set; }
    void clearFlags(uint32_t clear) { flags_ &= ~clear; }
    bool shown() const { return (flags_ & FLAG_SHOWN) != 0; }
    bool isShell() const { return (flags_ & FLAG_SHELL) != 0; }
    bool hasFocus() const { return (flags_ & FLAG_FOCUSED) != 0; }
    bool isCreated() const { return (flags_ & FLAG_CREATED) != 0; }
    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }

    // The window is the other or lies inside it.
    bool isChildOf(const FXWindow* ancestor) const;
    // The point given in the other window's coordinates, in this window's.
    void translateCoordinatesFrom(int32_t& toX, int32_t& toY, const FXWindow* from, int32_t fromX,
                                  int32_t fromY) const;

    // Makes the surface (a graphics-layer window under the parent's) unless windowless.
    virtual void create();
    virtual void destroy();
    virtual void resize(int32_t width, int32_t height);
    virtual void position(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void layout();
    // Maps the surface (when laid out) and sets the shown flag.
    virtual void show();
    virtual void hide();
    virtual void setFocus();
    virtual void killFocus();
    virtual void raise();
    // True when (x, y) in the parent's coordinates lies inside the window.
    virtual bool contains(int32_t parentX, int32_t parentY) const;
    // Popups and tooltips answer true: their input passes the modal state.
    virtual bool doesSaveUnder() const;
    // The window's windowless child under the point of its own coordinates, or the window.
    virtual FXWindow* findWindowAt(int32_t x, int32_t y);
    // Paints the rectangle of its own coordinates (the expose of the display back end).
    virtual void paintRegion(const FXRectangle& rectangle);

private:
    friend class FXAppCore;

    FXApp* app_;
    FXWindow* parent_;
    FXWindow* owner_;
    FXWindow* first_ = nullptr;
    FXWindow* last_ = nullptr;
    FXWindow* next_ = nullptr;
    FXWindow* prev_ = nullptr;
    FXWindow* focus_ = nullptr;
    GrWindow* surface_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 1;
    int32_t height_ = 1;
    uint32_t flags_;
};
