// GrGenericContextBase: the drawing algorithms every context shares, written once over a surface
// layer S (a GrGenericSurface, or the planar surface of the 16-colour screen): points, region
// fills, lines, arcs, pie slices and polygons, bitmaps, masked images, the unclipped copies the
// cursors use, the clip walk, and the foreground pixel, background pixel and raster function
// they paint with. What needs the colour model is GrGenericContext's.
//
// Every operation copies what it needs of the clip, moves its coordinates by the origin in 64
// bits, and paints each pixel with the surface's primitives under the stipple and function rule,
// inside the drawing bracket of the base.
//
// What S provides (GrGenericSurface does, and so must the planar surface): the type Pixel, the
// constants kAllOnes and kBytesPerPixel (1 for the planar surface, whose images hold a byte per
// pixel); in surface coordinates putPixel(x, y, [transparent,] function, fg, bg), fillSpan(x, y,
// count, function, fg, bg), fillSolid(x, y, count, value), verticalRun(x, y, count, function,
// fg, bg), loadPixel(x, y), storePixel(x, y, value), copySpanIn(x, y, count, from) and
// copySpanOut(x, y, count, to); clip_, originX_, originY_ and transparent_; beginDraw (region or
// rectangle), which answers whether to draw at all (a screen away from its console draws
// nothing), and endDraw after each begin that answered true; surfaceWidth(), surfaceHeight() and
// ditherRows(); and kReadsBack, whether loadPixel sees the pixels drawn (the planar screen's does
// not, so its blends never go over the destination).
//
// The image operations read and write only pixels the image has: the clipped ones cut their
// rectangle to what the image covers from the source point, the unclipped ones clamp it to the
// surface and the image, and same-format copies need an image of the surface's bytes per pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/context/gr_arc_shape.h"
#include "graphics/context/gr_bit_picture.h"
#include "graphics/context/gr_context.h"
#include "graphics/context/gr_ellipse.h"
#include "graphics/context/gr_image_area.h"
#include "graphics/context/gr_line_walk.h"
#include "graphics/context/gr_plane.h"
#include "graphics/context/gr_polygon_walk.h"
#include "graphics/image/gr_bitmap.h"
#include "graphics/image/gr_image.h"

template <class S>
class GrGenericContextBase : public S {
public:
    using S::S;
    using Pixel = typename S::Pixel;

    void getClipBox(GrRect& out) const override {
        GrRect box;
        this->clip_.bounds(box);
        out = gr_plane::ClampRect(box.x1 - this->originX_, box.y1 - this->originY_,
                                  box.x2 - this->originX_, box.y2 - this->originY_);
    }
    void setFunction(uint32_t code) override { function_ = code; }
    [[nodiscard]] uint32_t getFunction() const override { return function_; }

    void drawPoint(int32_t x, int32_t y) override {
        const int64_t px = x + this->originX_;
        const int64_t py = y + this->originY_;
        if (!gr_plane::Contains(this->clip_, px, py)) {
            return;
        }
        const auto sx = static_cast<int32_t>(px);
        const auto sy = static_cast<int32_t>(py);
        if (!this->beginDraw(GrRect{sx, sy, sx + 1, sy + 1})) {
            return;
        }
        paintPoint(sx, sy);
        this->endDraw();
    }

    void fillRegion(const GrRegion& region) override {
        GrRegion area(region);
        gr_plane::MoveRegion(area, this->originX_, this->originY_);
        area.intersect(this->clip_);
        paintRegion(area);
    }

    void shadeRegion(const GrRegion& region, uint8_t alpha) override {
        GrRect box;
        region.bounds(box);
        this->blendImage(box, nullptr, 0, 0, GrBlendOptions{1, 1, 1, alpha});
    }

    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        int64_t ax = x1 + this->originX_;
        int64_t ay = y1 + this->originY_;
        int64_t bx = x2 + this->originX_;
        int64_t by = y2 + this->originY_;
        // The walk starts at the upper end, or at the first point of a level line.
        if (by < ay) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        GrRegion box(gr_plane::ClampRect(std::min(ax, bx), ay, std::max(ax, bx) + 1, by + 1));
        box.intersect(this->clip_);
        if (box.isEmpty()) {
            return;
        }
        if (!this->beginDraw(box)) {
            return;
        }
        if (ax == bx) {
            for (int32_t b = 0; b < box.bandCount(); ++b) {
                const GrBand& band = box.bands()[b];
                if (band.list.count > 0) {
                    this->verticalRun(band.list.spans[0].x1, band.top, band.bottom - band.top,
                                      function_, fg_, bg_);
                }
            }
        } else if (ay == by) {
            const GrBand* band = box.bandAt(static_cast<int32_t>(ay));
            if (band != nullptr) {
                paintBandRow(*band, static_cast<int32_t>(ay));
            }
        } else {
            GrRect within;
            box.bounds(within);
            GrLineWalk walk(ax, ay, bx, by, within);
            int32_t x = 0;
            int32_t y = 0;
            while (walk.next(x, y)) {
                if (box.contains(x, y)) {
                    paintPoint(x, y);
                }
            }
        }
        this->endDraw();
    }

    void drawArc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                 int32_t extent) override {
        const int64_t w = int64_t{width} + 1;
        const int64_t h = int64_t{height} + 1;
        if (w < 1 || h < 1) {
            return;
        }
        const int64_t bx = x + this->originX_;
        const int64_t by = y + this->originY_;
        GrRegion arc;
        GrArcShape(bx, by, w, h, start, extent).arcRegion(this->clip_, arc);
        if (arc.isEmpty()) {
            return;
        }
        GrRect within;
        arc.bounds(within);
        if (!this->beginDraw(arc)) {
            return;
        }
        GrEllipse(bx, by, w, h).outline(within, [&](int64_t px, int64_t py) {
            if (arc.contains(static_cast<int32_t>(px), static_cast<int32_t>(py))) {
                paintPoint(static_cast<int32_t>(px), static_cast<int32_t>(py));
            }
        });
        this->endDraw();
    }

    void fillArc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                 int32_t extent) override {
        const int64_t w = int64_t{width} - 1;
        const int64_t h = int64_t{height} - 1;
        if (w < 1 || h < 1) {
            return;
        }
        const int64_t bx = x + 1 + this->originX_;
        const int64_t by = y + 1 + this->originY_;
        const GrArcShape shape(bx, by, w, h, start, extent);
        GrRegion arc;
        shape.arcRegion(this->clip_, arc);
        if (!arc.isEmpty() && this->beginDraw(arc)) {
            GrRect within;
            arc.bounds(within);
            GrEllipse(bx, by, w, h).fill(within, [&](int64_t row, int64_t left, int64_t right) {
                const GrBand* band = arc.bandAt(static_cast<int32_t>(row));
                if (band != nullptr) {
                    paintBandRow(*band, static_cast<int32_t>(row), left, right + 1);
                }
            });
            this->endDraw();
        }
        // The triangles between the centre and the cut boundary points, outside the arc region,
        // so that no pixel is painted twice.
        GrRegion edges;
        shape.pieEdges(this->clip_, arc, edges);
        paintRegion(edges);
    }

    void fillPolygon(const GrPoint* points, int32_t count) override {
        if (count < 3) {
            return;
        }
        std::vector<GrPolygonWalk::Point> moved(static_cast<size_t>(count));
        int64_t minX = INT64_MAX;
        int64_t minY = INT64_MAX;
        int64_t maxX = INT64_MIN;
        int64_t maxY = INT64_MIN;
        for (int32_t i = 0; i < count; ++i) {
            moved[i] = {points[i].x + this->originX_, points[i].y + this->originY_};
            minX = std::min(minX, moved[i].x);
            minY = std::min(minY, moved[i].y);
            maxX = std::max(maxX, moved[i].x);
            maxY = std::max(maxY, moved[i].y);
        }
        // The rightmost column and the bottom row lie outside the fill.
        GrRegion box(gr_plane::ClampRect(minX, minY, maxX, maxY));
        box.intersect(this->clip_);
        if (box.isEmpty()) {
            return;
        }
        GrRect within;
        box.bounds(within);
        if (!this->beginDraw(box)) {
            return;
        }
        GrPolygonWalk walk(std::move(moved));
        int64_t row = 0;
        int64_t x1 = 0;
        int64_t x2 = 0;
        while (walk.next(row, x1, x2) && row < within.y2) {
            if (row >= within.y1) {
                const GrBand* band = box.bandAt(static_cast<int32_t>(row));
                if (band != nullptr) {
                    paintBandRow(*band, static_cast<int32_t>(row), x1, x2);
                }
            }
        }
        this->endDraw();
    }

    void drawBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) override {
        GrRegion area;
        paintBits(x + this->originX_, y + this->originY_, bitmap.width, bitmap.height,
                  BitmapPicture(bitmap), true, this->transparent_, area);
    }
    void fillBitmap(int32_t x, int32_t y, const GrBitmap& bitmap) override {
        GrRegion area;
        paintBits(x + this->originX_, y + this->originY_, bitmap.width, bitmap.height,
                  BitmapPicture(bitmap), false, this->transparent_, area);
    }

    void drawMaskedImage(const GrRect& to, const GrImage& image, const GrBitmap& mask,
                         int32_t sourceX, int32_t sourceY) override {
        GrRect rect = to;
        if (!maskFits(image, mask) ||
            !gr_image_area::CutToImage(rect, sourceX, sourceY, image.width, image.height)) {
            return;
        }
        clipWalk(rect, [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
            copyMaskedSpans(x1, x2, y1, y2, image, mask, sourceX + dx, sourceY + dy);
        });
    }

    void putMaskedImageDirect(const GrRect& to, const GrImage& image, const GrBitmap& mask,
                              int32_t sourceX, int32_t sourceY) override {
        GrRect rect = to;
        if (maskFits(image, mask) && clampDirect(rect, sourceX, sourceY, image)) {
            copyMaskedSpans(rect.x1, rect.x2, rect.y1, rect.y2, image, mask, sourceX, sourceY);
        }
    }
    void putImageDirect(const GrRect& to, const GrImage& image, int32_t sourceX,
                        int32_t sourceY) override {
        GrRect rect = to;
        if (sameBytes(image) && clampDirect(rect, sourceX, sourceY, image)) {
            copySpansIn(rect.x1, rect.x2, rect.y1, rect.y2, image, sourceX, sourceY);
        }
    }
    void getImageDirect(const GrRect& from, GrImage& image, int32_t toX, int32_t toY) override {
        GrRect rect = from;
        if (sameBytes(image) && clampDirect(rect, toX, toY, image)) {
            copySpansOut(rect.x1, rect.x2, rect.y1, rect.y2, image, toX, toY);
        }
    }

protected:
    // The clip walk of the rectangle operations: the rectangle (relative coordinates) is moved
    // by the origin and cut by a copy of the clip; span(x1, x2, y1, y2, dx, dy) runs for every
    // span of every band, top to bottom and left to right, on columns x1..x2-1 and rows
    // y1..y2-1, with (dx, dy) the span's offset from the moved rectangle's top left corner.
    template <class Span>
    void clipWalk(const GrRect& rect, Span&& span) {
        if (rect.x2 <= rect.x1 || rect.y2 <= rect.y1) {
            return;
        }
        GrRegion area;
        walkArea(rect.x1 + this->originX_, rect.y1 + this->originY_, rect.x2 + this->originX_,
                 rect.y2 + this->originY_, area, span);
    }

    // The same walk over a rectangle in surface coordinates, with `area` (whose arrays are
    // reused) for the clipped copy; text walks every glyph with one such region.
    template <class Span>
    void walkArea(int64_t left, int64_t top, int64_t right, int64_t bottom, GrRegion& area,
                  Span&& span) {
        if (right <= left || bottom <= top) {
            return;
        }
        area.setRect(gr_plane::ClampRect(left, top, right, bottom));
        area.intersect(this->clip_);
        if (area.isEmpty() || !this->beginDraw(area)) {
            return;
        }
        for (int32_t b = 0; b < area.bandCount(); ++b) {
            const GrBand& band = area.bands()[b];
            for (int32_t k = 0; k < band.list.count; ++k) {
                const GrSpan& s = band.list.spans[k];
                span(s.x1, s.x2, band.top, band.bottom, s.x1 - left, band.top - top);
            }
        }
        this->endDraw();
    }

    // The bitmap routine behind drawBitmap, fillBitmap and 1-bit glyphs: a width x height
    // picture with its top left pixel at surface (left, top). Opaque: the foreground pixel where
    // a bit is set and the background pixel where it is clear, written as they are (stipple and
    // function do not apply). Stippled: where a bit is set, the stipple and function rule with
    // the given transparent flag; where it is clear, nothing.
    void paintBits(int64_t left, int64_t top, int32_t width, int32_t height,
                   const GrBitPicture& picture, bool opaque, bool transparent, GrRegion& area) {
        walkArea(left, top, left + width, top + height, area,
                 [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
                     for (int32_t y = y1; y < y2; ++y) {
                         const int64_t row = dy + (y - y1);
                         for (int32_t x = x1; x < x2; ++x) {
                             const bool set = picture.bit(dx + (x - x1), row);
                             if (opaque) {
                                 this->storePixel(x, y, set ? fg_ : bg_);
                             } else if (set) {
                                 this->putPixel(x, y, transparent, function_, fg_, bg_);
                             }
                         }
                     }
                 });
    }

    static GrBitPicture BitmapPicture(const GrBitmap& bitmap) {
        return GrBitPicture{bitmap.bits, bitmap.width, bitmap.bytesPerRow(), false};
    }

    // Same-format copies address the image's pixels at the surface's own width.
    static bool sameBytes(const GrImage& image) {
        return image.pixels != nullptr && image.bytesPerPixel == S::kBytesPerPixel;
    }
    // Masked copies need a mask of the image's size.
    static bool maskFits(const GrImage& image, const GrBitmap& mask) {
        return sameBytes(image) && mask.width == image.width && mask.height == image.height;
    }
    bool clampDirect(GrRect& rect, int32_t& sourceX, int32_t& sourceY, const GrImage& image) const {
        return gr_image_area::ClampDirect(rect, sourceX, sourceY, this->surfaceWidth(),
                                          this->surfaceHeight(), image.width, image.height);
    }

    static uint8_t* imagePixel(const GrImage& image, int64_t x, int64_t y) {
        return image.pixels + (y * image.width + x) * S::kBytesPerPixel;
    }

    // Rows y1..y2-1 of columns x1..x2-1 from the image, starting at its pixel (sourceX, sourceY),
    // byte for byte.
    void copySpansIn(int32_t x1, int32_t x2, int32_t y1, int32_t y2, const GrImage& image,
                     int64_t sourceX, int64_t sourceY) {
        for (int32_t y = y1; y < y2; ++y) {
            this->copySpanIn(x1, y, x2 - x1, imagePixel(image, sourceX, sourceY + (y - y1)));
        }
    }
    // The same the other way: the surface's pixels into the image.
    void copySpansOut(int32_t x1, int32_t x2, int32_t y1, int32_t y2, GrImage& image, int64_t toX,
                      int64_t toY) const {
        for (int32_t y = y1; y < y2; ++y) {
            this->copySpanOut(x1, y, x2 - x1, imagePixel(image, toX, toY + (y - y1)));
        }
    }
    // The image's pixels whose mask bit is set, run by run.
    void copyMaskedSpans(int32_t x1, int32_t x2, int32_t y1, int32_t y2, const GrImage& image,
                         const GrBitmap& mask, int64_t sourceX, int64_t sourceY) {
        const GrBitPicture bits = BitmapPicture(mask);
        for (int32_t y = y1; y < y2; ++y) {
            const int64_t row = sourceY + (y - y1);
            int32_t x = x1;
            while (x < x2) {
                if (!bits.bit(sourceX + (x - x1), row)) {
                    ++x;
                    continue;
                }
                const int32_t start = x;
                while (x < x2 && bits.bit(sourceX + (x - x1), row)) {
                    ++x;
                }
                this->copySpanIn(start, y, x - start,
                                 imagePixel(image, sourceX + (start - x1), row));
            }
        }
    }

    void paintPoint(int32_t x, int32_t y) { this->putPixel(x, y, function_, fg_, bg_); }

    // row(band, y) for every row of the region's bands (surface coordinates, inside the clip),
    // in the bracket.
    template <class Row>
    void forEachRow(const GrRegion& area, Row&& row) {
        if (area.isEmpty() || !this->beginDraw(area)) {
            return;
        }
        for (int32_t b = 0; b < area.bandCount(); ++b) {
            const GrBand& band = area.bands()[b];
            for (int32_t y = band.top; y < band.bottom; ++y) {
                row(band, y);
            }
        }
        this->endDraw();
    }

    // Every pixel of the region under the stipple and function rule.
    void paintRegion(const GrRegion& area) {
        forEachRow(area, [this](const GrBand& band, int32_t y) { paintBandRow(band, y); });
    }

    // Row y of the band's spans, cut to the columns [from, to).
    void paintBandRow(const GrBand& band, int32_t y, int64_t from = INT64_MIN,
                      int64_t to = INT64_MAX) {
        for (int32_t k = 0; k < band.list.count; ++k) {
            const GrSpan& s = band.list.spans[k];
            const int64_t x1 = std::max<int64_t>(s.x1, from);
            const int64_t x2 = std::min<int64_t>(s.x2, to);
            if (x1 < x2) {
                this->fillSpan(static_cast<int32_t>(x1), y, static_cast<int32_t>(x2 - x1),
                               function_, fg_, bg_);
            }
        }
    }

    Pixel fg_ = 0;
    Pixel bg_ = S::kAllOnes;
    uint32_t function_ = kGrFunctionCopy;
};
