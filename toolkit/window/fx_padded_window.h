// FXPaddedWindow and FXSpacedWindow: the inner paddings that frames, packers and top windows
// keep, written once. FXPaddedWindow<Base> holds the four paddings with their setters (a changed
// value lays the window out again and repaints it), getters and stream order (top, bottom, left,
// right); FXSpacedWindow<Base> adds the horizontal and vertical spacings between children and the
// packing hints of a composite that packs them.
#pragma once

#include <cstdint>
#include <utility>

#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_pack_rules.h"

template <class Base>
class FXPaddedWindow : public Base {
public:
    void setPadTop(int32_t pad) { this->change(padtop_, pad); }
    void setPadBottom(int32_t pad) { this->change(padbottom_, pad); }
    void setPadLeft(int32_t pad) { this->change(padleft_, pad); }
    void setPadRight(int32_t pad) { this->change(padright_, pad); }
    int32_t getPadTop() const { return padtop_; }
    int32_t getPadBottom() const { return padbottom_; }
    int32_t getPadLeft() const { return padleft_; }
    int32_t getPadRight() const { return padright_; }

protected:
    FXPaddedWindow() = default;
    // The base window is built from `args`, then the paddings (and spacings) are taken from
    // `space`.
    template <class... Args>
    explicit FXPaddedWindow(const FXPackInsets& space, Args&&... args)
        : Base(std::forward<Args>(args)...),
          padtop_(space.top),
          padbottom_(space.bottom),
          padleft_(space.left),
          padright_(space.right) {}

    void savePads(FXStream& store) const {
        store << padtop_ << padbottom_ << padleft_ << padright_;
    }
    void loadPads(FXStream& store) { store >> padtop_ >> padbottom_ >> padleft_ >> padright_; }

    int32_t padtop_ = 0;
    int32_t padbottom_ = 0;
    int32_t padleft_ = 0;
    int32_t padright_ = 0;
};

template <class Base>
class FXSpacedWindow : public FXPaddedWindow<Base> {
public:
    void setPackingHints(uint32_t hints) { this->changePackingHints(hints); }
    uint32_t getPackingHints() const {
        return this->getOptions() & (PACK_UNIFORM_HEIGHT | PACK_UNIFORM_WIDTH);
    }
    void setHSpacing(int32_t spacing) { this->change(hspacing_, spacing); }
    void setVSpacing(int32_t spacing) { this->change(vspacing_, spacing); }
    int32_t getHSpacing() const { return hspacing_; }
    int32_t getVSpacing() const { return vspacing_; }

protected:
    FXSpacedWindow() = default;
    template <class... Args>
    explicit FXSpacedWindow(const FXPackInsets& space, Args&&... args)
        : FXPaddedWindow<Base>(space, std::forward<Args>(args)...),
          hspacing_(space.hspacing),
          vspacing_(space.vspacing) {}

    // The paddings, each grown by `border`, and the spacings, as the packing rules take them.
    FXPackInsets packInsets(int32_t border) const {
        return FXPackInsets{border + this->padleft_,
                            border + this->padright_,
                            border + this->padtop_,
                            border + this->padbottom_,
                            hspacing_,
                            vspacing_};
    }
    // The paddings, then the spacings.
    void savePadsAndSpacings(FXStream& store) const {
        this->savePads(store);
        store << hspacing_ << vspacing_;
    }
    void loadPadsAndSpacings(FXStream& store) {
        this->loadPads(store);
        store >> hspacing_ >> vspacing_;
    }

    int32_t hspacing_ = 0;
    int32_t vspacing_ = 0;
};
