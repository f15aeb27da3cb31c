// GrGenericContext: the drawing algorithms joined with a colour model, which turns the colours
// given to setForeground and setBackground into pixels and the pixels readPixel finds back into
// colours.
#pragma once

#include <cstdint>

#include "graphics/context/gr_generic_context_base.h"

template <class S, class Colors>
class GrGenericContext : public GrGenericContextBase<S> {
public:
    using GrGenericContextBase<S>::GrGenericContextBase;
    using ColorModel = Colors;
    using Pixel = typename GrGenericContextBase<S>::Pixel;

    void setBackground(uint32_t color) override {
        this->bg_ = static_cast<Pixel>(colors_.pixelOf(color));
    }
    void setForeground(uint32_t color) override {
        this->fg_ = static_cast<Pixel>(colors_.pixelOf(color));
    }

    [[nodiscard]] uint32_t readPixel(int32_t x, int32_t y) override {
        const int64_t px = x + this->originX_;
        const int64_t py = y + this->originY_;
        if (!gr_plane::Contains(this->clip_, px, py)) {
            return 0;
        }
        const auto sx = static_cast<int32_t>(px);
        const auto sy = static_cast<int32_t>(py);
        this->beginDraw(GrRect{sx, sy, sx + 1, sy + 1});
        const Pixel pixel = this->loadPixel(sx, sy);
        this->endDraw();
        return colors_.colorOf(static_cast<typename Colors::Pixel>(pixel));
    }

    // The image operations that convert colours draw nothing yet: they come with the image
    // drawing and blending code.
    void drawImage(const GrRect&, const GrImage&, int32_t, int32_t) override {}
    void blendImage(const GrRect&, const GrImage*, int32_t, int32_t,
                    const GrBlendOptions&) override {}
    void readImage(const GrRect&, GrImage&, int32_t, int32_t) override {}
    void blendImageDirect(const GrRect&, const GrImage&, int32_t, int32_t,
                          const GrBlendOptions&) override {}

protected:
    Colors colors_;
};
