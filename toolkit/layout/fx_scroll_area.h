// FXScrollArea: the base of widgets whose content is larger than their window. It owns a
// horizontal and a vertical scroll bar and the corner between them, shows the bars the content
// needs, keeps the content offset (0 or negative: the content point (-x, -y) is at the
// viewport's top left) and moves the content when a bar moves. While the pointer is dragged
// near an edge it scrolls by itself on a timer. Derived widgets give the content size and move
// their content through the virtual operations.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/window/fx_composite.h"

inline constexpr uint32_t HSCROLLER_ALWAYS = 0x8000;
inline constexpr uint32_t HSCROLLER_NEVER = 0x10000;
inline constexpr uint32_t HSCROLLING_OFF = HSCROLLER_ALWAYS | HSCROLLER_NEVER;
inline constexpr uint32_t VSCROLLER_ALWAYS = 0x20000;
inline constexpr uint32_t VSCROLLER_NEVER = 0x40000;
inline constexpr uint32_t VSCROLLING_OFF = VSCROLLER_ALWAYS | VSCROLLER_NEVER;
inline constexpr uint32_t SCROLLERS_DONT_TRACK = 0x80000;
inline constexpr uint32_t SCROLLER_MASK = 0xF8000;

// Message ids of the area: its auto-scroll timer and its two bars.
inline constexpr uint32_t ID_AUTOSCROLL = 15;
inline constexpr uint32_t ID_HSCROLLED = 17;
inline constexpr uint32_t ID_VSCROLLED = 18;

class FXScrollArea : public FXComposite {
    FXDECLARE(FXScrollArea)
public:
    FXScrollArea(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                 int32_t w = 0, int32_t h = 0);
    ~FXScrollArea() override;

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    virtual int32_t getViewportHeight();
    virtual int32_t getViewportWidth();
    virtual int32_t getContentWidth();
    virtual int32_t getContentHeight();
    // Stores the new offset and scrolls the viewport by the difference.
    virtual void moveContents(int32_t x, int32_t y);

    void setScrollStyle(uint32_t style);
    uint32_t getScrollStyle() const { return getOptions() & SCROLLER_MASK; }
    bool isHorizontalScrollable() const {
        return (getOptions() & HSCROLLING_OFF) != HSCROLLING_OFF;
    }
    bool isVerticalScrollable() const { return (getOptions() & VSCROLLING_OFF) != VSCROLLING_OFF; }
    // Moves the content to the offset (x, y), 0 or negative, as far as the bars' ranges allow.
    void setPosition(int32_t x, int32_t y);
    void getPosition(int32_t& x, int32_t& y) const {
        x = pos_x;
        y = pos_y;
    }
    FXScrollbar* horizontalScrollBar() const { return horizontal; }
    FXScrollbar* verticalScrollBar() const { return vertical; }
    FXScrollCorner* scrollCorner() const { return corner; }
    int32_t viewportWidth() const { return viewport_w; }
    int32_t viewportHeight() const { return viewport_h; }
    int32_t contentWidth() const { return content_w; }
    int32_t contentHeight() const { return content_h; }
    bool autoScrolling() const { return static_cast<bool>(scrollTimer); }

    // Starts the auto-scroll when the point (viewport coordinates) lies within 10 pixels of an
    // edge the content can still move towards; with `onlyInside` a point outside the viewport
    // never scrolls. Answers whether the area scrolls.
    bool startAutoScroll(int32_t x, int32_t y, bool onlyInside = false);
    void stopAutoScroll();

    int32_t onMouseWheel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHScrollerChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onVScrollerChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHScrollerDragged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onVScrollerDragged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoScroll(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXScrollArea();

    FXScrollbar* horizontal = nullptr;
    FXScrollbar* vertical = nullptr;
    FXScrollCorner* corner = nullptr;
    FXTimer scrollTimer;
    int32_t viewport_w = 1;
    int32_t viewport_h = 1;
    int32_t content_w = 1;
    int32_t content_h = 1;
    int32_t pos_x = 0;
    int32_t pos_y = 0;
    uint8_t scrollFlags = 0;

private:
    // A moved or released bar: the content follows along the axis.
    int32_t followBar(void* argument, bool horizontalBar, bool dragged);
    void removeScrollTimer();
};
