// FXListPointer: the pointer and tip steps the scrolling lists (the plain list and the tree
// list) take alike: the tip timer, the press and release of a button with its grab, a drag
// begun from a selected item, auto-scroll at an edge and the right-button scroll of the
// content. Each list keeps its own state (timer, grab point, tracking style) and hands it in;
// what differs between the lists (how the item under the pointer is found and made current)
// it hands in as steps of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_scroll_area.h"

// Window flags the lists use beside the window's own.
inline constexpr uint32_t LIST_POINTER_PRESSED = 0x2000;
inline constexpr uint32_t LIST_POINTER_TRYDRAG = 0x20000;
inline constexpr uint32_t LIST_POINTER_DRAGGING = 0x40000;
inline constexpr uint32_t LIST_POINTER_SCROLLING = 0x80000;

class FXListPointer {
public:
    // The list's step for a pressed or tracking pointer at (x, y), viewport coordinates: the
    // item there becomes current.
    using Track = std::function<void(int32_t x, int32_t y)>;
    // The list's step for a free pointer at (x, y): it notes the item there for the tip and
    // answers whether that item changed.
    using Hover = std::function<bool(int32_t x, int32_t y)>;

    // `tracking`: the list's style follows the pointer without a press (hot tracking). The
    // tip timer sends `tipId` to the list `tipPause` milliseconds after the pointer stopped.
    FXListPointer(FXScrollArea& list, FXTimer& tipTimer, int32_t& grabX, int32_t& grabY,
                  bool tracking, uint32_t tipPause, uint32_t tipId)
        : list_(list),
          tipTimer_(tipTimer),
          grabX_(grabX),
          grabY_(grabY),
          tracking_(tracking),
          tipPause_(tipPause),
          tipId_(tipId) {}

    // The list's message of `type` to its target; answers what the target did with it.
    static int32_t tell(FXWindow& list, uint32_t type, void* argument);

    // The pointer came in: the window's own steps, then the tip is due unless it already is.
    void entered(FXObject* sender, FXSelector selector, void* argument);
    // The pointer left: the window's own steps, and no tip is due.
    void left(FXObject* sender, FXSelector selector, void* argument);

    // The pointer came in or moved freely: the tip shows after the pause unless it moves.
    void startTip();
    // The pointer left or moved: no tip is due.
    void stopTip();
    // The tip timer ran out: the tip may show.
    void tipDue();

    // The first steps of a button press: no tip, the focus to the list, then (when enabled)
    // the grab and no updates while the button is down. Answers whether the list is enabled.
    bool pressBegins(void* argument);
    // A press of `type` (left or right button) as far as the list shares it: where it ends
    // there, the message's result (0 for a disabled list, 1 where the target took the press).
    std::optional<int32_t> pressTaken(void* argument, uint32_t type);
    // The first steps of a left release: the grab, auto-scroll and press state end.
    void leftReleased();
    // A left release as far as the list shares it: where it ends there, the message's result
    // (0 for a disabled list, 1 where the target took the release or it ends here).
    std::optional<int32_t> leftReleaseTaken(void* argument);
    // After the target passed on a left release: answers true where the release ends here,
    // a release without a press (and without tracking) or the end of a drag.
    bool releaseEndsHere(uint32_t was, void* argument);

    // A pointer move: a right-button scroll moves the content, a drag follows (scrolling at
    // an edge), a drag begins from a pressed draggable item, a pressed or tracking pointer
    // tracks (scrolling at an edge) and a free one hovers. Answers the message's result.
    int32_t motion(const FXEvent& event, const Track& track, const Hover& hover);
    // An auto-scroll tick: the area scrolls, then a drag follows or a pressed or tracking
    // pointer tracks at its place clamped into the viewport. Answers the message's result.
    int32_t autoScroll(FXObject* sender, FXSelector selector, void* argument, const Track& track);

    // A right press the target and the context menu left alone scrolls the content with it.
    void beginScroll(const FXEvent& event);
    // A right release: answers whether the list is enabled, and then ends the scroll.
    bool endScroll();
    // A right release whole: the scroll ends and the target hears of it. Answers the result.
    int32_t rightReleased(void* argument);

    // The grab was taken away: every press, drag and scroll state ends (with `more` flags).
    void ungrabbed(uint32_t more);

    // How a list's selection mode answers a left press on an item: not at all (browse mode),
    // by selecting the item (single and multiple mode), or as extended mode does.
    enum class PressSelect { None, Item, Extended };

    // The selection a left press on `item` makes, `state` the event's modifiers. In single and
    // multiple mode an enabled item is selected. In extended mode Shift extends from the anchor
    // (or, without one, selects the item), Control adds the item and a plain press makes it
    // the only one selected; the item then becomes the anchor, unless Shift extended from one.
    // `entry` gives the entry of a handle, null for none: the row of an index in the plain
    // list, the item itself in the tree.
    template <class List, class Handle, class Entry>
    static void pressSelect(List& list, PressSelect kind, Handle item, Handle anchor,
                            uint32_t state, Entry entry) {
        const auto* pressed = entry(item);
        const bool fresh = pressed->isEnabled() && !pressed->isSelected();
        if (kind == PressSelect::Item) {
            if (fresh) {
                list.selectItem(item, true);
            }
            return;
        }
        if (kind != PressSelect::Extended) {
            return;
        }
        if ((state & KEY_SHIFT_MASK) != 0) {
            if (const auto* from = entry(anchor); from != nullptr) {
                if (from->isEnabled()) {
                    list.selectItem(anchor, true);
                }
                list.extendSelection(item, true);
                return;
            }
            if (pressed->isEnabled()) {
                list.selectItem(item, true);
            }
        } else if ((state & KEY_CONTROL_MASK) != 0) {
            if (fresh) {
                list.selectItem(item, true);
            }
        } else if (fresh) {
            list.killSelection(true);
            list.selectItem(item, true);
        }
        list.setAnchorItem(item);
    }

    // The selection a left release makes on `item`, the item the press made current, `state`
    // the event's modifiers and `wasSelected` whether the item was selected before the press.
    // Only an enabled item that was already selected changes: in single and multiple mode it is
    // deselected; in extended mode Control deselects it and a release without Shift or Control
    // makes it the only one selected. Answers whether that last case happened.
    template <class List, class Handle, class Entry>
    static bool releaseSelect(List& list, PressSelect kind, Handle item, bool wasSelected,
                              uint32_t state, Entry entry) {
        const auto* released = entry(item);
        if (released == nullptr || !released->isEnabled() || !wasSelected) {
            return false;
        }
        if (kind == PressSelect::Item) {
            list.deselectItem(item, true);
        } else if (kind == PressSelect::Extended) {
            if ((state & KEY_CONTROL_MASK) != 0) {
                list.deselectItem(item, true);
            } else if ((state & KEY_SHIFT_MASK) == 0) {
                list.killSelection(true);
                list.selectItem(item, true);
                return true;
            }
        }
        return false;
    }

    // Shift on `item` from the keyboard: the selection extends to it from the anchor, or,
    // without an anchor, it is selected. Answers whether there was an anchor.
    template <class List, class Handle, class Entry>
    static bool shiftSelect(List& list, Handle item, Handle anchor, Entry entry) {
        if (entry(anchor) == nullptr) {
            list.selectItem(item, true);
            return false;
        }
        list.selectItem(anchor, true);
        list.extendSelection(item, true);
        return true;
    }

    // The selection a key move to `item` makes: only in extended mode and on an enabled item.
    // Shift extends from the anchor (or, without one, selects the item and makes it the
    // anchor), Control leaves the selection as it is, and a plain move makes the item the only
    // one selected and the anchor. `entry` as for pressSelect.
    template <class List, class Handle, class Entry>
    static void moveSelect(List& list, PressSelect kind, Handle item, Handle anchor, uint32_t state,
                           Entry entry) {
        if (kind != PressSelect::Extended || !entry(item)->isEnabled()) {
            return;
        }
        if ((state & KEY_SHIFT_MASK) != 0) {
            if (!shiftSelect(list, item, anchor, entry)) {
                list.setAnchorItem(item);
            }
        } else if ((state & KEY_CONTROL_MASK) == 0) {
            list.killSelection(true);
            list.selectItem(item, true);
            list.setAnchorItem(item);
        }
    }

    // The selection the space key makes on `item` (the current one), where it is an enabled
    // item: single and multiple mode toggle it; extended mode extends to it from the anchor
    // with Shift (or, without one, selects it), toggles it with Control and otherwise makes it
    // the only one selected. The item then becomes the anchor.
    template <class List, class Handle, class Entry>
    static void keySelect(List& list, PressSelect kind, Handle item, Handle anchor, uint32_t state,
                          Entry entry) {
        const auto* pressed = entry(item);
        if (pressed == nullptr || !pressed->isEnabled()) {
            return;
        }
        if (kind == PressSelect::Item) {
            list.toggleItem(item, true);
        } else if (kind == PressSelect::Extended) {
            if ((state & KEY_SHIFT_MASK) != 0) {
                (void)shiftSelect(list, item, anchor, entry);
            } else if ((state & KEY_CONTROL_MASK) != 0) {
                list.toggleItem(item, true);
            } else {
                list.killSelection(true);
                list.selectItem(item, true);
            }
        }
        list.setAnchorItem(item);
    }

    // The click messages of a release to the list itself: clicked, double- and (up to `most`
    // clicks) triple-clicked, with `item` as the argument.
    static void tellClicks(FXObject& list, int32_t clicks, int32_t most, void* item);

    // The list gained (`focus`) or lost the focus: its current item, where there is one,
    // shows it. `entry` as for pressSelect.
    template <class List, class Handle, class Entry>
    static void showFocus(List& list, Handle current, bool focus, Entry entry) {
        if (auto* item = entry(current); item != nullptr) {
            item->setFocus(focus);
            list.updateItem(current);
        }
    }

    // Shift, Control and Alt: their change is news to a drag under way.
    static bool isModifierKey(uint32_t code);
    // While dragging, the drag hears of the event. Answers whether it did.
    bool tellDrag(void* argument);

private:
    FXScrollArea& list_;
    FXTimer& tipTimer_;
    int32_t& grabX_;
    int32_t& grabY_;
    bool tracking_;
    uint32_t tipPause_;
    uint32_t tipId_;
};
