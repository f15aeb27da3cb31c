// What the image code and the mouse cursors need to know of the open display: its depth, bytes
// per pixel and size, the drawing context over the whole screen, and the creation function of
// image contexts in the screen's own pixel format.
//
// The framebuffer display provides these facts while it is open and withdraws them when it
// closes; tests install a stand-in of their own. While nothing is installed the display counts
// as closed: depth, bytes per pixel and size are 0, and there is no screen context and no image
// factory.
#pragma once

#include <cstdint>
#include <memory>

class GrContext;
class GrContextI;
class GrImage;
class GrRegion;

// The creation function of an image-context instance: a new context on the image, which must
// outlive it.
using GrImageContextCreator = std::unique_ptr<GrContextI> (*)(GrImage& image);
// The creation function of a screen instance: (visible region, x, y) -> a new context.
using GrScreenContextCreator = std::unique_ptr<GrContext> (*)(const GrRegion& visible, int32_t x,
                                                              int32_t y);

class GrDisplayFacts {
public:
    virtual ~GrDisplayFacts();

    // Colour bits: 4 or 8 in the palette modes, else the sum of the red, green and blue lengths
    // (15, 16 or 24).
    [[nodiscard]] virtual int32_t depth() const = 0;
    // 1 in the palette modes, else 2, 3 or 4.
    [[nodiscard]] virtual int32_t bytesPerPixel() const = 0;
    [[nodiscard]] virtual int32_t width() const = 0;
    [[nodiscard]] virtual int32_t height() const = 0;
    // The context over the whole screen, made when the mode was set up.
    [[nodiscard]] virtual GrContext* screenContext() const = 0;
    // Makes contexts on images whose pixels have the screen's format.
    [[nodiscard]] virtual GrImageContextCreator imageContextFactory() const = 0;
};

// Installs the facts of the display that has opened (null when it closes); returns the ones
// installed before. The caller keeps the object alive while it is installed.
GrDisplayFacts* GrSetDisplayFacts(GrDisplayFacts* facts);

[[nodiscard]] int32_t GrScreenDepth();
[[nodiscard]] int32_t GrScreenBytesPerPixel();
[[nodiscard]] int32_t GrScreenWidth();
[[nodiscard]] int32_t GrScreenHeight();
[[nodiscard]] GrContext* GrScreenContext();
[[nodiscard]] GrImageContextCreator GrScreenImageContextFactory();
