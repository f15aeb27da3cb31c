// FXQIconList: the keyboard. While the label editor is open the keys that close it are taken
// here and the rest go to the editor; otherwise the target sees a key first, then the list
// moves its current item (or only its content, in a scroll-only list) and activates it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"

namespace {

// The properties handler's commands of the Delete and Insert keys.
constexpr uint32_t kCmdDeleteKey = 66;
constexpr uint32_t kCmdInsertKey = 67;
// The reason of a selection by the space bar.
constexpr uint32_t kReasonSpace = 32;

// Directions of the neighbour search.
constexpr int32_t kLeft = 0;
constexpr int32_t kRight = 1;
constexpr int32_t kAbove = 2;
constexpr int32_t kBelow = 3;

// A keypad key as its main-keyboard twin.
uint32_t MainKey(uint32_t code) {
    switch (code) {
        case KEY_KP_Enter:
            return KEY_Return;
        case KEY_KP_Home:
            return KEY_Home;
        case KEY_KP_Left:
            return KEY_Left;
        case KEY_KP_Up:
            return KEY_Up;
        case KEY_KP_Right:
            return KEY_Right;
        case KEY_KP_Down:
            return KEY_Down;
        case KEY_KP_Page_Up:
            return KEY_Page_Up;
        case KEY_KP_Page_Down:
            return KEY_Page_Down;
        case KEY_KP_End:
            return KEY_End;
        case KEY_KP_Insert:
            return KEY_Insert;
        case KEY_KP_Delete:
            return KEY_Delete;
        default:
            return code;
    }
}

// The object's top and bottom in view coordinates.
FXQRect ViewRect(const FXQTerminal* object) {
    FXQRect r{0, 0, object->getWidth(), object->getHeight()};
    object->rectToView(r);
    return r;
}

}  // namespace

void FXQIconList::scrollBy(int32_t dx, int32_t dy) {
    // Far steps stay within the bars' ranges: setPosition clamps.
    const int64_t x = static_cast<int64_t>(pos_x) + dx;
    const int64_t y = static_cast<int64_t>(pos_y) + dy;
    setPosition(static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(x, 0), INT_MIN / 2)),
                static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(y, 0), INT_MIN / 2)));
}

FXQBrowserView::iterator FXQIconList::positionAfterCaption(const FXQTerminal* object) const {
    if (object == nullptr || object->isLeaf()) {
        return end();
    }
    for (size_t g = 0; g < numGroups(); ++g) {
        if (groupAt(g) == object) {
            return iterator(&root, g, 0);
        }
    }
    return end();
}

FXQBrowserViewItem* FXQIconList::pageDownItem() {
    iterator it = findPosition(focus);
    if (it == end()) {
        // A current caption: the walk starts at the first item after it.
        it = positionAfterCaption(focus);
    } else {
        ++it;
    }
    const int32_t target = ViewRect(focus).y + vertical->getPage();
    FXQBrowserViewItem* passed = nullptr;
    for (; !it.atEnd(); ++it) {
        FXQBrowserViewItem* item = *it;
        if (!isEnabled(item)) {
            continue;
        }
        const FXQRect r = ViewRect(item);
        if (r.y + r.h >= target) {
            return item;
        }
        passed = item;
    }
    return passed;
}

FXQBrowserViewItem* FXQIconList::pageUpItem() {
    iterator it = findPosition(focus);
    if (it == end()) {
        // A current caption: the walk starts at the last item before it.
        it = positionAfterCaption(focus);
    }
    const int32_t target = ViewRect(focus).y - vertical->getPage();
    const iterator first = begin();
    FXQBrowserViewItem* passed = nullptr;
    while (!(it == first)) {
        --it;
        if (it.atEnd()) {
            break;
        }
        FXQBrowserViewItem* item = *it;
        const FXQRect r = ViewRect(item);
        // The walk ends at the first item at the latest.
        if (r.y - r.h <= target || it == first) {
            return isEnabled(item) ? item : passed;
        }
        if (isEnabled(item)) {
            passed = item;
        }
    }
    return passed;
}

int32_t FXQIconList::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    const uint32_t key = MainKey(event->code);
    if (isEditing()) {
        const int32_t taken = editorKey(key, sender, selector, argument);
        if (taken >= 0) {
            return taken;
        }
    }
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    const uint32_t state = event->state;
    switch (key) {
        case KEY_Delete:
        case KEY_Insert:
            return propertiesKey(key == KEY_Delete ? kCmdDeleteKey : kCmdInsertKey);
        case KEY_Right:
        case KEY_Left:
            return sidewaysKey(key, state);
        case KEY_Up:
        case KEY_Down:
            return verticalKey(key, state);
        case KEY_Page_Down:
        case KEY_Page_Up:
            return pageKey(key, state);
        case KEY_Home:
        case KEY_End:
            return homeEndKey(key, state);
        case KEY_Return:
            return activateKey();
        case KEY_space:
            return spaceKey(state);
        default:
            return 0;
    }
}

int32_t FXQIconList::editorKey(uint32_t key, FXObject* sender, FXSelector selector,
                               void* argument) {
    if (key == KEY_Return) {
        endEdit(true);
        return 1;
    }
    if (key == KEY_Escape) {
        endEdit(false);
        return 1;
    }
    if (key != KEY_Tab) {
        return editor->handle(sender, selector, argument);
    }
    // Tab keeps the text and then moves on as it would without the editor.
    endEdit(true);
    return -1;
}

int32_t FXQIconList::propertiesKey(uint32_t command) {
    if (!browser || !browser->propertiesHandlerAccepts(command)) {
        return 0;
    }
    // The handler acts on the browser's current item, as its menu command does on the item it
    // was made for.
    (void)browser->getPropertiesHandler()->handle(this, FXSEL(SEL_COMMAND, command),
                                                  browser->getCurrentItem());
    return 1;
}

int32_t FXQIconList::chooseByKey(FXQBrowserViewItem* chosen, uint32_t key, uint32_t state) {
    if (chosen != nullptr && chosen->getItem() != nullptr) {
        const std::unique_ptr<FXQBrowserItem> copy(chosen->getItem()->clone());
        selectItem(copy.get(), key, state);
    }
    return 1;
}

int32_t FXQIconList::sidewaysKey(uint32_t key, uint32_t state) {
    const int32_t sense = key == KEY_Right ? -1 : 1;
    const bool barShown = horizontal != nullptr && horizontal->shown();
    if ((getOptions() & ICONLIST_SCROLL_ONLY) != 0) {
        // A scroll-only list never moves its current item sideways.
        if (barShown) {
            scrollBy(sense * horizontal->getPage(), 0);
        }
        return 1;
    }
    if (viewStyle == VIEW_DETAILS && barShown) {
        scrollBy(sense * horizontal->getLine(), 0);
        return 1;
    }
    const iterator next = neighbour(key == KEY_Right ? kRight : kLeft);
    if (next.atEnd()) {
        return 1;
    }
    return chooseByKey(*next, key, state);
}

int32_t FXQIconList::verticalKey(uint32_t key, uint32_t state) {
    const bool up = key == KEY_Up;
    if ((getOptions() & ICONLIST_SCROLL_ONLY) != 0) {
        scrollBy(0, (up ? 1 : -1) * vertical->getPage());
        return 1;
    }
    // The browser ahead of the view: the view follows it first. A caption without a browser
    // item is current in the view alone and never behind the browser.
    const FXQBrowserItem* current = browser ? browser->getCurrentItem() : nullptr;
    const bool ownCaption = focus != nullptr && !focus->isLeaf() && itemOf(focus) == nullptr;
    if (current != nullptr && !ownCaption && !FXQBrowserItem::same(current, getFocusedItem())) {
        return 1;
    }
    FXQTerminal* next = nullptr;
    if (viewStyle == VIEW_DETAILS) {
        const bool stops =
            (getOptions() & (ICONLIST_GROUP_CHECKS | ICONLIST_EXPANDABLE_GROUPS)) != 0;
        next = up ? previousItem(stops) : nextItem(stops);
    } else {
        const iterator found = neighbour(up ? kAbove : kBelow);
        next = found.atEnd() ? nullptr : *found;
    }
    if (next == nullptr) {
        scrollBy(0, up ? INT_MAX / 2 : INT_MIN / 2);
        return 1;
    }
    selectObject(next, key, state);
    return 1;
}

int32_t FXQIconList::pageKey(uint32_t key, uint32_t state) {
    const bool down = key == KEY_Page_Down;
    if ((getOptions() & ICONLIST_SCROLL_ONLY) != 0) {
        scrollBy(0, (down ? -1 : 1) * vertical->getPage());
        return 1;
    }
    if (focus == nullptr) {
        return 0;
    }
    const bool atEdge = down ? focus == *--end() : focus == *begin();
    if (atEdge) {
        scrollBy(0, down ? INT_MIN / 2 : INT_MAX / 2);
        return 1;
    }
    return chooseByKey(down ? pageDownItem() : pageUpItem(), key, state);
}

int32_t FXQIconList::homeEndKey(uint32_t key, uint32_t state) {
    FXQBrowserViewItem* chosen = nullptr;
    for (iterator it = begin(); !it.atEnd(); ++it) {
        if (isEnabled(*it)) {
            chosen = *it;
            if (key == KEY_Home) {
                break;
            }
        }
    }
    return chooseByKey(chosen, key, state);
}

int32_t FXQIconList::activateKey() {
    const FXQBrowserItem* current = browser ? browser->getCurrentItem() : nullptr;
    if (current == nullptr || !FXQBrowserItem::same(current, getFocusedItem()) ||
        !isItemEnabled(current)) {
        return 0;
    }
    // The handlers may change the browser's current item: they get a copy.
    const std::unique_ptr<FXQBrowserItem> copy(current->clone());
    return handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), copy.get());
}

int32_t FXQIconList::spaceKey(uint32_t state) {
    if ((state & KEY_ALT_MASK) != 0 || viewStyle != VIEW_DETAILS ||
        (getOptions() & ICONLIST_SCROLL_ONLY) != 0) {
        return 0;
    }
    const FXQBrowserItem* current = getFocusedItem();
    if (current == nullptr) {
        return 0;
    }
    const std::unique_ptr<FXQBrowserItem> copy(current->clone());
    return browser->activateItem(copy.get(), kReasonSpace, state, true) ? 1 : 0;
}

int32_t FXQIconList::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    if (isEditing()) {
        return editor->handle(sender, selector, argument);
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr || !isEnabled()) {
        return 0;
    }
    switch (MainKey(event->code)) {
        case KEY_space:
        case KEY_Left:
        case KEY_Right:
        case KEY_Up:
        case KEY_Down:
        case KEY_Page_Up:
        case KEY_Page_Down:
            return 1;
        default:
            return 0;
    }
}
