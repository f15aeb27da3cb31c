// The pixel surfaces of 1, 2, 3 and 4 bytes per pixel: how a row of pixels is painted under the
// stipple and function rule, filled, inverted and copied. Pixel x of a row starts at byte
// x * bytes per pixel; values are stored little-endian (3-byte pixels keep the low 24 bits).
//
// The painting rule for one pixel, with the pattern bit taken from bit (x mod 8) of the row's
// pattern byte: under the copy function (4) a set bit writes the foreground pixel and a clear bit
// the background pixel, or nothing when the stipple is transparent; under any other function the
// pixel is complemented where the bit is set, and also where it is clear unless the stipple is
// transparent.
//
// The surfaces hold no state: rows, pixels and the drawing state come with each call.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "graphics/surface/gr_fill.h"

// The raster function that paints with the colours; every other code inverts.
inline constexpr uint32_t kGrFunctionCopy = 4;

template <int N, class P>
class GrPixelSurface {
    static_assert(std::endian::native == std::endian::little, "pixels are stored little-endian");

public:
    using Pixel = P;
    static constexpr int32_t kBytesPerPixel = N;
    // The bits a pixel of this surface holds.
    static constexpr Pixel kMask = static_cast<Pixel>(N == 3 ? 0xFFFFFFu : ~0u);

    static Pixel load(const uint8_t* at) {
        Pixel value = 0;
        std::memcpy(&value, at, N);
        return value;
    }
    static void store(uint8_t* at, Pixel value) { std::memcpy(at, &value, N); }

    static void putPixel(uint8_t* row, int32_t x, uint8_t pattern, bool transparent,
                         uint32_t function, Pixel fg, Pixel bg) {
        uint8_t* at = row + static_cast<int64_t>(x) * N;
        const bool set = (pattern >> (x & 7) & 1) != 0;
        if (function == kGrFunctionCopy) {
            if (set || !transparent) {
                store(at, set ? fg : bg);
            }
            return;
        }
        if (set || !transparent) {
            store(at, static_cast<Pixel>(~load(at) & kMask));
        }
    }

    static void fillSpan(uint8_t* row, int32_t x, int32_t count, uint8_t pattern, bool transparent,
                         uint32_t function, Pixel fg, Pixel bg) {
        if (count <= 0) {
            return;
        }
        if (function == kGrFunctionCopy) {
            if (pattern == 0xFF) {
                fillSolid(row, x, count, fg);
                return;
            }
            if (pattern == 0) {
                if (!transparent) {
                    fillSolid(row, x, count, bg);
                }
                return;
            }
            if (!transparent) {
                fillStippled(row, x, count, pattern, fg, bg);
                return;
            }
        } else if (pattern == 0xFF || !transparent) {
            invertSpan(row, x, count);
            return;
        }
        // A transparent stipple: only the pixels of set bits change.
        uint8_t* at = row + static_cast<int64_t>(x) * N;
        const bool copy = function == kGrFunctionCopy;
        for (int32_t i = 0; i < count; ++i, at += N) {
            if ((pattern >> ((x + i) & 7) & 1) != 0) {
                store(at, copy ? fg : static_cast<Pixel>(~load(at) & kMask));
            }
        }
    }

    // Every pixel of the span gets `value`.
    static void fillSolid(uint8_t* row, int32_t x, int32_t count, Pixel value) {
        uint8_t* to = row + static_cast<int64_t>(x) * N;
        const auto n = static_cast<size_t>(count);
        if constexpr (N == 1) {
            std::memset(to, value, n);
        } else if constexpr (N == 2) {
            gr_surface_detail::FillPixels16(to, n, value);
        } else if constexpr (N == 3) {
            gr_surface_detail::FillPixels24(to, n, value);
        } else {
            gr_surface_detail::FillPixels32(to, n, value);
        }
    }

    // Complements every byte of the span's pixels (on 4-byte pixels the fourth byte as well).
    static void invertSpan(uint8_t* row, int32_t x, int32_t count) {
        gr_surface_detail::InvertBytes(row + static_cast<int64_t>(x) * N,
                                       static_cast<size_t>(count) * N);
    }

    static void copySpanIn(uint8_t* row, int32_t x, int32_t count, const uint8_t* from) {
        std::memcpy(row + static_cast<int64_t>(x) * N, from, static_cast<size_t>(count) * N);
    }
    static void copySpanOut(const uint8_t* row, int32_t x, int32_t count, uint8_t* to) {
        std::memcpy(to, row + static_cast<int64_t>(x) * N, static_cast<size_t>(count) * N);
    }

    // One column from `firstRow` down over `count` rows `stride` bytes apart; row k takes the
    // pattern byte stipple[(y + k) mod 8].
    static void verticalRunCopy(uint8_t* firstRow, int64_t stride, int32_t x, int32_t y,
                                int32_t count, const uint8_t* stipple, bool transparent, Pixel fg,
                                Pixel bg) {
        uint8_t* at = firstRow + static_cast<int64_t>(x) * N;
        const int32_t bit = x & 7;
        for (int32_t k = 0; k < count; ++k, at += stride) {
            const bool set = (stipple[(y + k) & 7] >> bit & 1) != 0;
            if (set || !transparent) {
                store(at, set ? fg : bg);
            }
        }
    }
    static void verticalRunInvert(uint8_t* firstRow, int64_t stride, int32_t x, int32_t y,
                                  int32_t count, const uint8_t* stipple, bool transparent) {
        uint8_t* at = firstRow + static_cast<int64_t>(x) * N;
        const int32_t bit = x & 7;
        for (int32_t k = 0; k < count; ++k, at += stride) {
            if ((stipple[(y + k) & 7] >> bit & 1) != 0 || !transparent) {
                store(at, static_cast<Pixel>(~load(at) & kMask));
            }
        }
    }

private:
    // An opaque stipple repeats every 8 pixels: one period is laid out from x on and repeated.
    static void fillStippled(uint8_t* row, int32_t x, int32_t count, uint8_t pattern, Pixel fg,
                             Pixel bg) {
        uint8_t unit[8 * N];
        for (int32_t i = 0; i < 8; ++i) {
            const Pixel value = (pattern >> ((x + i) & 7) & 1) != 0 ? fg : bg;
            std::memcpy(unit + i * N, &value, N);
        }
        gr_surface_detail::FillRepeated(row + static_cast<int64_t>(x) * N,
                                        static_cast<size_t>(count) * N, unit, 8 * N);
    }
};

class GrSurface8 : public GrPixelSurface<1, uint8_t> {};
class GrSurface16 : public GrPixelSurface<2, uint16_t> {};
// The value is kept in 32 bits; the surface stores its low three bytes.
class GrSurface24 : public GrPixelSurface<3, uint32_t> {};
class GrSurface32 : public GrPixelSurface<4, uint32_t> {};
