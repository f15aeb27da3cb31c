// FXQTreeList: the message map, the pointer and the keys, the model's notifications and the
// list's own chores (state refresh and context menu).
#include <memory>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/treelist/fxq_tree_list.h"

namespace {

// The part of a row: 1 the check box, 3 the expander box, 2 elsewhere on the row's content.
constexpr int32_t PART_CHECK = 1;
constexpr int32_t PART_BOX = 3;

// Only onKeyRelease asks this. The keypad twins are listed beside the plain keys because they have
// codes of their own; a key missing here has its release reported as not handled.
bool IsNavigationKey(uint32_t code) {
    switch (code) {
        case KEY_Home:
        case KEY_KP_Home:
        case KEY_End:
        case KEY_KP_End:
        case KEY_Page_Up:
        case KEY_KP_Page_Up:
        case KEY_Page_Down:
        case KEY_KP_Page_Down:
        case KEY_Up:
        case KEY_KP_Up:
        case KEY_Down:
        case KEY_KP_Down:
        case KEY_Left:
        case KEY_KP_Left:
        case KEY_Right:
        case KEY_KP_Right:
            return true;
        default:
            return false;
    }
}

// The event of a right-button release, kept for the context-menu chore.
class EventParam : public FXQuelmarApp::choreParam {
public:
    // Copies the whole event, because the chore runs after the release handler has returned and
    // the handler's argument can't be relied on by then.
    explicit EventParam(const FXEvent& event) : event(event) {}
    FXEvent event;
};

}  // namespace

// Selection messages appear twice: with id 0 they end in onUnhandled, while those carrying
// FXQDocument::ID_REFRESH are the model's reports and reach onItemSet.
const FXMapEntry FXQTreeListMap[] = {
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXQTreeList::onFocusIn),
    FXMAPFUNC(SEL_UPDATE, 0, FXWindow::onUpdate),
    FXMAPFUNC(SEL_EXPANDED, 0, FXQTreeList::onExpanded),
    FXMAPFUNC(SEL_COLLAPSED, 0, FXQTreeList::onCollapsed),
    FXMAPFUNC(SEL_SELECTED, 0, FXQTreeList::onUnhandled),
    FXMAPFUNC(SEL_DESELECTED, 0, FXQTreeList::onUnhandled),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQTreeList::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXQTreeList::onUnhandled),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQTreeList::onUnhandled),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXQTreeList::onRightBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQTreeList::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXQTreeList::onKeyRelease),
    FXMAPFUNC(SEL_SELECTED, FXQDocument::ID_REFRESH, FXQTreeList::onItemSet),
    FXMAPFUNC(SEL_DESELECTED, FXQDocument::ID_REFRESH, FXQTreeList::onItemSet),
    FXMAPFUNC(SEL_INSERTED, FXQDocument::ID_REFRESH, FXQTreeList::onItemInserted),
    FXMAPFUNC(SEL_DELETED, FXQDocument::ID_REFRESH, FXQTreeList::onItemDeleted),
    FXMAPFUNC(SEL_CLICKED, 0, FXQTreeList::onClicked),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, 0, FXQTreeList::onDoubleClicked),
    FXMAPFUNC(SEL_CHORE, FXQTreeList::ID_CHORE_CONTEXT_MENU, FXQTreeList::onChoreContextMenu),
    FXMAPFUNC(SEL_CHORE, FXQTreeList::ID_CHORE_REFRESH, FXQTreeList::onChoreRefresh),
    FXMAPFUNC(SEL_CHORE, FXQTreeList::ID_CHORE_RESERVED, FXQTreeList::onChoreReserved),
};
FXIMPLEMENT(FXQTreeList, FXTreeList, FXQTreeListMap, ARRAYNUMBER(FXQTreeListMap))

bool FXQTreeList::hitsCheckBox(const FXTreeItem* item, int32_t x, int32_t y) const {
    // Without a check image there is nothing to hit, and its width is read below, so the null test
    // has to come first.
    if (item == nullptr || !hasCheckBoxes() || getCheckImage() == nullptr) {
        return false;
    }
    // Item positions are content coordinates, so the scroll offset is taken off before the item's
    // own position. With pos_x -30, an item at 40 and a press at x 25, rx is 25 + 30 - 40 = 15; a
    // 16 pixel image covers 2 to 17, so this hits. Vertically the full row height counts, not the
    // image's height.
    const int32_t rx = x - pos_x - item->getX();
    const int32_t ry = y - pos_y - item->getY();
    return rx >= 2 && rx < 2 + getCheckImage()->getWidth() && ry >= 0 && ry < item->getHeight(this);
}

// Answers 0 for messages the map takes over without acting on them; the base class's own handling
// is not called from here.
int32_t FXQTreeList::onUnhandled(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXQTreeList::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    // The keypad plus, minus and star and Return work on the current item alone, so the first item
    // is made current when there is none. An empty tree keeps a null current item.
    if (getCurrentItem() == nullptr && getFirstItem() != nullptr) {
        setCurrentItem(getFirstItem(), false);
    }
    return FXTreeList::onFocusIn(sender, selector, argument);
}

// Decides by the children present now. With children the item is opened and sorted; without any,
// an item still marked as having some loses that mark, so its row stops promising an expansion
// that would show nothing.
int32_t FXQTreeList::onExpanded(FXObject*, FXSelector, void* argument) {
    auto* item = static_cast<FXQTreeItem*>(static_cast<FXTreeItem*>(argument));
    if (item == nullptr) {
        return 0;
    }
    if (item->getFirst() != nullptr) {
        item->setExpanded(true);
        if (!item->hasItems()) {
            item->setHasItems(true);
            updateItem(item);
        }
        sortChildItems(item);
        recalc();
        if (item == getCurrentItem()) {
            // The expansion has just changed the row positions, so the layout is brought up to
            // date before scrolling by them. This is done for the current item only; opening
            // another one does not move the view.
            layout();
            makeItemVisible(item, item->getLast());
        }
    } else if (item->hasItems()) {
        item->setHasItems(false);
        updateItem(item, true);
    }
    return 0;
}

int32_t FXQTreeList::onCollapsed(FXObject* sender, FXSelector selector, void* argument) {
    auto* item = static_cast<FXQTreeItem*>(static_cast<FXTreeItem*>(argument));
    // Dropping the children means the next expansion has to list them again and so shows the
    // model's state of that time. The target gets the message in either case, after the children
    // are gone.
    if (item != nullptr && item->getFirst() != nullptr) {
        removeChildren(item, false);
    }
    return FXTreeList::onForwardToTarget(sender, selector, argument);
}

int32_t FXQTreeList::onClicked(FXObject*, FXSelector, void* argument) {
    // A result of 1 means the target consumed the click; onLeftBtnPress then neither changes the
    // check box nor selects the row.
    return notifyTarget(SEL_CLICKED, argument) != 0 ? 1 : 0;
}

int32_t FXQTreeList::onDoubleClicked(FXObject*, FXSelector, void* argument) {
    // The target has the first say, and the item is toggled only if it declines. The keys reach
    // this handler too, possibly with a null item, which ends in 0.
    if (notifyTarget(SEL_DOUBLE_CLICKED, argument) != 0) {
        return 1;
    }
    auto* item = dynamic_cast<FXQTreeItem*>(static_cast<FXTreeItem*>(argument));
    if (item == nullptr) {
        return 0;
    }
    toggleItem(item);
    return 1;
}

// ---- the pointer ----

int32_t FXQTreeList::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled() || event == nullptr) {
        return 1;
    }
    auto* item = dynamic_cast<FXQTreeItem*>(getItemAt(event->win_x, event->win_y));
    if (item == nullptr) {
        return 1;
    }
    int32_t part = getItemPart(item, event->win_x, event->win_y);
    // Anything but the expander box is classified anew by hitsCheckBox, so from here on part is 1,
    // 2 or 3, whatever else getItemPart answered.
    if (part != PART_BOX) {
        part = hitsCheckBox(item, event->win_x, event->win_y) ? PART_CHECK : 2;
    }
    if (part == PART_BOX) {
        toggleItem(item);
        return 1;
    }
    // Check boxes are left out of double clicks, so two quick presses on one count as two separate
    // clicks instead of opening the item.
    if (part != PART_CHECK && event->click_count == 2) {
        return handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), item);
    }
    if (handle(this, FXSEL(SEL_CLICKED, 0), item) != 0) {
        return 1;
    }
    // A press elsewhere on the row changes the check too, but only if the row is already current:
    // the first press selects, the next one checks. The test must stay ahead of selectTreeItem so
    // that it sees the state before this press. Items that can't be checked get mode 0 (clear)
    // instead of 2 (toggle).
    if ((part == PART_CHECK || isCurrentItem(item)) && hasCheckBoxes()) {
        setCheckPropagated(item, event->state,
                           browser_->isCheckable(item->getBrowserItem()) ? 2 : 0);
    }
    selectTreeItem(item, 0, event->state);
    return 1;
}

int32_t FXQTreeList::onRightBtnRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled() || event == nullptr) {
        return 0;
    }
    auto* item = dynamic_cast<FXQTreeItem*>(getItemAt(event->win_x, event->win_y));
    // The row is selected before the menu chore is posted, so the menu is built after the
    // selection was requested. A release on the expander box or on empty space does neither.
    if (item != nullptr && getItemPart(item, event->win_x, event->win_y) != PART_BOX) {
        selectTreeItem(item, event->code, event->state);
        if (FXQuelmarApp* app = quelmarApp()) {
            app->postChore(this, ID_CHORE_CONTEXT_MENU, new EventParam(*event), nullptr, true);
        }
    }
    return 0;
}

int32_t FXQTreeList::onChoreContextMenu(FXObject*, FXSelector, void* argument) {
    auto* param = dynamic_cast<EventParam*>(static_cast<FXQuelmarApp::choreParam*>(argument));
    const FXEvent* event = param != nullptr ? &param->event : nullptr;
    // The previous menu is deleted only when the next one is due, so the menu popped up below
    // outlives this handler.
    if (contextMenu_ != nullptr) {
        contextMenu_->destroy();
        delete contextMenu_;
        contextMenu_ = nullptr;
    }
    // The item is looked up again from the stored position, since the tree may have changed
    // between the release and this chore. Without an event the current item is used.
    FXTreeItem* at = event != nullptr ? getItemAt(event->win_x, event->win_y) : getCurrentItem();
    auto* item = dynamic_cast<FXQTreeItem*>(at);
    contextMenu_ = new FXMenuPane(this);
    if (!fillContextMenu(contextMenu_, item)) {
        // The empty menu stays until the next one.
        return 1;
    }
    contextMenu_->create();
    contextMenu_->sendUpdate(0xFFFFFFFFu);
    int16_t x = 0;
    int16_t y = 0;
    if (event != nullptr) {
        x = event->root_x;
        y = event->root_y;
    } else if (item != nullptr) {
        // The item's content position plus the scroll offset gives list coordinates, which
        // mapToRoot then turns into the screen coordinates popup needs.
        x = static_cast<int16_t>(item->getX() + pos_x);
        y = static_cast<int16_t>(item->getY() + pos_y);
        mapToRoot(x, y);
    }
    contextMenu_->popup(nullptr, x, y);
    return 1;
}

// ---- the keys ----

int32_t FXQTreeList::moveKey(FXTreeItem* reached, uint32_t code, uint32_t state, bool makeVisible) {
    // Answers 1 even when there is nowhere to go, so a key at either end of the tree still counts
    // as handled. An item that is already current is scrolled into view but not selected again.
    // The cast relies on the tree holding only items made by makeItem.
    if (reached == nullptr) {
        return 1;
    }
    if (makeVisible) {
        makeItemVisible(reached);
    }
    if (reached != getCurrentItem()) {
        selectTreeItem(static_cast<FXQTreeItem*>(reached), code, state);
    }
    return 1;
}

int32_t FXQTreeList::onKeyPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    if (!isEnabled() || event == nullptr) {
        return 0;
    }
    if (notifyTarget(SEL_KEY_PRESS, argument) != 0) {
        return 1;
    }
    FXTreeItem* current = getCurrentItem();
    // Two starting points are kept: current may be null and serves the keys that open or close,
    // while item falls back to the first item so that the moves work without a current one.
    FXTreeItem* item = current != nullptr ? current : getFirstItem();
    const bool intoCollapsed = (getOptions() & TREELIST_HOT_TRACK) != 0;
    // Finds the row after a whole subtree by climbing until some ancestor has a next sibling. With
    // A holding A1 and A2, followed by B, A2 leads to B through A; from B the result is null and
    // moveKey stays put.
    const auto nextAlong = [](FXTreeItem* from) -> FXTreeItem* {
        for (FXTreeItem* walk = from; walk != nullptr; walk = walk->getParent()) {
            if (walk->getNext() != nullptr) {
                return walk->getNext();
            }
        }
        return nullptr;
    };
    switch (event->code) {
        case KEY_KP_Multiply:
            handle(this, FXSEL(SEL_TRIPLE_CLICKED, 0), current);
            return 1;
        case KEY_KP_Add:
            // Plus and minus go through the double-click handler, which toggles, so the expanded
            // state is tested first; otherwise plus would close an open item.
            if (current != nullptr && !current->isExpanded()) {
                handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), current);
            }
            return 1;
        case KEY_KP_Subtract:
            if (current != nullptr && current->isExpanded()) {
                handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), current);
            }
            return 1;
        case KEY_Return:
        case KEY_KP_Enter:
            handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), current);
            // Children arrive later from the worker, so the item may still be closed right after
            // the double click. The browser is therefore asked as well whether it has children.
            if (auto* tree = dynamic_cast<FXQTreeItem*>(current);
                tree != nullptr && tree->isEnabled() &&
                (tree->isExpanded() || browser_->hasChildren(tree->getBrowserItem()))) {
                handle(this, FXSEL(SEL_COMMAND, 0), tree);
            }
            return 1;
        case KEY_space:
        case KEY_KP_Space:
            if (auto* tree = dynamic_cast<FXQTreeItem*>(item);
                tree != nullptr && hasCheckBoxes() &&
                browser_->isCheckable(tree->getBrowserItem())) {
                setCheckPropagated(tree, event->state, 2);
            }
            return 1;
        case KEY_Home:
        case KEY_KP_Home:
            return moveKey(getFirstItem(), event->code, event->state, true);
        case KEY_End:
        case KEY_KP_End: {
            FXTreeItem* last = getLastItem();
            // Descends through the last children as long as they are open, which ends at the
            // lowest row shown rather than the last top-level item.
            while (last != nullptr && last->isExpanded() && last->getLast() != nullptr) {
                last = last->getLast();
            }
            return moveKey(last, event->code, event->state, true);
        }
        case KEY_Page_Up:
        case KEY_KP_Page_Up:
        case KEY_Page_Down:
        case KEY_KP_Page_Down: {
            const int32_t page = verticalScrollBar() != nullptr ? verticalScrollBar()->getPage()
                                                                : getViewportHeight();
            const bool up = event->code == KEY_Page_Up || event->code == KEY_KP_Page_Up;
            // pos_y falls as the content scrolls down, so page up adds: from -500 with a page of
            // 200, up asks for -300 and down for -700. The current item stays as it is.
            setPosition(pos_x, pos_y + (up ? page : -page));
            return 1;
        }
        case KEY_Up:
        case KEY_KP_Up: {
            if (item == nullptr) {
                return 1;
            }
            FXTreeItem* reached = item->getPrev();
            if (reached != nullptr) {
                // The row above a sibling is the deepest last child of its open part: with A open
                // and holding A1 and A2, up from B reaches A2. With intoCollapsed set, children of
                // closed items are entered too.
                while ((reached->isExpanded() || intoCollapsed) && reached->getLast() != nullptr) {
                    reached = reached->getLast();
                }
            } else {
                reached = item->getParent();
            }
            return moveKey(reached, event->code, event->state, true);
        }
        case KEY_Down:
        case KEY_KP_Down: {
            if (item == nullptr) {
                return 1;
            }
            FXTreeItem* reached =
                (item->isExpanded() || intoCollapsed) && item->getFirst() != nullptr
                    ? item->getFirst()
                    : nextAlong(item);
            return moveKey(reached, event->code, event->state, true);
        }
        case KEY_Left:
        case KEY_KP_Left: {
            if (item == nullptr) {
                return 1;
            }
            // The first press closes an open item, and the next moves to its parent or, at the top
            // level, to the previous sibling.
            if (item->isExpanded() && item->getFirst() != nullptr && !intoCollapsed) {
                collapseTree(item, true);
                return 1;
            }
            FXTreeItem* reached =
                item->getParent() != nullptr ? item->getParent() : item->getPrev();
            return moveKey(reached, event->code, event->state, true);
        }
        case KEY_Right:
        case KEY_KP_Right: {
            if (item == nullptr) {
                return 1;
            }
            // An item that is only marked as having children also counts as openable. The press
            // merely asks for the expansion, so moving to the first child takes another press once
            // the item is open.
            if (!item->isExpanded() && (item->getFirst() != nullptr || item->hasItems())) {
                expandTree(item, true);
                return 1;
            }
            FXTreeItem* reached = item->getFirst() != nullptr ? item->getFirst() : nextAlong(item);
            return moveKey(reached, event->code, event->state, true);
        }
        default:
            return 0;
    }
}

int32_t FXQTreeList::onKeyRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!isEnabled() || event == nullptr) {
        return 0;
    }
    if (notifyTarget(SEL_KEY_RELEASE, argument) != 0) {
        return 1;
    }
    if (event->code == KEY_Return || event->code == KEY_KP_Enter) {
        // The release of Return is claimed only if the current item is open at that moment, unlike
        // the navigation keys, whose release is claimed regardless.
        return getCurrentItem() != nullptr && getCurrentItem()->isExpanded() ? 1 : 0;
    }
    return IsNavigationKey(event->code) ? 1 : 0;
}

// ---- the model's notifications ----

int32_t FXQTreeList::onItemSet(FXObject*, FXSelector, void* argument) {
    if (FXQuelmarApp* app = quelmarApp()) {
        app->postChore(this, ID_CHORE_REFRESH, nullptr, nullptr, false);
    }
    const auto* item = static_cast<const FXQBrowserItem*>(argument);
    // An entry with a null second part refreshes the tree item in its first part; otherwise the
    // second part is a browser item still to be located. With hierarchical checks one change can
    // affect other levels, so the refresh starts at the root. The clone is needed because the
    // entry outlives this call; onChoreRefresh frees it.
    if ((browser_->getOptions() & FXQBrowser::OPTION_HIERARCHICAL_CHECKS) != 0) {
        refreshQueue_.emplace_back(rootItem_, nullptr);
    } else {
        refreshQueue_.emplace_back(nullptr, item != nullptr ? item->clone() : nullptr);
    }
    return 1;
}

int32_t FXQTreeList::onItemInserted(FXObject*, FXSelector, void* argument) {
    // Acts during the notification instead of going through refreshQueue_, as onItemDeleted does
    // too.
    locateAndApply(nullptr, static_cast<const FXQBrowserItem*>(argument), TASK_INSERT, false);
    return 1;
}

int32_t FXQTreeList::onItemDeleted(FXObject*, FXSelector, void* argument) {
    locateAndApply(nullptr, static_cast<const FXQBrowserItem*>(argument), TASK_REMOVE, false);
    return 1;
}

int32_t FXQTreeList::onChoreRefresh(FXObject*, FXSelector, void*) {
    if (refreshQueue_.empty()) {
        return 1;
    }
    // Handles one entry per call. The pair is copied and popped before any work, because that work
    // can queue further entries; owned frees the clone on every way out.
    auto [item, b] = refreshQueue_.front();
    refreshQueue_.pop_front();
    std::unique_ptr<FXQBrowserItem> owned(b);
    if (b == nullptr) {
        if (item != nullptr) {
            applyOperation(item, item->getBrowserItem(), TASK_SYNCSTATE, true, true, false);
            if ((browser_->getOptions() & FXQBrowser::OPTION_HIERARCHICAL_CHECKS) != 0) {
                // Only the direct children are handed on, each as a refresh of its own, so a large
                // tree is worked through in small steps instead of one long call in the GUI
                // thread.
                for (FXTreeItem* child = item->getFirst(); child != nullptr;
                     child = child->getNext()) {
                    queueRefresh(static_cast<FXQTreeItem*>(child), nullptr);
                }
            }
        }
    } else {
        locateAndApply(item, b, TASK_SYNCSTATE, false);
    }
    // 0 tells that entries are left, including those queued just now; 1 that the queue has run
    // empty.
    return refreshQueue_.empty() ? 1 : 0;
}

int32_t FXQTreeList::onChoreReserved(FXObject*, FXSelector, void*) {
    return 0;
}
