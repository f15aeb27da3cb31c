/*
 * Draws a fixed picture through whatever context it is given, so that the results on two targets
 * can be compared. DrawScene paints in a set order over one backdrop; the context keeps its
 * colours, stipple and function between calls, so a step works with what the earlier ones left.
 * SceneFont and SceneBlend make the two inputs it takes, and SceneCursor builds a picture and a
 * matching mask.
 */
#include "graphics/display/testing/scene.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/image/gr_bitmap.h"
#include "graphics/region/gr_region.h"

namespace gr_testing {

std::unique_ptr<GrFont> SceneFont() {
    return GrCreateFont("Roman", 12, false, 400, true, true);
}

std::unique_ptr<GrImage> SceneBlend() {
    constexpr int32_t kWidth = 48;
    constexpr int32_t kHeight = 32;
    auto image = std::make_unique<GrImage>(kWidth, kHeight, kGrImageAlpha);
    std::vector<uint8_t> rgba;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The ranges are chosen to fit a byte without wrapping: at x = 47, y = 31 red is 228,
            // green 217, blue 79 and alpha 255.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(40 + x * 4), static_cast<uint8_t>(y * 7),
                                     static_cast<uint8_t>(220 - x * 3),
                                     static_cast<uint8_t>(x * 255 / (kWidth - 1))});
        }
    }
    image->importPixels(rgba.data(), 4);
    return image;
}

void DrawScene(GrContext& context, const GrFont& font, const GrImage& blend) {
    context.setForeground(0x203040);
    GrRegion backdrop(GrRect{0, 0, kSceneWidth, kSceneHeight});
    context.fillRegion(backdrop);

    // A frame: a filled rectangle with a hole.
    GrRegion frame(GrRect{6, 6, 70, 50});
    // Leaves a band 8 pixels wide on each side (14 - 6 and 70 - 62).
    frame.subtract(GrRect{14, 14, 62, 42});
    context.setForeground(0x30C0E0);
    context.fillRegion(frame);

    context.setForeground(0xF0F0F0);
    context.drawLine(4, 60, 96, 60);
    context.drawLine(100, 4, 100, 70);
    context.drawLine(4, 66, 96, 110);
    context.drawLine(96, 66, 20, 146);
    context.setForeground(0x2020FF);
    // Angles are in 64ths of a degree, so 360 * 64 closes the outline.
    context.drawArc(110, 6, 60, 40, 0, 360 * 64);
    context.setForeground(0x10E010);
    context.fillArc(120, 50, 70, 50, 30 * 64, 250 * 64);

    const GrPoint triangle[] = {{10, 140}, {60, 112}, {90, 146}};
    context.setForeground(0xE0A000);
    context.fillPolygon(triangle, 3);

    const uint8_t checks[8] = {0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x33, 0xCC};
    context.setStipple(checks, 0, 0, false);
    context.setForeground(0xFF00FF);
    context.setBackground(0x000000);
    context.fillRegion(GrRegion(GrRect{150, 104, 196, 126}));
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The stipple stays set in the context: without the full pattern the fills below would still
    // go through the checks.
    context.setStipple(solid, 0, 0, false);

    // Inverted: exclusive or with all ones.
    context.setFunction(6);
    context.fillRegion(GrRegion(GrRect{40, 20, 120, 34}));
    // Text and blending below need plain copying again.
    context.setFunction(kGrFunctionCopy);

    const std::string opaque = "Disk Clone";
    const std::string clear = "Add New Disk";
    context.setForeground(0xFFFFFF);
    context.setBackground(0x804000);
    // With false the cells behind the letters take the background colour; the second text passes
    // true and keeps what is under it.
    context.drawText(104, 120, opaque.c_str(), static_cast<int32_t>(opaque.size()), font, false);
    context.setForeground(0x00FFFF);
    context.drawText(104, 142, clear.c_str(), static_cast<int32_t>(clear.size()), font, true);

    // Blended against the background colour (the planar screen never reads back), dithered
    // where the colour model dithers.
    context.setBackground(0x404040);
    context.blendImage(GrRect{100, 74, 100 + blend.width, 74 + blend.height}, &blend, 0, 0,
                       GrBlendOptions{0, 1, 0, 0});
}

std::unique_ptr<GrCursor> SceneCursor() {
    constexpr int32_t kWidth = 12;
    constexpr int32_t kHeight = 16;
    auto picture = std::make_unique<GrImage>(kWidth, kHeight, 0);
    auto mask = std::make_unique<GrBitmap>(kWidth, kHeight);
    std::unique_ptr<GrContextI> paint = picture->createContext();
    if (paint == nullptr) {
        return nullptr;
    }
    // A white arrow with a black frame.
    paint->setForeground(0x000000);
    paint->fillRegion(GrRegion(GrRect{0, 0, kWidth, kHeight}));
    paint->setForeground(0xFFFFFF);
    for (int32_t y = 1; y < kHeight - 1; ++y) {
        // White stays one pixel inside the mask made below: in row 5 the mask covers x = 0 to 5
        // and white x = 1 to 4, which leaves black at 0 and 5.
        for (int32_t x = 1; x < kWidth - 1 && x < y; ++x) {
            paint->drawPoint(x, y);
        }
    }
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth && x <= y; ++x) {
            // The lowest bit is the leftmost pixel: x = 9 is bit 1 of the row's second byte.
            mask->bits[y * mask->bytesPerRow() + x / 8] |= static_cast<uint8_t>(1 << (x % 8));
        }
    }
    return GrCreateCursor(std::move(picture), std::move(mask), 1, 1);
}

}  // namespace gr_testing
