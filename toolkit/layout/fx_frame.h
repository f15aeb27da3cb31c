// FXFrame: the base of the simple widgets with a border and inner paddings. The frame style is
// the field 0x7000 of the window's options; the border width (0, 1 or 2) always follows it. The
// frame draws its border with one-pixel bands in its four colours.
//
// FXHorizontalSeparator and FXVerticalSeparator are frames that draw one line (or a groove or
// ridge of two) across their middle.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/window/fx_frame_bands.h"
#include "toolkit/window/fx_framed_window.h"
#include "toolkit/window/fx_padded_window.h"

class FXDC;
class FXStream;

// Separator options.
inline constexpr uint32_t SEPARATOR_GROOVE = 0x8000;
inline constexpr uint32_t SEPARATOR_RIDGE = 0x10000;
inline constexpr uint32_t SEPARATOR_LINE = 0x20000;

class FXFrame : public FXFramedWindow<FXPaddedWindow<FXWindow>> {
    FXDECLARE(FXFrame)
public:
    // For loading and the class record: colours 0, border 0, shown.
    FXFrame();
    FXFrame(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
            int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
            int32_t padbottom = 0);

    void setFrameStyle(uint32_t style);

    void setBaseColor(FXColor color);
    void setHiliteColor(FXColor color);
    void setShadowColor(FXColor color);
    void setBorderColor(FXColor color);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    // The border of the present style; style 0 draws nothing.
    void drawFrame(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawFocusRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawBorderRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawSunkenRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawRaisedRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // The theme's drawing when it takes the job, else the frame's own groove.
    void drawGrooveRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawDoubleSunkenRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawDoubleRaisedRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawRidgeRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);

protected:
    // Sets a colour holder to a new value and repaints; nothing when the value is the same.
    void changeColor(FXResourceRef& holder, FXColor color);
};

class FXHorizontalSeparator : public FXFrame {
    FXDECLARE(FXHorizontalSeparator)
public:
    FXHorizontalSeparator() = default;
    FXHorizontalSeparator(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0,
                          int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                          int32_t padtop = 0, int32_t padbottom = 0);

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
};

class FXVerticalSeparator : public FXFrame {
    FXDECLARE(FXVerticalSeparator)
public:
    FXVerticalSeparator() = default;
    FXVerticalSeparator(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0,
                        int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                        int32_t padtop = 0, int32_t padbottom = 0);

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
};
