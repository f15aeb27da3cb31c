// A plain child window of a fixed default size, shown from the start, for the layout tests of
// composites: it answers its default width and height whatever it is asked.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_window.h"
#include "toolkit/window/fx_composite.h"

namespace ToolkitTesting {

class SizedBox : public FXWindow {
public:
    SizedBox(FXComposite* parent, int32_t w, int32_t h, uint32_t hints = 0)
        : FXWindow(parent, hints, 0, 0, w, h), w_(w), h_(h) {
        setFlags(FLAG_SHOWN);
    }
    int32_t getDefaultWidth() override { return w_; }
    int32_t getDefaultHeight(int32_t) override { return h_; }

private:
    int32_t w_;
    int32_t h_;
};

}  // namespace ToolkitTesting
