// FXDC: the drawing interface every piece of toolkit painting goes through: primitives, images,
// icons, text, and the drawing state with its setters and getters. FXPaintBase keeps the state
// the getters answer; the paint device (toolkit/window) does the drawing on a drawable.
//
// Coordinates are relative to the drawable; a rectangle (x, y, w, h) covers x..x+w-1 and
// y..y+h-1 unless said otherwise. Texts are UTF-16 code units with a count.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/text/fx_string.h"

class FXApp;
class FXBitmap;
class FXFont;
class FXIcon;
class FXImage;
class FXRegion;

struct FXSegment {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
};

struct FXArc {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
    int16_t a = 0;
    int16_t b = 0;
};

// Fill styles: 0 and 1 solid, 2 stippled (clear bits leave the drawable), 3 opaque stippled
// (clear bits in the background); any of the top four bits makes rectangle fills blend with the
// foreground's alpha.
inline constexpr uint32_t FILL_SOLID = 0;
inline constexpr uint32_t FILL_STIPPLED = 2;
inline constexpr uint32_t FILL_OPAQUESTIPPLED = 3;
inline constexpr uint32_t FILL_BLENDED = 0xF0000000u;

class FXDC {
public:
    FXDC() = default;
    FXDC(const FXDC&) = delete;
    FXDC& operator=(const FXDC&) = delete;

    virtual FXColor readPixel(int32_t x, int32_t y) = 0;
    virtual void drawPoint(int32_t x, int32_t y) = 0;
    virtual void drawPoints(const FXPoint* points, uint32_t n) = 0;
    virtual void drawPointsRel(const FXPoint* points, uint32_t n) = 0;
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void drawLines(const FXPoint* points, uint32_t n) = 0;
    virtual void drawLinesRel(const FXPoint* points, uint32_t n) = 0;
    virtual void drawLineSegments(const FXSegment* segments, uint32_t n) = 0;
    // The outline covers x..x+w and y..y+h.
    virtual void drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void drawRectangles(const FXRectangle* rectangles, uint32_t n) = 0;
    virtual void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) = 0;
    virtual void drawArcs(const FXArc* arcs, uint32_t n) = 0;
    virtual void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void fillRectangles(const FXRectangle* rectangles, uint32_t n) = 0;
    virtual void fillRegion(const FXRegion& region) = 0;
    virtual void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) = 0;
    virtual void fillArcs(const FXArc* arcs, uint32_t n) = 0;
    virtual void fillPolygon(const FXPoint* points, uint32_t n) = 0;
    // The other polygon forms draw nothing on this system.
    virtual void fillConcavePolygon(const FXPoint*, uint32_t) {}
    virtual void fillComplexPolygon(const FXPoint*, uint32_t) {}
    virtual void fillPolygonRel(const FXPoint*, uint32_t) {}
    virtual void fillConcavePolygonRel(const FXPoint*, uint32_t) {}
    virtual void fillComplexPolygonRel(const FXPoint*, uint32_t) {}
    // A frame of width b in the 50 % pattern.
    virtual void drawHashBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t b) = 0;
    virtual void fillChord(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void drawImage(const FXImage* image, int32_t x, int32_t y) = 0;
    virtual void drawImagePart(const FXRectangle& to, const FXImage* image, int32_t sx,
                               int32_t sy) = 0;
    virtual void drawBitmap(const FXBitmap* bitmap, int32_t x, int32_t y) = 0;
    virtual void drawBitmapPart(const FXRectangle& to, const FXBitmap* bitmap, int32_t sx,
                                int32_t sy) = 0;
    // options: four bytes, the first three flags and the last a value (lowest byte first).
    virtual void drawImageBlended(const FXImage* image, int32_t x, int32_t y, uint32_t options) = 0;
    virtual void drawImagePartBlended(const FXRectangle& to, const FXImage* image, int32_t sx,
                                      int32_t sy, uint32_t options) = 0;
    virtual void drawIcon(const FXIcon* icon, int32_t x, int32_t y) = 0;
    virtual void drawIconPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                              int32_t sy) = 0;
    virtual void drawIconShaded(const FXIcon* icon, int32_t x, int32_t y) = 0;
    virtual void drawIconShadedPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                                    int32_t sy) = 0;
    virtual void drawIconSunken(const FXIcon* icon, int32_t x, int32_t y) = 0;
    virtual void drawIconSunkenPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                                    int32_t sy) = 0;
    // Only the glyph pixels.
    virtual void drawText(int32_t x, int32_t y, const char16_t* text, uint32_t length) = 0;
    // The character cells filled in the background as well.
    virtual void drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t length) = 0;
    virtual void readArea(const FXRectangle& from, FXImage* image, int32_t sx, int32_t sy) = 0;

    void drawText(int32_t x, int32_t y, const FXString& text) {
        drawText(x, y, text.text(), text.length());
    }
    void drawImageText(int32_t x, int32_t y, const FXString& text) {
        drawImageText(x, y, text.text(), text.length());
    }

    virtual void setForeground(FXColor color) = 0;
    virtual FXColor getForeground() const = 0;
    virtual void setBackground(FXColor color) = 0;
    virtual FXColor getBackground() const = 0;
    virtual void setDashes(uint32_t offset, const int16_t* list, uint32_t n) = 0;
    virtual const int16_t* getDashPattern() const = 0;
    virtual uint32_t getDashOffset() const = 0;
    virtual uint32_t getDashLength() const = 0;
    virtual void setLineWidth(uint32_t width) = 0;
    virtual uint32_t getLineWidth() const = 0;
    virtual void setLineCap(uint32_t cap) = 0;
    virtual uint32_t getLineCap() const = 0;
    virtual void setLineJoin(uint32_t join) = 0;
    virtual uint32_t getLineJoin() const = 0;
    virtual void setLineStyle(uint32_t style) = 0;
    virtual uint32_t getLineStyle() const = 0;
    virtual void setFillStyle(uint32_t style) = 0;
    virtual uint32_t getFillStyle() const = 0;
    virtual void setFillRule(uint32_t rule) = 0;
    virtual uint32_t getFillRule() const = 0;
    virtual void setFunction(uint32_t function) = 0;
    virtual uint32_t getFunction() const = 0;
    virtual void setTile(FXImage* image, int32_t dx, int32_t dy) = 0;
    virtual FXImage* getTile() const = 0;
    virtual void setStipple(FXImage* image, int32_t dx, int32_t dy) = 0;
    virtual FXImage* getStipple() const = 0;
    virtual void setStipple(uint32_t pattern, int32_t dx, int32_t dy) = 0;
    virtual uint32_t getStipplePattern() const = 0;
    virtual void setClipRegion(const FXRegion& region) = 0;
    virtual void setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void setClipRectangle(const FXRectangle& rectangle) = 0;
    virtual void getClipRegion(FXRegion& region) = 0;
    virtual void getClipRectangle(FXRectangle& rectangle) = 0;
    virtual void excludeClipRectangle(const FXRectangle& rectangle) = 0;
    virtual void excludeClipRegion(const FXRegion& region) = 0;
    virtual void clearClipRegion() = 0;
    virtual void setClipMask(FXBitmap* mask, int32_t dx, int32_t dy) = 0;
    virtual void clearClipMask() = 0;
    virtual void setTextFont(FXFont* font) = 0;
    virtual FXFont* getTextFont() const = 0;
    virtual void setContextSource(bool fromDrawable) = 0;
    virtual void drawFocusRectangle(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual bool hasCapability(uint32_t capability) = 0;
    virtual void setOrigin(int32_t x, int32_t y) = 0;
    virtual void moveOrigin(int32_t dx, int32_t dy) = 0;
    virtual void getOrigin(int32_t& x, int32_t& y) = 0;
    virtual FXApp* getApp() const = 0;
    virtual int32_t reserved() { return 0; }
    virtual void end() = 0;
    // Paginated devices (printers, recorders) start and end their pages here; a screen or an
    // image has one page and ignores both.
    virtual void beginPage() {}
    virtual void endPage() {}
    virtual ~FXDC() = default;
};
