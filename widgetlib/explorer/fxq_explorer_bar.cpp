/*
 * Stacks the shown children of a scroll area in one column, and measures that column both by the
 * sizes the children ask for and by those they have now. layout places the children, lets the base
 * class arrange its scroll bars, and repeats once if that showed or hid a bar. Between the
 * collapsed and expanded messages a window flag holds back the scroll bar step. The command entry
 * at the end is a menu command in link colours that can take the focus and asks its target for its
 * state.
 */
#include "widgetlib/explorer/fxq_explorer_bar.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/window/fx_composite.h"

namespace {

const FXMapEntry FXQExplorerBarMap[] = {
    FXMAPFUNC(SEL_COLLAPSED, 0, FXQExplorerBar::onCollapsed),
    FXMAPFUNC(SEL_EXPANDED, 0, FXQExplorerBar::onExpanded),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXQExplorerBar::onCmdAnimating),
};

constexpr FXColor kBackColor = 0xFFDF8D6F;

// The stock cursor of links.
constexpr uint32_t kLinkCursor = 1;

}  // namespace

FXIMPLEMENT(FXQExplorerBar, FXScrollArea, FXQExplorerBarMap, ARRAYNUMBER(FXQExplorerBarMap))

FXQExplorerBar::FXQExplorerBar() = default;

FXQExplorerBar::FXQExplorerBar(FXWindow* parent, uint32_t options)
    : FXScrollArea(parent, options, 0, 0, 0, 0) {
    setBackColor(kBackColor);
    clearFlags(kAnimating);
    setFlags(FLAG_SHOWN);
}

// True for the stacked children, false for the two scroll bars and the corner. Those are children
// of the same window, so every loop over the children has to skip them.
bool FXQExplorerBar::isContent(const FXWindow* child) const {
    return child != horizontal && child != vertical && child != corner;
}

int32_t FXQExplorerBar::getDefaultWidth() {
    int32_t widest = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (isContent(child) && child->shown()) {
            widest = std::max(widest, child->getDefaultWidth());
        }
    }
    // With nothing to show the answer is 0, without margins; a widest child of 120 gives 140 with
    // the default margins.
    return widest == 0 ? 0 : widest + marginLeft + marginRight;
}

int32_t FXQExplorerBar::getHeightForWidth(int32_t width) {
    const int32_t inner = width - marginLeft - marginRight;
    int32_t sum = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (isContent(child) && child->shown()) {
            sum += child->getHeightForWidth(inner) + spacing;
        }
    }
    // Each child added a spacing, so the one after the last is taken off again: heights 50 and 30
    // give 60 + 40 = 100, then 110 with margins of 10 and 10 and a spacing of 10.
    return sum == 0 ? 0 : sum + marginTop + marginBottom - spacing;
}

int32_t FXQExplorerBar::getContentWidth() {
    int32_t widest = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (isContent(child) && child->shown()) {
            widest = std::max(widest, child->getWidth());
        }
    }
    return widest;
}

// Adds up the heights the children have now, not those they would ask for, so it follows the last
// placement.
int32_t FXQExplorerBar::getContentHeight() {
    int32_t sum = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (isContent(child) && child->shown()) {
            sum += child->getHeight() + spacing;
        }
    }
    return sum + marginTop + marginBottom - spacing;
}

// Moves the children without resizing them. The offsets must agree with placeChildren, or the
// children would jump at the next layout. At y = -40 the first child lies at -30 with the default
// margin.
void FXQExplorerBar::moveContents(int32_t x, int32_t y) {
    int32_t at = y + marginTop;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (isContent(child) && child->shown()) {
            child->move(x + marginLeft, at);
            at += child->getHeight() + spacing;
        }
    }
    // Stores the position, scrolls the viewport by the change and repaints the whole window.
    FXScrollArea::moveContents(x, y);
}

void FXQExplorerBar::placeChildren() {
    const int32_t x = pos_x + marginLeft;
    int32_t y = pos_y + marginTop;
    int32_t available = getWidth() - marginLeft - marginRight;
    // In a bar 200 wide the children get 180; with a shown scroll bar of 15 they get 165.
    if (vertical->shown()) {
        available -= vertical->getDefaultWidth();
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!isContent(child) || !child->shown()) {
            continue;
        }
        const int32_t w =
            (child->getLayoutHints() & LAYOUT_FILL_X) != 0 ? available : child->getDefaultWidth();
        // Asked only once the width is settled, because a narrower child may need more height.
        const int32_t h = child->getHeightForWidth(w);
        child->position(x, y, w, h);
        y += h + spacing;
    }
}

void FXQExplorerBar::layout() {
    // A second pass when placing the scroll bars showed or hid one: the children's width
    // depends on the vertical bar.
    for (int pass = 0; pass < 2; ++pass) {
        const bool verticalShown = vertical->shown();
        const bool horizontalShown = horizontal->shown();
        placeChildren();
        // While a child animates, the children are still placed, so those below it follow its
        // size, but the scroll bars are left as they are.
        if (isAnimating()) {
            break;
        }
        FXScrollArea::layout();
        // Two passes are the limit: if the narrower children no longer need the bar, showing and
        // hiding it could otherwise go on without end.
        if (vertical->shown() == verticalShown && horizontal->shown() == horizontalShown) {
            break;
        }
    }
    if (auto* font = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())) {
        vertical->setLine(font->getFontHeight());
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXQExplorerBar::onCollapsed(FXObject*, FXSelector, void*) {
    setFlags(kAnimating);
    return 0;
}

int32_t FXQExplorerBar::onExpanded(FXObject*, FXSelector, void*) {
    // The flag is cleared first: with it still set, the layout that recalc asks for would stop
    // before it reached the scroll bars.
    clearFlags(kAnimating);
    recalc();
    update();
    getApp()->core()->forceRefresh();
    return 0;
}

int32_t FXQExplorerBar::onCmdAnimating(FXObject*, FXSelector, void*) {
    return isAnimating() ? 1 : 0;
}

FXIMPLEMENT(FXQExplorerBarCommand, FXMenuCommand, nullptr, 0)

FXQExplorerBarCommand::FXQExplorerBarCommand(FXWindow* parent, const FXString& text, FXIcon* icon,
                                             FXObject* target, uint32_t message, uint32_t options)
    : FXMenuCommand(parent, text, icon, target, message, options) {
    setTextColor(FXResourceRef(FXResourceRef::Value{kTextColor}));
    setSelTextColor(kSelTextColor);
    setPadRight(2);
    enableSelfUpdate();
    setDefaultCursor(getApp()->getDefaultCursor(kLinkCursor));
    setAccelText(FXString());
    setFont(reinterpret_cast<FXFont*>(getApp()->getNormalFont().value()));
}

bool FXQExplorerBarCommand::canFocus() const {
    return true;
}

void FXQExplorerBarCommand::sendUpdate(uint32_t) {
    // The mask is ignored. An entry without a target, or one inside a hidden parent, asks nothing
    // and keeps the state it has.
    if ((flags() & FLAG_PARENT_HIDDEN) == 0 && getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_UPDATE, getSelector()), nullptr);
    }
}
