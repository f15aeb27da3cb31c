// A child window of the focus and key tests of composites and shells: it writes the keys it gets
// to the test's log, as "<name> press <code>" and "<name> release <code>", and handles them when
// `handles` is set. What takes the focus, and how, is the deriving test's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/app/fx_window.h"

namespace ToolkitTesting {

class KeyLogChild : public FXWindow {
    FXDECLARE(KeyLogChild)
public:
    // A 10 x 10 child at (x, y).
    KeyLogChild(FXWindow* parent, std::vector<std::string>* log, const char* name, int32_t x = 0,
                int32_t y = 0);
    int32_t onKey(FXObject*, FXSelector selector, void* argument);

    std::vector<std::string>* log = nullptr;
    std::string name;
    bool handles = false;

protected:
    KeyLogChild() = default;
};

}  // namespace ToolkitTesting
