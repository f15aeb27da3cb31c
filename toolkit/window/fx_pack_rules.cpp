#include "toolkit/window/fx_pack_rules.h"

#include <algorithm>

#include "toolkit/window/fx_composite.h"

namespace {

bool Has(uint32_t hints, uint32_t bits) {
    return (hints & bits) == bits;
}

// A two-bit placement field: exactly the given value (centre alone, not the fixed position).
bool Is(uint32_t hints, uint32_t field, uint32_t value) {
    return (hints & field) == value;
}

struct Free {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

// The hint and option bits that act along one axis, x or y.
struct Axis {
    uint32_t fixPosition;  // the two-bit position field's fixed value
    uint32_t farSide;      // right or bottom
    uint32_t centre;
    uint32_t fixSize;
    uint32_t uniform;  // the container's uniform-size hint
    uint32_t fill;
};

constexpr Axis kAxisX{LAYOUT_FIX_X,     LAYOUT_RIGHT,       LAYOUT_CENTER_X,
                      LAYOUT_FIX_WIDTH, PACK_UNIFORM_WIDTH, LAYOUT_FILL_X};
constexpr Axis kAxisY{LAYOUT_FIX_Y,      LAYOUT_BOTTOM,       LAYOUT_CENTER_Y,
                      LAYOUT_FIX_HEIGHT, PACK_UNIFORM_HEIGHT, LAYOUT_FILL_Y};

// A child's size along the axis when its hints or the container's options decide it: its fixed
// size, the uniform size, or the whole free span when it fills; -1 leaves it to the child.
int32_t SizeOf(const Axis& axis, uint32_t hints, uint32_t options, int32_t fixedSize,
               int32_t uniformSize, int32_t span) {
    if ((hints & axis.fixSize) != 0) {
        return fixedSize;
    }
    if ((options & axis.uniform) != 0) {
        return uniformSize;
    }
    if ((hints & axis.fill) != 0) {
        return span;
    }
    return -1;
}

// Across the way the child is packed: a fixed position stays, the far-side or centre hint puts
// it against the far edge or in the middle of the free span, else it goes against the near one.
int32_t PlaceAcross(const Axis& axis, uint32_t hints, int32_t position, int32_t nearEdge,
                    int32_t farEdge, int32_t size) {
    if (Has(hints, axis.fixPosition)) {
        return position;
    }
    if ((hints & axis.farSide) != 0) {
        return farEdge - size;
    }
    if ((hints & axis.centre) != 0) {
        return nearEdge + (farEdge - nearEdge - size) / 2;
    }
    return nearEdge;
}

// Along the way the child is packed: a fixed position stays, the centre alone puts it in the
// middle of the free span, else it takes its size and the spacing off the far side (a bottom or
// right side hint) or the near side of the free span.
int32_t PlaceAlong(const Axis& axis, uint32_t hints, int32_t position, int32_t& nearEdge,
                   int32_t& farEdge, int32_t size, int32_t spacing) {
    if (Has(hints, axis.fixPosition)) {
        return position;
    }
    if (Is(hints, axis.fixPosition, axis.centre)) {
        return nearEdge + (farEdge - nearEdge - size) / 2;
    }
    if ((hints & LAYOUT_SIDE_BOTTOM) != 0) {
        const int32_t at = farEdge - size;
        farEdge -= size + spacing;
        return at;
    }
    const int32_t at = nearEdge;
    nearEdge += size + spacing;
    return at;
}

int32_t WidthOf(FXWindow* child, uint32_t options, int32_t mw, const Free& free) {
    return SizeOf(kAxisX, child->getLayoutHints(), options, child->getWidth(), mw,
                  free.right - free.left);
}

int32_t HeightOf(FXWindow* child, uint32_t options, int32_t mh, const Free& free) {
    return SizeOf(kAxisY, child->getLayoutHints(), options, child->getHeight(), mh,
                  free.bottom - free.top);
}

// The room the shown children take along one axis (x where `alongX`), walked from the last: a
// child at a fixed position reaches to its far edge; the children packed along the axis (against
// the left or right side for x, the top or bottom for y) add up with `spacing` between them; the
// others stand across the axis and count once.
template <class ChildSize>
int32_t PackedLength(FXComposite* container, bool alongX, int32_t spacing, ChildSize childSize) {
    const uint32_t fixPosition = (alongX ? kAxisX : kAxisY).fixPosition;
    int32_t farthest = 0;
    int32_t packed = 0;
    for (FXWindow* child = container->getLast(); child != nullptr; child = child->getPrev()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        const int32_t size = childSize(child);
        if (Has(hints, fixPosition)) {
            farthest = std::max(farthest, size + (alongX ? child->getX() : child->getY()));
        } else if (((hints & LAYOUT_SIDE_LEFT) != 0) == alongX) {
            if (child->getNext() != nullptr) {
                packed += spacing;
            }
            packed += size;
        } else {
            packed = std::max(packed, size);
        }
    }
    return std::max(farthest, packed);
}

}  // namespace

void FXPackLayout(FXComposite* container, const FXPackInsets& insets, FXSideSizing sizing) {
    Free free{insets.left, container->getWidth() - insets.right, insets.top,
              container->getHeight() - insets.bottom};
    const uint32_t options = container->getOptions();
    const int32_t mw = (options & PACK_UNIFORM_WIDTH) != 0 ? container->maxChildWidth() : 0;
    const int32_t mh = (options & PACK_UNIFORM_HEIGHT) != 0
                           ? container->maxChildHeight(free.right - free.left)
                           : 0;
    for (FXWindow* child = container->getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        const bool side = (hints & LAYOUT_SIDE_LEFT) != 0;
        int32_t w;
        int32_t h;
        if (side && sizing == FXSideSizing::kHeightFirst) {
            h = HeightOf(child, options, mh, free);
            if (h < 0) {
                h = child->getDefaultHeight(0);
            }
            w = WidthOf(child, options, mw, free);
            if (w < 0) {
                w = child->getWidthHint();
            }
        } else {
            w = WidthOf(child, options, mw, free);
            if (w < 0) {
                w = child->getDefaultWidth();
            }
            h = HeightOf(child, options, mh, free);
            if (h < 0) {
                h = child->getDefaultHeight(w);
            }
        }
        int32_t x = child->getX();
        int32_t y = child->getY();
        if (side) {
            y = PlaceAcross(kAxisY, hints, y, free.top, free.bottom, h);
            x = PlaceAlong(kAxisX, hints, x, free.left, free.right, w, insets.hspacing);
        } else {
            x = PlaceAcross(kAxisX, hints, x, free.left, free.right, w);
            y = PlaceAlong(kAxisY, hints, y, free.top, free.bottom, h, insets.vspacing);
        }
        child->position(x, y, w, h);
    }
    container->clearFlags(FLAG_DIRTY);
}

int32_t FXPackChildWidth(FXComposite* container, FXWindow* child, int32_t mw, bool forHeight,
                         int32_t height) {
    const uint32_t hints = child->getLayoutHints();
    if ((hints & LAYOUT_FIX_WIDTH) != 0) {
        return child->getWidth();
    }
    if ((container->getOptions() & PACK_UNIFORM_WIDTH) != 0) {
        return mw;
    }
    if ((hints & LAYOUT_IGNORE_WIDTH) != 0) {
        return 0;
    }
    return forHeight ? child->getWidthForHeight(height) : child->getDefaultWidth();
}

int32_t FXPackChildHeight(FXComposite* container, FXWindow* child, int32_t mh, bool forWidth,
                          int32_t width) {
    if ((child->getLayoutHints() & LAYOUT_FIX_HEIGHT) != 0) {
        return child->getHeight();
    }
    if ((container->getOptions() & PACK_UNIFORM_HEIGHT) != 0) {
        return mh;
    }
    return forWidth ? child->getHeightForWidth(width) : child->getDefaultHeight(width);
}

int32_t FXPackDefaultWidth(FXComposite* container, const FXPackInsets& insets, bool forHeight,
                           int32_t height, bool (*byDefault)(const FXWindow*)) {
    const int32_t mw =
        (container->getOptions() & PACK_UNIFORM_WIDTH) != 0 ? container->maxChildWidth() : 0;
    return insets.left + insets.right +
           PackedLength(container, true, insets.hspacing, [&](FXWindow* child) {
               const bool asked = forHeight && (byDefault == nullptr || !byDefault(child));
               return FXPackChildWidth(container, child, mw, asked, height);
           });
}

int32_t FXPackDefaultHeight(FXComposite* container, const FXPackInsets& insets, bool forWidth,
                            int32_t width) {
    const uint32_t options = container->getOptions();
    const int32_t inner = width - insets.left - insets.right;
    const int32_t mh = (options & PACK_UNIFORM_HEIGHT) != 0 ? container->maxChildHeight(inner) : 0;
    return insets.top + insets.bottom +
           PackedLength(container, false, insets.vspacing, [&](FXWindow* child) {
               return FXPackChildHeight(container, child, mh, forWidth, inner);
           });
}

int32_t FXPackFocusToward(FXComposite* container, FXSelector selector, void* argument,
                          bool horizontal, bool forward) {
    auto coordinate = [horizontal](FXWindow* w) { return horizontal ? w->getX() : w->getY(); };
    if (container->getFocusChild() != nullptr) {
        int32_t c = coordinate(container->getFocusChild());
        for (;;) {
            FXWindow* best = nullptr;
            int32_t bound = forward ? 10000000 : -10000000;
            for (FXWindow* child = container->getFirst(); child != nullptr;
                 child = child->getNext()) {
                if (!child->shown()) {
                    continue;
                }
                const int32_t v = coordinate(child);
                if (forward ? (v > c && v < bound) : (v < c && v > bound)) {
                    bound = v;
                    best = child;
                }
            }
            if (best == nullptr) {
                return 0;
            }
            if (fxtakesfocus(container, best, selector, argument)) {
                return 1;
            }
            c = coordinate(best);
        }
    } else {
        for (FXWindow* child = forward ? container->getFirst() : container->getLast();
             child != nullptr; child = forward ? child->getNext() : child->getPrev()) {
            if (fxtakesfocus(container, child, selector, argument)) {
                return 1;
            }
        }
    }
    return 0;
}
