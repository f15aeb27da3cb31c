/*
 * Stacks a packer's shown children in a column and answers what size that column wants. Layout
 * runs in two passes over the child list: the first measures how much height is left once the
 * non-stretching children and the gaps are paid for, the second places each child and hands that
 * rest out. Placement works with two cursors, one moving down from the top and one moving up from
 * the bottom. The size queries go through two shared helpers, one for width and one for height,
 * which use the same hints but move no child.
 */
#include "toolkit/widgets/fx_vertical_frame.h"

#include <algorithm>

FXIMPLEMENT(FXVerticalFrame, FXPacker, nullptr, 0)

namespace {

// All the bits must be present, not just one. Fixed y is the bottom and centre bits together, so a
// plain non-zero test would take a bottom-hint child for a fixed one.
bool Has(uint32_t hints, uint32_t bits) {
    return (hints & bits) == bits;
}

// Whether the child shares the spare height: centred vertically, or filling it without a fixed
// height.
bool Stretches(uint32_t hints) {
    // Must come before the centre test below, because a fixed-y child carries the centre bit too.
    if (Has(hints, LAYOUT_FIX_Y)) {
        return false;
    }
    return (hints & LAYOUT_CENTER_Y) != 0 ||
           ((hints & LAYOUT_FILL_Y) != 0 && (hints & LAYOUT_FIX_HEIGHT) == 0);
}

}  // namespace

void FXVerticalFrame::layout() {
    const int32_t b = border_;
    const int32_t avail = getWidth() - padleft_ - padright_ - 2 * b;
    int32_t top = b + padtop_;
    int32_t bottom = getHeight() - b - padbottom_;
    const int32_t space = bottom - top;
    const bool uniformW = (getOptions() & PACK_UNIFORM_WIDTH) != 0;
    const bool uniformH = (getOptions() & PACK_UNIFORM_HEIGHT) != 0;
    const int32_t mw = uniformW ? maxChildWidth() : 0;
    const int32_t mh = uniformH ? maxChildHeight(avail) : 0;
    // Precedence: a fixed height, then the uniform height, then the default height for the given
    // width, capped at the space inside the frame.
    const auto heightOf = [&](FXWindow* child, uint32_t hints, int32_t width) {
        if ((hints & LAYOUT_FIX_HEIGHT) != 0) {
            return child->getHeight();
        }
        if (uniformH) {
            return mh;
        }
        return std::min(space, child->getDefaultHeight(width));
    };

    // What is left for the stretching children, their summed heights and their number.
    int64_t remain = space;
    // For stretching children these heights serve as weights. 64 bits also keep the product of
    // height and rest below from overflowing.
    int64_t sum = 0;
    int64_t stretchers = 0;
    int32_t counted = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        const uint32_t hints = child->getLayoutHints();
        if (!child->shown() || Has(hints, LAYOUT_FIX_Y)) {
            continue;
        }
        const int32_t h = heightOf(child, hints, avail);
        if (Stretches(hints)) {
            sum += h;
            ++stretchers;
        } else {
            remain -= h;
        }
        ++counted;
    }
    // The guard matters when nothing is counted: minus one gap would add height to the rest.
    if (counted > 1) {
        remain -= static_cast<int64_t>(counted - 1) * vspacing_;
    }
    // Fixed children taller than the frame leave the stretching ones nothing, not less.
    remain = std::max<int64_t>(remain, 0);

    // Division remainder passed from one stretching child to the next, so rounding loses no
    // pixels.
    int64_t carry = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t w;
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            w = child->getWidth();
        } else if (uniformW) {
            w = mw;
        } else if ((hints & LAYOUT_FILL_X) != 0) {
            w = avail;
        } else {
            w = std::min(child->getDefaultWidth(), avail);
        }
        int32_t x;
        if (Has(hints, LAYOUT_FIX_X)) {
            x = child->getX();
        } else if ((hints & LAYOUT_RIGHT) != 0) {
            x = getWidth() - b - padright_ - w;
        } else {
            x = b + padleft_;
            if ((hints & LAYOUT_CENTER_X) != 0) {
                x += (avail - w) / 2;
            }
        }
        int32_t h = heightOf(child, hints, w);
        // A fixed-y child keeps its own y and moves neither cursor, just as the first pass left it
        // out of the rest.
        if (Has(hints, LAYOUT_FIX_Y)) {
            child->position(x, child->getY(), w, h);
            continue;
        }
        int32_t extra = 0;
        int32_t margin = 0;
        if (Stretches(hints)) {
            // The share with the running remainder: the group gets exactly what is left.
            int64_t share;
            // Weights 10 and 20 sharing 50: 500 / 30 gives 16, carry 20; then 1020 / 30 gives 34,
            // together 50. With all weights zero the split is equal: three children sharing 31 get
            // 10, 10 and 11.
            if (sum >= 1) {
                const int64_t t = static_cast<int64_t>(h) * remain + carry;
                share = t / sum;
                carry = t % sum;
            } else {
                const int64_t t = remain + carry;
                share = t / stretchers;
                carry = t % stretchers;
            }
            // Filling wins over centring: a child asking for both takes the whole share.
            const bool fills = (hints & LAYOUT_FILL_Y) != 0 && (hints & LAYOUT_FIX_HEIGHT) == 0;
            if ((hints & LAYOUT_CENTER_Y) != 0 && !fills) {
                // The child keeps its height and the unused share becomes margin: height 20 in a
                // share of 100 gives extra 80 and margin 40. A share smaller than the height makes
                // both negative.
                extra = static_cast<int32_t>(share) - h;
                margin = extra / 2;
            } else {
                h = static_cast<int32_t>(share);
            }
        }
        int32_t y;
        // The first bottom-hint child in the list ends up lowest. Either cursor moves by height
        // plus extra, which for a centred child is its whole share, plus the gap.
        if ((hints & LAYOUT_BOTTOM) != 0) {
            y = bottom - h - margin;
            bottom -= h + vspacing_ + extra;
        } else {
            y = top + margin;
            top += h + vspacing_ + extra;
        }
        child->position(x, y, w, h);
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXVerticalFrame::widest(bool forHeight, int32_t height) {
    const int32_t mw = (getOptions() & PACK_UNIFORM_WIDTH) != 0 ? maxChildWidth() : 0;
    int32_t wmax = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t w = childWidth(child, mw, forHeight, height);
        // A fixed-x child needs room up to its right edge, so its x counts as width.
        if (Has(hints, LAYOUT_FIX_X)) {
            w += child->getX();
        }
        wmax = std::max(wmax, w);
    }
    return padleft_ + padright_ + wmax + 2 * border_;
}

int32_t FXVerticalFrame::stacked(bool forWidth, int32_t width) {
    if (width < 0) {
        // No width given: the frame's own default width.
        width = getDefaultWidth();
    }
    // Checked after the default is filled in, so a frame whose own width is below 2 also reports
    // 0, without its paddings.
    if (width < 2) {
        return 0;
    }
    const int32_t inner = width - padleft_ - padright_ - 2 * border_;
    const int32_t mh = (getOptions() & PACK_UNIFORM_HEIGHT) != 0 ? maxChildHeight(inner) : 0;
    int32_t hsum = 0;
    int32_t hmax = 0;
    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        const int32_t h = FXPackChildHeight(this, child, mh, forWidth, inner);
        if (Has(hints, LAYOUT_FIX_Y)) {
            hmax = std::max(hmax, child->getY() + h);
        } else {
            hsum += h;
            ++n;
            hmax = std::max(hmax, h);
        }
    }
    if (n > 1) {
        hsum += (n - 1) * vspacing_;
    }
    // Fixed-y children overlap the stack instead of extending it, so the larger extent wins: y 12
    // plus height 10 beats a stack of 8, giving 22 before paddings and border.
    return std::max(hsum, hmax) + padtop_ + padbottom_ + 2 * border_;
}

int32_t FXVerticalFrame::getDefaultWidth() {
    return widest(false, 0);
}

int32_t FXVerticalFrame::getWidthForHeight(int32_t height) {
    return widest(true, height);
}

int32_t FXVerticalFrame::getDefaultHeight(int32_t width) {
    return stacked(false, width);
}

int32_t FXVerticalFrame::getHeightForWidth(int32_t width) {
    return stacked(true, width);
}
