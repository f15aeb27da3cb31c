/*
 * Stacks its children on one rectangle and shows the one whose position in the child list equals
 * current_. Commands turn an id into such an index, and layout() then applies it by showing one
 * child and hiding the others. The default sizes take all children into account, while refreshes
 * go to the current one alone.
 */
#include "toolkit/widgets/fx_switcher.h"

#include <algorithm>

#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_frame_bands.h"

namespace {

// The open ids are mapped as a range, 62 to 162, so the handlers get indexes 0 to 100 and ids
// outside it do not reach them.
const FXMapEntry FXSwitcherMap[] = {
    FXMAPFUNCS(SEL_COMMAND, ID_OPEN_FIRST, ID_OPEN_LAST, FXSwitcher::onCmdOpen),
    FXMAPFUNCS(SEL_UPDATE, ID_OPEN_FIRST, ID_OPEN_LAST, FXSwitcher::onUpdOpen),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXSwitcher::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXSwitcher::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXSwitcher::onCmdGetIntValue),
};

}  // namespace

FXIMPLEMENT(FXSwitcher, FXPacker, FXSwitcherMap, ARRAYNUMBER(FXSwitcherMap))

FXSwitcher::FXSwitcher(FXComposite* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                       int32_t padbottom)
    : FXPagedPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, 0, 0) {}

FXSwitcher::~FXSwitcher() = default;

void FXSwitcher::setCurrent(int32_t index, bool notify) {
    changeCurrent(index, notify);
}

void FXSwitcher::layout() {
    const int32_t x = border_ + padleft_;
    const int32_t y = border_ + padtop_;
    const int32_t w = getWidth() - padleft_ - padright_ - 2 * border_;
    const int32_t h = getHeight() - padtop_ - padbottom_ - 2 * border_;
    int32_t index = 0;
    // Hidden pages are positioned too. With a border of 1 and paddings 3, 4, 5 and 6, a switcher
    // of 200 by 100 puts each page at (4, 6) with 191 by 87. An index past the last child matches
    // none, so every page is hidden.
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++index) {
        child->position(x, y, w, h);
        if (index == current_) {
            child->show();
        } else {
            child->hide();
        }
    }
    clearFlags(FLAG_DIRTY);
}

// Every page counts, shown or not, so that switching pages never changes the size.
int32_t FXSwitcher::getDefaultWidth() {
    int32_t widest = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        widest = std::max(widest, child->getDefaultWidth());
    }
    return padleft_ + padright_ + 2 * border_ + widest;
}

int32_t FXSwitcher::getDefaultHeight(int32_t width) {
    // Children are asked for their height at the width left inside border and padding, the same
    // reduction layout() makes.
    const int32_t inner = width - padleft_ - padright_ - 2 * border_;
    int32_t tallest = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        tallest = std::max(tallest, child->getDefaultHeight(inner));
    }
    return padtop_ + padbottom_ + 2 * border_ + tallest;
}

void FXSwitcher::sendUpdate(uint32_t mask) {
    int32_t index = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext(), ++index) {
        if (index == current_) {
            child->sendUpdate(mask);
            // The page has just been refreshed, so its pending mark for this mask is cleared. With
            // no child at current_ the loop ends without refreshing anything.
            child->clearPendingRefresh(mask);
            return;
        }
    }
}

int32_t FXSwitcher::onCmdOpen(FXObject*, FXSelector selector, void*) {
    const int32_t k = static_cast<int32_t>(FXSELID(selector)) - static_cast<int32_t>(ID_OPEN_FIRST);
    // Another page is opened with a notification to the target; repeating the present page's id
    // steps on by one silently. On page 0, id 63 gives k = 1 and notifies, and a second 63 moves
    // to page 2 without a message.
    if (k != current_) {
        setCurrent(k, true);
    } else {
        setCurrent(k + 1, false);
    }
    return 1;
}
