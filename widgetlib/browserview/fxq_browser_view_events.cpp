// The browser view's answers to the user (focus, mouse, context menu, tips, check commands) and
// to its browser's notifications.
#include <algorithm>
#include <memory>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/browserview/fxq_browser_view.h"

namespace {

// The browser option by which a click on an item toggles its check mark.
constexpr uint32_t kClickTogglesCheck = 0x10;
// The browser's answer to the help query.
constexpr uint32_t kBrowserItemHelp = 10064;
// The set of check marks.
constexpr int32_t kCheckedSet = 1;

// The cast is unchecked, so it fits only messages whose argument is a browser item: the model's
// notifications, ID_TOGGLE_CHECK and ID_ACTIVATE_ITEM. The group commands and the checked and
// unchecked commands carry view objects instead.
const FXQBrowserItem* ItemData(void* argument) {
    return static_cast<const FXQBrowserItem*>(argument);
}

}  // namespace

int32_t FXQBrowserView::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    // Comparing begin with end keeps an empty view from dereferencing a position without an item;
    // the focus then stays null and nothing is repainted.
    if (focus == nullptr && !(begin() == end())) {
        focus = *begin();
    }
    repaintObject(focus);
    return FXWindow::onFocusIn(sender, selector, argument);
}

int32_t FXQBrowserView::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    // The focus pointer is kept, so the view resumes at the same object when it gets the keyboard
    // back.
    repaintObject(focus);
    return FXWindow::onFocusOut(sender, selector, argument);
}

// Finds the object under the pointer and passes it on as an activation command to the view itself;
// selecting and reporting the click happen in onCmdActivateItem.
int32_t FXQBrowserView::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    // Tested only after the focus request, so a read-only view still asks for the keyboard focus.
    // The press counts as handled either way.
    if (!isEnabled() || (getOptions() & BROWSERVIEW_READONLY) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    FXQTerminal* object = event != nullptr ? findItemAt(event->win_x, event->win_y) : nullptr;
    // isLeaf tells a view item from a group, and the casts here rely on it. An item command
    // carries the browser item, a group command the group object.
    if (object != nullptr && object->isLeaf()) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_ACTIVATE_ITEM),
                     static_cast<FXQBrowserViewItem*>(object)->getItem());
    } else if (object != nullptr) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_ACTIVATE_GROUP), object);
    } else if (const FXQBrowserItem* focused = getFocusedItem()) {
        browser->setItemInSet(FXQBrowser::SET_SELECTED, focused, false, true);
    }
    return 1;
}

int32_t FXQBrowserView::onRightBtnRelease(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const FXQBrowserItem* item = event != nullptr ? itemAt(event->win_x, event->win_y) : nullptr;
    // Over empty space this block is skipped, so even a read-only view goes on to ask for a menu
    // there, one without an item.
    if (item != nullptr) {
        if ((getOptions() & BROWSERVIEW_READONLY) != 0) {
            return 0;
        }
        // The item may go with the view object while the model answers: keep a copy.
        const std::unique_ptr<FXQBrowserItem> copy(item->clone());
        // A disabled item cannot be selected, but it still takes the focus, so the menu opens over
        // the item the user sees as current.
        if (isItemEnabled(copy.get())) {
            selectItem(copy.get(), 0, 0);
        } else {
            focusItem(copy.get());
        }
    }
    return handle(this, FXSEL(SEL_COMMAND, ID_CONTEXT_MENU), argument);
}

int32_t FXQBrowserView::onClicked(FXObject*, FXSelector, void* argument) {
    FXObject* target = getTarget();
    // The target is asked first; a nonzero answer ends the click, and the check mark is then not
    // toggled.
    if (target != nullptr && target->handle(this, FXSEL(SEL_CLICKED, getSelector()), argument)) {
        return 1;
    }
    if (browser && (browser->getOptions() & kClickTogglesCheck) != 0) {
        return handle(this, FXSEL(SEL_COMMAND, ID_TOGGLE_CHECK), argument);
    }
    return 0;
}

// Unlike onClicked, this never toggles a check mark. Where clicks toggle, a double click therefore
// toggles once, at its first press, and not back at its second.
int32_t FXQBrowserView::onDoubleClicked(FXObject*, FXSelector, void* argument) {
    FXObject* target = getTarget();
    if (target == nullptr) {
        return 1;
    }
    return target->handle(this, FXSEL(SEL_DOUBLE_CLICKED, getSelector()), argument);
}

int32_t FXQBrowserView::onQueryTip(FXObject* sender, FXSelector, void*) {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) {
        return 0;
    }
    const FXQBrowserItem* item = itemAt(x, y);
    if (item == nullptr || sender == nullptr) {
        return 0;
    }
    // The tip is a local string handed over by address, so it is valid only while the sender
    // handles the message.
    FXString tip = browser->getItemTip(item);
    (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &tip);
    return 1;
}

int32_t FXQBrowserView::onQueryHelp(FXObject* sender, FXSelector, void* argument) {
    if (!browser) {
        return 0;
    }
    return browser->handle(sender, FXSEL(SEL_UPDATE, kBrowserItemHelp), argument);
}

// Works in two ways: with an event, the menu concerns the item under the pointer and opens there;
// with a null argument, it concerns the focused item and opens at the focused object's place. In
// both cases the item may be null.
int32_t FXQBrowserView::onCmdContextMenu(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    std::unique_ptr<FXQBrowserItem> item;
    int32_t x = 0;
    int32_t y = 0;
    if (event != nullptr) {
        if (const FXQBrowserItem* under = itemAt(event->win_x, event->win_y)) {
            item.reset(under->clone());
        }
        x = event->root_x;
        y = event->root_y;
    } else {
        if (const FXQBrowserItem* focused = getFocusedItem()) {
            item.reset(focused->clone());
        }
        // Without a focused object the rectangle stays zero, which puts the menu at the window's
        // top left corner.
        FXQRect place{};
        if (focus != nullptr) {
            focus->rectToView(place);
        }
        // A focused item scrolled out of sight puts the menu at the window's edge.
        place.x = std::clamp(place.x, 0, std::max(getWidth() - 1, 0));
        // With a height of 200, a y of 250 becomes 199 and a y of -30 becomes 0. The inner max
        // keeps the upper bound from falling to -1 in a window of zero height, since std::clamp
        // needs bounds in order.
        place.y = std::clamp(place.y, 0, std::max(getHeight() - 1, 0));
        // mapToRoot converts 16-bit values in place, hence the copies; after the clamping they fit
        // for windows up to 32768 pixels in size.
        int16_t sx = static_cast<int16_t>(place.x);
        int16_t sy = static_cast<int16_t>(place.y);
        mapToRoot(sx, sy);
        x = sx;
        y = sy;
    }
    FXMenuPane* menu = createContextMenu(item.get());
    if (menu == nullptr) {
        // The browser has no menu of its own to offer in its place.
        return 0;
    }
    menu->create();
    menu->sendUpdate(0xFFFFFFFFu);
    menu->popup(nullptr, x, y);
    return 1;
}

// Nothing is repainted here: the model's notification comes back through onItemSet or onItemUnset,
// which sends the checked or unchecked command.
int32_t FXQBrowserView::onCmdToggleCheck(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        (void)browser->setItemCheck(ItemData(argument), 0, true, 2);
    }
    return 1;
}

int32_t FXQBrowserView::onCmdToggleGroupCheck(FXObject*, FXSelector, void* argument) {
    auto* group = static_cast<FXQBrowserViewGroup*>(argument);
    // A group without a key has no browser item whose check could change, so the command stays
    // unhandled.
    if (group == nullptr || group->getKey() == nullptr) {
        return 0;
    }
    (void)browser->setItemCheck(group->getKey(), 0, true, 2);
    return 1;
}

// The argument is the view object that onItemSet found, not a browser item.
int32_t FXQBrowserView::onCmdItemChecked(FXObject*, FXSelector, void* argument) {
    repaintObject(static_cast<FXQTerminal*>(argument));
    return 1;
}

int32_t FXQBrowserView::onCmdItemUnchecked(FXObject*, FXSelector, void* argument) {
    repaintObject(static_cast<FXQTerminal*>(argument));
    return 1;
}

int32_t FXQBrowserView::onCmdGroupChecked(FXObject*, FXSelector, void* argument) {
    repaintObject(static_cast<FXQTerminal*>(argument));
    return 1;
}

int32_t FXQBrowserView::onCmdGroupUnchecked(FXObject*, FXSelector, void* argument) {
    repaintObject(static_cast<FXQTerminal*>(argument));
    return 1;
}

int32_t FXQBrowserView::onCmdActivateItem(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        return 1;
    }
    // The view object that showed the item may be rebuilt meanwhile: work on a copy.
    const std::unique_ptr<FXQBrowserItem> item(ItemData(argument)->clone());
    const FXEvent& event = getApp()->core()->event();
    selectItem(item.get(), 0, event.state);
    // Only a count of exactly 2 is a double click; counts of 1 and 3 both go out as SEL_CLICKED.
    const uint32_t type = event.click_count == 2 ? SEL_DOUBLE_CLICKED : SEL_CLICKED;
    (void)handle(this, FXSEL(type, 0), item.get());
    return 1;
}

int32_t FXQBrowserView::onCmdActivateGroup(FXObject*, FXSelector, void* argument) {
    auto* group = static_cast<FXQBrowserViewGroup*>(argument);
    if (group == nullptr || group->getKey() == nullptr) {
        return 0;
    }
    // The key is a browser item too, so a group is selected and reported on the same path as an
    // item.
    return handle(this, FXSEL(SEL_COMMAND, ID_ACTIVATE_ITEM), group->getKey());
}

int32_t FXQBrowserView::onItemChanged(FXObject*, FXSelector, void* argument) {
    FXQTerminal* object = findObject(ItemData(argument));
    if (object == nullptr) {
        return 0;
    }
    // findObject may answer a group as well as a view item, and each has its own update. An item
    // the view does not show needs nothing.
    if (object->isLeaf()) {
        updateItem(static_cast<FXQBrowserViewItem*>(object));
    } else {
        updateGroup(static_cast<FXQBrowserViewGroup*>(object));
    }
    repaintObject(object);
    return 0;
}

int32_t FXQBrowserView::onItemUnset(FXObject*, FXSelector, void* argument) {
    FXQTerminal* object = findObject(ItemData(argument));
    if (object == nullptr) {
        return 0;
    }
    // The last change names the set the item left. Only check marks go through a command, which a
    // derived view can answer differently; other sets, such as the selection, just need a repaint.
    if (browser->getLastChange().set == kCheckedSet) {
        (void)handle(this,
                     FXSEL(SEL_COMMAND, object->isLeaf() ? ID_ITEM_UNCHECKED : ID_GROUP_UNCHECKED),
                     object);
    } else {
        repaintObject(object);
    }
    return 0;
}

int32_t FXQBrowserView::onItemSet(FXObject*, FXSelector, void* argument) {
    FXQTerminal* object = findObject(ItemData(argument));
    if (object == nullptr) {
        return 0;
    }
    if (browser->getLastChange().set == kCheckedSet) {
        (void)handle(this,
                     FXSEL(SEL_COMMAND, object->isLeaf() ? ID_ITEM_CHECKED : ID_GROUP_CHECKED),
                     object);
    } else {
        repaintObject(object);
    }
    return 0;
}

int32_t FXQBrowserView::onItemInserted(FXObject*, FXSelector, void* argument) {
    const FXQBrowserItem* item = ItemData(argument);
    // The search for an existing object makes a repeated notification harmless: an item already
    // shown is not added twice.
    if (item == nullptr || !acceptItem(item) || findObject(item) != nullptr) {
        return 0;
    }
    FXQBrowserViewItem* made = addItem(item->clone());
    if (isAutoSort()) {
        sortItems();
    }
    // In a view not yet created the new objects wait for the view's own creation.
    if (made != nullptr && isCreated()) {
        // A group made for the item is new as well.
        FXQTerminal* group = made->getParent();
        if (group != nullptr && (group->getFlags() & TERMINAL_CREATED) == 0) {
            group->create();
        } else {
            made->create();
        }
    }
    return 0;
}

int32_t FXQBrowserView::onItemDeleted(FXObject*, FXSelector, void* argument) {
    const FXQBrowserItem* item = ItemData(argument);
    if (item == nullptr) {
        return 0;
    }
    const FXQBrowserItem* listed = getRootItem();
    // When the listed item itself is deleted, the view drops its root and focus and only marks a
    // rebuild as pending, instead of rebuilding inside the notification. The old root pointer is
    // not read after setRootItem.
    if (listed != nullptr && listed->isEqual(item)) {
        (void)setRootItem(nullptr);
        focus = nullptr;
        (void)browser->setCurrentItem(nullptr, true);
        addPendingRefresh(BROWSERVIEW_REFRESH_REBUILD);
        return 0;
    }
    FXQTerminal* object = findObject(item);
    if (object == nullptr) {
        return 0;
    }
    // A group goes with its items: the focus goes when the object is focused or holds the
    // focused item, so that it never points at a deleted object.
    if (holdsFocus(object)) {
        focus = nullptr;
    }
    delete object;
    return 0;
}
