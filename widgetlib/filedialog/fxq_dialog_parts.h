// Small helpers of the file dialog family's windows: a part shown as it is built, and a
// message text of the catalogue.
#pragma once

#include <cstdint>

#include "common/catalog/message_catalog.h"
#include "toolkit/text/fx_string.h"

namespace FXQDialogParts {

// Composites start hidden in this toolkit; the parts built here show at once.
template <class Window>
Window* Shown(Window* window) {
    window->show();
    return window;
}

inline FXString Msg(uint32_t number) {
    return FXString(catalog_message(number));
}

}  // namespace FXQDialogParts
