#include "toolkit/window/testing/key_log_child.h"

#include "toolkit/app/fx_event.h"

namespace ToolkitTesting {

const FXMapEntry KeyLogChildMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, KeyLogChild::onKey),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, KeyLogChild::onKey),
};
FXIMPLEMENT(KeyLogChild, FXWindow, KeyLogChildMap, ARRAYNUMBER(KeyLogChildMap))

KeyLogChild::KeyLogChild(FXWindow* parent, std::vector<std::string>* log, const char* name,
                         int32_t x, int32_t y)
    : FXWindow(parent, 0, x, y, 10, 10), log(log), name(name) {}

int32_t KeyLogChild::onKey(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    log->push_back(name + (FXSELTYPE(selector) == SEL_KEY_PRESS ? " press " : " release ") +
                   std::to_string(event->code));
    return handles ? 1 : 0;
}

}  // namespace ToolkitTesting
