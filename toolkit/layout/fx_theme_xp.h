// FXThemeXP: the skinned look. It draws check and radio buttons, progress bars, MDI children,
// drag corners, text and spinner fields and the MDI desktop from skin images, and answers the
// related metrics. Every theme shares one table of 34 skins: the first theme made decodes them,
// the last one deleted frees them.
//
// The display back end makes it through the application's themed-look maker, which this file
// fills before main.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_theme.h"

class FXApp;
class FXImage;

class FXThemeXP : public FXTheme {
public:
    static constexpr int32_t kSkins = 34;

    explicit FXThemeXP(FXApp* app);
    ~FXThemeXP() override;

    void create() override;
    void destroy() override;
    bool getSystemColor(FXColor& color, int32_t index) override;
    bool drawHeader(FXDC* dc, FXWindow* header) override;
    bool getMDIChildMetrics(FXWindow* child, int32_t& titleHeight) override;
    bool getMDIChildBorder(FXWindow* child, int32_t& borderWidth) override;
    bool getMDIChildShape(FXWindow* child, FXRegion& shape) override;
    bool drawMDIChild(FXDC* dc, FXWindow* child) override;
    bool getMDIButtonWidth(FXWindow* button, int32_t& width) override;
    bool drawMDIButton(FXDC* dc, FXWindow* button, int32_t kind) override;
    bool drawMDIWindowButton(FXDC* dc, FXWindow* button) override;
    bool layoutMDIChild(FXWindow* child) override;
    bool getMDIButtonHeight(FXWindow* button, int32_t& height) override;
    bool getCheckBoxSize(int32_t& size, int32_t kind) override;
    bool drawCheckButton(FXDC* dc, FXWindow* button, int32_t kind, bool checked) override;
    bool getScrollbarSize(int32_t& size) override;
    bool drawScrollbar(FXDC* dc, FXWindow* scrollbar, uint32_t partStates, int32_t thumbSize,
                       int32_t thumbPosition) override;
    bool drawRootMDIClient(FXDC* dc, FXWindow* client) override;
    bool drawDragCorner(FXDC* dc, FXWindow* corner) override;
    bool drawProgressBar(FXDC* dc, FXWindow* bar) override;
    bool updateProgressBar(FXWindow* bar, uint32_t newValue, uint32_t oldValue) override;
    bool drawTextField(FXDC* dc, const FXRectangle& rectangle) override;
    bool drawSpinner(FXDC* dc, FXWindow* field) override;
    bool drawMenuButton(FXDC* dc, FXWindow* button) override;
    bool drawMenuTitle(FXDC* dc, FXWindow* title) override;
    bool drawSlider(FXDC* dc, const FXRectangle& rectangle, FXWindow* slider) override;
    bool drawFrame(FXDC* dc, FXWindow* frame) override;
    bool isHotTracking(int32_t kind) override;
    void loadResources() override;
    void freeResources() override;

    // The shared skin (null while no theme lives).
    static FXImage* skin(int32_t index);
    // Themes using the table.
    static int32_t users();
    // The number of filled progress chunks and the right edge of chunk k for a bar of width w
    // (both in 64 bits: sector counts pass 2^32 / n).
    static int32_t filledChunks(int32_t places, uint32_t value, uint32_t total);

private:
    FXApp* app_;
};
