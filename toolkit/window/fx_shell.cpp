/*
 * Gives top-level windows their shared behaviour: a default size and first focus on creation,
 * focus and stacking that follow the chain of owners, key routing, and help topics. Messages enter
 * through the map; keys and focus steps go to the composite first, and the shell acts only on what
 * it leaves. Owned shells are found among the root window's children by asking each one's owner
 * for its shell. Help entries sit in a table that is allocated with the first entry and freed with
 * the shell.
 */
#include "toolkit/window/fx_shell.h"

#include <algorithm>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"

namespace {

const FXMapEntry FXShellMap[] = {
    FXMAPFUNC(SEL_CONFIGURE, 0, FXShell::onConfigure),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXShell::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXShell::onKeyRelease),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXShell::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXShell::onFocusPrev),
    FXMAPFUNC(SEL_CHANGED, ID_REFRESH_CHANGE, FXShell::onChgRefresh),
    FXMAPFUNC(SEL_COMMAND, ID_OWNED_SHELLS, FXShell::onCmdOwnedShells),
    FXMAPFUNC(SEL_MODAL_STATE, 0, FXShell::onModalState),
    FXMAPFUNC(SEL_COMMAND, ID_SHELL_HELP, FXShell::onCmdShellHelp),
    FXMAPFUNC(SEL_COMMAND, ID_CONTEXT_HELP, FXShell::onCmdContextHelp),
    FXMAPFUNC(SEL_COMMAND, ID_GET_SHELL_TOPIC, FXShell::onCmdGetShellTopic),
};

}  // namespace

FXIMPLEMENT(FXShell, FXComposite, FXShellMap, ARRAYNUMBER(FXShellMap))

int32_t fxoffermnemonic(FXObject* sender, FXAccelTable* table, FXSelector selector, void* argument,
                        bool press) {
    // Key codes with this bit are not printable; a mnemonic is the plain character.
    constexpr uint32_t kUnprintable = 0x8000;
    // Without a table there is nothing to offer, and the event stays as it was.
    if (table == nullptr) {
        return 0;
    }
    auto* event = static_cast<FXEvent*>(argument);
    // A press counts as a mnemonic only if it yields a character above the space; a release is not
    // tested for text.
    const bool visible = !event->text.empty() && event->text[0] > u' ';
    if ((event->state & KEY_CONTROL_MASK) == 0 && (!press || visible)) {
        // The event is changed in place, so code 0x8061 becomes 0x61 with Alt set, and whoever
        // reads the event afterwards sees that too. With Control held both fields stay as they
        // are.
        event->code &= ~kUnprintable;
        event->state |= KEY_ALT_MASK;
    }
    return table->handle(sender, selector, argument) != 0 ? 1 : 0;
}

FXShell::FXShell(FXApp* app, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXComposite(app, nullptr, options, x, y, w, h) {}

// The owner supplies the app and so must not be null; a shell without an owner uses the other
// constructor.
FXShell::FXShell(FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXComposite(owner->getApp(), owner, options, x, y, w, h) {}

FXShell::~FXShell() {
    // The table is the shell's own and stays null if no help was ever added, which delete accepts.
    delete topics_;
    topics_ = nullptr;
}

void FXShell::create() {
    FXComposite::create();
    applyDecorations();
    if (surface() != nullptr) {
        GrSetWindowShadow(surface(), true);
    }
    // A width or height of 1 or less counts as not given. The width is settled first because the
    // default height is computed from it: 1 x 300 becomes the default width by 300.
    const int32_t w = getWidth() <= 1 ? getDefaultWidth() : getWidth();
    const int32_t h = getHeight() <= 1 ? getDefaultHeight(w) : getHeight();
    resize(w, h);
    // A focus child chosen before creation is kept.
    if (getFocusChild() != nullptr) {
        return;
    }
    // The window from findInitial() has priority; only if there is none does the loop take the
    // first child in list order that can have the focus.
    FXWindow* first = findInitial();
    for (FXWindow* child = getFirst(); first == nullptr && child != nullptr;
         child = child->getNext()) {
        if (child->canFocus()) {
            first = child;
        }
    }
    if (first != nullptr) {
        (void)first->handle(this, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
    }
}

void FXShell::setFocus() {
    // A hidden shell does not become the core's focus window, but gets FLAG_HELP all the same.
    if (shown()) {
        getApp()->core()->setFocusWindow(this);
    }
    setFlags(FLAG_HELP);
}

void FXShell::killFocus() {
    // The focus is taken from the inside out, child before shell.
    if (getFocusChild() != nullptr) {
        getFocusChild()->killFocus();
    }
    FXAppCore* core = getApp()->core();
    // Focus passes to the owner's shell only if this shell still holds it in the core. The core's
    // pointer is cleared first because setFocus() on a hidden owner shell does not replace it, and
    // it would go on naming this shell.
    if (core->getFocusWindow() == this && getOwner() != nullptr) {
        core->setFocusWindow(nullptr);
        if (FXWindow* shell = getOwner()->getShell()) {
            shell->setFocus();
        }
    }
    clearFlags(FLAG_HELP);
    setFlags(FLAG_UPDATE);
}

void FXShell::raise() {
    if (getOwner() != nullptr) {
        // Owners are raised first so that this shell ends up above them: if A owns B and B owns C,
        // raising C raises A, B, then C. The test against this stops a shell that is its own
        // owner's shell from recursing forever.
        if (FXWindow* shell = getOwner()->getShell(); shell != nullptr && shell != this) {
            shell->raise();
        }
    }
    FXComposite::raise();
}

void FXShell::recalc() {
    getApp()->core()->refresh(this);
    setFlags(FLAG_DIRTY);
}

// Follows the focus children down to the innermost window, which is the answer only if it really
// has the focus; otherwise the result is null.
FXWindow* FXShell::getFocus() {
    FXWindow* inner = this;
    while (inner->getFocusChild() != nullptr) {
        inner = inner->getFocusChild();
    }
    return inner->hasFocus() ? inner : nullptr;
}

uint32_t FXShell::getHelpTopic(FXWindow* window) {
    if (topics_ != nullptr) {
        // The search is by window, not by key. The map is ordered, so if several entries name the
        // same window the lowest key wins.
        for (const auto& [key, entry] : *topics_) {
            if (entry.window == window) {
                return static_cast<uint32_t>(entry.topic);
            }
        }
    }
    if (window != nullptr) {
        (void)window->handle(this, FXSEL(SEL_COMMAND, ID_QUERY_TIP), nullptr);
    }
    return 0;
}

// Does nothing here; create() calls it after the composite is created and before the size is
// settled.
void FXShell::applyDecorations() {}

void FXShell::clampToRoot(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    const FXWindow* root = getApp()->core()->getRootWindow();
    if (root == nullptr) {
        return;
    }
    // The order matters: the size is cut to the root's first, so moving the right or bottom edge
    // back in cannot make x or y negative. On a root 640 wide at 0, x 600 with w 100 gives x 540,
    // and x -20 with w 800 gives x 0 with w 640.
    w = std::min(w, root->getWidth());
    h = std::min(h, root->getHeight());
    x = std::max(x, root->getX());
    y = std::max(y, root->getY());
    if (x + w > root->getWidth()) {
        x = root->getWidth() - w;
    }
    if (y + h > root->getHeight()) {
        y = root->getHeight() - h;
    }
}

// A topic of -1 makes onCmdShellHelp() show nothing.
void FXShell::setHelpTopic(int32_t topic) {
    topic_ = topic;
}

FXShell::HelpEntry& FXShell::helpEntry(int32_t key) {
    if (topics_ == nullptr) {
        topics_ = new std::map<int32_t, HelpEntry>;
    }
    // An unknown key gets a new entry, a known one its existing entry, so addHelpTopic() and
    // addHelpEntry() with the same key fill one entry together, the later call setting its window.
    return (*topics_)[key];
}

void FXShell::addHelpTopic(int32_t key, FXWindow* window, int32_t topic) {
    HelpEntry& entry = helpEntry(key);
    entry.window = window;
    entry.topic = topic;
}

void FXShell::addHelpEntry(int32_t key, FXWindow* window, const FXString& text) {
    HelpEntry& entry = helpEntry(key);
    entry.window = window;
    entry.text = text;
}

void FXShell::setHelpEntry(int32_t key, const FXString& text) {
    if (topics_ == nullptr) {
        return;
    }
    // Changes existing entries only; an unknown key is ignored, not added.
    if (auto entry = topics_->find(key); entry != topics_->end()) {
        entry->second.text = text;
    }
}

FXString FXShell::getHelpText(FXWindow* window) {
    if (topics_ != nullptr) {
        for (const auto& [key, entry] : *topics_) {
            // Entries without text are passed over: if key 3 holds only a topic and key 7 a text
            // for the same window, the text of key 7 is returned.
            if (entry.window == window && !entry.text.empty()) {
                return entry.text;
            }
        }
    }
    return FXString();
}

void FXShell::changeHelpTopic(int32_t key, int32_t topic) {
    if (topics_ == nullptr) {
        return;
    }
    // As with setHelpEntry(), an unknown key adds nothing.
    if (auto entry = topics_->find(key); entry != topics_->end()) {
        entry->second.topic = topic;
    }
}

int32_t FXShell::onConfigure(FXObject*, FXSelector selector, void* argument) {
    (void)forward(selector, argument);
    const auto* event = static_cast<const FXEvent*>(argument);
    storePosition(event->rect_x, event->rect_y);
    // The size is written straight to the fields, without resize(), as the event reports a size
    // rather than asking for one. A mere move stores the position and skips the layout.
    if (event->rect_w != getWidth() || event->rect_h != getHeight()) {
        width_ = event->rect_w;
        height_ = event->rect_h;
        layout();
    }
    return 1;
}

// Return and keypad Enter that the composite's routing left go to the default window; the
// answer stays the composite's.
int32_t FXShell::routeKey(FXObject* sender, FXSelector selector, void* argument) {
    const int32_t answer = FXSELTYPE(selector) == SEL_KEY_PRESS
                               ? FXComposite::onKeyPress(sender, selector, argument)
                               : FXComposite::onKeyRelease(sender, selector, argument);
    if (answer != 0) {
        return answer;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    // Reached only if the composite answered 0, so an Enter that was already taken does not also
    // trigger the default window. Press and release both come this way.
    if (event->code == KEY_Return || event->code == KEY_KP_Enter) {
        if (FXWindow* d = findDefault()) {
            (void)d->handle(this, selector, argument);
        }
    }
    return 0;
}

int32_t FXShell::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    return routeKey(sender, selector, argument);
}

int32_t FXShell::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    return routeKey(sender, selector, argument);
}

// Past the last child that takes the focus the walk starts again at the first (backward: at the
// last), so Tab cycles through the shell.
int32_t FXShell::wrapFocus(FXObject* sender, FXSelector selector, void* argument, bool forward) {
    auto walk = [&] {
        return forward ? FXComposite::onFocusNext(sender, selector, argument)
                       : FXComposite::onFocusPrev(sender, selector, argument);
    };
    if (walk() != 0) {
        return 1;
    }
    // With no focus child the first walk had no position to start after, so a second one would
    // find nothing new.
    if (getFocusChild() == nullptr) {
        return 0;
    }
    // Dropping the focus child lets the second walk start from the end of the list: with children
    // A and B and the focus on B, Tab finds nothing after B, then lands on A.
    getFocusChild()->killFocus();
    return walk();
}

int32_t FXShell::onFocusNext(FXObject* sender, FXSelector selector, void* argument) {
    return wrapFocus(sender, selector, argument, true);
}

int32_t FXShell::onFocusPrev(FXObject* sender, FXSelector selector, void* argument) {
    return wrapFocus(sender, selector, argument, false);
}

int32_t FXShell::onChgRefresh(FXObject* sender, FXSelector selector, void* argument) {
    if ((flags() & FLAG_SELF_UPDATE) != 0) {
        // The argument is a number carried in the pointer, not an address.
        sendUpdate(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
        return 1;
    }
    return FXWindow::onChgRefresh(sender, selector, argument);
}

int32_t FXShell::onCmdOwnedShells(FXObject*, FXSelector, void* argument) {
    // The argument carries one of the OWNED_ codes in the pointer's value and is never
    // dereferenced.
    const auto code = reinterpret_cast<uintptr_t>(argument);
    FXWindow* root = getApp()->core()->getRootWindow();
    FXWindow* shell = getShell();
    if (root == nullptr) {
        return 0;
    }
    for (FXWindow* child = root->getFirst(); child != nullptr; child = child->getNext()) {
        // Matches direct ownership only: a shell whose owner lies in another owned shell is
        // skipped here.
        if (child->getOwner() == nullptr || child->getOwner()->getShell() != shell) {
            continue;
        }
        switch (code) {
            case OWNED_HIDE:
                if (child->shown()) {
                    child->hide();
                    // Marks only shells that were visible, so OWNED_SHOW brings back just those
                    // and leaves alone any that were hidden already.
                    child->setFlags(FLAG_OWNER_HIDDEN);
                }
                break;
            case OWNED_SHOW:
                if ((child->flags() & FLAG_OWNER_HIDDEN) != 0) {
                    child->clearFlags(FLAG_OWNER_HIDDEN);
                    child->show();
                }
                break;
            case OWNED_DESTROY:
                child->destroy();
                break;
            case OWNED_RAISE:
                child->raise();
                break;
            case OWNED_SELECT:
                (void)child->handle(this, FXSEL(SEL_SELECTED, 0), nullptr);
                break;
            case OWNED_DESELECT:
                (void)child->handle(this, FXSEL(SEL_DESELECTED, 0), nullptr);
                break;
            default:
                break;
        }
    }
    return 0;
}

// When a modal loop for this shell ends, its owner's shell comes back to the top, unless that is
// the root or a window that stays above everything anyway.
int32_t FXShell::onModalState(FXObject*, FXSelector, void* argument) {
    // A null argument marks the end of the loop; anything else, or a shell without an owner,
    // leaves the stacking as it is.
    if (argument != nullptr || getOwner() == nullptr) {
        return 1;
    }
    FXWindow* shell = getOwner()->getShell();
    if (shell != nullptr && shell->surface() != nullptr && shell->getParent() != nullptr &&
        !shell->doesSaveUnder()) {
        shell->raise();
    }
    return 1;
}

int32_t FXShell::onCmdShellHelp(FXObject*, FXSelector, void*) {
    // Asked by message instead of reading topic_, so a derived class can answer with a topic of
    // its own through its map.
    const int32_t topic = handle(this, FXSEL(SEL_COMMAND, ID_GET_SHELL_TOPIC), nullptr);
    if (topic == -1) {
        return 0;
    }
    FXHelpRequest request;
    request.kind = 0;
    request.topic = static_cast<uint32_t>(topic);
    request.shell = getShell();
    (void)getApp()->showHelp(&request);
    return 0;
}

int32_t FXShell::onCmdContextHelp(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXShell::onCmdGetShellTopic(FXObject*, FXSelector, void*) {
    // The return value is the topic itself, not a sign that the message was handled.
    return topic_;
}
