// The facts of the open display, as the display (or a test's stand-in) installed them.
#include "graphics/screen/gr_display_facts.h"

#include "platform/hook_slot.h"

namespace {

// Installed and withdrawn by the GUI thread; the mouse reader reads it while it moves the cursor.
Platform::HookSlot<GrDisplayFacts*> gFacts;

// The installed display's answer, or `closed` while none is installed.
template <class Fact>
Fact Ask(Fact (GrDisplayFacts::*fact)() const, Fact closed) {
    const GrDisplayFacts* facts = gFacts.Get();
    return facts != nullptr ? (facts->*fact)() : closed;
}

}  // namespace

GrDisplayFacts::~GrDisplayFacts() = default;

GrDisplayFacts* GrSetDisplayFacts(GrDisplayFacts* facts) {
    return gFacts.Set(facts);
}

int32_t GrScreenDepth() {
    return Ask(&GrDisplayFacts::depth, 0);
}

int32_t GrScreenBytesPerPixel() {
    return Ask(&GrDisplayFacts::bytesPerPixel, 0);
}

int32_t GrScreenWidth() {
    return Ask(&GrDisplayFacts::width, 0);
}

int32_t GrScreenHeight() {
    return Ask(&GrDisplayFacts::height, 0);
}

GrContext* GrScreenContext() {
    return Ask<GrContext*>(&GrDisplayFacts::screenContext, nullptr);
}

GrImageContextCreator GrScreenImageContextFactory() {
    return Ask<GrImageContextCreator>(&GrDisplayFacts::imageContextFactory, nullptr);
}
