// FXColorBar: a strip of the values of one hue and saturation, from black to the full colour
// (left to right, or bottom to top when vertical), with a marker at the chosen value. Pressing
// or dragging moves the marker and tells the target (changed while it moves, command at the
// release) with the three floats hue, saturation and value.
#pragma once

#include <cstdint>

#include "toolkit/widgets/fx_color_parts.h"

class FXImage;

inline constexpr uint32_t COLORBAR_HORIZONTAL = 0;
inline constexpr uint32_t COLORBAR_VERTICAL = 0x8000;

class FXColorBar : public FXColorPad {
    FXDECLARE(FXColorBar)
public:
    FXColorBar(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
               uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
               int32_t padleft = 1, int32_t padright = 1, int32_t padtop = 1,
               int32_t padbottom = 1);
    ~FXColorBar() override;

    // Hue in degrees, clamped to 0..360; saturation and value clamped to 0..1.
    void setHue(float hue);
    void setSat(float saturation);
    void setVal(float value);
    void setBarStyle(uint32_t style);
    uint32_t getBarStyle() const { return getOptions() & COLORBAR_VERTICAL; }
    FXImage* getBar() const { return image_; }
    // Where the bar image lies inside the widget.
    int32_t getBarX() const;
    int32_t getBarY() const;

    void create() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXColorBar();

private:
    bool vertical() const { return (getOptions() & COLORBAR_VERTICAL) != 0; }
    // Renders the bar's pixels for the present hue and saturation and uploads them.
    void updateBar();
    // The value under a pointer point; a change repaints and tells the target.
    void valueFromPointer(int32_t x, int32_t y);
};
