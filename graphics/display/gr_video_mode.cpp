// Reading the framebuffer's video mode and setting the display up for it.
#include <linux/fb.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "graphics/cursor/gr_draw_bracket.h"
#include "graphics/display/gr_display_state.h"
#include "graphics/display/gr_palette.h"
#include "graphics/display/gr_pixel_format.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/window/gr_window.h"
#include "platform/framebuffer.h"
#include "platform/vga.h"

namespace {

void LoadPalette(int framebuffer) {
    GrPalette8 palette = GrMakePalette8();
    fb_cmap map{};
    map.start = 0;
    map.len = 256;
    map.red = palette.red.data();
    map.green = palette.green.data();
    map.blue = palette.blue.data();
    map.transp = nullptr;
    // The framebuffer's answer is not needed: without the palette the screen only shows other
    // colours.
    (void)Platform::Framebuffer::Ioctl(framebuffer, FBIOPUTCMAP, &map);
}

// The 16-colour mode's graphics controller: set/reset enabled for all four planes, no rotation
// with the replace function, write mode 0.
void ProgramVga() {
    Platform::VgaSeam& vga = Platform::Vga::Seam();
    Platform::Vga::SetGraphicsRegister(vga, 1, 0x0F);
    Platform::Vga::SetGraphicsRegister(vga, 3, 0x00);
    Platform::Vga::SetGraphicsRegister(vga, 5, 0x00);
}

void Unmap(GrDisplayState& display) {
    if (display.address != nullptr) {
        Platform::Framebuffer::Unmap(display.address, display.mappingLength);
    }
    display.address = nullptr;
    display.mappingLength = 0;
}

bool SetUp(GrDisplayState& display) {
    fb_fix_screeninfo fixed;
    std::memset(&fixed, 0, sizeof fixed);
    if (Platform::Framebuffer::Ioctl(display.framebuffer, FBIOGET_FSCREENINFO, &fixed) < 0) {
        std::perror("reading /dev/fb0");
        std::fputs("GRAPHAPI: Error reading fixed information\n", stderr);
        return false;
    }
    fb_var_screeninfo variable;
    std::memset(&variable, 0, sizeof variable);
    if (Platform::Framebuffer::Ioctl(display.framebuffer, FBIOGET_VSCREENINFO, &variable) < 0) {
        std::perror("reading /dev/fb0 ");
        std::fputs("GRAPHAPI: Error reading variable information\n", stderr);
        return false;
    }
    display.bytesPerPixel_ = static_cast<int32_t>(variable.bits_per_pixel / 8);
    display.lineLength = fixed.line_length;
    display.width_ = static_cast<int32_t>(variable.xres);
    display.height_ = static_cast<int32_t>(variable.yres);
    display.mappingLength = fixed.smem_len;
    void* mapped = Platform::Framebuffer::Map(display.framebuffer, fixed.smem_len);
    if (mapped == MAP_FAILED) {
        std::perror("mapping /dev/fb0");
        std::fputs("GRAPHAPI: filed to map frambuffer device to memory.\n", stderr);
        display.mappingLength = 0;
        return false;
    }
    display.address = static_cast<uint8_t*>(mapped);

    const uint32_t colorBits = variable.red.length + variable.green.length + variable.blue.length;
    GrPixelFormat format;
    if (!GrFindPixelFormat(variable.bits_per_pixel, colorBits, format)) {
        std::fprintf(stderr, "GRAPHAPI: unsupported video mode %dx%dx%d(%d).\n", display.width_,
                     display.height_, static_cast<int>(variable.bits_per_pixel),
                     static_cast<int>(colorBits));
        Unmap(display);
        return false;
    }
    const bool planar = variable.bits_per_pixel == 4;
    display.depth_ = format.depth;
    display.bytesPerPixel_ = format.bytesPerPixel;
    display.screenFactory = format.screen;
    display.imageFactory = format.image;
    if (planar) {
        display.lineLength = display.width_ / 8;
    }
    // Every row must lie in the memory: the rows' bytes fit their line length, and the lines fit
    // the mapping. A mode that does not would have drawing write past the framebuffer.
    const int64_t rowBytes = planar ? (int64_t{display.width_} + 7) / 8
                                    : int64_t{display.width_} * display.bytesPerPixel_;
    if (display.lineLength < rowBytes ||
        static_cast<uint64_t>(display.lineLength) * static_cast<uint64_t>(display.height_) >
            display.mappingLength) {
        std::fprintf(stderr,
                     "GRAPHAPI: video mode %dx%dx%d needs %lld bytes per row and %lld rows, more "
                     "than the framebuffer's %llu bytes hold.\n",
                     display.width_, display.height_, static_cast<int>(variable.bits_per_pixel),
                     static_cast<long long>(rowBytes), static_cast<long long>(display.height_),
                     static_cast<unsigned long long>(display.mappingLength));
        Unmap(display);
        return false;
    }
    if (planar && !display.portAccess) {
        std::fputs("GRAPHAPI: no access to the VGA ports for the 16-colour mode.\n", stderr);
        Unmap(display);
        return false;
    }
    if (variable.bits_per_pixel == 8) {
        LoadPalette(display.framebuffer);
    }
    // The screen context and the images made from now on take the mode's facts.
    GrSetDisplayFacts(&display);
    // The rows of dithering errors first: screen contexts take them when they are made.
    if (display.bytesPerPixel_ <= 2) {
        display.lineBuffer = std::make_unique<int32_t[]>(3 * static_cast<size_t>(display.width_));
    }
    display.screen =
        display.screenFactory(GrRegion(GrRect{0, 0, display.width_, display.height_}), 0, 0);
    if (planar) {
        ProgramVga();
    }
    return true;
}

}  // namespace

bool GrInitVideoMode(int32_t& width, int32_t& height, int32_t& depth) {
    GrDisplayState& display = GrDisplay();
    // The cursor stays hidden while the mode changes under it.
    GrBeginDraw(GrRegion(GrRect{0, 0, display.width_, display.height_}));
    const bool ready = SetUp(display);
    GrEndDraw();
    if (!ready) {
        return false;
    }
    width = display.width_;
    height = display.height_;
    depth = display.depth_;
    GrSetScreenSize(display.width_, display.height_);
    GrCenterMouse();
    return true;
}

void GrEndVideoMode() {
    GrDisplayState& display = GrDisplay();
    GrDisplayFacts* installed = GrSetDisplayFacts(nullptr);
    if (installed != &display) {
        GrSetDisplayFacts(installed);
    }
    display.screen.reset();
    display.lineBuffer.reset();
    Unmap(display);
    display.depth_ = display.bytesPerPixel_ = display.width_ = display.height_ = 0;
    display.lineLength = 0;
    display.screenFactory = nullptr;
    display.imageFactory = nullptr;
}
