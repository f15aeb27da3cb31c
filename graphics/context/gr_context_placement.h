// GrContextPlacement: what every context (image or screen) keeps of its place on the surface:
// the visible region it may touch, the clip within it, the base position and the origin (base
// + translation), with the clip and origin operations of GrContext over them.
#pragma once

#include <cstdint>

#include "graphics/context/gr_plane.h"
#include "graphics/region/gr_region.h"

// Interface: GrContext or GrContextI.
template <class Interface>
class GrContextPlacement : public Interface {
public:
    // Clip = visible region = the region; base = origin = (x, y).
    GrContextPlacement(const GrRegion& visible, int32_t x, int32_t y)
        : clip_(visible), visible_(visible), baseX_(x), baseY_(y), originX_(x), originY_(y) {}

    void setClipRegion(const GrRegion& region) override {
        clip_ = region;
        gr_plane::MoveRegion(clip_, originX_, originY_);
        clip_.intersect(visible_);
    }
    void getClipRegion(GrRegion& out) const override {
        out = clip_;
        gr_plane::MoveRegion(out, -originX_, -originY_);
    }
    void excludeClipRectangle(const GrRect& rect) override {
        clip_.subtract(gr_plane::ClampRect(rect.x1 + originX_, rect.y1 + originY_,
                                           rect.x2 + originX_, rect.y2 + originY_));
    }
    void excludeClipRegion(const GrRegion& region) override {
        GrRegion moved(region);
        gr_plane::MoveRegion(moved, originX_, originY_);
        clip_.subtract(moved);
    }
    void resetClip() override { clip_ = visible_; }

    void setOrigin(int32_t x, int32_t y) override {
        originX_ = static_cast<int64_t>(baseX_) + x;
        originY_ = static_cast<int64_t>(baseY_) + y;
    }
    void getOrigin(int32_t& x, int32_t& y) const override {
        x = gr_plane::Clamp(originX_ - baseX_);
        y = gr_plane::Clamp(originY_ - baseY_);
    }

protected:
    GrRegion clip_;
    GrRegion visible_;
    int32_t baseX_;
    int32_t baseY_;
    // Base + translation, kept in 64 bits so that far translations stay exact.
    int64_t originX_;
    int64_t originY_;
};
