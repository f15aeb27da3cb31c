// GrSurface4: the planar surface of the 16-colour VGA mode. The framebuffer is the VGA's planar
// memory, four bit planes behind one address window: row y starts at the framebuffer address +
// y * line length (width / 8), and pixel x is bit 7 - x mod 8 of byte x / 8 of the row, in each
// plane. Every pixel is written through the graphics controller in write mode 2, selected when a
// drawing begins: a byte written supplies a colour index for the pixels the bit mask (register
// 8) enables, and the others keep what the latches hold, which the last read of the byte loaded.
// So every partial byte is read before it is written; whole bytes take bit mask 0xFF and no read.
// Inverting sets function select (register 3) to exclusive or around a write of colour 15.
//
// Pixels are colour indexes 0 to 15 held in a byte (the background's all ones is taken as 15).
// The planar memory is not read back: loadPixel gives 0 (so readPixel answers 0 and blends go
// against the background colour), and copies out of the screen leave the image as it is. All
// accesses go through the VGA seam (platform/vga.h).
#pragma once

#include <cstdint>

#include "graphics/context/gr_screen_context.h"

class GrSurface4 : public GrScreenContextBase {
public:
    using GrScreenContextBase::GrScreenContextBase;
    using Pixel = uint8_t;
    static constexpr Pixel kAllOnes = 0xFF;
    // Images of the screen's depth hold a byte per pixel.
    static constexpr int32_t kBytesPerPixel = 1;
    static constexpr bool kReadsBack = false;

protected:
    // The bracket, then write mode 2.
    bool beginDraw(const GrRegion& area);
    bool beginDraw(const GrRect& area);

    void putPixel(int32_t x, int32_t y, uint32_t function, Pixel fg, Pixel bg) {
        putPixel(x, y, transparent_, function, fg, bg);
    }
    void putPixel(int32_t x, int32_t y, bool transparent, uint32_t function, Pixel fg, Pixel bg);
    void storePixel(int32_t x, int32_t y, Pixel value);
    void fillSolid(int32_t x, int32_t y, int32_t count, Pixel value);
    void fillSpan(int32_t x, int32_t y, int32_t count, uint32_t function, Pixel fg, Pixel bg);
    void verticalRun(int32_t x, int32_t y, int32_t count, uint32_t function, Pixel fg, Pixel bg);
    Pixel loadPixel(int32_t, int32_t) const { return 0; }
    void copySpanIn(int32_t x, int32_t y, int32_t count, const uint8_t* from);
    void copySpanOut(int32_t, int32_t, int32_t, uint8_t*) const {}
};
