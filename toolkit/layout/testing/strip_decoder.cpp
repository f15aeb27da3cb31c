#include "toolkit/layout/testing/strip_decoder.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"

namespace ToolkitTesting {

namespace {

int gDecoded = 0;

}  // namespace

int DecodedStrips() {
    return gDecoded;
}

FXImage* DecodePng(FXApp* app, const uint8_t* data, uint32_t size, uint32_t options) {
    TestSupport::Sandbox box;
    box.WriteFile("strip.png", std::string(reinterpret_cast<const char*>(data), size));
    const gr_testing::RgbaPicture picture = gr_testing::ReadPng(box.File("strip.png"));
    if (picture.rgba.empty()) {
        return nullptr;
    }
    auto* pixels = static_cast<uint8_t*>(std::malloc(picture.rgba.size()));
    std::memcpy(pixels, picture.rgba.data(), picture.rgba.size());
    ++gDecoded;
    return new FXImage(app, pixels, options | IMAGE_OWNED | IMAGE_ALPHA, picture.width,
                       picture.height);
}

ScopedStripDecoder::ScopedStripDecoder() {
    fxappmakers().pngImage = &DecodePng;
}

ScopedStripDecoder::~ScopedStripDecoder() {
    fxappmakers().pngImage = nullptr;
}

}  // namespace ToolkitTesting
