// The facts of the open display, as the display (or a test's stand-in) installed them.
#include "graphics/display/gr_display_facts.h"

#include <atomic>

namespace {

// Installed and withdrawn by the GUI thread; the mouse reader reads it while it moves the cursor.
std::atomic<GrDisplayFacts*> gFacts{nullptr};

}  // namespace

GrDisplayFacts::~GrDisplayFacts() = default;

GrDisplayFacts* GrSetDisplayFacts(GrDisplayFacts* facts) {
    return gFacts.exchange(facts);
}

int32_t GrScreenDepth() {
    const GrDisplayFacts* facts = gFacts.load();
    return facts != nullptr ? facts->depth() : 0;
}

int32_t GrScreenBytesPerPixel() {
    const GrDisplayFacts* facts = gFacts.load();
    return facts != nullptr ? facts->bytesPerPixel() : 0;
}

int32_t GrScreenWidth() {
    const GrDisplayFacts* facts = gFacts.load();
    return facts != nullptr ? facts->width() : 0;
}

int32_t GrScreenHeight() {
    const GrDisplayFacts* facts = gFacts.load();
    return facts != nullptr ? facts->height() : 0;
}

GrContext* GrScreenContext() {
    const GrDisplayFacts* facts = gFacts.load();
    return facts != nullptr ? facts->screenContext() : nullptr;
}

GrImageContextCreator GrScreenImageContextFactory() {
    const GrDisplayFacts* facts = gFacts.load();
    return facts != nullptr ? facts->imageContextFactory() : nullptr;
}
