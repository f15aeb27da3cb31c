// GrGenericSurface: a context base (image or screen) joined with a pixel surface of 1 to 4 bytes
// per pixel. It gives the drawing layers above it their pixel primitives in surface coordinates,
// each under the stipple and function rule with the row's own pattern byte.
//
// What it needs of the base (GrImageContextBase, GrScreenContextBase): rowAddress(y) and
// rowStride(), the stored stipple rows stipple_ and the flag transparent_; the layers above also
// use clip_, originX_, originY_, the drawing bracket beginDraw (region or rectangle) / endDraw,
// the surface's size for the unclipped operations (surfaceWidth(), surfaceHeight()) and the
// rows of dithering errors (ditherRows(): 3 x surfaceWidth() values, or null).
#pragma once

#include <cstdint>

template <class Base, class Surface>
class GrGenericSurface : public Base {
public:
    using Base::Base;
    using Pixel = typename Surface::Pixel;
    static constexpr Pixel kAllOnes = static_cast<Pixel>(~Pixel{0});
    static constexpr int32_t kBytesPerPixel = Surface::kBytesPerPixel;
    // loadPixel reads the pixels back.
    static constexpr bool kReadsBack = true;

protected:
    void putPixel(int32_t x, int32_t y, uint32_t function, Pixel fg, Pixel bg) {
        putPixel(x, y, this->transparent_, function, fg, bg);
    }
    // The same with a transparent flag of the caller's (the bitmap routine takes one).
    void putPixel(int32_t x, int32_t y, bool transparent, uint32_t function, Pixel fg, Pixel bg) {
        Surface::putPixel(this->rowAddress(y), x, this->stipple_[y & 7], transparent, function, fg,
                          bg);
    }
    // Writes the pixel value itself, whatever the stipple and function.
    void storePixel(int32_t x, int32_t y, Pixel value) {
        Surface::store(this->rowAddress(y) + static_cast<int64_t>(x) * Surface::kBytesPerPixel,
                       value);
    }
    void fillSolid(int32_t x, int32_t y, int32_t count, Pixel value) {
        Surface::fillSolid(this->rowAddress(y), x, count, value);
    }
    void fillSpan(int32_t x, int32_t y, int32_t count, uint32_t function, Pixel fg, Pixel bg) {
        Surface::fillSpan(this->rowAddress(y), x, count, this->stipple_[y & 7], this->transparent_,
                          function, fg, bg);
    }
    void verticalRun(int32_t x, int32_t y, int32_t count, uint32_t function, Pixel fg, Pixel bg) {
        if (function == kGrFunctionCopy) {
            Surface::verticalRunCopy(this->rowAddress(y), this->rowStride(), x, y, count,
                                     this->stipple_, this->transparent_, fg, bg);
            return;
        }
        Surface::verticalRunInvert(this->rowAddress(y), this->rowStride(), x, y, count,
                                   this->stipple_, this->transparent_);
    }
    Pixel loadPixel(int32_t x, int32_t y) const {
        return Surface::load(this->rowAddress(y) +
                             static_cast<int64_t>(x) * Surface::kBytesPerPixel);
    }
    void copySpanIn(int32_t x, int32_t y, int32_t count, const uint8_t* from) {
        Surface::copySpanIn(this->rowAddress(y), x, count, from);
    }
    void copySpanOut(int32_t x, int32_t y, int32_t count, uint8_t* to) const {
        Surface::copySpanOut(this->rowAddress(y), x, count, to);
    }
    void invertSpan(int32_t x, int32_t y, int32_t count) {
        Surface::invertSpan(this->rowAddress(y), x, count);
    }
};
