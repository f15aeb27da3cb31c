// The planar surface's pixel operations through the VGA graphics controller.
#include "graphics/context/gr_surface4.h"

#include <algorithm>

#include "graphics/surface/gr_surface.h"
#include "platform/vga.h"

namespace {

using Platform::VgaSeam;

constexpr uint8_t kFunctionSelect = 3;
constexpr uint8_t kMode = 5;
constexpr uint8_t kBitMask = 8;
constexpr uint8_t kReplace = 0x00;
constexpr uint8_t kExclusiveOr = 0x18;
constexpr uint8_t kWriteMode2 = 0x02;
// All four planes: exclusive or with it inverts a pixel.
constexpr uint8_t kAllPlanes = 15;

void SetMask(VgaSeam& vga, uint8_t mask) {
    Platform::Vga::SetGraphicsRegister(vga, kBitMask, mask);
}

// Writes `color` to the pixels of the byte that the mask enables; the read first loads the
// latches with the byte's other pixels.
void WriteMasked(VgaSeam& vga, uint8_t* at, uint8_t mask, uint8_t color) {
    SetMask(vga, mask);
    (void)vga.ReadVideo(at);
    vga.WriteVideo(at, color);
}

// The bits of a byte's pixels from pixel `from` to pixel `to` - 1 of the byte (0..8), most
// significant bit first.
uint8_t PixelBits(int32_t from, int32_t to) {
    return static_cast<uint8_t>((0xFF >> from) & (0xFF << (8 - to)));
}

// The stipple's pattern byte as bit mask: pattern bit i belongs to pixel i of the byte, which
// the VGA holds in bit 7 - i.
uint8_t Reversed(uint8_t pattern) {
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = static_cast<uint8_t>(bits | ((pattern >> i & 1) << (7 - i)));
    }
    return bits;
}

// A span of one colour under the function select in force: the leading and trailing partial
// bytes with their masks, the whole bytes in between with mask 0xFF. Those are read first only
// when `readWhole` (an exclusive or works on the latches).
void PaintSpan(VgaSeam& vga, uint8_t* row, int32_t x, int32_t count, uint8_t color,
               bool readWhole) {
    if (count <= 0) {
        return;
    }
    const int32_t end = x + count;
    int32_t first = x >> 3;
    const int32_t last = (end - 1) >> 3;
    if (first == last) {
        WriteMasked(vga, row + first, PixelBits(x & 7, ((end - 1) & 7) + 1), color);
        return;
    }
    if ((x & 7) != 0) {
        WriteMasked(vga, row + first, PixelBits(x & 7, 8), color);
        ++first;
    }
    const int32_t lastWhole = (end & 7) != 0 ? last - 1 : last;
    if (first <= lastWhole) {
        SetMask(vga, 0xFF);
        for (int32_t b = first; b <= lastWhole; ++b) {
            if (readWhole) {
                (void)vga.ReadVideo(row + b);
            }
            vga.WriteVideo(row + b, color);
        }
    }
    if ((end & 7) != 0) {
        WriteMasked(vga, row + last, PixelBits(0, end & 7), color);
    }
}

// Calls pixels(byte address, bits) for each byte of the span, with the bits of the span's
// pixels in that byte.
template <class Pixels>
void ForEachByte(uint8_t* row, int32_t x, int32_t count, Pixels&& pixels) {
    const int32_t end = x + count;
    for (int32_t start = x; start < end;) {
        const int32_t stop = std::min(end, (start | 7) + 1);
        pixels(row + (start >> 3), PixelBits(start & 7, ((stop - 1) & 7) + 1));
        start = stop;
    }
}

class Inverting {
public:
    explicit Inverting(VgaSeam& vga) : vga_(vga) {
        Platform::Vga::SetGraphicsRegister(vga_, kFunctionSelect, kExclusiveOr);
    }
    ~Inverting() { Platform::Vga::SetGraphicsRegister(vga_, kFunctionSelect, kReplace); }
    Inverting(const Inverting&) = delete;
    Inverting& operator=(const Inverting&) = delete;

private:
    VgaSeam& vga_;
};

}  // namespace

bool GrSurface4::beginDraw(const GrRegion& area) {
    if (!GrScreenContextBase::beginDraw(area)) {
        return false;
    }
    Platform::Vga::SetGraphicsRegister(Platform::Vga::Seam(), kMode, kWriteMode2);
    return true;
}

bool GrSurface4::beginDraw(const GrRect& area) {
    if (!GrScreenContextBase::beginDraw(area)) {
        return false;
    }
    Platform::Vga::SetGraphicsRegister(Platform::Vga::Seam(), kMode, kWriteMode2);
    return true;
}

void GrSurface4::putPixel(int32_t x, int32_t y, bool transparent, uint32_t function, Pixel fg,
                          Pixel bg) {
    const bool set = (stipple_[y & 7] >> (x & 7) & 1) != 0;
    if (!set && transparent) {
        return;
    }
    VgaSeam& vga = Platform::Vga::Seam();
    uint8_t* at = rowAddress(y) + (x >> 3);
    const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
    if (function == kGrFunctionCopy) {
        WriteMasked(vga, at, mask, set ? fg : bg);
        return;
    }
    const Inverting inverting(vga);
    WriteMasked(vga, at, mask, kAllPlanes);
}

void GrSurface4::storePixel(int32_t x, int32_t y, Pixel value) {
    WriteMasked(Platform::Vga::Seam(), rowAddress(y) + (x >> 3),
                static_cast<uint8_t>(0x80 >> (x & 7)), value);
}

void GrSurface4::fillSolid(int32_t x, int32_t y, int32_t count, Pixel value) {
    PaintSpan(Platform::Vga::Seam(), rowAddress(y), x, count, value, false);
}

void GrSurface4::fillSpan(int32_t x, int32_t y, int32_t count, uint32_t function, Pixel fg,
                          Pixel bg) {
    if (count <= 0) {
        return;
    }
    VgaSeam& vga = Platform::Vga::Seam();
    uint8_t* row = rowAddress(y);
    const uint8_t pattern = stipple_[y & 7];
    const uint8_t setBits = Reversed(pattern);
    if (function == kGrFunctionCopy) {
        if (pattern == 0xFF || (pattern == 0 && !transparent_)) {
            PaintSpan(vga, row, x, count, pattern == 0xFF ? fg : bg, false);
            return;
        }
        // A stipple: the set pixels of each byte in the foreground, the clear ones in the
        // background unless the stipple is transparent.
        ForEachByte(row, x, count, [&](uint8_t* at, uint8_t bits) {
            if ((bits & setBits) != 0) {
                WriteMasked(vga, at, static_cast<uint8_t>(bits & setBits), fg);
            }
            if (!transparent_ && (bits & ~setBits) != 0) {
                WriteMasked(vga, at, static_cast<uint8_t>(bits & ~setBits), bg);
            }
        });
        return;
    }
    const Inverting inverting(vga);
    if (pattern == 0xFF || !transparent_) {
        PaintSpan(vga, row, x, count, kAllPlanes, true);
        return;
    }
    ForEachByte(row, x, count, [&](uint8_t* at, uint8_t bits) {
        if ((bits & setBits) != 0) {
            WriteMasked(vga, at, static_cast<uint8_t>(bits & setBits), kAllPlanes);
        }
    });
}

void GrSurface4::verticalRun(int32_t x, int32_t y, int32_t count, uint32_t function, Pixel fg,
                             Pixel bg) {
    if (count <= 0) {
        return;
    }
    VgaSeam& vga = Platform::Vga::Seam();
    SetMask(vga, static_cast<uint8_t>(0x80 >> (x & 7)));
    const bool copy = function == kGrFunctionCopy;
    if (!copy) {
        Platform::Vga::SetGraphicsRegister(vga, kFunctionSelect, kExclusiveOr);
    }
    for (int32_t k = 0; k < count; ++k) {
        const bool set = (stipple_[(y + k) & 7] >> (x & 7) & 1) != 0;
        if (!set && transparent_) {
            continue;
        }
        uint8_t* at = rowAddress(y + k) + (x >> 3);
        (void)vga.ReadVideo(at);
        vga.WriteVideo(at, !copy ? kAllPlanes : set ? fg : bg);
    }
    if (!copy) {
        Platform::Vga::SetGraphicsRegister(vga, kFunctionSelect, kReplace);
    }
}

void GrSurface4::copySpanIn(int32_t x, int32_t y, int32_t count, const uint8_t* from) {
    VgaSeam& vga = Platform::Vga::Seam();
    uint8_t* at = rowAddress(y) + (x >> 3);
    for (int32_t i = 0; i < count; ++i) {
        const auto mask = static_cast<uint8_t>(0x80 >> ((x + i) & 7));
        WriteMasked(vga, at, mask, from[i]);
        if (mask == 0x01) {
            ++at;
        }
    }
}
