// FXPaintBase: the recorded drawing state of a device context, with the getters that answer
// it. The setters that only record are here; the paint device overrides those that also change
// its graphics-layer context.
#pragma once

#include "toolkit/paint/fx_dc.h"

// Still abstract: drawing, clipping and setters such as setForeground stay pure virtual. The
// getters read the protected fields directly, so a derived class that changes a field changes what
// its getter answers.
class FXPaintBase : public FXDC {
public:
    // A null application is fatal.
    explicit FXPaintBase(FXApp* app);

    FXColor getForeground() const override { return foreground_; }
    FXColor getBackground() const override { return background_; }
    void setDashes(uint32_t, const int16_t*, uint32_t) override {}
    // Points into this object, so it lives no longer than the context and shows later changes to
    // the array; getDashLength tells how many entries count.
    const int16_t* getDashPattern() const override { return dashes_; }
    uint32_t getDashOffset() const override { return dashOffset_; }
    uint32_t getDashLength() const override { return dashLength_; }
    void setLineWidth(uint32_t) override {}
    uint32_t getLineWidth() const override { return lineWidth_; }
    void setLineCap(uint32_t) override {}
    uint32_t getLineCap() const override { return lineCap_; }
    void setLineJoin(uint32_t) override {}
    uint32_t getLineJoin() const override { return lineJoin_; }
    void setLineStyle(uint32_t) override {}
    uint32_t getLineStyle() const override { return lineStyle_; }
    uint32_t getFillStyle() const override { return fillStyle_; }
    void setFillRule(uint32_t) override {}
    uint32_t getFillRule() const override { return fillRule_; }
    uint32_t getFunction() const override { return function_; }
    FXImage* getTile() const override { return tile_; }
    FXImage* getStipple() const override { return stippleImage_; }
    uint32_t getStipplePattern() const override { return stipplePattern_; }
    FXFont* getTextFont() const override { return font_; }
    FXApp* getApp() const override { return app_; }

protected:
    // Null until a derived class sets it; nothing in this class deletes the font or the images.
    FXFont* font_ = nullptr;
    uint32_t stipplePattern_ = 0;
    FXImage* stippleImage_ = nullptr;
    FXImage* tile_ = nullptr;
    // Starts with the largest width and height a signed 16-bit field holds.
    FXRectangle clip_{0, 0, 32767, 32767};
    FXColor foreground_ = 0xFF000000u;
    FXColor background_ = 0xFFFFFFFFu;
    uint32_t lineWidth_ = 0;
    uint32_t lineCap_ = 1;
    uint32_t lineJoin_ = 0;
    uint32_t lineStyle_ = 0;
    uint32_t fillStyle_ = 0;
    uint32_t fillRule_ = 0;
    uint32_t function_ = 3;
    // The initializer sets two entries, matching dashLength_, and zeroes the other thirty; 32
    // entries are all the room a derived class has.
    int16_t dashes_[32] = {4, 4};
    uint32_t dashLength_ = 2;
    uint32_t dashOffset_ = 0;
    int32_t stippleX_ = 0;
    int32_t stippleY_ = 0;
    // Has no default value because the constructor always sets it.
    FXApp* app_;
};
