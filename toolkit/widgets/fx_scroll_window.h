// FXScrollWindow: a scroll area that scrolls one ordinary child, its content window (the first
// child after the bars and the corner). The content is narrowed towards its minimum width
// before a horizontal bar is needed, and the page keys scroll it vertically.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_scroll_area.h"

class FXScrollWindow : public FXScrollArea {
    FXDECLARE(FXScrollWindow)
public:
    FXScrollWindow(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                   int32_t w = 0, int32_t h = 0);
    ~FXScrollWindow() override = default;

    // The content window, or null.
    FXWindow* contentWindow() const;

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXScrollWindow() = default;
};
