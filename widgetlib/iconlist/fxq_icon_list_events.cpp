// FXQIconList: the pointer over the category look (the hot item, its cursor, help and one-click
// opening), the focus and the growing label of the current item in the icon styles, the group
// check boxes that follow their items, and the pictures renewed after a change of the screen.
#include <memory>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"

namespace {

// The application's stock cursors: the arrow and the hand over a hot item.
constexpr uint32_t kArrowCursor = 0;
constexpr uint32_t kHandCursor = 1;

// An unchecked cast: onItemSet(), onItemUnset() and onCmdActivateItem() take a browser item as
// their argument, while the check and group commands take a view object (FXQTerminal). A void*
// must be cast back to the type it was made from, so the two kinds must not be mixed.
const FXQBrowserItem* ItemData(void* argument) {
    return static_cast<const FXQBrowserItem*>(argument);
}

}  // namespace

// ---- focus ----

bool FXQIconList::isItemFocused(const FXQBrowserItem* item) {
    // An open label editor holding the focus counts as the list's own, so the current item still
    // reads as focused while it is being renamed. The item is matched against the browser's
    // current item, not the view's focus member, and a scroll-only list answers false for every
    // item.
    const bool focused = hasFocus() || (editor != nullptr && editor->hasFocus());
    return focused && browser && FXQBrowserItem::same(browser->getCurrentItem(), item) &&
           (getOptions() & ICONLIST_SCROLL_ONLY) == 0;
}

int32_t FXQIconList::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    // The browser view's handling first: the list has the focus (which the grown label's
    // layout asks) and, in a list with items, a current item.
    const int32_t handled = FXQBrowserView::onFocusIn(sender, selector, argument);
    // The view's focus object and the browser's current item can differ: the view may have made
    // its first item current while the browser still has none. Only when both agree does the label
    // grow here; otherwise the item is selected if ICONLIST_FOCUS_SELECTS asks for it, and without
    // that option the browser is left as it was.
    if (focus != nullptr) {
        if (FXQBrowserItem::same(browser->getCurrentItem(), itemOf(focus))) {
            growLabel(focus);
        } else if ((getOptions() & ICONLIST_FOCUS_SELECTS) != 0) {
            selectObject(focus, 0, 0);
        }
    }
    return handled;
}

int32_t FXQIconList::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    const int32_t handled = FXQBrowserView::onFocusOut(sender, selector, argument);
    // The focus object need not be an item, so the leaf test has to come before the static_cast to
    // a view item.
    if (focus != nullptr && focus->isLeaf() &&
        isSelected(static_cast<FXQBrowserViewItem*>(focus))) {
        shrinkLabel(focus);
    }
    return handled;
}

// ---- label expansion ----

bool FXQIconList::growsLabels() const {
    // A range test on the numeric order of the view styles: a style given a value between these
    // two would grow its labels too, while the list and details styles have to stay outside it.
    return viewStyle >= VIEW_ICONS && viewStyle <= VIEW_CATEGORY;
}

// Accepts null and objects that are not icon items, such as a group: the dynamic_cast then yields
// null and nothing happens. moveFocusTo() relies on this when there was no focus before or there
// is none after.
void FXQIconList::shrinkLabel(FXQTerminal* object) {
    auto* item = dynamic_cast<FXQIconItem*>(object);
    if (item == nullptr || !growsLabels()) {
        return;
    }
    // Called while the item still has its grown size; after position() the item covers only its
    // cell.
    item->update();
    item->position(item->getX(), item->getY(), itemWidth, itemHeight);
    item->markLayout();
}

void FXQIconList::growLabel(FXQTerminal* object) {
    auto* item = dynamic_cast<FXQIconItem*>(object);
    if (item == nullptr || !growsLabels()) {
        return;
    }
    // The position and the cell's width stay; only the height changes, to what the label needs
    // when wrapped at itemWidth.
    item->position(item->getX(), item->getY(), itemWidth, item->getHeightForWidth(itemWidth));
    item->markLayout();
}

// The old label shrinks before the base class moves the focus, and the new one grows after it,
// when the layout can already see the new focus. Moving the focus to the object that has it leaves
// the sizes alone, and null just takes the focus away.
void FXQIconList::moveFocusTo(FXQTerminal* object) {
    FXQTerminal* old = focus;
    if (old != object) {
        shrinkLabel(old);
    }
    FXQBrowserView::moveFocusTo(object);
    if (old != object) {
        growLabel(object);
    }
}

int32_t FXQIconList::onItemSet(FXObject* sender, FXSelector selector, void* argument) {
    // Selection changes of other items pass straight to the base class: only the focus item's
    // label has a size to change. Items are compared with same() because the argument need not be
    // the very object the view item holds.
    if (focus != nullptr && FXQBrowserItem::same(itemOf(focus), ItemData(argument))) {
        growLabel(focus);
    }
    return FXQBrowserView::onItemSet(sender, selector, argument);
}

int32_t FXQIconList::onItemUnset(FXObject* sender, FXSelector selector, void* argument) {
    if (focus != nullptr && FXQBrowserItem::same(itemOf(focus), ItemData(argument))) {
        shrinkLabel(focus);
    }
    return FXQBrowserView::onItemUnset(sender, selector, argument);
}

// ---- category hover ----

void FXQIconList::setListCursors(uint32_t index) {
    // The drag cursor is set along with the default one, so the pointer keeps its shape while a
    // button is held.
    FXCursor* cursor = getApp()->getDefaultCursor(index);
    setDefaultCursor(cursor);
    setDragCursor(cursor);
}

// Keeps hotItem on the enabled item under the pointer in the category look. Returns 1 while there
// is a hot item or when one has just been dropped, and 0 over the background or in the other
// looks.
int32_t FXQIconList::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (viewStyle != VIEW_CATEGORY || event == nullptr) {
        return 0;
    }
    FXQTerminal* under = findItemAt(event->win_x, event->win_y);
    // Groups are found by findItemAt() as well; the leaf test keeps them from being cast to items
    // and from becoming hot.
    auto* item =
        under != nullptr && under->isLeaf() ? static_cast<FXQBrowserViewItem*>(under) : nullptr;
    if (item != nullptr && isEnabled(item)) {
        if (item != hotItem) {
            FXQBrowserViewItem* old = hotItem;
            // The hand is set only on the step from no hot item to one. Going straight from one
            // item to the next leaves it in place, and the arrow returns when the hot item is
            // dropped below or in onLeave().
            if (old == nullptr) {
                setListCursors(kHandCursor);
            }
            hotItem = item;
            selectObject(item, 0, 0);
            // The old hot item loses its highlight as the new one gains it.
            repaintObject(old);
            repaintObject(item);
            clearFlags(FLAG_TIP | FLAG_HELP);
        }
        return 1;
    }
    // Reached over the background, a group or a disabled item. Only the first such motion does the
    // work, as hotItem is null afterwards and later motions return 0.
    if (hotItem != nullptr) {
        repaintObject(hotItem);
        hotItem = nullptr;
        moveFocusTo(nullptr);
        setListCursors(kArrowCursor);
        return 1;
    }
    return 0;
}

int32_t FXQIconList::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    // The hot item is dropped in whatever look the list has now, but only the category look lets
    // the focus go with it, because there onMotion() selected the item merely for being under the
    // pointer.
    if (hotItem != nullptr) {
        repaintObject(hotItem);
        if (viewStyle == VIEW_CATEGORY) {
            moveFocusTo(nullptr);
            clearFlags(FLAG_TIP | FLAG_HELP);
        }
        hotItem = nullptr;
        // The hand belongs to a hot item: a list entered again over its background shows
        // the arrow.
        setListCursors(kArrowCursor);
    }
    return FXQBrowserView::onLeave(sender, selector, argument);
}

int32_t FXQIconList::onQueryTip(FXObject* sender, FXSelector selector, void* argument) {
    if (viewStyle == VIEW_CATEGORY) {
        return 0;
    }
    return FXQBrowserView::onQueryTip(sender, selector, argument);
}

int32_t FXQIconList::onQueryHelp(FXObject* sender, FXSelector selector, void* argument) {
    // The hot item's help comes from the browser. The text is a local string passed by address, so
    // the sender has to take it during the handle() call; with no sender the query still counts as
    // answered.
    if (viewStyle == VIEW_CATEGORY && hotItem != nullptr && hotItem->getItem() != nullptr &&
        browser) {
        FXString help = browser->getItemHelp(hotItem->getItem());
        if (sender != nullptr) {
            (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &help);
        }
        return 1;
    }
    return FXQBrowserView::onQueryHelp(sender, selector, argument);
}

int32_t FXQIconList::onClicked(FXObject* sender, FXSelector selector, void* argument) {
    if (viewStyle == VIEW_CATEGORY) {
        // One click opens in the category look: it is sent to the list again as a double click,
        // with the same event, and takes the normal double-click path.
        return handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), argument);
    }
    return FXQBrowserView::onClicked(sender, selector, argument);
}

// ---- group and check commands ----

int32_t FXQIconList::getGroupCheck(FXQIconGroup* group) {
    size_t checked = 0;
    size_t total = 0;
    for (FXQTerminal* child : group->getChildren()) {
        const FXQBrowserItem* item = static_cast<FXQBrowserViewItem*>(child)->getItem();
        ++total;
        if (item != nullptr && getItemCheck(item) != 0) {
            ++checked;
        }
    }
    if (checked == 0) {
        return 0;
    }
    return checked == total ? 1 : 2;
}

void FXQIconList::updateGroupCheck(FXQIconGroup* group) {
    if (group == nullptr) {
        return;
    }
    // A checked key item settles the box at 1 whatever the children say; otherwise the children
    // decide.
    const int32_t check =
        group->getKey() != nullptr && getItemCheck(group->getKey()) != 0 ? 1 : getGroupCheck(group);
    // Without a change no command is sent, so listeners hear only of real changes of the box.
    if (check == group->getCheck()) {
        return;
    }
    (void)handle(this, FXSEL(SEL_COMMAND, check == 1 ? ID_GROUP_CHECKED : ID_GROUP_UNCHECKED),
                 group);
    // A partly checked group is announced as unchecked, and onCmdGroupUnchecked() sets the box to
    // 0, so the 2 has to be written after the command.
    if (check == 2) {
        group->setCheck(2);
    }
}

int32_t FXQIconList::onCmdToggleGroupCheck(FXObject* sender, FXSelector selector, void* argument) {
    auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(argument));
    if ((getOptions() & ICONLIST_GROUP_CHECKS_FOLLOW) == 0 || group == nullptr) {
        return FXQBrowserView::onCmdToggleGroupCheck(sender, selector, argument);
    }
    // The state the user sees in the box, which the items' checks keep up to date.
    const int32_t before = group->getCheck();
    // Each item's own check, to give it back when the toggle is refused: a partly checked
    // group keeps which of its items were checked. Copies, since notifications may rebuild
    // the view items.
    std::vector<std::pair<std::unique_ptr<FXQBrowserItem>, bool>> earlier;
    for (FXQTerminal* child : group->getChildren()) {
        const FXQBrowserItem* item = static_cast<FXQBrowserViewItem*>(child)->getItem();
        if (item != nullptr) {
            earlier.emplace_back(item->clone(), getItemCheck(item) != 0);
        }
    }
    // Only an empty box checks everything; a full or partly checked one clears it. With one of
    // three items checked the box is 2, so all three are unchecked and the box becomes 0. If the
    // command then answers 0, that one item is checked again and the box returns to 2.
    const bool checking = before == 0;
    for (const auto& [item, wasChecked] : earlier) {
        browser->setItemChecked(item.get(), checking, true);
    }
    group->setCheck(checking ? 1 : 0);
    const int32_t answer =
        handle(this, FXSEL(SEL_COMMAND, checking ? ID_GROUP_CHECKED : ID_GROUP_UNCHECKED), group);
    // A nonzero answer accepts the toggle; 0 refuses it and everything below is undone.
    if (answer != 0) {
        return answer;
    }
    for (const auto& [item, wasChecked] : earlier) {
        browser->setItemChecked(item.get(), wasChecked, true);
    }
    // Restored after the items, so that check changes reported while they are put back cannot
    // leave another value in the box.
    group->setCheck(before);
    return 0;
}

// Serves both the checked and the unchecked command; the selector's id picks the base handler. The
// parent may be something other than an icon group, in which case the cast gives null and
// updateGroupCheck() returns at once.
int32_t FXQIconList::onCmdItemCheckChanged(FXObject* sender, FXSelector selector, void* argument) {
    auto* object = static_cast<FXQTerminal*>(argument);
    if ((getOptions() & ICONLIST_GROUP_CHECKS_FOLLOW) != 0 && object != nullptr) {
        updateGroupCheck(dynamic_cast<FXQIconGroup*>(object->getParent()));
    }
    if (FXSELID(selector) == ID_ITEM_CHECKED) {
        return FXQBrowserView::onCmdItemChecked(sender, selector, argument);
    }
    return FXQBrowserView::onCmdItemUnchecked(sender, selector, argument);
}

// The 1 returned here is what onCmdToggleGroupCheck() reads as acceptance; returning 0 would make
// it restore the earlier checks.
int32_t FXQIconList::onCmdGroupChecked(FXObject*, FXSelector, void* argument) {
    if (auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(argument))) {
        group->setCheck(1);
        repaintObject(group);
    }
    return 1;
}

int32_t FXQIconList::onCmdGroupUnchecked(FXObject*, FXSelector, void* argument) {
    if (auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(argument))) {
        group->setCheck(0);
        repaintObject(group);
    }
    return 1;
}

int32_t FXQIconList::onCmdActivateItem(FXObject* sender, FXSelector selector, void* argument) {
    const FXQBrowserItem* item = ItemData(argument);
    if (viewStyle == VIEW_DETAILS && hasFocus() && item != nullptr) {
        const FXEvent& event = getApp()->core()->event();
        const int32_t width = getColumnWidth(COLUMN_KEY_CHECK);
        const int32_t left = pos_x + getColumnOffset(COLUMN_KEY_CHECK);
        // Only the horizontal position is compared, against a range without its right end: with
        // pos_x -5, a column offset of 0 and a width of 20, x from -5 to 14 hits the check column.
        // Other activations, and those of disabled items, go to the base class.
        if (width > 0 && event.win_x >= left && event.win_x < left + width && isItemEnabled(item)) {
            (void)browser->setItemCheck(item, 0, true, 2);
            return 1;
        }
    }
    return FXQBrowserView::onCmdActivateItem(sender, selector, argument);
}

// The event's position is converted to the group's own coordinates before the hit test. A hit on
// the check box or the expander counts only if its option is on; otherwise the click is handled
// like one anywhere else on the group.
int32_t FXQIconList::onCmdActivateGroup(FXObject* sender, FXSelector selector, void* argument) {
    auto* group = dynamic_cast<FXQIconGroup*>(static_cast<FXQTerminal*>(argument));
    if (group != nullptr) {
        const FXEvent& event = getApp()->core()->event();
        FXQPoint p{event.win_x, event.win_y};
        group->pointFromView(p);
        const int32_t hit = group->hitTest(p.x, p.y);
        if (hit == ICONGROUP_HIT_CHECK && (getOptions() & ICONLIST_GROUP_CHECKS) != 0) {
            return handle(this, FXSEL(SEL_COMMAND, ID_TOGGLE_GROUP_CHECK), group);
        }
        if (hit == ICONGROUP_HIT_EXPANDER && (getOptions() & ICONLIST_EXPANDABLE_GROUPS) != 0) {
            // The current item stays out of the animation's way, then comes back.
            FXQTerminal* current = focus;
            // Assigned directly and not through moveFocusTo(), so no label shrinks or grows on the
            // way.
            focus = nullptr;
            const int32_t answer = handle(this, FXSEL(SEL_COMMAND, ID_TOGGLE_EXPANSION), group);
            focus = current;
            return answer;
        }
    }
    return FXQBrowserView::onCmdActivateGroup(sender, selector, argument);
}

// ---- pictures ----

void FXQIconList::renewImages() {
    makeImages();
    // Before the list is created there is nothing to create the pictures for. The loop reads the
    // members after makeImages(), so it works on the new pictures.
    if (isCreated()) {
        for (FXImage* image : {checkImage, expanderImage}) {
            if (image != nullptr) {
                image->create();
            }
        }
    }
    dropBackgroundCopy();
}

int32_t FXQIconList::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    renewImages();
    return FXQBrowserView::onDisplayChanged(sender, selector, argument);
}

int32_t FXQIconList::onResourcesChanged(FXObject* sender, FXSelector selector, void* argument) {
    renewImages();
    return FXQContainerWindow::onResourcesChanged(sender, selector, argument);
}
