/*
 * Keeps a doubly linked list of child windows and one active child, and turns menu messages into
 * walks over that list. Activation passes through setActiveChild, which swaps the selection, hands
 * on the maximized state and calls recalc. That sets a flag which lets computeExtent measure the
 * children anew; the content sizes are worked out from the result, and layout uses it to place the
 * scroll bars. Update handlers answer the sending widget with enable, show or check messages,
 * using the same list and active pointer as the commands. Messages without a handler here go to
 * the active child.
 */
#include "toolkit/layout/fx_mdi_client.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/text/fx_wide_text.h"
#include "toolkit/window/fx_root_window.h"

namespace {

// The range entries need their ids to be consecutive and in this order. The ten window entries
// rely on it further, as their handlers subtract ID_MDI_OVER_1 from the id to get a list position.
const FXMapEntry FXMDIClientMap[] = {
    FXMAPFUNC(SEL_CHANGED, 0, FXMDIClient::onChanged),
    FXMAPFUNC(SEL_CONFIGURE, 0, FXMDIClient::onConfigure),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_NEXT, FXMDIClient::onCmdActivateNext),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_PREV, FXMDIClient::onCmdActivatePrev),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_NEXT, FXMDIClient::onUpdActivateNext),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_PREV, FXMDIClient::onUpdActivatePrev),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_TILEHORIZONTAL, FXMDIClient::onCmdTileHorizontal),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_TILEVERTICAL, FXMDIClient::onCmdTileVertical),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_CASCADE, FXMDIClient::onCmdCascade),
    FXMAPFUNCS(SEL_UPDATE, ID_MDI_TILEHORIZONTAL, ID_MDI_CASCADE, FXMDIClient::onUpdArrange),
    FXMAPFUNCS(SEL_UPDATE, ID_MDI_MAXIMIZE, ID_MDI_CLOSE, FXMDIClient::onUpdActiveChild),
    FXMAPFUNCS(SEL_UPDATE, ID_MDI_MENUWINDOW, ID_MDI_MENUCLOSE, FXMDIClient::onUpdActiveMenuButton),
    FXMAPFUNC(SEL_COMMAND, ID_CLOSE_DOCUMENT, FXMDIClient::onCmdCloseDocument),
    FXMAPFUNC(SEL_UPDATE, ID_CLOSE_DOCUMENT, FXMDIClient::onUpdCloseDocument),
    FXMAPFUNC(SEL_COMMAND, ID_CLOSE_ALL_DOCUMENTS, FXMDIClient::onCmdCloseAll),
    FXMAPFUNC(SEL_UPDATE, ID_CLOSE_ALL_DOCUMENTS, FXMDIClient::onUpdCloseAll),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_SEPARATOR, FXMDIClient::onUpdWindowSeparator),
    FXMAPFUNCS(SEL_UPDATE, ID_MDI_OVER_1, ID_MDI_OVER_10, FXMDIClient::onUpdWindowEntry),
    FXMAPFUNCS(SEL_COMMAND, ID_MDI_OVER_1, ID_MDI_OVER_10, FXMDIClient::onCmdWindowEntry),
};

// The root window's MDI client, filling the screen behind the frames of the top windows.
FXWindow* MakeRootClient(FXRootWindow* root) {
    return new FXRootMDIClient(root, 0x78000, 0, 0, 0, 0);
}

// Evaluated during static initialisation for its side effect: it hands the root window a function
// that builds its client. The bool exists only to give the lambda a place to run, so nothing reads
// it.
[[maybe_unused]] const bool kRootClientMakerFilled = [] {
    FXRootWindow::clientMaker() = &MakeRootClient;
    return true;
}();

// An address with all bits set, distinct from null and from any real child. It may be compared but
// not dereferenced.
FXMDIChild* const kInvalidChild = reinterpret_cast<FXMDIChild*>(~uintptr_t{0});

// Tolerates a null receiver and drops the answer, so update handlers can reply without checking
// who asked.
void Send(FXObject* to, FXObject* from, uint32_t type, uint32_t id, void* argument = nullptr) {
    if (to != nullptr) {
        (void)to->handle(from, FXSEL(type, id), argument);
    }
}

void Enable(FXObject* sender, FXObject* from, bool on) {
    Send(sender, from, SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE);
}

// The content's length along one axis: the children's extent from `low` to `high` over the
// client's `size`, less the width of the scroll bar across it (`bar` tells it) where the children
// overflow the other axis (its `otherSize`, from `otherLow` to `otherHigh`).
template <class BarWidth>
int32_t ContentLength(int32_t size, int32_t low, int32_t high, int32_t otherSize, int32_t otherLow,
                      int32_t otherHigh, BarWidth bar) {
    // An exact fit does not count as overflow, and `bar` is called only when there is one.
    // Example: size 400, low -50, high 300, other axis 300 with children from 0 to 350, bar 15. As
    // 350 > 300, size becomes 385, and the result is 385 + 50 = 435.
    if (std::max(otherSize, otherHigh) - std::min(otherLow, 0) > otherSize) {
        size -= bar();
    }
    return std::max(size, high) - std::min(low, 0);
}

}  // namespace

FXIMPLEMENT(FXMDIClient, FXScrollArea, FXMDIClientMap, ARRAYNUMBER(FXMDIClientMap))
FXIMPLEMENT(FXRootMDIClient, FXMDIClient, nullptr, 0)

FXMDIClient::FXMDIClient() = default;

FXMDIClient::FXMDIClient(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                         int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    setBackColor(getApp()->getShadowColor());
}

FXMDIClient::~FXMDIClient() {
    // The children go with the window tree after this part of the client is gone: they must not
    // reach back into the list.
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        child->listed_ = false;
    }
    mdifirst = kInvalidChild;
    mdilast = kInvalidChild;
    active = kInvalidChild;
}

void FXMDIClient::save(FXStream& store) const {
    FXScrollArea::save(store);
    store.saveObject(mdifirst);
    store.saveObject(mdilast);
    store.saveObject(active);
    // load reads in exactly this order: base part, three child pointers, six numbers. Change both
    // sides together, or the later values are read from the wrong place.
    store << cascadeX << cascadeY << xmin << xmax << ymin << ymax;
}

void FXMDIClient::load(FXStream& store) {
    FXScrollArea::load(store);
    fxloadobjects(store, mdifirst, mdilast, active);
    store >> cascadeX >> cascadeY >> xmin >> xmax >> ymin >> ymax;
}

// The old child is deselected and restored before the new one is selected and maximized, so two
// children are not maximized at once by the switch. Each gets the other as message argument. A
// null child leaves none active; the old one is still restored, and the maximized state then
// passes to nobody.
int32_t FXMDIClient::setActiveChild(FXMDIChild* child, bool notify) {
    if (child == active) {
        return 0;
    }
    bool wasMaximized = false;
    if (active != nullptr) {
        FXMDIChild* old = active;
        // Read before the old child hears anything, since restoring it below ends the state that
        // the new child is to take over.
        wasMaximized = old->isMaximized(true);
        (void)old->handle(this, FXSEL(SEL_DESELECTED, 0), child);
        if (wasMaximized) {
            (void)old->restore(notify);
        }
    }
    if (child != nullptr) {
        (void)child->handle(this, FXSEL(SEL_SELECTED, 0), active);
        if (wasMaximized) {
            (void)child->maximize(notify);
        }
    }
    // Assigned only after both messages, so handlers that ask for the active child during the
    // switch still see the old one. The extent depends on whether the active child is maximized,
    // hence the recalc.
    active = child;
    recalc();
    return 1;
}

int32_t FXMDIClient::forallWindows(FXObject* sender, FXSelector selector, void* argument) {
    int32_t taken = 0;
    for (FXMDIChild* child = mdifirst; child != nullptr;) {
        // The handler may delete its own child but must leave the following one alive, because
        // that pointer is already held here.
        FXMDIChild* next = child->next_;
        if (child->handle(sender, selector, argument) != 0) {
            taken = 1;
        }
        child = next;
    }
    return taken;
}

int32_t FXMDIClient::forallDocuments(FXObject* document, FXObject* sender, FXSelector selector,
                                     void* argument) {
    // Without this test a null document would match every child that has no target.
    if (document == nullptr) {
        return 0;
    }
    int32_t taken = 0;
    for (FXMDIChild* child = mdifirst; child != nullptr;) {
        FXMDIChild* next = child->next_;
        if (child->getTarget() == document && child->handle(sender, selector, argument) != 0) {
            taken = 1;
        }
        child = next;
    }
    return taken;
}

int32_t FXMDIClient::onDefault(FXObject* sender, FXSelector selector, void* argument) {
    // Any nonzero answer from the child is reduced to 1; with no active child the message counts
    // as not taken.
    return active != nullptr && active->handle(sender, selector, argument) != 0 ? 1 : 0;
}

// Layout and extent.

void FXMDIClient::recalc() {
    FXWindow::recalc();
    // Marks the extent as stale. computeExtent does nothing while this flag is clear, so a change
    // to the children that skips recalc leaves the old bounds in use.
    setFlags(FLAG_RECALC);
}

void FXMDIClient::computeExtent() {
    if ((flags() & FLAG_RECALC) == 0) {
        return;
    }
    // Starts inside out so that the first shown child sets all four bounds: one at (100, 50) sized
    // 200 by 150 gives 100..300 and 50..200. With no child shown these values remain, and
    // ContentLength clamps them away, leaving the client's own size.
    xmin = ymin = 1000000;
    xmax = ymax = -1000000;
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        if (!child->shown()) {
            continue;
        }
        int32_t x = child->getX();
        int32_t y = child->getY();
        int32_t w = child->getWidth();
        int32_t h = child->getHeight();
        // Children are measured at the size layout will give them: a maximized one covers the
        // client, a minimized one takes its default size whatever its stored size is.
        if (child->isMaximized(true)) {
            x = 0;
            y = 0;
            w = getWidth();
            h = getHeight();
        } else if (child->isMinimized()) {
            w = child->getDefaultWidth();
            h = child->getDefaultHeight();
        }
        xmin = std::min(xmin, x);
        ymin = std::min(ymin, y);
        xmax = std::max(xmax, x + w);
        ymax = std::max(ymax, y + h);
    }
    clearFlags(FLAG_RECALC);
}

bool FXMDIClient::extentForMaximized() {
    computeExtent();
    if (active == nullptr || !active->isMaximized(true)) {
        return false;
    }
    // Overwritten on every call, even when the flag was clear, so the bounds follow the client's
    // current size.
    xmin = ymin = 0;
    xmax = getWidth();
    ymax = getHeight();
    return true;
}

int32_t FXMDIClient::getContentWidth() {
    if (extentForMaximized()) {
        return getWidth();
    }
    // The vertical bar takes up width, so the height's overflow decides whether its width is
    // subtracted. getContentHeight mirrors this with the horizontal bar.
    return ContentLength(getWidth(), xmin, xmax, getHeight(), ymin, ymax,
                         [this] { return vertical->getDefaultWidth(); });
}

int32_t FXMDIClient::getContentHeight() {
    if (extentForMaximized()) {
        return getHeight();
    }
    return ContentLength(getHeight(), ymin, ymax, getWidth(), xmin, xmax,
                         [this] { return horizontal->getDefaultHeight(); });
}

void FXMDIClient::moveContents(int32_t x, int32_t y) {
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        // Child coordinates already include the scroll offset, so only the difference is added:
        // with pos_x at -30 and x at -50, a child at 100 moves to 80. The offsets are stored after
        // the loop, as storing them first would make the difference zero.
        child->move(x + child->getX() - pos_x, y + child->getY() - pos_y);
    }
    pos_x = x;
    pos_y = y;
}

void FXMDIClient::layout() {
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        if (!child->shown()) {
            continue;
        }
        if (child->isMaximized(true)) {
            // The qualified call runs FXWindow's own version directly, past any override in the
            // child; tile and cascade use the plain call instead.
            child->FXWindow::position(0, 0, getWidth(), getHeight());
        } else if (child->isMinimized()) {
            child->FXWindow::position(child->getX(), child->getY(), child->getDefaultWidth(),
                                      child->getDefaultHeight());
        } else {
            child->FXWindow::position(child->getX(), child->getY(), child->getWidth(),
                                      child->getHeight());
        }
    }
    if (active != nullptr && active->shown()) {
        active->raise();
    }
    FXScrollArea::layout();
    // A child beyond the left edge means the content starts at a negative x. The bar is moved to
    // match: xmin -40 asks for position 40 and gives pos_x -40. The offset is read back from the
    // bar so that both agree, and the children stay where they are. The vertical axis works alike.
    if (xmin < 0) {
        horizontal->setPosition(-xmin);
        pos_x = -horizontal->getPosition();
    }
    if (ymin < 0) {
        vertical->setPosition(-ymin);
        pos_y = -vertical->getPosition();
    }
    horizontal->setLine(20);
    vertical->setLine(20);
    clearFlags(FLAG_DIRTY);
}

// Activation.

int32_t FXMDIClient::onChanged(FXObject*, FXSelector, void* argument) {
    (void)setActiveChild(static_cast<FXMDIChild*>(argument), true);
    // The target is told after the switch, so it already sees the new active child. It is told
    // even when the child was active before, as the answer of setActiveChild is not looked at.
    if (getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), argument);
    }
    return 1;
}

FXMDIChild* FXMDIClient::neighbour(bool forward) const {
    if (active == nullptr) {
        return nullptr;
    }
    FXAppCore* core = getApp()->core();
    // The search does not wrap around. With children A, B (hidden) and C, going forward from A
    // finds C, and from C finds nothing, which also disables the menu command.
    for (FXMDIChild* child = forward ? active->next_ : active->prev_; child != nullptr;
         child = forward ? child->next_ : child->prev_) {
        if (child->shown() && core->inputPermitted(child)) {
            return child;
        }
    }
    return nullptr;
}

int32_t FXMDIClient::onCmdActivateNext(FXObject*, FXSelector, void*) {
    // Sent to itself as a message instead of calling setActiveChild, so that onChanged informs the
    // target too.
    if (FXMDIChild* child = neighbour(true)) {
        (void)handle(this, FXSEL(SEL_CHANGED, 0), child);
    }
    return 1;
}

int32_t FXMDIClient::onCmdActivatePrev(FXObject*, FXSelector, void*) {
    if (FXMDIChild* child = neighbour(false)) {
        (void)handle(this, FXSEL(SEL_CHANGED, 0), child);
    }
    return 1;
}

int32_t FXMDIClient::onUpdActivateNext(FXObject* sender, FXSelector, void*) {
    Enable(sender, this, neighbour(true) != nullptr);
    return 1;
}

int32_t FXMDIClient::onUpdActivatePrev(FXObject* sender, FXSelector, void*) {
    Enable(sender, this, neighbour(false) != nullptr);
    return 1;
}

// Arranging.

int32_t FXMDIClient::arrangeable() const {
    int32_t n = 0;
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        // Must stay the same test as in the loop of tile, which sizes its grid by this count;
        // otherwise children could land outside the grid.
        if (child->shown() && !child->isMinimized()) {
            ++n;
        }
    }
    return n;
}

void FXMDIClient::arranged() {
    if (active != nullptr && active->shown()) {
        active->raise();
    }
    recalc();
}

void FXMDIClient::tile(bool horizontally) {
    const int32_t n = arrangeable();
    // Every child minimized: nothing to tile (and nothing to divide by).
    if (n == 0) {
        return;
    }
    // Up to three share one column (horizontally) or one row; more make a grid of about
    // sqrt(n) columns (horizontally) or rows.
    const auto few = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
    int32_t columns = horizontally ? 1 : n;
    int32_t rows = horizontally ? n : 1;
    if (n > 3 && horizontally) {
        columns = few;
        // Rounded up so that the grid has a cell for each child: n = 7 gives 2 columns and (7 + 1)
        // / 2 = 4 rows, one cell staying empty.
        rows = (n + few - 1) / few;
    } else if (n > 3) {
        rows = few;
        columns = (n + few - 1) / few;
    }
    // Integer division leaves the remainder uncovered: a width of 800 in 3 columns gives 266 each
    // and 2 pixels over.
    const int32_t w = getWidth() / columns;
    const int32_t h = getHeight() / rows;
    int32_t k = 0;
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        if (!child->shown() || child->isMinimized()) {
            continue;
        }
        (void)child->restore(true);
        // Fills row by row: with 3 columns, k = 4 lands in column 1 of row 1, counted from 0.
        // Restoring comes first so that the grid's geometry is the last one set.
        child->position(w * (k % columns), h * (k / columns), w, h);
        ++k;
    }
    arranged();
}

int32_t FXMDIClient::onCmdTileHorizontal(FXObject*, FXSelector, void*) {
    tile(true);
    return 1;
}

int32_t FXMDIClient::onCmdTileVertical(FXObject*, FXSelector, void*) {
    tile(false);
    return 1;
}

int32_t FXMDIClient::onCmdCascade(FXObject*, FXSelector, void*) {
    // Multiplied before dividing, because 2 / 3 alone would be 0 in integers.
    const int32_t w = getWidth() * 2 / 3;
    const int32_t h = getHeight() * 2 / 3;
    int32_t x = 5;
    int32_t y = 5;
    // Moves the origin for the next child. In a 600 by 400 client with steps of 24, children are
    // 400 by 266. The sixth step would put y at 149, past the bottom, so y returns to 5 while x
    // goes on to 149. The ninth would put x at 221, past the right edge, so both start again at 5.
    const auto step = [&](FXMDIChild* child) {
        x += cascadeX;
        if (x + child->getWidth() > getWidth()) {
            x = 5;
            y = 5;
        } else {
            y += cascadeY;
        }
        if (y + child->getHeight() > getHeight()) {
            y = 5;
        }
    };
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        // The active child is left out here and placed after the loop, so it ends up last in the
        // cascade and on top.
        if (child == active || !child->shown() || child->isMinimized()) {
            continue;
        }
        (void)child->handle(this, FXSEL(SEL_RESTORE, 0), nullptr);
        child->position(x, y, w, h);
        child->raise();
        step(child);
    }
    if (active != nullptr && active->shown() && !active->isMinimized()) {
        (void)active->restore(true);
        active->position(x, y, w, h);
        active->raise();
    }
    recalc();
    return 1;
}

int32_t FXMDIClient::onUpdArrange(FXObject* sender, FXSelector, void*) {
    Enable(sender, this, mdifirst != nullptr);
    return 1;
}

int32_t FXMDIClient::onUpdActiveChild(FXObject* sender, FXSelector selector, void* argument) {
    if (active != nullptr) {
        return active->handle(sender, selector, argument);
    }
    Enable(sender, this, false);
    return 1;
}

int32_t FXMDIClient::onUpdActiveMenuButton(FXObject* sender, FXSelector selector, void* argument) {
    if (active != nullptr) {
        return active->handle(sender, selector, argument);
    }
    // Unlike the commands in onUpdActiveChild, which are greyed out, these buttons disappear when
    // there is no active child.
    Send(sender, this, SEL_COMMAND, ID_HIDE);
    return 1;
}

// Keeping children in view.

int32_t FXMDIClient::onConfigure(FXObject* sender, FXSelector selector, void* argument) {
    const uint32_t o = getOptions();
    // Where both scroll bars are allowed, a child outside the view can be scrolled to and nothing
    // is moved.
    if ((o & (HSCROLLER_NEVER | VSCROLLER_NEVER)) != 0) {
        for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
            if ((child->getOptions() & MDI_STATE_FULL) != 0) {
                child->FXWindow::position(0, 0, getWidth(), getHeight());
                continue;
            }
            int32_t x = child->getX();
            int32_t y = child->getY();
            // Only a child wholly past the edge is brought back, far enough to show half of it: at
            // y 350 and 200 high in a client 300 high, it moves to 300 - 100 = 200.
            if ((o & VSCROLLER_NEVER) != 0 && y > getHeight()) {
                y = getHeight() - child->getHeight() / 2;
            }
            if ((o & HSCROLLER_NEVER) != 0 && x > getWidth()) {
                x = getWidth() - child->getWidth() / 2;
            }
            if (x != child->getX() || y != child->getY()) {
                child->move(x, y);
            }
        }
    }
    return FXScrollArea::onForward(sender, selector, argument);
}

// Closing.

int32_t FXMDIClient::onCmdCloseDocument(FXObject*, FXSelector, void* argument) {
    // An answer of 0 to the close query is a refusal and stops everything before any deletion.
    // Only the active child is asked, on behalf of all children that share its document.
    if (active == nullptr || active->handle(this, FXSEL(SEL_CLOSE_QUERY, 0), nullptr) == 0) {
        return 0;
    }
    // Taken before any child is deleted, since the active child is among those that go.
    FXObject* document = active->getTarget();
    if (document == nullptr) {
        (void)active->handle(this, FXSEL(SEL_COMMAND, ID_DELETE), argument);
        return 1;
    }
    // Each child deletes itself: the next one is taken before each call.
    (void)forallDocuments(document, this, FXSEL(SEL_COMMAND, ID_DELETE), argument);
    return 1;
}

int32_t FXMDIClient::onUpdCloseDocument(FXObject* sender, FXSelector, void*) {
    Enable(sender, this, active != nullptr);
    return 1;
}

int32_t FXMDIClient::onCmdCloseAll(FXObject*, FXSelector, void* argument) {
    // All questions come before the first deletion, so one refusal leaves every window open.
    for (FXMDIChild* child = mdifirst; child != nullptr; child = child->next_) {
        // A document shared with an earlier child was asked already.
        bool asked = false;
        if (child->getTarget() != nullptr) {
            // With A and B on one document and C on another, A and C are asked and B is skipped.
            // Children without a target are each asked.
            for (FXMDIChild* earlier = mdifirst; earlier != child; earlier = earlier->next_) {
                if (earlier->getTarget() == child->getTarget()) {
                    asked = true;
                    break;
                }
            }
        }
        if (!asked && child->handle(this, FXSEL(SEL_CLOSE_QUERY, 0), nullptr) == 0) {
            return 0;
        }
    }
    (void)forallWindows(this, FXSEL(SEL_COMMAND, ID_DELETE), argument);
    return 1;
}

int32_t FXMDIClient::onUpdCloseAll(FXObject* sender, FXSelector, void*) {
    Enable(sender, this, mdifirst != nullptr);
    return 1;
}

// The window list.

int32_t FXMDIClient::onUpdWindowSeparator(FXObject* sender, FXSelector, void*) {
    Send(sender, this, SEL_COMMAND, mdifirst != nullptr ? ID_SHOW : ID_HIDE);
    return 1;
}

int32_t FXMDIClient::onUpdWindowEntry(FXObject* sender, FXSelector selector, void*) {
    // Entry k stands for the child k places after the first, so ID_MDI_OVER_1 is the oldest one.
    // Entries beyond the end of the list are hidden.
    const int32_t k = static_cast<int32_t>(FXSELID(selector)) - static_cast<int32_t>(ID_MDI_OVER_1);
    FXMDIChild* child = mdifirst;
    for (int32_t i = 0; i < k && child != nullptr; ++i) {
        child = child->next_;
    }
    if (child == nullptr) {
        Send(sender, this, SEL_COMMAND, ID_HIDE);
        return 1;
    }
    const FXString& title = child->getTitle();
    // One element more than the title has units, for the terminator that %ls needs; an empty title
    // still gives a valid buffer.
    std::vector<wchar_t> wide(static_cast<size_t>(title.length()) + 1);
    FXFileOps::unitsToWide(wide.data(), title.text(), static_cast<size_t>(title.length()));
    wide[static_cast<size_t>(title.length())] = 0;
    FXString text;
    // The & marks the shortcut key, giving each entry a digit of its own: k = 0 reads "&1 Title",
    // while k = 9 reads "1&0 Title", shown as 10 with 0 as its key.
    if (k < 9) {
        text.format(L"&%d %ls", k + 1, wide.data());
    } else {
        text.format(L"1&0 %ls", wide.data());
    }
    Send(sender, this, SEL_COMMAND, ID_SETSTRINGVALUE, &text);
    Send(sender, this, SEL_COMMAND, ID_SHOW);
    Send(sender, this, SEL_COMMAND, child == active ? ID_CHECK : ID_UNCHECK);
    return 1;
}

int32_t FXMDIClient::onCmdWindowEntry(FXObject*, FXSelector selector, void*) {
    // Must count as onUpdWindowEntry does, so that the chosen entry activates the child whose
    // title it shows. A position past the end yields null, which leaves no child active.
    const int32_t k = static_cast<int32_t>(FXSELID(selector)) - static_cast<int32_t>(ID_MDI_OVER_1);
    FXMDIChild* child = mdifirst;
    for (int32_t i = 0; i < k && child != nullptr; ++i) {
        child = child->next_;
    }
    (void)setActiveChild(child, true);
    return 1;
}

// The root window's client.

FXRootMDIClient::FXRootMDIClient(FXWindow* parent, uint32_t options, int32_t x, int32_t y,
                                 int32_t w, int32_t h)
    : FXMDIClient(parent, options, x, y, w, h) {}

void FXRootMDIClient::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp()->getTheme();
    // A true answer means the theme has done the painting, so the default drawing is skipped. The
    // theme receives the client itself, while only the fallback gets the rectangle.
    if (theme != nullptr && theme->drawRootMDIClient(dc, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}
