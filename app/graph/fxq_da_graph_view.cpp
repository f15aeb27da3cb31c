/*
 * Turns a browser's items into lines of blocks, one line per disk, and handles their layout, keys,
 * tips and pictures. An accepted item gets a group id from its disk; createGroup starts the line
 * with the disk's own block, and createItem adds the others. Layout then stacks the lines at a
 * fixed height and at the content width, which the scroll bars move through. Blocks draw with
 * pictures shared through the base graph view, so these are acquired in create() and released only
 * after the blocks' cached pictures or the blocks themselves are gone. Selection and activation
 * pass through the browser view and the browser.
 */
#include "app/graph/fxq_da_graph_view.h"

#include <algorithm>
#include <memory>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_graph_items.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_scrollbar.h"

namespace {

// Modifier bits that keep Space from activating: Ctrl, Alt.
constexpr uint32_t kCtrlAlt = KEY_CONTROL_MASK | KEY_ALT_MASK;
// Modifier and button bits that keep a motion from arming the tooltip.
constexpr uint32_t kNoTipState = 0x385;
// The browser commands of Insert and Delete.
constexpr uint32_t kCommandInsert = 67;
constexpr uint32_t kCommandDelete = 66;
// Steps through disabled blocks stop after this many (a line holds far fewer).
constexpr int32_t kMaxSteps = 4096;

// Messages missing from this table are looked up in the map of FXQBrowserView, the base class
// named in FXIMPLEMENT below.
const FXMapEntry FXQDaGraphViewMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXQDaGraphView::onMotion),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQDaGraphView::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXQDaGraphView::onKeyRelease),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXQDaGraphView::onQueryTip),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXQDaGraphView::onDisplayChanged),
};

}  // namespace

FXIMPLEMENT(FXQDaGraphView, FXQBrowserView, FXQDaGraphViewMap, ARRAYNUMBER(FXQDaGraphViewMap))

FXQDaGraphView::FXQDaGraphView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                               uint32_t options)
    : FXQBrowserView(parent, browser, options), FXQDaBaseGraphView(nullptr) {
    setFlags(FLAG_ENABLED);
    // The font is borrowed from the application: create() creates it, but this class never deletes
    // it.
    font = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value());
    setBackColor(getApp()->getBaseColor());
}

FXQDaGraphView::~FXQDaGraphView() {
    // The blocks go with the root before the pictures they draw with.
    clearItems();
    releasePictures(getApp());
}

void FXQDaGraphView::create() {
    if (font != nullptr) {
        font->create();
    }
    // The pictures must be acquired before picture() is asked for the mark below. A mark that is
    // already set is kept, whatever the options say.
    acquirePictures(getApp());
    if (markPicture == nullptr) {
        markPicture =
            picture((getOptions() & DAGRAPH_CROSS_MARK) != 0 ? PICTURE_CROSS : PICTURE_CHECK);
    }
    FXQBrowserView::create();
}

// Drops what depends on the display but keeps the blocks, so a later create() can acquire the
// pictures again.
void FXQDaGraphView::destroy() {
    FXQBrowserView::destroy();
    for (iterator it = begin(); !it.atEnd(); ++it) {
        if (auto* block = dynamic_cast<FXQDaGraphViewItem*>(*it)) {
            block->dropCachedPicture();
        }
    }
    // Only a mark taken from the shared pictures is cleared, since those are released next;
    // create() then chooses again. A mark set from elsewhere stays. The comparison has to come
    // before the release, while picture() can still be matched against the mark.
    if (markPicture == picture(PICTURE_CROSS) || markPicture == picture(PICTURE_CHECK)) {
        markPicture = nullptr;
    }
    releasePictures(getApp());
}

// Without a font the height falls back to 28. A font height of 13 gives 2 * 13 + 28 = 54.
int32_t FXQDaGraphView::lineHeight() const {
    const int32_t f = font != nullptr ? font->getFontHeight() : 0;
    return 2 * f + 28;
}

// Null when the view's browser is not an FXQDaBrowser or there is none, so callers must check.
FXQDaBrowser* FXQDaGraphView::daBrowser() const {
    return dynamic_cast<FXQDaBrowser*>(browser.Get());
}

void FXQDaGraphView::layoutLines() {
    const int32_t height = lineHeight();
    const int32_t width = getContentWidth();
    for (size_t i = 0; i < numGroups(); ++i) {
        FXQBrowserViewGroup* line = groupAt(i);
        // Lines touch without gaps: at a line height of 54 the third line starts at y = 108.
        // getContentHeight() relies on this when it multiplies the height by the number of lines.
        line->position(0, static_cast<int32_t>(i) * height, width, height);
        // A line still marked for layout is laid out now, so its blocks have their places before
        // the view goes on.
        if ((line->getFlags() & TERMINAL_LAYOUT) != 0) {
            line->layout();
        }
    }
}

// The lines are as wide as the viewport allows, but the base layout may show or hide the vertical
// bar and so change that width. When the bar's state changed, a second pass places the lines
// again. The limit of two passes keeps a bar that appears and disappears in turn from looping
// forever.
void FXQDaGraphView::layout() {
    for (int pass = 0; pass < 2; ++pass) {
        const bool shown = vertical != nullptr && vertical->shown();
        layoutLines();
        FXQBrowserView::layout();
        if ((vertical != nullptr && vertical->shown()) == shown) {
            break;
        }
    }
    if (horizontal != nullptr) {
        horizontal->setLine(SCROLL_STEP);
    }
}

int32_t FXQDaGraphView::getDefaultWidth() {
    int32_t widest = 0;
    for (size_t i = 0; i < numGroups(); ++i) {
        widest = std::max(widest, groupAt(i)->getDefaultWidth());
    }
    return widest;
}

// Room for the horizontal bar is added only when the given width is too small for the widest line.
// The default of -1 means no width is given and adds nothing.
int32_t FXQDaGraphView::getDefaultHeight(int32_t width) {
    int32_t height = getContentHeight();
    if (width >= 0 && width < getDefaultWidth() && horizontal != nullptr) {
        height += horizontal->getDefaultHeight();
    }
    return height;
}

void FXQDaGraphView::sendUpdate(uint32_t mask) {
    if ((mask & REFRESH_COLORS) != 0) {
        if (FXQDaBrowser* da = daBrowser()) {
            for (iterator it = begin(); !it.atEnd(); ++it) {
                auto* block = dynamic_cast<FXQDaGraphViewItem*>(*it);
                // Blocks without an item have no colour to look up and keep the one they have.
                if (block != nullptr && block->getItem() != nullptr) {
                    block->setColor(da->getItemColor(block->getItem()));
                }
            }
        }
    }
    FXQBrowserView::sendUpdate(mask);
}

// Lines fill a wide viewport and keep their default width in a narrow one, where the view scrolls.
// With a default width of 640, a viewport of 900 gives 900 and one of 500 gives 640.
int32_t FXQDaGraphView::getContentWidth() {
    return std::max(getViewportWidth(), getDefaultWidth());
}

int32_t FXQDaGraphView::getContentHeight() {
    return lineHeight() * static_cast<int32_t>(numGroups());
}

bool FXQDaGraphView::isRecursive() {
    return true;
}

// A space answers with the id of the disk it lies on and a disk with its own id, so both land in
// the same line. Anything else, including an item without an object, goes to the single group.
int32_t FXQDaGraphView::groupIdOf(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (da == nullptr || !da->getObject()) {
        return BROWSERVIEW_SINGLE_GROUP;
    }
    if (auto space = da->getObject().Query<DaProcessor::DiskSpace>()) {
        return static_cast<int32_t>(space->GetDiskId());
    }
    if (auto disk = da->getObject().Query<DaProcessor::Disk>()) {
        return static_cast<int32_t>(disk->GetDiskId());
    }
    return BROWSERVIEW_SINGLE_GROUP;
}

FXQBrowserViewGroup* FXQDaGraphView::createGroup(int32_t groupId, const FXQBrowserItem* item) {
    auto* line = new FXQDaGraphViewLine(this, groupId, nullptr);
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    // The disk's block is made here, before any space is added, so it is the first child of the
    // line. It gets a clone of the group key rather than the key itself.
    const FXQBrowserItem* disk = da != nullptr ? da->getGroupKey() : nullptr;
    if (disk != nullptr) {
        (void)createItem(line, disk->clone());
    }
    return line;
}

FXQBrowserViewItem* FXQDaGraphView::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return FXQDaBaseGraphView::createItem(browser.Get(), group, item);
}

// Disks are not tested for here, because their blocks come from createGroup().
bool FXQDaGraphView::acceptItem(const FXQBrowserItem* item) {
    return FXQDaBrowser::isPartitionItem(item) || FXQDaBrowser::isFreeSpaceItem(item) ||
           FXQDaBrowser::isListableSpaceItem(item);
}

int32_t FXQDaGraphView::onMotion(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onEnter(sender, selector, argument);
    // The motion counts as handled whatever onEnter() returned.
    return 1;
}

// The search steps by moving focus itself, because neighbour() takes only a direction and starts
// from the focused block. With blocks A, B (disabled) and C, going right from A finds B, sets
// focus to B and then finds C.
void FXQDaGraphView::moveFocus(int32_t direction, uint32_t code, uint32_t state) {
    FXQTerminal* const start = focus;
    iterator found = neighbour(direction);
    for (int32_t steps = 0; !found.atEnd() && !isEnabled(*found) && steps < kMaxSteps; ++steps) {
        // The next neighbour from the disabled block, in the same direction.
        focus = *found;
        found = neighbour(direction);
    }
    // The real focus is put back before selecting, so selectItem() starts from the block the user
    // left and a failed search changes nothing.
    focus = start;
    // The enabled test is repeated because the loop can also end at the step limit, on a disabled
    // block.
    if (!found.atEnd() && isEnabled(*found) && (*found)->getItem() != nullptr) {
        selectItem((*found)->getItem(), code, state);
    }
}

void FXQDaGraphView::scrollPage(bool verticalBar, bool forward) {
    FXScrollbar* bar = verticalBar ? vertical : horizontal;
    const int32_t page = bar != nullptr ? bar->getPage() : 0;
    // Positions are offsets of the content, so moving toward the end makes them smaller: with a
    // page of 200, forward takes pos_y from 0 to -200. Without a bar the page is 0 and the
    // position stays.
    const int32_t step = forward ? -page : page;
    if (verticalBar) {
        setPosition(pos_x, pos_y + step);
    } else {
        setPosition(pos_x + step, pos_y);
    }
}

int32_t FXQDaGraphView::onKeyPress(FXObject*, FXSelector, void* argument) {
    // Any key press cancels a pending tip, even one that is not handled below.
    clearFlags(FLAG_TIP);
    if (!isEnabled() || !shown()) {
        return 0;
    }
    // The target sees the key first; a nonzero answer keeps the view from acting on it.
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    const bool readOnly = (getOptions() & BROWSERVIEW_READONLY) != 0;
    switch (event->code) {
        case KEY_Left:
        case KEY_KP_Left:
        case KEY_Right:
        case KEY_KP_Right:
        case KEY_Up:
        case KEY_KP_Up:
        case KEY_Down:
        case KEY_KP_Down: {
            const bool left = event->code == KEY_Left || event->code == KEY_KP_Left;
            const bool right = event->code == KEY_Right || event->code == KEY_KP_Right;
            const bool up = event->code == KEY_Up || event->code == KEY_KP_Up;
            if (readOnly) {
                // Down is what remains when left, right and up are false. Left gives (false,
                // false), right (false, true), up (true, false) and down (true, true).
                scrollPage(!(left || right), right || !(left || up));
            } else {
                moveFocus(left    ? DIRECTION_LEFT
                          : right ? DIRECTION_RIGHT
                          : up    ? DIRECTION_UP
                                  : DIRECTION_DOWN,
                          event->code, event->state);
            }
            // Arrow keys are taken even when there was no block to move to.
            return 1;
        }
        case KEY_Page_Up:
        case KEY_KP_Page_Up:
            scrollPage(true, false);
            return 1;
        case KEY_Page_Down:
        case KEY_KP_Page_Down:
            scrollPage(true, true);
            return 1;
        case KEY_Insert:
        case KEY_KP_Insert:
        case KEY_Delete:
        case KEY_KP_Delete: {
            const uint32_t command = event->code == KEY_Insert || event->code == KEY_KP_Insert
                                         ? kCommandInsert
                                         : kCommandDelete;
            // Insert and Delete are sent as commands to the browser's properties handler. Without
            // a handler, or when it does not accept the command, the key is left unhandled.
            FXObject* handler = browser ? browser->getPropertiesHandler() : nullptr;
            if (handler != nullptr && browser->propertiesHandlerAccepts(command)) {
                (void)handler->handle(this, FXSEL(SEL_COMMAND, command), nullptr);
                return 1;
            }
            return 0;
        }
        case KEY_space: {
            FXQBrowserItem* item = getFocusedItem();
            // Shift does not prevent activation; only the Ctrl and Alt bits are tested.
            if (item != nullptr && (event->state & kCtrlAlt) == 0) {
                (void)browser->activateItem(item, event->code, event->state, true);
                return 1;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Takes the releases of Left and Right, whose presses onKeyPress() handled; others, Up and Down
// included, go on to FXComposite.
int32_t FXQDaGraphView::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event != nullptr && (event->code == KEY_Left || event->code == KEY_Right ||
                             event->code == KEY_KP_Left || event->code == KEY_KP_Right)) {
        return 1;
    }
    return FXComposite::onKeyRelease(sender, selector, argument);
}

int32_t FXQDaGraphView::onQueryTip(FXObject* sender, FXSelector, void*) {
    if ((flags() & FLAG_TIP) == 0 || sender == nullptr) {
        return 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    if (!getCursorPosition(x, y, buttons)) {
        return 0;
    }
    // Null both when no item lies under the cursor and when the item there is not a graph block;
    // neither gives a tip.
    auto* block = dynamic_cast<FXQDaGraphViewItem*>(findItemAt(x, y));
    if (block == nullptr) {
        return 0;
    }
    // The text is a local whose address is sent, so the sender has to take it during the call.
    FXString tip = block->tipText();
    (void)sender->handle(this, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &tip);
    return 1;
}

int32_t FXQDaGraphView::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    for (size_t i = 0; i < numGroups(); ++i) {
        FXQBrowserViewGroup* line = groupAt(i);
        for (size_t j = 0; j < line->numChildren(); ++j) {
            if (auto* block = dynamic_cast<FXQDaGraphViewItem*>(line->childAt(j))) {
                // Cached pictures were composed for the old display; without them the blocks are
                // composed anew when next painted.
                block->dropCachedPicture();
            }
        }
    }
    return FXWindow::onDisplayChanged(sender, selector, argument);
}
