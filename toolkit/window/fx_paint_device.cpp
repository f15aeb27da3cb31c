/*
 * Paints on windows and images by forwarding toolkit drawing calls to a GrContext taken from the
 * drawable. A device comes from one of the static begin functions, is drawn with, and goes back
 * through endAndDelete, which settles who frees the context. Colours, fill style, stipple and font
 * are also recorded in the device, so a method that changes the context for a moment can put it
 * back from those fields. The part-drawing methods share one helper that narrows the clip, draws
 * the whole picture shifted, and restores the clip.
 */
#include "toolkit/window/fx_paint_device.h"

#include "graphics/context/gr_context.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/paint/fx_stipples.h"

namespace {

// Turns a position and size into the edge form GrRect keeps, with the far edges one past the last
// pixel: (10, 20, 30, 40) becomes {10, 20, 40, 60}.
GrRect Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return GrRect{x, y, x + w, y + h};
}

// Covers both a null pointer and an object whose create() has not yet given it an id; the drawing
// methods test this before they read pixels or masks.
bool Created(const FXId* id) {
    return id != nullptr && id->id() != nullptr;
}

}  // namespace

// Only stores the drawable; there is no context until begin() has run, so nothing may be drawn
// before that. A null drawable gives a null application as well.
FXPaintDevice::FXPaintDevice(FXDrawable* drawable, bool windowPass)
    : FXPaintBase(drawable != nullptr ? drawable->getApp() : nullptr),
      drawable_(drawable),
      windowPass_(windowPass) {}

FXPaintDevice* FXPaintDevice::beginDrawable(FXDrawable* drawable) {
    // begin() reports a drawable without an id, so it is created first. The window variants do not
    // do this and expect a window that already exists.
    drawable->create();
    auto* device = new FXPaintDevice(drawable, false);
    device->begin(fxEmptyRectangle);
    return device;
}

FXPaintDevice* FXPaintDevice::beginWindow(FXWindow* window) {
    return beginWindowRect(window, fxEmptyRectangle);
}

// The caller owns the returned device and gives it back through endAndDelete. A rectangle without
// width or height stands for the whole window.
FXPaintDevice* FXPaintDevice::beginWindowRect(FXWindow* window, const FXRectangle& rectangle) {
    auto* device = new FXPaintDevice(window, true);
    device->begin(rectangle);
    return device;
}

void FXPaintDevice::endAndDelete(FXPaintDevice* device) {
    // The context must be handed back while the drawable is still known, so end() runs before the
    // delete.
    device->end();
    delete device;
}

bool FXPaintDevice::begin(const FXRectangle& rectangle) {
    if (drawable_ == nullptr) {
        fxerror("FXPaintDevice::begin: NULL drawable.\n");
    }
    if (drawable_->id() == nullptr) {
        fxerror("FXPaintDevice::begin: drawable not created yet.\n");
    }
    visual_ = drawable_->getVisual();
    // The recorded rectangle has 16-bit fields, so widths and heights up to 32767 are kept as they
    // are.
    rect_ = FXRectangle{0, 0, static_cast<int16_t>(drawable_->getWidth()),
                        static_cast<int16_t>(drawable_->getHeight())};
    clip_ = rect_;
    context_ = getContext(drawable_);
    // The application's normal font is the default; without an application the font stays null and
    // the text methods draw nothing until setTextFont is called.
    font_ = app_ != nullptr ? reinterpret_cast<FXFont*>(app_->getNormalFont().value()) : nullptr;
    fromDrawable_ = true;
    // An empty rectangle keeps the full drawable area recorded above and sets no clip on the
    // context.
    if (rectangle.w == 0 || rectangle.h == 0) {
        return true;
    }
    rect_ = rectangle;
    clip_ = rectangle;
    setClipRectangle(rectangle);
    return true;
}

GrContext* FXPaintDevice::getContext(FXDrawable* drawable) {
    return drawable->drawableCore()->getContext();
}

void FXPaintDevice::end() {
    if (drawable_ != nullptr && context_ != nullptr) {
        // A context borrowed from the drawable goes back to it, while one made in setContextSource
        // belongs to this device and is deleted.
        if (fromDrawable_) {
            drawable_->drawableCore()->releaseContext(context_);
        } else {
            delete context_;
        }
    }
    // Clearing both pointers makes a second end() do nothing, so the context is not given back
    // twice.
    drawable_ = nullptr;
    context_ = nullptr;
}

FXColor FXPaintDevice::readPixel(int32_t x, int32_t y) {
    return context_->readPixel(x, y);
}

void FXPaintDevice::drawPoint(int32_t x, int32_t y) {
    context_->drawPoint(x, y);
}

void FXPaintDevice::drawPoints(const FXPoint* points, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        context_->drawPoint(points[i].x, points[i].y);
    }
}

// Each point is an offset from the one before, the first from (0, 0): (5, 5), (2, 0) draws at (5,
// 5) and (7, 5).
void FXPaintDevice::drawPointsRel(const FXPoint* points, uint32_t n) {
    int32_t x = 0;
    int32_t y = 0;
    for (uint32_t i = 0; i < n; ++i) {
        x += points[i].x;
        y += points[i].y;
        context_->drawPoint(x, y);
    }
}

void FXPaintDevice::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    context_->drawLine(x1, y1, x2, y2);
}

// n points give n - 1 joined lines; with no point or a single one the loop does not run.
void FXPaintDevice::drawLines(const FXPoint* points, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        context_->drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
}

void FXPaintDevice::drawLinesRel(const FXPoint* points, uint32_t n) {
    // The first point is read before the loop as the absolute start, so an empty array has to
    // leave here.
    if (n == 0) {
        return;
    }
    int32_t x = points[0].x;
    int32_t y = points[0].y;
    for (uint32_t i = 1; i < n; ++i) {
        const int32_t nx = x + points[i].x;
        const int32_t ny = y + points[i].y;
        context_->drawLine(x, y, nx, ny);
        x = nx;
        y = ny;
    }
}

void FXPaintDevice::drawLineSegments(const FXSegment* segments, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        context_->drawLine(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
    }
}

// The outline reaches x + w and y + h, one pixel more than a fill of the same size. Each side
// stops one pixel short of the next corner, where the following side starts: for (0, 0, 4, 3) the
// lines run (0,0)-(3,0), (4,0)-(4,2), (4,3)-(1,3) and (0,3)-(0,1). No corner is therefore covered
// twice, which matters for drawing functions that combine with the pixels below.
void FXPaintDevice::drawRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    context_->drawLine(x, y, x + w - 1, y);
    context_->drawLine(x + w, y, x + w, y + h - 1);
    context_->drawLine(x + w, y + h, x + 1, y + h);
    context_->drawLine(x, y + h, x, y + 1);
}

void FXPaintDevice::drawRectangles(const FXRectangle* rectangles, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        drawRectangle(rectangles[i].x, rectangles[i].y, rectangles[i].w, rectangles[i].h);
    }
}

void FXPaintDevice::drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) {
    context_->drawArc(x, y, w, h, a1, a2);
}

void FXPaintDevice::drawArcs(const FXArc* arcs, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        context_->drawArc(arcs[i].x, arcs[i].y, arcs[i].w, arcs[i].h, arcs[i].a, arcs[i].b);
    }
}

void FXPaintDevice::fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The blended style goes through blendImage with no image, and the strength is the top byte of
    // the foreground: 0x80FF0000 gives 128.
    if ((fillStyle_ & FILL_BLENDED) != 0) {
        const GrBlendOptions options{1, 1, 1, static_cast<uint8_t>(foreground_ >> 24)};
        context_->blendImage(Rect(x, y, w, h), nullptr, 0, 0, options);
        return;
    }
    context_->fillRegion(GrRegion(Rect(x, y, w, h)));
}

void FXPaintDevice::fillRectangles(const FXRectangle* rectangles, uint32_t n) {
    // The rectangles are joined into one region first, so an area where they overlap is filled
    // once.
    GrRegion region;
    for (uint32_t i = 0; i < n; ++i) {
        region.unite(Rect(rectangles[i].x, rectangles[i].y, rectangles[i].w, rectangles[i].h));
    }
    context_->fillRegion(region);
}

void FXPaintDevice::fillRegion(const FXRegion& region) {
    context_->fillRegion(region.region);
}

void FXPaintDevice::fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) {
    context_->fillArc(x, y, w, h, a1, a2);
}

void FXPaintDevice::fillArcs(const FXArc* arcs, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        context_->fillArc(arcs[i].x, arcs[i].y, arcs[i].w, arcs[i].h, arcs[i].a, arcs[i].b);
    }
}

void FXPaintDevice::fillPolygon(const FXPoint* points, uint32_t n) {
    // The array is passed on by a cast, without a copy, so both point types must have the same
    // size for the elements to line up.
    static_assert(sizeof(FXPoint) == sizeof(GrPoint));
    context_->fillPolygon(reinterpret_cast<const GrPoint*>(points), static_cast<int32_t>(n));
}

// The pattern is eight bytes, one per row of an 8 by 8 cell. The rows are mirrored into a local
// array, which leaves the shared stipple tables unchanged; x and y shift the cell. The device's
// recorded fill style is not touched, so callers can use this for a passing change.
void FXPaintDevice::applyPattern(const uint8_t* pattern, int32_t x, int32_t y, bool transparent) {
    uint8_t bits[8];
    fxmirrorrows(pattern, bits);
    context_->setStipple(bits, x, y, transparent);
}

// The four strips chase each other round the box so that none overlaps: a 10 by 10 box at (0, 0)
// with b = 2 fills (0,0,8,2), (8,0,2,8), (2,8,8,2) and (0,2,2,8).
void FXPaintDevice::drawHashBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t b) {
    applyPattern(kFXStipples[kFXStippleGray], b, b, true);
    fillRectangle(x, y, w - b, b);
    fillRectangle(x + w - b, y, b, h - b);
    fillRectangle(x + b, y + h - b, w - b, b);
    fillRectangle(x, y + b, b, h - b);
    // The context's pattern goes back to what the recorded fill style says.
    setFillStyle(fillStyle_);
}

void FXPaintDevice::drawImage(const FXImage* image, int32_t x, int32_t y) {
    if (!Created(image)) {
        fxerror("FXPaintDevice::drawImage: illegal image specified.\n");
    }
    const GrImage& pixels = *image->image();
    context_->drawImage(Rect(x, y, pixels.width, pixels.height), pixels, 0, 0);
}

void FXPaintDevice::drawImagePart(const FXRectangle& to, const FXImage* image, int32_t sx,
                                  int32_t sy) {
    if (!Created(image)) {
        fxerror("FXPaintDevice::drawImage: illegal image specified.\n");
    }
    context_->drawImage(Rect(to.x, to.y, to.w, to.h), *image->image(), sx, sy);
}

void FXPaintDevice::drawBitmap(const FXBitmap* bitmap, int32_t x, int32_t y) {
    if (!Created(bitmap)) {
        fxerror("FXPaintDevice::drawBitmap: illegal bitmap specified.\n");
    }
    context_->drawBitmap(x, y, *bitmap->bitmap());
}

// Draws part of a picture by drawing all of it, moved so that source pixel (sx, sy) lands on the
// corner of `to`, with the clip hiding the rest. With to.x = 100 and sx = 16 the picture is drawn
// at x = 84. The clip is saved as a region, not as a box, so that a clip of several rectangles
// comes back in its exact shape.
template <class Draw>
void FXPaintDevice::clipped(const FXRectangle& to, int32_t sx, int32_t sy, Draw draw) {
    FXRegion saved;
    getClipRegion(saved);
    setClipRectangle(to);
    draw(to.x - sx, to.y - sy);
    setClipRegion(saved);
}

void FXPaintDevice::drawBitmapPart(const FXRectangle& to, const FXBitmap* bitmap, int32_t sx,
                                   int32_t sy) {
    clipped(to, sx, sy, [&](int32_t x, int32_t y) { drawBitmap(bitmap, x, y); });
}

namespace {

// Each of the three low bytes becomes a 0 or 1 flag and the top byte is kept as a number:
// 0x80FF0001 gives {1, 0, 1, 128}.
GrBlendOptions BlendOptions(uint32_t options) {
    return GrBlendOptions{
        static_cast<uint8_t>((options & 0xFF) != 0), static_cast<uint8_t>((options & 0xFF00) != 0),
        static_cast<uint8_t>((options & 0xFF0000) != 0), static_cast<uint8_t>(options >> 24)};
}

}  // namespace

void FXPaintDevice::drawImageBlended(const FXImage* image, int32_t x, int32_t y, uint32_t options) {
    if (!Created(image)) {
        fxerror("FXPaintDevice::drawImage: illegal image specified.\n");
    }
    const GrImage& pixels = *image->image();
    context_->blendImage(Rect(x, y, pixels.width, pixels.height), &pixels, 0, 0,
                         BlendOptions(options));
}

void FXPaintDevice::drawImagePartBlended(const FXRectangle& to, const FXImage* image, int32_t sx,
                                         int32_t sy, uint32_t options) {
    if (!Created(image)) {
        fxerror("FXPaintDevice::drawImage: illegal image specified.\n");
    }
    context_->blendImage(Rect(to.x, to.y, to.w, to.h), image->image(), sx, sy,
                         BlendOptions(options));
}

// Draws one frame of an icon. Frames are stacked downwards in the image, so sourceY picks one: for
// an icon 16 high the plain frame starts at 0, the shaded at 16 and the sunken at 32. The mask is
// used only when there is one and the icon is not marked IMAGE_ALPHA; it is read at the same
// sourceY.
void FXPaintDevice::copyIcon(const FXIcon* icon, int32_t x, int32_t y, int32_t sourceY) {
    const GrRect to = Rect(x, y, icon->getWidth(), icon->getHeight());
    if ((icon->getOptions() & IMAGE_ALPHA) != 0 || icon->mask() == nullptr) {
        context_->drawImage(to, *icon->image(), 0, sourceY);
    } else {
        context_->drawMaskedImage(to, *icon->image(), *icon->mask(), 0, sourceY);
    }
}

void FXPaintDevice::drawIcon(const FXIcon* icon, int32_t x, int32_t y) {
    if (!Created(icon)) {
        fxerror("FXPaintDevice::drawIcon: illegal icon specified.\n");
    }
    copyIcon(icon, x, y, 0);
}

void FXPaintDevice::drawIconPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                                 int32_t sy) {
    clipped(to, sx, sy, [&](int32_t x, int32_t y) { drawIcon(icon, x, y); });
}

void FXPaintDevice::drawIconShaded(const FXIcon* icon, int32_t x, int32_t y) {
    if (!Created(icon)) {
        fxerror("FXPaintDevice::drawIconShaded: illegal icon specified.\n");
    }
    if ((icon->getOptions() & IMAGE_THREE_FRAMES) != 0) {
        copyIcon(icon, x, y, icon->getHeight());
        return;
    }
    // Without a ready shaded frame the plain icon is drawn and then covered with a grey stipple in
    // the selection background colour. The stipple is transparent, so the icon shows between its
    // dots, and the mask keeps it within the icon's shape; an icon without a mask gets no cover.
    copyIcon(icon, x, y, 0);
    context_->setForeground(app_->getSelbackColor());
    applyPattern(kFXStipples[kFXStippleGray], x, y, true);
    if (icon->mask() != nullptr) {
        context_->fillBitmap(x, y, *icon->mask());
    }
    // The colour and pattern were changed on the context alone, so the recorded fields still hold
    // the caller's values and restore them.
    context_->setForeground(foreground_);
    setFillStyle(fillStyle_);
}

void FXPaintDevice::drawIconShadedPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                                       int32_t sy) {
    clipped(to, sx, sy, [&](int32_t x, int32_t y) { drawIconShaded(icon, x, y); });
}

void FXPaintDevice::drawIconSunken(const FXIcon* icon, int32_t x, int32_t y) {
    // The etch bitmap is required even for an icon with three frames, since this check comes
    // before the frame is chosen.
    if (!Created(icon) || icon->etch() == nullptr) {
        fxerror("FXPaintDevice::drawIconSunken: illegal icon specified.\n");
    }
    if ((icon->getOptions() & IMAGE_THREE_FRAMES) != 0) {
        copyIcon(icon, x, y, 2 * icon->getHeight());
        return;
    }
    // The highlight goes down first, one pixel right and below, and the shadow is drawn over it at
    // the icon's own place. In the other order the highlight would cover parts of the shadow.
    context_->setForeground(app_->getHiliteColor());
    context_->fillBitmap(x + 1, y + 1, *icon->etch());
    context_->setForeground(app_->getShadowColor());
    context_->fillBitmap(x, y, *icon->etch());
    context_->setForeground(foreground_);
}

void FXPaintDevice::drawIconSunkenPart(const FXRectangle& to, const FXIcon* icon, int32_t sx,
                                       int32_t sy) {
    clipped(to, sx, sy, [&](int32_t x, int32_t y) { drawIconSunken(icon, x, y); });
}

// Text is silently left out when there is no font or the font has not been realised. drawImageText
// differs only in the last flag it passes.
void FXPaintDevice::drawText(int32_t x, int32_t y, const char16_t* text, uint32_t length) {
    if (font_ != nullptr && font_->font() != nullptr) {
        context_->drawText16(x, y, text, static_cast<int32_t>(length), *font_->font(), true);
    }
}

void FXPaintDevice::drawImageText(int32_t x, int32_t y, const char16_t* text, uint32_t length) {
    if (font_ != nullptr && font_->font() != nullptr) {
        context_->drawText16(x, y, text, static_cast<int32_t>(length), *font_->font(), false);
    }
}

void FXPaintDevice::readArea(const FXRectangle& from, FXImage* image, int32_t sx, int32_t sy) {
    context_->readImage(Rect(from.x, from.y, from.w, from.h), *image->image(), sx, sy);
}

void FXPaintDevice::setForeground(FXColor color) {
    foreground_ = color;
    context_->setForeground(color);
}

void FXPaintDevice::setBackground(FXColor color) {
    background_ = color;
    context_->setBackground(color);
}

// Styles 0 and 1 set the solid pattern, 2 and 3 the current stipple; a higher value is only
// recorded and leaves the context's pattern alone. A stipple image with pixels wins over the
// numbered pattern. Calling this with the recorded style reapplies the pattern, which other
// methods use to restore it.
void FXPaintDevice::setFillStyle(uint32_t style) {
    fillStyle_ = style;
    if (style <= 1) {
        applyPattern(kFXStipples[kFXStippleSolid], 0, 0, true);
    } else if (style <= 3) {
        const bool transparent = style == FILL_STIPPLED;
        if (stippleImage_ != nullptr && stippleImage_->image()->pixels != nullptr) {
            applyPattern(stippleImage_->image()->pixels, stippleX_, stippleY_, transparent);
        } else {
            applyPattern(kFXStipples[stipplePattern_], stippleX_, stippleY_, transparent);
        }
    }
}

void FXPaintDevice::setFunction(uint32_t function) {
    // The context numbers its functions from 1, so 0 to 15 become 1 to 16; larger values leave the
    // current function in place.
    if (function <= 15) {
        context_->setFunction(function + 1);
    }
}

void FXPaintDevice::setTile(FXImage* image, int32_t, int32_t) {
    if (!Created(image)) {
        fxerror("FXPaintDevice::setTile: illegal image specified.\n");
    }
}

void FXPaintDevice::setStipple(FXImage* image, int32_t dx, int32_t dy) {
    if (!Created(image)) {
        fxerror("FXPaintDevice::setStipple: illegal image specified.\n");
    }
    // The pixels are later read as the eight pattern rows of applyPattern, so no other size fits.
    if (image->image()->width != 8 || image->image()->height != 8) {
        fxerror("FXPaintDevice::setStipple: illegal image size.\n");
    }
    // Only the pointer is kept and later setFillStyle calls read through it, so the image must
    // live as long as it is the stipple here.
    stippleImage_ = image;
    stipplePattern_ = 0;
    stippleX_ = dx;
    stippleY_ = dy;
    setFillStyle(fillStyle_);
}

void FXPaintDevice::setStipple(uint32_t pattern, int32_t dx, int32_t dy) {
    // A pattern number past the table falls back to the solid one, which keeps the later table
    // lookup in range.
    stipplePattern_ = pattern < kFXStippleCount ? pattern : kFXStippleSolid;
    // The image has to be dropped, because setFillStyle would prefer it to the numbered pattern.
    stippleImage_ = nullptr;
    stippleX_ = dx;
    stippleY_ = dy;
    setFillStyle(fillStyle_);
}

void FXPaintDevice::setClipRegion(const FXRegion& region) {
    context_->setClipRegion(region.region);
}

void FXPaintDevice::setClipRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    context_->setClipRegion(GrRegion(Rect(x, y, w, h)));
}

void FXPaintDevice::setClipRectangle(const FXRectangle& rectangle) {
    setClipRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
}

void FXPaintDevice::getClipRegion(FXRegion& region) {
    context_->getClipRegion(region.region);
}

// Gives the box around the clip, turned from edges back to position and size; a clip made of
// several pieces loses its shape here, which getClipRegion keeps.
void FXPaintDevice::getClipRectangle(FXRectangle& rectangle) {
    GrRect box;
    context_->getClipBox(box);
    rectangle =
        FXRectangle{static_cast<int16_t>(box.x1), static_cast<int16_t>(box.y1),
                    static_cast<int16_t>(box.x2 - box.x1), static_cast<int16_t>(box.y2 - box.y1)};
}

void FXPaintDevice::excludeClipRectangle(const FXRectangle& rectangle) {
    context_->excludeClipRectangle(Rect(rectangle.x, rectangle.y, rectangle.w, rectangle.h));
}

void FXPaintDevice::excludeClipRegion(const FXRegion& region) {
    context_->excludeClipRegion(region.region);
}

void FXPaintDevice::clearClipRegion() {
    context_->resetClip();
}

void FXPaintDevice::setClipMask(FXBitmap* mask, int32_t, int32_t) {
    if (!Created(mask)) {
        fxerror("FXPaintDevice::setClipMask: illegal mask specified.\n");
    }
}

void FXPaintDevice::clearClipMask() {
    clip_ = rect_;
}

void FXPaintDevice::setTextFont(FXFont* font) {
    if (!Created(font)) {
        fxerror("FXPaintDevice::setTextFont: illegal or NULL font specified.\n");
    }
    // The font is only recorded; the text methods pass it to the context with each call.
    font_ = font;
}

// Switches between the drawable's borrowed context and one this device owns. Each branch gives up
// the old context in the way that fits its origin before taking the new one, and fromDrawable_
// must change along with it, since end() relies on it. Asking for the source already in use does
// nothing, as does asking an image or a window without a surface for its own context.
void FXPaintDevice::setContextSource(bool fromDrawable) {
    if (fromDrawable) {
        if (!fromDrawable_) {
            delete context_;
            context_ = getContext(drawable_);
            fromDrawable_ = true;
        }
        return;
    }
    auto* window = dynamic_cast<FXWindow*>(drawable_);
    if (fromDrawable_ && window != nullptr && window->surface() != nullptr) {
        drawable_->drawableCore()->releaseContext(context_);
        // The surface's own context, its children's area included.
        context_ = GrWindowTreeContext(window->surface());
        fromDrawable_ = false;
    }
}

void FXPaintDevice::drawFocusRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    setFillStyle(FILL_STIPPLED);
    setStipple(kFXStippleGray, 0, 0);
    // drawRectangle reaches one pixel past the size it is given, so one is taken off to keep the
    // outline within w by h.
    drawRectangle(x, y, w - 1, h - 1);
    setFillStyle(FILL_SOLID);
    // The unsigned zero selects the overload for a pattern number; a plain 0 could equally be a
    // null image pointer and would not compile. The device is left with a solid fill and pattern
    // 0, whatever was set before.
    setStipple(0u, 0, 0);
}

// Capability 0 holds for devices not opened by the window functions, and 5 only for an image that
// has alpha data; 1 to 4 and 6 are always there, and higher numbers never.
bool FXPaintDevice::hasCapability(uint32_t capability) {
    if (capability == 0) {
        return !windowPass_;
    }
    if (capability == 5) {
        auto* image = dynamic_cast<FXImage*>(drawable_);
        return image != nullptr && image->image()->alpha != nullptr;
    }
    return capability <= 6;
}

void FXPaintDevice::setOrigin(int32_t x, int32_t y) {
    context_->setOrigin(x, y);
}

// Shifts relative to the current origin: (10, 5) moved by (-3, 2) becomes (7, 7).
void FXPaintDevice::moveOrigin(int32_t dx, int32_t dy) {
    int32_t x = 0;
    int32_t y = 0;
    context_->getOrigin(x, y);
    context_->setOrigin(x + dx, y + dy);
}

void FXPaintDevice::getOrigin(int32_t& x, int32_t& y) {
    context_->getOrigin(x, y);
}
