// FXFramedWindow: the border that frames, packers and popups draw around themselves, written
// once: its four colours (base, hilite, shadow, border) with their getters and stream order, and
// the border width that follows the frame style of the window's options.
#pragma once

#include <cstdint>
#include <utility>

#include "toolkit/app/fx_app.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_frame_bands.h"

template <class Base>
class FXFramedWindow : public Base {
public:
    uint32_t getFrameStyle() const { return this->getOptions() & FRAME_MASK; }
    int32_t getBorderWidth() const { return border_; }
    FXColor getBaseColor() const { return baseColor_.color(); }
    FXColor getHiliteColor() const { return hiliteColor_.color(); }
    FXColor getShadowColor() const { return shadowColor_.color(); }
    FXColor getBorderColor() const { return borderColor_.color(); }

protected:
    FXFramedWindow() = default;
    // The base window is built from `args`; the colours are the application's base, hilite and
    // shadow colours and its colour `borderIndex` for the border line; the border is as wide as
    // the frame style of the options asks.
    template <class... Args>
    explicit FXFramedWindow(uint32_t borderIndex, Args&&... args)
        : Base(std::forward<Args>(args)...),
          baseColor_(this->getApp()->getColor(FX_COLOR_BASE)),
          hiliteColor_(this->getApp()->getColor(FX_COLOR_HILITE)),
          shadowColor_(this->getApp()->getColor(FX_COLOR_SHADOW)),
          borderColor_(this->getApp()->getColor(borderIndex)),
          border_(FrameBorderWidth(this->getOptions())) {}

    FXFrameColors colors() const {
        return FXFrameColors{baseColor_.color(), hiliteColor_.color(), shadowColor_.color(),
                             borderColor_.color()};
    }
    // After a change of the frame style: a border of another width is taken and lays the
    // window out again.
    void takeBorderWidth() {
        const int32_t border = FrameBorderWidth(this->getOptions());
        if (border != border_) {
            border_ = border;
            this->recalc();
        }
    }
    void saveColors(FXStream& store) const {
        store << baseColor_ << hiliteColor_ << shadowColor_ << borderColor_;
    }
    void loadColors(FXStream& store) {
        store >> baseColor_ >> hiliteColor_ >> shadowColor_ >> borderColor_;
    }

    FXResourceRef baseColor_;
    FXResourceRef hiliteColor_;
    FXResourceRef shadowColor_;
    FXResourceRef borderColor_;
    int32_t border_ = 0;
};
