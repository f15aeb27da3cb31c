#include <algorithm>

#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/window/fx_frame_bands.h"

namespace {

const FXMapEntry FXTabBarMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM, FXTabBar::onCmdOpenItem),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXTabBar::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXTabBar::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXTabBar::onCmdGetIntValue),
    FXMAPFUNCS(SEL_COMMAND, FXTabBar::ID_OPEN_FIRST, FXTabBar::ID_OPEN_LAST, FXTabBar::onCmdOpen),
    FXMAPFUNCS(SEL_UPDATE, FXTabBar::ID_OPEN_FIRST, FXTabBar::ID_OPEN_LAST, FXTabBar::onUpdOpen),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXTabBar::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXTabBar::onFocusPrev),
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXTabBar::onFocusRight),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXTabBar::onFocusLeft),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXTabBar::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXTabBar::onFocusUp),
};

// The last shown window among the first `count` + 1 of `windows` (at indices up to `index`),
// else the first shown one; -1 when none is shown.
template <class Shown>
int32_t ClampToShown(int32_t index, int32_t count, Shown&& shown) {
    for (int32_t i = std::min(index, count - 1); i >= 0; --i) {
        if (shown(i)) {
            return i;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (shown(i)) {
            return i;
        }
    }
    return -1;
}

// The bar's length along (`along`) or across its tabs from the shown tabs' sizes: along, their
// sum (or, `uniform`, the largest times their number) and 5 more; across, the largest.
template <class Size>
int32_t TabsExtent(const FXWindow& bar, bool along, bool uniform, Size size) {
    int32_t largest = 0;
    int32_t sum = 0;
    int32_t count = 0;
    for (FXWindow* child = bar.getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const int32_t extent = size(child);
        largest = std::max(largest, extent);
        sum += extent;
        ++count;
    }
    if (!along) {
        return largest;
    }
    return (uniform ? largest * count : sum) + 5;
}

}  // namespace

FXIMPLEMENT(FXTabBar, FXPacker, FXTabBarMap, ARRAYNUMBER(FXTabBarMap))

FXTabBar::FXTabBar(FXComposite* parent, FXObject* target, uint32_t selector, uint32_t options,
                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                   int32_t padtop, int32_t padbottom)
    : FXPagedPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, 0, 0) {
    setTarget(target);
    setSelector(selector);
    setFlags(FLAG_ENABLED);
}

FXTabBar::~FXTabBar() = default;

void FXTabBar::setCurrent(int32_t index, bool notify) {
    changeCurrent(index, notify);
}

void FXTabBar::setTabStyle(uint32_t style) {
    restyle(TABBOOK_STYLE_MASK, style, true);
}

int32_t FXTabBar::tabWidth(FXWindow* tab) const {
    if ((tab->getLayoutHints() & LAYOUT_FIX_WIDTH) == 0) {
        return tab->getDefaultWidth();
    }
    return tab->getWidth() - (tab == grown_ ? grownWidth_ : 0);
}

int32_t FXTabBar::tabHeight(FXWindow* tab, int32_t width) const {
    if ((tab->getLayoutHints() & LAYOUT_FIX_HEIGHT) == 0) {
        return tab->getDefaultHeight(width);
    }
    return tab->getHeight() - (tab == grown_ ? grownHeight_ : 0);
}

int32_t FXTabBar::getDefaultWidth() {
    return TabsExtent(*this, !sideways(), (getOptions() & PACK_UNIFORM_WIDTH) != 0,
                      [this](FXWindow* tab) { return tabWidth(tab); }) +
           padleft_ + padright_ + 2 * border_;
}

int32_t FXTabBar::getDefaultHeight(int32_t) {
    return TabsExtent(*this, sideways(), (getOptions() & PACK_UNIFORM_HEIGHT) != 0,
                      [this](FXWindow* tab) { return tabHeight(tab); }) +
           padtop_ + padbottom_ + 2 * border_;
}

int32_t FXTabBar::placeTab(FXWindow* tab, bool current, int32_t along, int32_t across, int32_t a,
                           int32_t b, int32_t extent) {
    // The current tab two wider at each side and reaching two further toward the page.
    const int32_t side = farSide() ? across - 2 : current ? across : across + 2;
    const int32_t start = current ? along : along + 2;
    const int32_t length = current ? extent + 3 : extent;
    const int32_t depth = (sideways() ? a : b) + (current ? 2 : 0);
    const auto place = [&] {
        if (sideways()) {
            tab->position(side, start, depth, length);
        } else {
            tab->position(start, side, length, depth);
        }
    };
    if (current) {
        // Measured first: the fixed size read back must not include the last growth.
        const int32_t fw = tabWidth(tab);
        const int32_t fh = tabHeight(tab);
        place();
        grown_ = tab;
        grownWidth_ = tab->getWidth() - fw;
        grownHeight_ = tab->getHeight() - fh;
    } else {
        if (tab == grown_) {
            grown_ = nullptr;
        }
        place();
    }
    return extent;
}

void FXTabBar::layout() {
    int32_t a = 0;
    int32_t b = 0;
    int32_t count = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++count) {
        if (child->shown()) {
            a = std::max(a, tabWidth(child));
            b = std::max(b, tabHeight(child));
        }
    }
    // A hidden current tab gives way to the nearest shown one before it, without notification.
    const int32_t shown =
        ClampToShown(current_, count, [this](int32_t i) { return childAtIndex(i)->shown(); });
    if (shown >= 0) {
        current_ = shown;
    }
    const bool uniformWidth = (getOptions() & PACK_UNIFORM_WIDTH) != 0;
    const bool uniformHeight = (getOptions() & PACK_UNIFORM_HEIGHT) != 0;
    int32_t along = sideways() ? border_ + padtop_ : border_ + padleft_;
    int32_t across = 0;
    if (!sideways()) {
        across = farSide() ? getHeight() - padbottom_ - border_ - b : border_ + padtop_;
    } else {
        across = farSide() ? getWidth() - padright_ - border_ - a : border_ + padleft_;
    }
    FXWindow* raised = nullptr;
    int32_t index = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++index) {
        if (!child->shown()) {
            continue;
        }
        const int32_t extent = sideways() ? (uniformHeight ? b : tabHeight(child))
                                          : (uniformWidth ? a : tabWidth(child));
        along += placeTab(child, index == current_, along, across, a, b, extent);
        child->update();
        if (index == current_) {
            raised = child;
        }
    }
    if (raised != nullptr) {
        raised->raise();
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXTabBar::onCmdOpenItem(FXObject* sender, FXSelector, void*) {
    setCurrent(indexOfChild(dynamic_cast<FXWindow*>(sender)), true);
    return 1;
}

int32_t FXTabBar::onCmdOpen(FXObject*, FXSelector selector, void*) {
    setCurrent(static_cast<int32_t>(FXSELID(selector) - ID_OPEN_FIRST), true);
    return 1;
}

int32_t FXTabBar::onFocusNext(FXObject*, FXSelector, void* argument) {
    return focusTab(argument, true);
}

int32_t FXTabBar::onFocusPrev(FXObject*, FXSelector, void* argument) {
    return focusTab(argument, false);
}

int32_t FXTabBar::focusTab(void* argument, bool forward) {
    FXWindow* focus = getFocusChild();
    FXWindow* child = focus != nullptr ? (forward ? focus->getNext() : focus->getPrev())
                                       : (forward ? getFirst() : getLast());
    while (child != nullptr && !child->shown()) {
        child = forward ? child->getNext() : child->getPrev();
    }
    if (child == nullptr) {
        return 0;
    }
    setCurrent(indexOfChild(child), true);
    (void)child->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    return 1;
}

int32_t FXTabBar::onFocusRight(FXObject*, FXSelector, void* argument) {
    return sideways() ? 0 : handle(this, FXSEL(SEL_FOCUS_NEXT, 0), argument);
}

int32_t FXTabBar::onFocusLeft(FXObject*, FXSelector, void* argument) {
    return sideways() ? 0 : handle(this, FXSEL(SEL_FOCUS_PREVIOUS, 0), argument);
}

int32_t FXTabBar::onFocusDown(FXObject*, FXSelector, void* argument) {
    return sideways() ? handle(this, FXSEL(SEL_FOCUS_NEXT, 0), argument) : 0;
}

int32_t FXTabBar::onFocusUp(FXObject*, FXSelector, void* argument) {
    return sideways() ? handle(this, FXSEL(SEL_FOCUS_PREVIOUS, 0), argument) : 0;
}
