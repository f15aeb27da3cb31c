// FXTreeList: the message map and its handlers: pointer, keys, type-ahead, timers, focus, tips
// and the state messages the list passes on to its target.
#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/widgets/fx_list_pointer.h"
#include "toolkit/widgets/fx_tree_list.h"
#include "toolkit/widgets/fx_widget_steps.h"

namespace {

// Turns toolkit messages into changes of the current item, the selection, the expansion and the
// scroll position of a tree. The pointer handlers and key handlers act through FXListPointer and
// the list's own methods, then send state messages such as SEL_CLICKED back to the list with
// handle(). The map routes those to handlers that tell the target, and a double or triple click
// opens or closes items only if the target answers 0. Between events, anchorItem, cursorItem and
// pressedSelected hold the pointer and selection state, while lookup and its timer hold the typed
// prefix.
const FXMapEntry FXTreeListMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXTreeList::onMotion),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOSCROLL, FXTreeList::onAutoScroll),
    FXMAPFUNC(SEL_TIMEOUT, ID_TREE_TIPTIMER, FXTreeList::onTipTimer),
    FXMAPFUNC(SEL_TIMEOUT, ID_TREE_LOOKUPTIMER, FXTreeList::onLookupTimer),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXTreeList::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXTreeList::onLeftBtnRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXTreeList::onRightBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXTreeList::onRightBtnRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXTreeList::onUngrabbed),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXTreeList::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXTreeList::onKeyRelease),
    FXMAPFUNC(SEL_ENTER, 0, FXTreeList::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXTreeList::onLeave),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXTreeList::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXTreeList::onFocusOut),
    FXMAPFUNC(SEL_SELECTED, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_DESELECTED, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_OPENED, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_CLOSED, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_COLLAPSED, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_CLICKED, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_COMMAND, 0, FXTreeList::onForwardToTarget),
    FXMAPFUNC(SEL_CHANGED, 0, FXTreeList::onChanged),
    FXMAPFUNC(SEL_EXPANDED, 0, FXTreeList::onExpanded),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, 0, FXTreeList::onDoubleClicked),
    FXMAPFUNC(SEL_TRIPLE_CLICKED, 0, FXTreeList::onTripleClicked),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXTreeList::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXTreeList::onQueryHelp),
};

// A window flag the tree list clears beside the shared pointer flags when the grab goes.
constexpr uint32_t kGrabbedBit = 0x8000;

// How a selection mode answers a press and a release.
FXListPointer::PressSelect TreeSelectKind(uint32_t mode) {
    // Single and multiple selection share one kind of press. A mode not listed here yields None,
    // so a newly added mode selects nothing through the shared code until it gets a case.
    switch (mode) {
        case TREELIST_SELECT_EXTENDED:
            return FXListPointer::PressSelect::Extended;
        case TREELIST_SELECT_SINGLE:
        case TREELIST_SELECT_MULTIPLE:
            return FXListPointer::PressSelect::Item;
        default:
            return FXListPointer::PressSelect::None;
    }
}

}  // namespace

// The entry count is taken from the array itself, so a line added to the map needs no change here.
FXIMPLEMENT(FXTreeList, FXScrollArea, FXTreeListMap, ARRAYNUMBER(FXTreeListMap))

// ---- Timers, crossings, focus ----

FXListPointer FXTreeList::pointer() {
    // A new helper is built on each call, with hot tracking read at that moment, so a changed
    // option takes effect at the next event. Whatever must outlast one event has to live in the
    // list, not in the helper.
    return FXListPointer(*this, tipTimer, grabX, grabY, (getOptions() & TREELIST_HOT_TRACK) != 0,
                         getApp()->getTipPause(), ID_TREE_TIPTIMER);
}

int32_t FXTreeList::onTipTimer(FXObject*, FXSelector, void*) {
    pointer().tipDue();
    return 1;
}

int32_t FXTreeList::onLookupTimer(FXObject*, FXSelector, void*) {
    // Runs when typing has paused for the app's typing speed. Dropping the prefix makes the next
    // character start a new search instead of extending the old one.
    lookup.clear();
    lookupTimer = FXTimer{};
    return 1;
}

int32_t FXTreeList::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    pointer().entered(sender, selector, argument);
    // With no item under the pointer on record, onQueryTip answers nothing until a motion finds
    // one, so a tip can't show the text of a row the pointer was over earlier.
    cursorItem = nullptr;
    return 1;
}

int32_t FXTreeList::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    pointer().left(sender, selector, argument);
    cursorItem = nullptr;
    return 1;
}

int32_t FXTreeList::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onFocusIn(sender, selector, argument);
    FXListPointer::showFocus(*this, currentItem, true, entryOf);
    return 1;
}

int32_t FXTreeList::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onFocusOut(sender, selector, argument);
    FXListPointer::showFocus(*this, currentItem, false, entryOf);
    // The range anchor does not survive a loss of focus. A button release or a type-ahead hit sets
    // it again through setAnchorItem().
    anchorItem = nullptr;
    if (isEnabled()) {
        // The flags are saved first because they are cleared below, while the end-of-drag test
        // needs to know what was going on when the focus went.
        const uint32_t was = flags();
        ungrab();
        stopAutoScroll();
        clearFlags(LIST_POINTER_PRESSED | LIST_POINTER_TRYDRAG | LIST_POINTER_DRAGGING);
        // A drag is ended with a message only if the button was still down or hot tracking is on.
        // By the time SEL_END_DRAG arrives the drag flags are already clear.
        if ((was & LIST_POINTER_DRAGGING) != 0 &&
            ((was & LIST_POINTER_PRESSED) != 0 || (getOptions() & TREELIST_HOT_TRACK) != 0)) {
            handle(this, FXSEL(SEL_END_DRAG, 0), argument);
        }
    }
    return 1;
}

int32_t FXTreeList::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onUngrabbed(sender, selector, argument);
    pointer().ungrabbed(kGrabbedBit);
    return 1;
}

int32_t FXTreeList::onQueryTip(FXObject* sender, FXSelector, void*) {
    // The tip is the text of the item under the pointer. Returning 0 leaves the query unanswered:
    // without FLAG_TIP, under hot tracking, or over no item.
    if ((flags() & FLAG_TIP) == 0 || (getOptions() & TREELIST_HOT_TRACK) != 0) {
        return 0;
    }
    if (cursorItem == nullptr) {
        return 0;
    }
    return fxanswertext(this, sender, cursorItem->getText());
}

int32_t FXTreeList::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return !help.empty() && shown() ? fxanswertext(this, sender, help) : 0;
}

// ---- State messages ----

int32_t FXTreeList::onForwardToTarget(FXObject*, FXSelector selector, void* argument) {
    // The target's answer goes back to whoever sent the message through handle(), so a sender can
    // tell whether the target took it.
    return notifyTarget(FXSELTYPE(selector), argument);
}

int32_t FXTreeList::onChanged(FXObject*, FXSelector, void* argument) {
    // Unlike the forwarded messages, this one reports itself handled whatever the target answers.
    notifyTarget(SEL_CHANGED, argument);
    return 1;
}

int32_t FXTreeList::onExpanded(FXObject*, FXSelector, void* argument) {
    auto* item = static_cast<FXTreeItem*>(argument);
    // The expansion is recorded before the target is told. A null item is skipped here but still
    // reported.
    if (item != nullptr) {
        setExpansion(item, true);
    }
    return notifyTarget(SEL_EXPANDED, argument);
}

int32_t FXTreeList::onDoubleClicked(FXObject*, FXSelector, void* argument) {
    // A nonzero answer from the target replaces the default toggle. The keypad plus and minus keys
    // and Return also arrive here, so a target that takes double clicks overrides those as well.
    if (notifyTarget(SEL_DOUBLE_CLICKED, argument) != 0) {
        return 1;
    }
    auto* item = static_cast<FXTreeItem*>(argument);
    if (item != nullptr) {
        if (isItemExpanded(item)) {
            collapseTree(item, true);
        } else {
            expandTree(item, true);
        }
    }
    return 0;
}

void FXTreeList::expandSubtree(FXTreeItem* item) {
    // The item is expanded before its children are read, so children added while it opens are
    // visited too. Children without items are skipped, and the recursion goes as deep as the tree.
    expandTree(item, true);
    for (FXTreeItem* child = item->getFirst(); child != nullptr; child = child->getNext()) {
        if (child->hasItems()) {
            expandSubtree(child);
        }
    }
}

int32_t FXTreeList::onTripleClicked(FXObject*, FXSelector, void* argument) {
    if (notifyTarget(SEL_TRIPLE_CLICKED, argument) != 0) {
        return 1;
    }
    auto* item = static_cast<FXTreeItem*>(argument);
    if (item != nullptr) {
        // This only opens and never toggles, so repeating it on an open subtree leaves it open.
        expandSubtree(item);
    }
    return 0;
}

// ---- Keys ----

int32_t FXTreeList::finish() {
    // Key moves end like a click. SEL_CLICKED goes out even when nothing is current, so its
    // receivers must accept a null item; SEL_COMMAND needs an enabled one.
    handle(this, FXSEL(SEL_CLICKED, 0), currentItem);
    if (currentItem != nullptr && currentItem->isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, 0), currentItem);
    }
    return 1;
}

void FXTreeList::moveTo(FXTreeItem* item, uint32_t state) {
    // Null means there is nowhere to go, as with Up on the top row, and leaves the current item
    // and the selection as they were.
    if (item == nullptr) {
        return;
    }
    setCurrentItem(item, true);
    makeItemVisible(item);
    FXListPointer::moveSelect(*this, TreeSelectKind(getMode()), item, anchorItem, state, entryOf);
}

namespace {

// What a key of the tree list does; the rest of the keys search by typed prefix.
enum class TreeKey {
    kNone,
    kCollapse,
    kExpand,
    kExpandAll,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kUp,
    kDown,
    kLeft,
    kRight,
    kActivate,
    kSelect,
    kModifier,
};

// Keypad keys share the meaning of their main-block twins. Modifiers get a value of their own so
// that onKeyPress does not mistake them for typed text.
TreeKey treeKeyOf(uint32_t code) {
    switch (code) {
        case KEY_KP_Subtract:
            return TreeKey::kCollapse;
        case KEY_KP_Add:
            return TreeKey::kExpand;
        case KEY_KP_Multiply:
            return TreeKey::kExpandAll;
        case KEY_Page_Up:
        case KEY_KP_Page_Up:
            return TreeKey::kPageUp;
        case KEY_Page_Down:
        case KEY_KP_Page_Down:
            return TreeKey::kPageDown;
        case KEY_Home:
        case KEY_KP_Home:
            return TreeKey::kHome;
        case KEY_End:
        case KEY_KP_End:
            return TreeKey::kEnd;
        case KEY_Up:
        case KEY_KP_Up:
            return TreeKey::kUp;
        case KEY_Down:
        case KEY_KP_Down:
            return TreeKey::kDown;
        case KEY_Left:
        case KEY_KP_Left:
            return TreeKey::kLeft;
        case KEY_Right:
        case KEY_KP_Right:
            return TreeKey::kRight;
        case KEY_Return:
        case KEY_KP_Enter:
            return TreeKey::kActivate;
        case KEY_space:
        case KEY_KP_Space:
            return TreeKey::kSelect;
        default:
            return FXListPointer::isModifierKey(code) ? TreeKey::kModifier : TreeKey::kNone;
    }
}

}  // namespace

int32_t FXTreeList::onKeyPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxkeybegins(this)) {
        return 0;
    }
    // The target sees the key first, and a nonzero answer stops everything below, including the
    // drag update for modifiers.
    if (notifyTarget(SEL_KEY_PRESS, argument) != 0) {
        return 1;
    }
    // With nothing current, movement starts from the first item, so Down goes to the row below it.
    // The item is null only if there is no first item either.
    FXTreeItem* item = currentItem != nullptr ? currentItem : firstItem;
    const TreeKey key = treeKeyOf(event->code);
    // Returning before lookup is cleared lets Shift be pressed in the middle of a word: "a"
    // followed by Shift and "B" still searches for "aB".
    if (key == TreeKey::kModifier) {
        // A modifier changes what a drag in progress does.
        pointer().tellDrag(argument);
        return 1;
    }
    if (key == TreeKey::kNone) {
        return typeAhead(event, item);
    }
    // Any command key ends the typed prefix, so letters typed after an arrow key start a new
    // search.
    lookup.clear();
    const uint32_t state = event->state;
    switch (key) {
        case TreeKey::kCollapse:
            return toggleCurrentOpen(true);
        case TreeKey::kExpand:
            return toggleCurrentOpen(false);
        case TreeKey::kExpandAll:
            return expandCurrentSubtree();
        case TreeKey::kPageUp:
            return scrollPage(1);
        case TreeKey::kPageDown:
            return scrollPage(-1);
        case TreeKey::kHome:
            return moveAndFinish(firstItem, state);
        case TreeKey::kEnd:
            return moveAndFinish(lastVisible(), state);
        case TreeKey::kUp:
            return moveAndFinish(item != nullptr ? visibleAbove(item) : nullptr, state);
        case TreeKey::kDown:
            return moveAndFinish(item != nullptr ? visibleBelow(item) : nullptr, state);
        case TreeKey::kLeft:
            return keyLeft(item, state);
        case TreeKey::kRight:
            return keyRight(item, state);
        case TreeKey::kActivate:
            return activateCurrent();
        // Only kSelect gets here, since kNone and kModifier have returned above. A new TreeKey
        // value without a case would also act as a select key.
        default:
            return selectByKey(item, state);
    }
}

int32_t FXTreeList::toggleCurrentOpen(bool expanded) {
    // The double-click handler toggles, so the state is checked first to make it go the wanted
    // way: minus passes true and acts only on an expanded item, plus passes false. Going through
    // the message lets the target step in.
    if (currentItem != nullptr && isItemExpanded(currentItem) == expanded) {
        handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), currentItem);
    }
    return 1;
}

int32_t FXTreeList::expandCurrentSubtree() {
    if (currentItem != nullptr) {
        handle(this, FXSEL(SEL_TRIPLE_CLICKED, 0), currentItem);
    }
    return 1;
}

int32_t FXTreeList::scrollPage(int32_t direction) {
    // pos_y falls as the view moves down, hence +1 for Page Up. With a page of 100 and pos_y at
    // -250, Page Up asks for -150 and Page Down for -350. The current item and selection stay put.
    setPosition(pos_x, pos_y + direction * vertical->getPage());
    return 1;
}

int32_t FXTreeList::moveAndFinish(FXTreeItem* item, uint32_t state) {
    // finish() runs even if the item is null, so Up on the top row still reports a click and a
    // command for the unchanged current item.
    moveTo(item, state);
    return finish();
}

int32_t FXTreeList::keyLeft(FXTreeItem* item, uint32_t state) {
    const bool hot = (getOptions() & TREELIST_HOT_TRACK) != 0;
    if (item != nullptr) {
        // Left first closes an open item, then on the next press goes to the parent, or for a
        // top-level item to the previous sibling. hasItems() also counts an item marked as having
        // children when none are present. Hot tracking skips the closing step.
        if (!hot && item->isExpanded() && (item->getFirst() != nullptr || item->hasItems())) {
            collapseTree(item, true);
        } else if (item->getParent() != nullptr) {
            moveTo(item->getParent(), state);
        } else if (item->getPrev() != nullptr) {
            moveTo(item->getPrev(), state);
        }
    }
    return finish();
}

int32_t FXTreeList::keyRight(FXTreeItem* item, uint32_t state) {
    const bool hot = (getOptions() & TREELIST_HOT_TRACK) != 0;
    if (item != nullptr) {
        // The mirror of keyLeft: the first press opens the item and stays on it, the second moves
        // to its first child.
        if (!hot && !item->isExpanded() && (item->getFirst() != nullptr || item->hasItems())) {
            expandTree(item, true);
        } else if (item->getFirst() != nullptr) {
            moveTo(item->getFirst(), state);
        } else {
            // The next item after the subtree.
            FXTreeItem* at = item;
            // Climbs until some ancestor has a next sibling. If A holds A1 and A2 and is followed
            // by B, Right on A2 finds no sibling, climbs to A and lands on B. At the end of the
            // tree the climb reaches null and nothing moves.
            while (at != nullptr && at->getNext() == nullptr) {
                at = at->getParent();
            }
            moveTo(at != nullptr ? at->getNext() : nullptr, state);
        }
    }
    return finish();
}

int32_t FXTreeList::activateCurrent() {
    handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), currentItem);
    // This looks at the state the double click left behind. An enabled item that has just opened
    // sends the command, while one that has just closed sends it only if canActivate() agrees.
    // currentItem is tested anew because the handlers may have changed it.
    if (currentItem != nullptr && currentItem->isEnabled() &&
        (isItemExpanded(currentItem) || currentItem->canActivate())) {
        handle(this, FXSEL(SEL_COMMAND, 0), currentItem);
        return 1;
    }
    return 0;
}

int32_t FXTreeList::selectByKey(FXTreeItem* item, uint32_t state) {
    FXListPointer::keySelect(*this, TreeSelectKind(getMode()), item, anchorItem, state, entryOf);
    return finish();
}

int32_t FXTreeList::typeAhead(const FXEvent* event, FXTreeItem* item) {
    // Control and Alt combinations, and codes with this bit set, are left unhandled before the
    // prefix or its timer is touched.
    if ((event->state & (KEY_CONTROL_MASK | KEY_ALT_MASK)) != 0 || (event->code & 0x8000) != 0) {
        return 0;
    }
    lookup.append(event->text);
    // Each character restarts the timer, so the prefix keeps growing as long as the gaps stay
    // shorter than the typing speed: "a" then a quick "b" searches for "ab", but after a pause
    // only for "b".
    fxrestarttimer(getApp(), lookupTimer, getApp()->getTypingSpeed(), this, ID_TREE_LOOKUPTIMER);
    FXTreeItem* hit = findItem(lookup, item, SEARCH_WRAP | SEARCH_PREFIX);
    if (hit != nullptr) {
        setCurrentItem(hit, true);
        makeItemVisible(hit);
        // Only extended selection replaces the selected items with the hit, and only if it is
        // enabled. The anchor moves to the hit in every mode, so the next range starts there.
        if (getMode() == TREELIST_SELECT_EXTENDED && hit->isEnabled()) {
            killSelection(true);
            selectItem(hit, true);
        }
        setAnchorItem(hit);
    }
    // Reached without a hit too, in which case the unchanged current item is reported.
    return finish();
}

int32_t FXTreeList::onKeyRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    if (notifyTarget(SEL_KEY_RELEASE, argument) != 0) {
        return 1;
    }
    switch (event->code) {
        case KEY_Return:
        case KEY_KP_Enter:
            // A release of Return changes nothing; it only counts as handled while the current
            // item is expanded.
            return currentItem != nullptr && isItemExpanded(currentItem) ? 1 : 0;
        default:
            // Letting go of a modifier alters a running drag just as pressing it does, so the drag
            // is told here as well.
            if (FXListPointer::isModifierKey(event->code)) {
                pointer().tellDrag(argument);
                return 1;
            }
            return 0;
    }
}

// ---- Pointer ----

int32_t FXTreeList::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    // A value means the shared code has dealt with the press and its answer is final; an empty
    // result lets the list go on.
    if (const auto taken = pointer().pressTaken(argument, SEL_LEFT_BUTTON_PRESS)) {
        return *taken;
    }
    if ((getOptions() & TREELIST_HOT_TRACK) != 0) {
        return 1;
    }
    FXTreeItem* item = getItemAt(event->win_x, event->win_y);
    if (item == nullptr) {
        return 1;
    }
    const int32_t part = getItemPart(item, event->win_x, event->win_y);
    // A press on this part only opens or closes the item. It returns before LIST_POINTER_PRESSED
    // is set, so the current item, selection and anchor stay as they were, and it calls the tree
    // directly instead of sending a double click.
    if (part == 3) {
        if (isItemExpanded(item)) {
            collapseTree(item, true);
        } else {
            expandTree(item, true);
        }
        return 1;
    }
    setFlags(LIST_POINTER_PRESSED);
    setCurrentItem(item, true);
    // Must be read before pressSelect(), which may select the item. The release needs to know
    // whether the item was selected beforehand.
    pressedSelected = item->isSelected();
    FXListPointer::pressSelect(*this, TreeSelectKind(getMode()), item, anchorItem, event->state,
                               entryOf);
    // Tested after pressSelect(), so an item selected by this very press can be dragged at once.
    if ((part == 1 || part == 2) && item->isSelected() && item->isDraggable()) {
        setFlags(LIST_POINTER_TRYDRAG);
    }
    return 1;
}

int32_t FXTreeList::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (const auto taken = pointer().leftReleaseTaken(argument)) {
        return *taken;
    }
    if (FXListPointer::releaseSelect(*this, TreeSelectKind(getMode()), currentItem, pressedSelected,
                                     event->state, entryOf)) {
        makeItemVisible(currentItem);
    }
    // Set after releaseSelect(), and in every selection mode, so that a later range starts from
    // the item the click ended on.
    setAnchorItem(currentItem);
    FXListPointer::tellClicks(*this, event->click_count, 2, currentItem);
    // The click messages have gone out by now and their handlers may have changed the current
    // item, so it is checked afresh before the command.
    if (currentItem != nullptr && currentItem->isEnabled()) {
        handle(this, FXSEL(SEL_COMMAND, 0), currentItem);
    }
    return 1;
}

void FXTreeList::trackItem(FXTreeItem* item) {
    // Motion within one row changes nothing, so the selection is extended once per row entered.
    if (item != nullptr && item != currentItem) {
        setCurrentItem(item, true);
        if (getMode() == TREELIST_SELECT_EXTENDED) {
            // The current item is no longer the one that was pressed, so what was noted about that
            // one must not guide the release.
            pressedSelected = false;
            extendSelection(item, true);
        }
    }
}

int32_t FXTreeList::onMotion(FXObject*, FXSelector, void* argument) {
    // The first callback drags the current item along. The second records the item under the
    // pointer and returns whether it changed; moving onto empty space counts as a change, to null.
    return pointer().motion(
        *static_cast<FXEvent*>(argument),
        [this](int32_t x, int32_t y) { trackItem(getItemAt(x, y)); },
        [this](int32_t x, int32_t y) {
            FXTreeItem* before = cursorItem;
            cursorItem = getItemAt(x, y);
            return cursorItem != before;
        });
}

int32_t FXTreeList::onAutoScroll(FXObject* sender, FXSelector selector, void* argument) {
    // Rows slide under a pointer that may be still, so the item beneath it is tracked here just as
    // in onMotion.
    return pointer().autoScroll(sender, selector, argument,
                                [this](int32_t x, int32_t y) { trackItem(getItemAt(x, y)); });
}

int32_t FXTreeList::onRightBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (const auto taken = pointer().pressTaken(argument, SEL_RIGHT_BUTTON_PRESS)) {
        return *taken;
    }
    // The right button scrolls the view and leaves the current item and selection to the left one.
    pointer().beginScroll(*event);
    return 1;
}

int32_t FXTreeList::onRightBtnRelease(FXObject*, FXSelector, void* argument) {
    return pointer().rightReleased(argument);
}
