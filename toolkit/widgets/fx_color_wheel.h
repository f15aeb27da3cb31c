// FXColorWheel: a disc of hues around the circle and saturations from the centre out, at one
// value, with a spot at the chosen hue and saturation. Pressing or dragging moves the spot and
// tells the target (changed while it moves, command at the release) with the three floats hue,
// saturation and value.
#pragma once

#include <cstdint>

#include "toolkit/widgets/fx_color_parts.h"

class FXImage;

class FXColorWheel : public FXColorPad {
    FXDECLARE(FXColorWheel)
public:
    FXColorWheel(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                 uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                 int32_t padleft = 1, int32_t padright = 1, int32_t padtop = 1,
                 int32_t padbottom = 1);
    ~FXColorWheel() override;

    // Hue in degrees, clamped to 0..360; saturation and value clamped to 0..1.
    void setHue(float hue);
    void setSat(float saturation);
    void setVal(float value);
    int32_t getSpotX() const { return spotx_; }
    int32_t getSpotY() const { return spoty_; }
    // The dial's place inside the wheel and the dial image itself.
    int32_t getDialX() const { return dialx_; }
    int32_t getDialY() const { return dialy_; }
    FXImage* getDial() const { return image_; }

    // Hue and saturation at a point of a dial of `width`; false when the point lies outside the
    // disc (its saturation is then 1) or at the centre (hue and saturation 0).
    static bool hueSatAt(int32_t width, int32_t x, int32_t y, float& hue, float& saturation);
    // The spot of a hue and saturation on a dial of `width`.
    static void spotOf(int32_t width, float hue, float saturation, int32_t& x, int32_t& y);

    void create() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXColorWheel();

private:
    // Renders the dial's pixels at the present value and uploads them.
    void updateDial();
    // The spot from hue and saturation; repaints the old and new spot areas.
    void placeSpot();
    // Moves the spot to a point of the wheel, taking hue and saturation from it.
    void moveSpotTo(int32_t x, int32_t y);
    void updateSpotArea();
    int32_t tell(uint32_t type);

    int32_t spotx_ = 30;
    int32_t spoty_ = 30;
    int32_t dialx_ = 0;
    int32_t dialy_ = 0;
};
