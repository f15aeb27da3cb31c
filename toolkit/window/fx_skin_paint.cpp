/*
 * Draws stretched skins, two-colour gradients and tiled images by breaking them into image copies,
 * filled rectangles and lines. The skin and gradient painters draw on a target that is either the
 * caller's context or, on low colour depths, a temporary image copied across once it is finished.
 * Colours for stretched edges, centres and one-pixel tiles are read back from the image through a
 * device opened on it. The context's foreground doubles as working state, so the routines that
 * change it save it first and put it back before they return.
 */
#include "toolkit/window/fx_skin_paint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

// The rectangle's fields are 16 bits wide, so larger values would be cut here without notice.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

// Blend options as the paint device takes them, lowest byte first.
uint32_t BlendBytes(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    // Each argument must fit in a byte or it spills into the next one: 0, 1, 1, 255 gives
    // 0xFF010100.
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

// A depth of 16 counts as low and 24 does not. A context without an application or a default
// visual counts as not low, so drawing then goes straight to it.
bool LowColour(FXDC* dc) {
    const FXVisual* visual = dc->getApp() != nullptr ? dc->getApp()->getDefaultVisual() : nullptr;
    return visual != nullptr && visual->getDepth() <= 16;
}

// Channels are averaged separately and rounded down, so 5 and 8 give 6; the result is opaque
// whatever the alphas were.
FXColor Average(FXColor a, FXColor b) {
    return fxrgba((fxredval(a) + fxredval(b)) / 2, (fxgreenval(a) + fxgreenval(b)) / 2,
                  (fxblueval(a) + fxblueval(b)) / 2, 255);
}

// A picture composed off screen: an image of the destination's size, painted through a device
// whose origin puts the destination's corner at the image's.
struct OffScreen {
    // When blending, the pixels already on the context are fetched first so that there is
    // something to blend with. Otherwise the two colours are carried over, because the skin
    // painter flattens over the target's background.
    OffScreen(FXDC* dc, const FXRectangle& to, bool blended) {
        image = new FXImage(dc->getApp(), nullptr, IMAGE_ALPHA, to.w, to.h);
        image->create();
        if (blended) {
            dc->readArea(to, image, 0, 0);
        }
        device = FXPaintDevice::beginDrawable(image);
        // With a destination at x = 40, drawing at 40 lands in column 0 of the image, so callers
        // keep using the context's coordinates.
        device->setOrigin(-to.x, -to.y);
        if (!blended) {
            device->setForeground(dc->getForeground());
            device->setBackground(dc->getBackground());
        }
    }
    // Copies the picture opaquely onto the device and frees it.
    void finish(FXDC* dc, const FXRectangle& to) {
        // The device is closed before its image is used as a source, and the image is freed last.
        // There is no destructor, so finish must run exactly once, and the caller still deletes
        // the struct itself.
        FXPaintDevice::endAndDelete(device);
        dc->drawImagePartBlended(to, image, 0, 0, BlendBytes(0, 1, 1, 255));
        delete image;
    }

    FXImage* image = nullptr;
    FXPaintDevice* device = nullptr;
};

}  // namespace

void fxdrawSkinImage(FXDC* dc, const FXRectangle& to, FXImage* image, const FXRectangle& from,
                     uint32_t flags) {
    if (flags == 0) {
        return;
    }
    // The corner size is half the smallest of source part, image and destination, so opposite
    // corners never overlap. A 6 wide source on a 3 wide destination gives corners 1 wide with one
    // column between them; on 2 wide they meet, and below 2 nothing is drawn.
    const int32_t cx = std::min({from.w / 2, image->getWidth() / 2, to.w / 2});
    const int32_t cy = std::min({from.h / 2, image->getHeight() / 2, to.h / 2});
    if (cx < 1 || cy < 1) {
        return;
    }
    const FXColor foreground = dc->getForeground();
    const bool blended = (flags & SKIN_BLEND) != 0;
    const bool offScreen = (flags & SKIN_OFFSCREEN) != 0 && LowColour(dc);
    const bool alpha = (image->getOptions() & IMAGE_ALPHA) != 0;

    OffScreen* composed = offScreen ? new OffScreen(dc, to, blended) : nullptr;
    FXDC* target = composed != nullptr ? composed->device : dc;

    // Without blending, an image with alpha is first laid over the target's background.
    FXImage* source = image;
    FXImage* flattened = nullptr;
    int32_t sx = from.x;
    int32_t sy = from.y;
    if (!blended && alpha) {
        // Opaque from the start: the copy below writes colours, and the corners are later
        // blended by this image's alpha.
        const size_t bytes = static_cast<size_t>(from.w) * from.h * 4;
        auto* opaque = static_cast<uint8_t*>(std::malloc(bytes));
        std::memset(opaque, 0xFF, bytes);
        flattened = new FXImage(dc->getApp(), opaque, IMAGE_ALPHA | IMAGE_OWNED, from.w, from.h);
        flattened->create();
        FXPaintDevice* flat = FXPaintDevice::beginDrawable(flattened);
        // The target's background serves for both routes, since an off-screen target took over the
        // context's when it was made.
        flat->setBackground(target->getBackground());
        flat->drawImagePartBlended(Rect(0, 0, from.w, from.h), image, from.x, from.y, 0);
        FXPaintDevice::endAndDelete(flat);
        source = flattened;
        // The flattened image holds just the source part, so source coordinates start at 0 from
        // here on.
        sx = 0;
        sy = 0;
    }
    // Opened only now because the source may be the flattened image, whose own painting has to be
    // over before its colours are read.
    FXPaintDevice* pixels = FXPaintDevice::beginDrawable(source);

    const auto copy = [&](int32_t x, int32_t y, int32_t w, int32_t h, int32_t fromX,
                          int32_t fromY) {
        // This tests the original image's alpha. A flattened copy exists exactly when alpha is
        // present and blending is off, so one of the first two bytes is 1 and the other 0.
        if (alpha) {
            target->drawImagePartBlended(
                Rect(x, y, w, h), source, fromX, fromY,
                BlendBytes(blended ? 1 : 0, flattened != nullptr ? 1 : 0, 0, 255));
        } else {
            target->drawImagePart(Rect(x, y, w, h), source, fromX, fromY);
        }
    };

    // The middle strips run from x1 up to but not including x2, and likewise for y. A 6 x 6 source
    // on a destination at 1, 1 of 3 x 8 gives cx 1 and cy 3, so x1 is 2, x2 is 3, y1 is 4 and y2
    // is 6, with right at 5 and bottom at 3.
    const int32_t x1 = to.x + cx;
    const int32_t x2 = to.x + to.w - cx;
    const int32_t y1 = to.y + cy;
    const int32_t y2 = to.y + to.h - cy;
    const int32_t mx = sx + cx;
    const int32_t my = sy + cy;
    const int32_t right = sx + from.w - cx;
    const int32_t bottom = sy + from.h - cy;

    // A corner needs both of its sides' flags; the left flag alone gives just the left edge.
    if ((flags & SKIN_TOP) != 0) {
        if ((flags & SKIN_LEFT) != 0) {
            copy(to.x, to.y, cx, cy, sx, sy);
        }
        if ((flags & SKIN_RIGHT) != 0) {
            copy(x2, to.y, cx, cy, right, sy);
        }
    }
    if ((flags & SKIN_BOTTOM) != 0) {
        if ((flags & SKIN_LEFT) != 0) {
            copy(to.x, y2, cx, cy, sx, bottom);
        }
        if ((flags & SKIN_RIGHT) != 0) {
            copy(x2, y2, cx, cy, right, bottom);
        }
    }

    // A side column: rows of the source's middle strip when blended, else each column one line
    // in the average of the two middle source pixels.
    const auto column = [&](int32_t atX, int32_t fromX) {
        if (y1 >= y2) {
            return;
        }
        if (blended) {
            for (int32_t y = y1; y < y2; ++y) {
                copy(atX, y, cx, 1, fromX, my);
            }
            return;
        }
        for (int32_t x = atX; x < atX + cx; ++x) {
            const int32_t px = fromX + x - atX;
            target->setForeground(
                Average(pixels->readPixel(px, my), pixels->readPixel(px, my + 1)));
            // The line includes its last point, hence y2 - 1.
            target->drawLine(x, y1, x, y2 - 1);
        }
    };
    // The same for a top or bottom edge with the axes swapped: one-pixel columns when blended,
    // else each line in the average of two neighbouring pixels of its source row.
    const auto row = [&](int32_t atY, int32_t fromY) {
        if (x1 >= x2) {
            return;
        }
        if (blended) {
            for (int32_t x = x1; x < x2; ++x) {
                copy(x, atY, 1, cy, mx, fromY);
            }
            return;
        }
        for (int32_t y = atY; y < atY + cy; ++y) {
            const int32_t py = fromY + y - atY;
            target->setForeground(
                Average(pixels->readPixel(mx, py), pixels->readPixel(mx + 1, py)));
            target->drawLine(x1, y, x2 - 1, y);
        }
    };
    if ((flags & SKIN_LEFT) != 0) {
        column(to.x, sx);
    }
    if ((flags & SKIN_RIGHT) != 0) {
        column(x2, right);
    }
    if ((flags & SKIN_TOP) != 0) {
        row(to.y, sy);
    }
    if ((flags & SKIN_BOTTOM) != 0) {
        row(y2, bottom);
    }
    if ((flags & SKIN_CENTER) != 0 && x1 < x2 && y1 < y2) {
        // One source pixel colours the whole centre, so a pattern in the middle of the source is
        // not reproduced.
        const FXColor middle = pixels->readPixel(mx, my);
        target->setForeground(middle);
        if (blended) {
            const uint32_t style = target->getFillStyle();
            target->setFillStyle(FILL_BLENDED);
            target->fillRectangle(x1, y1, x2 - x1, y2 - y1);
            target->setFillStyle(style);
        } else {
            target->fillRectangle(x1, y1, x2 - x1, y2 - y1);
        }
    }

    // The reading device goes before the flattened image it may be open on.
    FXPaintDevice::endAndDelete(pixels);
    delete flattened;
    if (composed != nullptr) {
        composed->finish(dc, to);
        delete composed;
    } else {
        // Needed only on the direct route; off screen, the colour changes were made on the other
        // device.
        dc->setForeground(foreground);
    }
}

void fxfillGradient(FXDC* dc, const FXRectangle& rectangle, uint32_t flags) {
    if (flags == 3) {
        return;
    }
    const FXColor start = dc->getForeground();
    const FXColor end = dc->getBackground();
    OffScreen* composed =
        dc->hasCapability(3) && LowColour(dc) ? new OffScreen(dc, rectangle, false) : nullptr;
    FXDC* target = composed != nullptr ? composed->device : dc;
    const bool down = flags == 1;
    const int32_t length = down ? rectangle.h : rectangle.w;
    const int32_t origin = down ? rectangle.y : rectangle.x;
    // At most 255 bands. A length of 0 skips the loop, so the division by n is never reached, and
    // the closing band is empty.
    const int32_t n = std::min(length, 255);
    const auto step = [&](uint32_t (*channel)(FXColor), int32_t i) {
        // Signed values let a channel fall as well as rise: from 255 to 0 with n = 255, step 127
        // gives 128.
        const auto a = static_cast<int32_t>(channel(start));
        const auto b = static_cast<int32_t>(channel(end));
        return static_cast<uint32_t>(a + (b - a) * i / n);
    };
    const auto band = [&](int32_t from, int32_t to) {
        if (to <= from) {
            return;
        }
        if (down) {
            target->fillRectangle(rectangle.x, from, rectangle.w, to - from);
        } else {
            target->fillRectangle(from, rectangle.y, to - from, rectangle.h);
        }
    };
    // Band i ends where the i-th part of the length begins; the last colour fills the rest.
    int32_t previous = origin;
    for (int32_t i = 0; i < n; ++i) {
        target->setForeground(
            fxrgba(step(fxredval, i), step(fxgreenval, i), step(fxblueval, i), 255));
        // For a length of 10, n is 10: i = 0 gives an empty band, i = 1 paints pixel 0 and i = 9
        // paints pixel 8.
        const int32_t limit = origin + length * i / n;
        band(previous, limit);
        previous = std::max(previous, limit);
    }
    // Relies on the foreground left by the last pass of the loop.
    band(previous, origin + length);
    if (composed != nullptr) {
        composed->finish(dc, rectangle);
        delete composed;
    }
    dc->setForeground(start);
}

void fxtileImage(FXDC* dc, const FXRectangle& to, FXImage* image, const FXRectangle& from) {
    // At least 1, so that the loop over rows always advances.
    const int32_t rowHeight = std::max(image->getHeight(), 1);
    const int32_t rightEdge = to.x + to.w;
    // Sources narrower than 2 take the line route, which also keeps a width of 0 from stalling the
    // loop that steps by from.w.
    FXPaintDevice* pixels = from.w < 2 ? FXPaintDevice::beginDrawable(image) : nullptr;
    const FXColor foreground = dc->getForeground();
    for (int32_t y = to.y; y < to.y + to.h; y += rowHeight) {
        if (pixels == nullptr) {
            for (int32_t x = to.x; x < rightEdge; x += from.w) {
                // The last copy in a row is cut to the room left: 7 pixels with a 3 wide source
                // take copies of 3, 3 and 1.
                dc->drawImagePart(Rect(x, y, std::min<int32_t>(from.w, rightEdge - x), from.h),
                                  image, from.x, from.y);
            }
            continue;
        }
        for (int32_t k = 0; k < from.h; ++k) {
            // One pixel colours a whole line, working upwards: with from.h = 4, k = 0 reads source
            // row 3 and draws at y + 3.
            dc->setForeground(pixels->readPixel(from.x, from.y + from.h - 1 - k));
            const int32_t lineY = y + from.h - 1 - k;
            dc->drawLine(to.x, lineY, rightEdge - 1, lineY);
        }
    }
    if (pixels != nullptr) {
        FXPaintDevice::endAndDelete(pixels);
        dc->setForeground(foreground);
    }
}

void fxdrawHLine(FXDC* dc, int32_t x1, int32_t x2, int32_t y) {
    dc->drawLine(x1, y, x2, y);
}

// The two y values come first and the shared x last, unlike the order drawLine takes.
void fxdrawVLine(FXDC* dc, int32_t y1, int32_t y2, int32_t x) {
    dc->drawLine(x, y1, x, y2);
}
