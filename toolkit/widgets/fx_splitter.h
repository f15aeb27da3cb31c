// FXSplitter: lays its shown children side by side (or one above the other) with a bar of
// fixed thickness between each pair. The last child (the first when reversed) takes what is left.
// Dragging a bar gives the child before it (after it when reversed) more or less room, either at
// once while tracking or through an inverted bar that moves the children on release. The
// orientation can be kept in the window's settings.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_composite.h"

class FXStream;

inline constexpr uint32_t SPLITTER_HORIZONTAL = 0;
inline constexpr uint32_t SPLITTER_VERTICAL = 0x8000;
inline constexpr uint32_t SPLITTER_REVERSED = 0x10000;
inline constexpr uint32_t SPLITTER_TRACKING = 0x20000;
inline constexpr uint32_t SPLITTER_MASK = 0x38000;

class FXSplitter : public FXComposite {
    FXDECLARE(FXSplitter)
public:
    FXSplitter(FXComposite* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
               int32_t w = 0, int32_t h = 0);
    FXSplitter(FXComposite* parent, FXObject* target, uint32_t message, uint32_t options = 0,
               int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXSplitter() override;

    void setBarSize(int32_t size);
    int32_t getBarSize() const { return barsize_; }
    void setSplitterStyle(uint32_t style);
    uint32_t getSplitterStyle() const { return getOptions() & SPLITTER_MASK; }
    // The child whose bar is being dragged (null between drags), and where the bar is.
    FXWindow* draggedChild() const { return window_; }
    int32_t getSplit() const { return split_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void saveSettings() override;
    bool loadSettings() override;

    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusPrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusRight(FXObject* sender, FXSelector selector, void* argument);

    // The settings keys.
    static const FXString& horizontalKey();
    static const FXString& verticalKey();

protected:
    FXSplitter();

private:
    bool vertical() const { return (getOptions() & SPLITTER_VERTICAL) != 0; }
    bool reversed() const { return (getOptions() & SPLITTER_REVERSED) != 0; }
    // The stock cursor of the orientation as the default and the drag cursor.
    void orientationCursors();
    // The shown child whose bar holds the position along the axis, or null.
    FXWindow* findBar(int32_t position) const;
    // The split the pointer asks for, kept inside what the dragged child allows.
    int32_t clampSplit(int32_t wanted) const;
    // Gives the dragged child its new extent and places the children beyond it.
    void moveSplit();
    // Inverts the bar at the present split.
    void drawBar();
    // Walks the children from `start` (forward or backward) for one that takes the focus.
    int32_t walkFocus(bool forward, FXSelector selector, void* argument);

    FXWindow* window_ = nullptr;
    int32_t split_ = 0;
    int32_t offset_ = 0;
    int32_t barsize_ = 4;
    uint32_t initialOptions_ = 0;
};
