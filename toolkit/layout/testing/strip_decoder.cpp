/*
 * Puts a counting function in front of the application's PNG maker while a ScopedStripDecoder
 * lives; gDecoded is not set back, so the count runs on across scopes.
 */
#include "toolkit/layout/testing/strip_decoder.h"

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"

namespace ToolkitTesting {

namespace {

int gDecoded = 0;
FXImage* (*gWrapped)(FXApp*, const uint8_t*, uint32_t, uint32_t) = nullptr;

FXImage* CountingDecoder(FXApp* app, const uint8_t* data, uint32_t size, uint32_t options) {
    FXImage* image = gWrapped(app, data, size, options);
    if (image != nullptr && image->getData() != nullptr) {
        ++gDecoded;
    }
    return image;
}

}  // namespace

int DecodedStrips() {
    return gDecoded;
}

ScopedStripDecoder::ScopedStripDecoder() {
    // One object at a time: a second would save CountingDecoder itself as gWrapped, which would
    // then call itself.
    gWrapped = fxappmakers().pngImage;
    fxappmakers().pngImage = &CountingDecoder;
}

ScopedStripDecoder::~ScopedStripDecoder() {
    fxappmakers().pngImage = gWrapped;
}

}  // namespace ToolkitTesting
