// FXTheme: the pluggable look of the stock widgets. Widgets offer their drawing and some of their
// metrics to the application's theme first; each operation answers true when it did the job and
// false when the widget is to draw its own plain look. This theme answers false to everything
// except the scroll bar size (15 pixels), so it gives the widgets' plain look; the skinned theme
// overrides most operations.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"

class FXDC;
class FXRegion;
class FXWindow;
struct FXRectangle;

class FXTheme {
public:
    FXTheme() = default;
    virtual ~FXTheme() = default;
    FXTheme(const FXTheme&) = delete;
    FXTheme& operator=(const FXTheme&) = delete;

    // Called when the application creates and destroys its windows.
    virtual void create() {}
    virtual void destroy() {}
    // The theme's colour by its own numbering: 0 base, 1 border, 2 hilite, 3 shadow, 4 fore,
    // 5 back, 6 selection fore, 7 selection back.
    virtual bool getSystemColor(FXColor& color, int32_t index);
    virtual bool drawHeader(FXDC* dc, FXWindow* header);
    virtual bool getMDIChildMetrics(FXWindow* child, int32_t& titleHeight);
    virtual bool getMDIChildBorder(FXWindow* child, int32_t& borderWidth);
    virtual bool getMDIChildShape(FXWindow* child, FXRegion& shape);
    virtual bool drawMDIChild(FXDC* dc, FXWindow* child);
    virtual bool layoutMDIChild(FXWindow* child);
    virtual bool getMDIButtonWidth(FXWindow* button, int32_t& width);
    virtual bool getMDIButtonHeight(FXWindow* button, int32_t& height);
    virtual bool drawMDIButton(FXDC* dc, FXWindow* button, int32_t kind);
    virtual bool drawMDIWindowButton(FXDC* dc, FXWindow* button);
    // kind 1 check box, 0 radio button.
    virtual bool getCheckBoxSize(int32_t& size, int32_t kind);
    virtual bool drawCheckButton(FXDC* dc, FXWindow* button, int32_t kind, bool checked);
    // Stores 15 and answers true.
    virtual bool getScrollbarSize(int32_t& size);
    virtual bool drawScrollbar(FXDC* dc, FXWindow* scrollbar, uint32_t partStates,
                               int32_t thumbSize, int32_t thumbPosition);
    virtual bool drawRootMDIClient(FXDC* dc, FXWindow* client);
    virtual bool drawDragCorner(FXDC* dc, FXWindow* corner);
    virtual bool drawProgressBar(FXDC* dc, FXWindow* bar);
    virtual bool updateProgressBar(FXWindow* bar, uint32_t newValue, uint32_t oldValue);
    virtual bool drawTextField(FXDC* dc, const FXRectangle& rectangle);
    virtual bool drawMenuButton(FXDC* dc, FXWindow* button);
    virtual bool drawSpinner(FXDC* dc, FXWindow* field);
    virtual bool drawSlider(FXDC* dc, const FXRectangle& rectangle, FXWindow* slider);
    virtual bool drawFrame(FXDC* dc, FXWindow* frame);
    // When true, buttons, check and radio buttons, menu buttons and scroll bars repaint
    // themselves after pointer crossings and focus changes.
    virtual bool isHotTracking(int32_t kind);
    virtual bool drawMenuTitle(FXDC* dc, FXWindow* title);
    virtual void loadResources() {}
    virtual void freeResources() {}
};
