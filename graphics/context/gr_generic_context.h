// GrGenericContext: the drawing algorithms joined with a colour model, which turns the colours
// given to setForeground and setBackground into pixels and the pixels readPixel finds back into
// colours. The operations that convert colours live here: images of another format, reading
// into images, copies between contexts, alpha blending, and text (whose coverage glyphs blend).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "graphics/color/gr_dither.h"
#include "graphics/context/gr_blend.h"
#include "graphics/context/gr_generic_context_base.h"
#include "graphics/font/gr_font.h"

template <class S, class Colors>
class GrGenericContext : public GrGenericContextBase<S> {
    using Base = GrGenericContextBase<S>;

public:
    using Base::Base;
    using ColorModel = Colors;
    using Pixel = typename Base::Pixel;

    void setBackground(uint32_t color) override {
        this->bg_ = static_cast<Pixel>(colors_.pixelOf(color));
    }
    void setForeground(uint32_t color) override {
        this->fg_ = static_cast<Pixel>(colors_.pixelOf(color));
    }

    [[nodiscard]] uint32_t readPixel(int32_t x, int32_t y) override {
        const int64_t px = x + this->originX_;
        const int64_t py = y + this->originY_;
        if (!gr_plane::Contains(this->clip_, px, py)) {
            return 0;
        }
        const auto sx = static_cast<int32_t>(px);
        const auto sy = static_cast<int32_t>(py);
        if (!this->beginDraw(GrRect{sx, sy, sx + 1, sy + 1})) {
            return 0;
        }
        const Pixel pixel = this->loadPixel(sx, sy);
        this->endDraw();
        return colorOf(pixel);
    }

    // An image with an alpha plane is blended; one in the context's own format is copied span by
    // span; any other goes colour by colour through a context of its own.
    void drawImage(const GrRect& to, const GrImage& image, int32_t sourceX,
                   int32_t sourceY) override {
        if (image.alpha != nullptr) {
            const GrBlendOptions options{
                static_cast<uint8_t>((image.options & kGrImageBlendBackground) == 0),
                static_cast<uint8_t>((image.options & kGrImageNoDither) == 0), 0, 0};
            this->blendImage(to, &image, sourceX, sourceY, options);
            return;
        }
        GrRect rect = to;
        if (!gr_image_area::CutToImage(rect, sourceX, sourceY, image.width, image.height)) {
            return;
        }
        if (ownFormat(image)) {
            this->clipWalk(
                rect, [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
                    this->copySpansIn(x1, x2, y1, y2, image, sourceX + dx, sourceY + dy);
                });
            return;
        }
        // The temporary context only reads the image.
        const std::unique_ptr<GrContextI> source = const_cast<GrImage&>(image).createContext();
        if (source != nullptr) {
            copyFrom(rect, *source, sourceX, sourceY);
        }
    }

    // The context's pixels in `from` go to the image at (toX, toY): byte for byte into an image
    // of the context's own format, else through a context on the image, which gets colour 0
    // where this context's clip does not reach.
    void readImage(const GrRect& from, GrImage& image, int32_t toX, int32_t toY) override {
        GrRect rect = from;
        if (!gr_image_area::CutToImage(rect, toX, toY, image.width, image.height)) {
            return;
        }
        if (ownFormat(image)) {
            this->clipWalk(
                rect, [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
                    this->copySpansOut(x1, x2, y1, y2, image, toX + dx, toY + dy);
                });
            return;
        }
        const std::unique_ptr<GrContextI> target = image.createContext();
        if (target != nullptr) {
            target->copyFrom(GrRect{toX, toY, toX + (rect.x2 - rect.x1), toY + (rect.y2 - rect.y1)},
                             *this, rect.x1, rect.y1);
        }
    }

    // Each pixel of `to` gets the pixel of the colour the source's readPixel gives at the
    // matching point, without dithering.
    void copyFrom(const GrRect& to, GrContext& source, int32_t sourceX, int32_t sourceY) override {
        this->clipWalk(to,
                       [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
                           for (int32_t y = y1; y < y2; ++y) {
                               const int32_t row = gr_plane::Clamp(sourceY + dy + (y - y1));
                               for (int32_t x = x1; x < x2; ++x) {
                                   const int32_t column = gr_plane::Clamp(sourceX + dx + (x - x1));
                                   this->storePixel(x, y, pixelOf(source.readPixel(column, row)));
                               }
                           }
                       });
    }

    // Blends a colour image (alpha from its plane, or constant), or with no image the foreground
    // colour at constant alpha. Without constant alpha the alpha plane is needed: an image
    // without one, or no image at all, draws nothing.
    void blendImage(const GrRect& to, const GrImage* image, int32_t sourceX, int32_t sourceY,
                    const GrBlendOptions& options) override {
        GrRect rect = to;
        if (!blendable(image, options) ||
            (image != nullptr &&
             !gr_image_area::CutToImage(rect, sourceX, sourceY, image->width, image->height))) {
            return;
        }
        this->clipWalk(rect,
                       [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
                           blendSpans(x1, x2, y1, y2, image, sourceX + dx, sourceY + dy, options);
                       });
    }

    void blendImageDirect(const GrRect& to, const GrImage& image, int32_t sourceX, int32_t sourceY,
                          const GrBlendOptions& options) override {
        GrRect rect = to;
        if (blendable(&image, options) && this->clampDirect(rect, sourceX, sourceY, image)) {
            blendSpans(rect.x1, rect.x2, rect.y1, rect.y2, &image, sourceX, sourceY, options);
        }
    }

    void drawText(int32_t x, int32_t y, const char* text, int32_t length, const GrFont& font,
                  bool transparent) override {
        drawCodes(x, y, reinterpret_cast<const uint8_t*>(text), length, font, transparent);
    }
    void drawText16(int32_t x, int32_t y, const char16_t* text, int32_t length, const GrFont& font,
                    bool transparent) override {
        drawCodes(x, y, text, length, font, transparent);
    }

protected:
    [[nodiscard]] Pixel pixelOf(uint32_t color) const {
        return static_cast<Pixel>(colors_.pixelOf(color));
    }
    [[nodiscard]] uint32_t colorOf(Pixel pixel) const {
        return colors_.colorOf(static_cast<typename Colors::Pixel>(pixel));
    }

    // The format whose pixels are copied byte for byte.
    static bool ownFormat(const GrImage& image) {
        return Base::sameBytes(image) && image.bitsPerPixel == Colors::kBitsPerPixel;
    }

    static bool blendable(const GrImage* image, const GrBlendOptions& options) {
        if (image != nullptr && (image->options & kGrImageColorPixels) == 0) {
            return false;
        }
        if (options.constantAlpha == 0 && (image == nullptr || image->alpha == nullptr)) {
            return false;
        }
        // Colour pixels are 32-bit values.
        return image == nullptr || image->pixels == nullptr || image->bytesPerPixel == 4;
    }

    // The blend of rows y1..y2-1, columns x1..x2-1, whose top left pixel takes the image's
    // pixel (sourceX, sourceY). With the dither option on a dithering model the pixels are
    // chosen by error diffusion, the column errors starting afresh for the span.
    void blendSpans(int32_t x1, int32_t x2, int32_t y1, int32_t y2, const GrImage* image,
                    int64_t sourceX, int64_t sourceY, const GrBlendOptions& options) {
        const bool colorPixels = image != nullptr && image->pixels != nullptr;
        // The foreground colour and constant alpha are scaled by the alpha; an image's colours
        // that come with its alpha plane are premultiplied already.
        const bool scale = !colorPixels || options.constantAlpha != 0;
        // A surface that cannot be read back blends against the background colour.
        const bool over = S::kReadsBack && options.overDestination != 0;
        const uint32_t foreground = colorOf(this->fg_);
        const uint32_t background = colorOf(this->bg_);
        int32_t* errors = nullptr;
        if constexpr (Colors::kDithers) {
            if (options.dither != 0) {
                errors = this->ditherRows();
            }
        }
        GrErrorDiffusion<Colors> diffusion(colors_, errors, this->surfaceWidth());
        if (errors != nullptr) {
            diffusion.startPass();
        }
        for (int32_t y = y1; y < y2; ++y) {
            if (errors != nullptr) {
                diffusion.startRow();
            }
            const int64_t first =
                (sourceY + (y - y1)) * (image != nullptr ? image->width : 0) + sourceX;
            const uint8_t* alphaRow = options.constantAlpha != 0 ? nullptr : image->alpha + first;
            const uint8_t* colorRow = colorPixels ? image->pixels + first * 4 : nullptr;
            for (int32_t x = x1; x < x2; ++x) {
                const int32_t i = x - x1;
                const uint32_t a = alphaRow != nullptr ? alphaRow[i] : options.alpha;
                if (a == 0) {
                    if (!over) {
                        this->storePixel(x, y, this->bg_);
                    }
                    continue;
                }
                uint32_t source = foreground;
                if (colorRow != nullptr) {
                    std::memcpy(&source, colorRow + 4 * i, 4);
                }
                uint32_t color = source;
                if (a != 255) {
                    if constexpr (Colors::kPremultiplied) {
                        // Composed in the stored form itself, alpha included.
                        const Pixel base = over ? this->loadPixel(x, y) : this->bg_;
                        this->storePixel(
                            x, y,
                            static_cast<Pixel>(gr_blend::MixPremultiplied(source, base, a, scale)));
                        continue;
                    }
                    const uint32_t base = over ? colorOf(this->loadPixel(x, y)) : background;
                    color = gr_blend::Mix(source, base, a, scale);
                } else if (errors == nullptr && colorRow == nullptr) {
                    this->storePixel(x, y, this->fg_);
                    continue;
                }
                if (errors != nullptr) {
                    using namespace gr_color_detail;
                    this->storePixel(x, y,
                                     static_cast<Pixel>(diffusion.pixel(x, Red(color), Green(color),
                                                                        Blue(color))));
                } else {
                    this->storePixel(x, y, pixelOf(color));
                }
            }
        }
    }

    // Text at the baseline point (x, y), each code a glyph of the font placed at the pen: 1-bit
    // glyphs through the bitmap routine (opaque or stippled), coverage glyphs blended in the
    // foreground colour. Opaque text fills the rest of the line box, from the first pen
    // position to the last, with the background pixel. Nothing is allocated per glyph.
    template <class Code>
    void drawCodes(int32_t x, int32_t y, const Code* text, int32_t length, const GrFont& font,
                   bool transparent) {
        if (!font.isValid()) {
            return;
        }
        constexpr int64_t kFar = 0x7FFFFFFF;
        int64_t pen = x + this->originX_;
        const int64_t baseline = y + this->originY_;
        const int64_t top = baseline - font.ascent();
        const int64_t bottom = top + font.height();
        GrRegion background;
        if (!transparent) {
            background = this->clip_;
            background.intersect(gr_plane::ClampRect(pen, top, kFar, bottom));
        }
        if (!this->beginDraw(gr_plane::ClampRect(pen, top, kFar, bottom))) {
            return;
        }
        GrRegion area;
        uint32_t previous = 0;
        for (int32_t i = 0; i < length; ++i) {
            const uint32_t code = static_cast<std::make_unsigned_t<Code>>(text[i]);
            GrGlyphInfo glyph;
            if (font.glyphInfo(code, glyph)) {
                int64_t left = pen + glyph.left;
                int64_t glyphTop = baseline - glyph.top;
                pen += glyph.advance;
                int32_t dx = 0;
                int32_t dy = 0;
                if (previous != 0 && font.kerning(dx, dy, code, previous)) {
                    left += dx;
                    glyphTop += dy;
                }
                if (!transparent) {
                    background.subtract(gr_plane::ClampRect(left, glyphTop, left + glyph.width,
                                                            glyphTop + glyph.height));
                }
                drawGlyph(glyph, left, glyphTop, transparent, area);
            }
            previous = code;
        }
        if (!transparent) {
            background.subtract(gr_plane::ClampRect(pen, top, kFar, bottom));
            fillBackground(background);
        }
        this->endDraw();
    }

    void drawGlyph(const GrGlyphInfo& glyph, int64_t left, int64_t top, bool transparent,
                   GrRegion& area) {
        if (glyph.width <= 0 || glyph.height <= 0 || glyph.bitmap == nullptr) {
            return;
        }
        if (glyph.bitsPerPixel == 1) {
            const GrBitPicture bits{glyph.bitmap, glyph.width, glyph.bytesPerRow,
                                    glyph.bytesPerRow != 0};
            this->paintBits(left, top, glyph.width, glyph.height, bits, !transparent,
                            this->transparent_, area);
            return;
        }
        // A header over the glyph's own coverage bytes: an alpha plane without colour pixels.
        const GrImage coverage(glyph.width, glyph.height, nullptr,
                               const_cast<uint8_t*>(glyph.bitmap),
                               kGrImageAlpha | kGrImageAlphaOnly);
        const GrBlendOptions options{static_cast<uint8_t>(transparent), 0, 0, 0};
        this->walkArea(left, top, left + glyph.width, top + glyph.height, area,
                       [&](int32_t x1, int32_t x2, int32_t y1, int32_t y2, int64_t dx, int64_t dy) {
                           blendSpans(x1, x2, y1, y2, &coverage, dx, dy, options);
                       });
    }

    // The region (surface coordinates, inside the clip) in the background pixel, whatever the
    // stipple and function.
    void fillBackground(const GrRegion& region) {
        this->forEachRow(region, [this](const GrBand& band, int32_t y) {
            for (int32_t k = 0; k < band.list.count; ++k) {
                const GrSpan& s = band.list.spans[k];
                this->fillSolid(s.x1, y, s.x2 - s.x1, this->bg_);
            }
        });
    }

    Colors colors_;
};
