// FXPaintDevice: the one concrete device context. It binds to a drawable (a window or an
// image), takes a graphics-layer drawing context for it from the drawable's core between begin
// and end, and turns each FXDC operation into context operations. A device is made for each
// paint pass and deleted after end; the destructor does not end it.
//
//     FXPaintDevice* dc = FXPaintDevice::beginWindow(window);
//     dc->setForeground(0xFF0000FF);
//     dc->fillRectangle(0, 0, 10, 10);
//     FXPaintDevice::endAndDelete(dc);
#pragma once

#include "toolkit/paint/fx_paint_base.h"
#include "toolkit/paint/fx_region.h"

class FXDrawable;
class FXVisual;
class FXWindow;
class GrContext;

class FXPaintDevice : public FXPaintBase {
public:
    // windowPass: made for a window's paint pass (capability 0 is false then).
    FXPaintDevice(FXDrawable* drawable, bool windowPass);
    ~FXPaintDevice() override = default;

    // Creates the drawable and begins over the whole of it.
    static FXPaintDevice* beginDrawable(FXDrawable* drawable);
    static FXPaintDevice* beginWindow(FXWindow* window);
    static FXPaintDevice* beginWindowRect(FXWindow* window, const FXRectangle& rectangle);
    static void endAndDelete(FXPaintDevice* device);

    // A rectangle of zero width or height means the whole drawable; otherwise the context's
    // clip becomes the rectangle.
    virtual bool begin(const FXRectangle& rectangle);
    virtual FXColor readPixelAgain(int32_t x, int32_t y) { return readPixel(x, y); }
    virtual GrContext* getContext(FXDrawable* drawable);

    GrContext* context() const { return context_; }

    FXColor readPixel(int32_t x, int32_t y) override;
    void drawPoint(int32_t x, int32_t y) override;
    void drawPoints(const FXPoint* points, uint32_t n) override;
    void drawPointsRel(const FXPoint* points, uint32_t n) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawLines(const FXPoint* points, uint32_t n) override;
    void drawLinesRel(const FXPoint* points, uint32_t n) override;
    void drawLineSegments(const FXSegment* segments, uint32_t n) override;
    void drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void drawRectangles(const FXRectangle* rectangles, uint32_t n) override;
    void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) override;
    void drawArcs(const FXArc* arcs, uint32_t n) override;
    void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void fillRectangles(const FXRectangle* rectangles, uint32_t n) override;
    void fillRegion(const FXRegion& region) override;
    void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) override;
    void fillArcs(const FXArc* arcs, uint32_t n) override;
    void fillPolygon(const FXPoint* points, uint32_t n) override;
    // Leaves the recorded fill style in force afterwards, not the 50 % pattern.
    void drawHashBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t b) override;
    void drawImage(const FXImage* image, int32_t x, int32_t y) override;
    void drawImagePart(const FXRectangle& to, const FXImage* image, int32_t sx,
                       int32_t sy) override;
    void drawBitmap(const FXBitmap* bitmap, int32_t x, int32_t y) override;
    void drawBitmapPart(const FXRectangle& to, const FXBitmap* bitmap, int32_t sx,
                        int32_t sy) override;
    void drawImageBlended(const FXImage* image, int32_t x, int32_t y, uint32_t options) override;
    void drawImagePartBlended(const FXRectangle& to, const FXImage* image, int32_t sx, int32_t sy,
                              uint32_t options) override;
    void drawIcon(const FXIcon* icon, int32_t x, int32_t y) override;
    void drawIconPart(const FXRectangle& to, const FXIcon* icon, int32_t sx, int32_t sy) override;
    void drawIconShaded(const FXIcon* icon, int32_t x, int32_t y) override;
    void drawIconShadedPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                            int32_t sy) override;
    void drawIconSunken(const FXIcon* icon, int32_t x, int32_t y) override;
    void drawIconSunkenPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                            int32_t sy) override;
    void drawText(int32_t x, int32_t y, const char16_t* text, uint32_t length) override;
    void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t length) override;
    void readArea(const FXRectangle& from, FXImage* image, int32_t sx, int32_t sy) override;
    using FXDC::drawImageText;
    using FXDC::drawText;

    void setForeground(FXColor color) override;
    void setBackground(FXColor color) override;
    void setFillStyle(uint32_t style) override;
    void setFunction(uint32_t function) override;
    void setTile(FXImage* image, int32_t dx, int32_t dy) override;
    void setStipple(FXImage* image, int32_t dx, int32_t dy) override;
    void setStipple(uint32_t pattern, int32_t dx, int32_t dy) override;
    void setClipRegion(const FXRegion& region) override;
    void setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void setClipRectangle(const FXRectangle& rectangle) override;
    void getClipRegion(FXRegion& region) override;
    void getClipRectangle(FXRectangle& rectangle) override;
    void excludeClipRectangle(const FXRectangle& rectangle) override;
    void excludeClipRegion(const FXRegion& region) override;
    void clearClipRegion() override;
    void setClipMask(FXBitmap* mask, int32_t dx, int32_t dy) override;
    void clearClipMask() override;
    void setTextFont(FXFont* font) override;
    void setContextSource(bool fromDrawable) override;
    void drawFocusRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override;
    bool hasCapability(uint32_t capability) override;
    void setOrigin(int32_t x, int32_t y) override;
    void moveOrigin(int32_t dx, int32_t dy) override;
    void getOrigin(int32_t& x, int32_t& y) override;
    void end() override;

private:
    // The pattern (toolkit bit order) at the origin, transparent or not.
    void applyPattern(const uint8_t* pattern, int32_t x, int32_t y, bool transparent);
    // Draws the whole item at the shifted point within the rectangle as the clip.
    template <class Draw>
    void clipped(const FXRectangle& to, int32_t sx, int32_t sy, Draw draw);
    void copyIcon(const FXIcon* icon, int32_t x, int32_t y, int32_t sourceY);

    FXDrawable* drawable_;
    FXVisual* visual_ = nullptr;
    FXRectangle rect_;
    GrContext* context_ = nullptr;
    bool fromDrawable_ = false;
    bool windowPass_;
};

// A paint device over a whole drawable for the length of a scope: begun on construction, ended
// and deleted when the scope is left.
class FXPaintScope {
public:
    explicit FXPaintScope(FXDrawable* drawable) : device_(FXPaintDevice::beginDrawable(drawable)) {}
    ~FXPaintScope() { FXPaintDevice::endAndDelete(device_); }
    FXPaintScope(const FXPaintScope&) = delete;
    FXPaintScope& operator=(const FXPaintScope&) = delete;

    FXPaintDevice* device() const { return device_; }
    FXPaintDevice* operator->() const { return device_; }

private:
    FXPaintDevice* device_;
};
