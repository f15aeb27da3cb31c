#include "toolkit/widgets/fx_tab_book.h"

#include <algorithm>

namespace {

const FXMapEntry FXTabBookMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM, FXTabBook::onCmdOpenItem),
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXTabBook::onFocusRight),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXTabBook::onFocusLeft),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXTabBook::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXTabBook::onFocusUp),
};

// The size a page takes: its fixed width or height, else its default one.
int32_t PageWidth(FXWindow* page) {
    return (page->getLayoutHints() & LAYOUT_FIX_WIDTH) != 0 ? page->getWidth()
                                                            : page->getDefaultWidth();
}

int32_t PageHeight(FXWindow* page, int32_t width) {
    return (page->getLayoutHints() & LAYOUT_FIX_HEIGHT) != 0 ? page->getHeight()
                                                             : page->getDefaultHeight(width);
}

// Calls `visit` with each shown tab that has its page after it, in order.
template <class Visit>
void ForShownTabs(FXWindow* first, Visit visit) {
    for (FXWindow* tab = first; tab != nullptr && tab->getNext() != nullptr;
         tab = tab->getNext()->getNext()) {
        if (tab->shown()) {
            visit(tab);
        }
    }
}

// The largest `size` of the shown tabs; 0 where none is shown.
template <class Size>
int32_t LargestTab(FXWindow* first, Size size) {
    int32_t largest = 0;
    ForShownTabs(first, [&](FXWindow* tab) { largest = std::max(largest, size(tab)); });
    return largest;
}

// What stands inside the book's border and paddings, its length along one axis, from the shown
// tabs' and their pages' lengths along it. Where the tabs stand in a row along the axis, the longer
// of the row (each tab as long as the longest where `uniform`, and 5 pixels more) and the longest
// page; else the longest tab beside the longest page.
template <class TabLength, class PageLength>
int32_t BookLength(FXWindow* first, TabLength tabLength, PageLength pageLength, bool inRow,
                   bool uniform) {
    int32_t longestTab = 0;
    int32_t sumTabs = 0;
    int32_t longestPage = 0;
    int32_t pairs = 0;
    ForShownTabs(first, [&](FXWindow* tab) {
        const int32_t length = tabLength(tab);
        longestTab = std::max(longestTab, length);
        sumTabs += length;
        longestPage = std::max(longestPage, pageLength(tab->getNext()));
        ++pairs;
    });
    if (!inRow) {
        return longestTab + longestPage;
    }
    return std::max(longestPage, (uniform ? longestTab * pairs : sumTabs) + 5);
}

}  // namespace

FXIMPLEMENT(FXTabBook, FXTabBar, FXTabBookMap, ARRAYNUMBER(FXTabBookMap))

FXTabBook::FXTabBook(FXComposite* parent, FXObject* target, uint32_t selector, uint32_t options,
                     int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                     int32_t padtop, int32_t padbottom)
    : FXTabBar(parent, target, selector, options, x, y, w, h, padleft, padright, padtop,
               padbottom) {}

FXTabBook::~FXTabBook() = default;

int32_t FXTabBook::getDefaultWidth() {
    return BookLength(
               getFirst(), [this](FXWindow* tab) { return tabWidth(tab); },
               [](FXWindow* page) { return PageWidth(page); }, !sideways(),
               (getOptions() & PACK_UNIFORM_WIDTH) != 0) +
           padleft_ + padright_ + 2 * border_;
}

int32_t FXTabBook::getDefaultHeight(int32_t width) {
    // The room the pages have across, when a width is asked for.
    const int32_t widestTab =
        LargestTab(getFirst(), [this](FXWindow* tab) { return tabWidth(tab); });
    int32_t room = -1;
    if (width >= 0) {
        room = width - padleft_ - padright_ - 2 * border_ - (sideways() ? widestTab : 0);
    }
    return BookLength(
               getFirst(), [this](FXWindow* tab) { return tabHeight(tab); },
               [room](FXWindow* page) { return PageHeight(page, room); }, sideways(),
               (getOptions() & PACK_UNIFORM_HEIGHT) != 0) +
           padtop_ + padbottom_ + 2 * border_;
}

void FXTabBook::layout() {
    const int32_t innerW = getWidth() - padleft_ - padright_ - 2 * border_;
    const int32_t innerH = getHeight() - padtop_ - padbottom_ - 2 * border_;
    // The widest tab first: sideways, the tabs' heights are asked at the page width.
    const int32_t a = LargestTab(getFirst(), [this](FXWindow* tab) { return tabWidth(tab); });
    // Every tab with its page after it, shown or not.
    const int32_t pairs = numChildren() / 2;
    const int32_t pageW = sideways() ? innerW - a : innerW;
    const int32_t heightAt = sideways() ? pageW : -1;
    const int32_t b =
        LargestTab(getFirst(), [&](FXWindow* tab) { return tabHeight(tab, heightAt); });
    // A hidden current tab gives way to the nearest shown one before it, without notification.
    int32_t shownPair = -1;
    for (int32_t i = std::min(current_, pairs - 1); i >= 0 && shownPair < 0; --i) {
        if (childAtIndex(2 * i)->shown()) {
            shownPair = i;
        }
    }
    for (int32_t i = 0; i < pairs && shownPair < 0; ++i) {
        if (childAtIndex(2 * i)->shown()) {
            shownPair = i;
        }
    }
    if (shownPair >= 0) {
        current_ = shownPair;
    }

    int32_t px = border_ + padleft_;
    int32_t py = border_ + padtop_;
    int32_t pw = innerW;
    int32_t ph = innerH;
    int32_t across = 0;
    if (!sideways()) {
        ph = innerH - b;
        if (farSide()) {
            across = getHeight() - padbottom_ - border_ - b;
        } else {
            py += b;
            across = border_ + padtop_;
        }
    } else {
        pw = pageW;
        if (farSide()) {
            across = getWidth() - padright_ - border_ - a;
        } else {
            px += a;
            across = border_ + padleft_;
        }
    }
    const bool uniformWidth = (getOptions() & PACK_UNIFORM_WIDTH) != 0;
    const bool uniformHeight = (getOptions() & PACK_UNIFORM_HEIGHT) != 0;
    int32_t along = sideways() ? border_ + padtop_ : border_ + padleft_;
    FXWindow* currentTab = nullptr;
    FXWindow* currentPage = nullptr;
    int32_t index = 0;
    for (FXWindow* tab = getFirst(); tab != nullptr; ++index) {
        FXWindow* page = tab->getNext();
        if (page == nullptr) {
            // A trailing tab without a page takes no room.
            tab->resize(0, 0);
            break;
        }
        page->position(px, py, pw, ph);
        const bool current = index == current_;
        if (tab->shown()) {
            const int32_t extent = sideways() ? (uniformHeight ? b : tabHeight(tab, pageW))
                                              : (uniformWidth ? a : tabWidth(tab));
            along += placeTab(tab, current, along, across, a, b, extent);
            tab->update();
            if (current) {
                page->show();
                currentTab = tab;
                currentPage = page;
            } else {
                page->hide();
            }
        } else {
            page->hide();
        }
        tab = page->getNext();
    }
    if (currentPage != nullptr) {
        currentPage->raise();
    }
    if (currentTab != nullptr) {
        currentTab->raise();
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXTabBook::onCmdOpenItem(FXObject* sender, FXSelector, void*) {
    // A sender that is not a child (-1) must not round to pair 0.
    const int32_t index = indexOfChild(dynamic_cast<FXWindow*>(sender));
    if (index >= 0) {
        setCurrent(index / 2, true);
    }
    return 1;
}

int32_t FXTabBook::focusTab(void* argument, bool forward) {
    FXWindow* focus = getFocusChild();
    FXWindow* tab = nullptr;
    if (focus != nullptr) {
        // The tab of the focus child's pair, then its neighbour pair's tab.
        FXWindow* own = (indexOfChild(focus) % 2 == 0) ? focus : focus->getPrev();
        tab = forward ? (own->getNext() != nullptr ? own->getNext()->getNext() : nullptr)
                      : (own->getPrev() != nullptr ? own->getPrev()->getPrev() : nullptr);
    } else if (forward) {
        tab = getFirst();
    } else if (getLast() != nullptr) {
        tab = indexOfChild(getLast()) % 2 == 0 ? getLast() : getLast()->getPrev();
    }
    while (tab != nullptr && !tab->shown()) {
        tab = forward ? (tab->getNext() != nullptr ? tab->getNext()->getNext() : nullptr)
                      : (tab->getPrev() != nullptr ? tab->getPrev()->getPrev() : nullptr);
    }
    if (tab == nullptr) {
        return 0;
    }
    setCurrent(indexOfChild(tab) / 2, true);
    (void)tab->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    return 1;
}

int32_t FXTabBook::focusMove(FXSelector selector, void* argument, bool along, bool away) {
    if (along) {
        return handle(this, FXSEL(away ? SEL_FOCUS_NEXT : SEL_FOCUS_PREVIOUS, 0), argument);
    }
    FXWindow* focus = getFocusChild();
    if (focus == nullptr) {
        return 0;
    }
    const bool onTab = indexOfChild(focus) % 2 == 0;
    // Away from the tabs a tab leads to its page; toward them a page leads to its tab.
    FXWindow* to = nullptr;
    if (onTab && away) {
        to = focus->getNext();
    } else if (!onTab && !away) {
        to = focus->getPrev();
    }
    if (to == nullptr) {
        return 0;
    }
    if (to->isEnabled() && to->canFocus()) {
        (void)to->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
        return 1;
    }
    if (to->isComposite()) {
        return to->handle(this, selector, argument);
    }
    return 0;
}

// Right, left, down and up: along the tabs' direction the next and previous tab; across it
// away from the tabs' side or toward it.
int32_t FXTabBook::onFocusRight(FXObject*, FXSelector selector, void* argument) {
    return sideways() ? focusMove(selector, argument, false, !farSide())
                      : focusMove(selector, argument, true, true);
}

int32_t FXTabBook::onFocusLeft(FXObject*, FXSelector selector, void* argument) {
    return sideways() ? focusMove(selector, argument, false, farSide())
                      : focusMove(selector, argument, true, false);
}

int32_t FXTabBook::onFocusDown(FXObject*, FXSelector selector, void* argument) {
    return sideways() ? focusMove(selector, argument, true, true)
                      : focusMove(selector, argument, false, !farSide());
}

int32_t FXTabBook::onFocusUp(FXObject*, FXSelector selector, void* argument) {
    return sideways() ? focusMove(selector, argument, true, false)
                      : focusMove(selector, argument, false, farSide());
}
