// FXTopWindow: construction, the frame's life with the window's, showing, hiding, focus,
// stacking, geometry through the frame, decorations and the message map.
#include "toolkit/window/fx_top_window.h"

#include <algorithm>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"

namespace {

// Both hot key entries share one id for all keys; onHotKeyPress tells F1 from the menu keys by the
// event's code.
const FXMapEntry FXTopWindowMap[] = {
    FXMAPFUNC(SEL_CLOSE, 0, FXTopWindow::onClose),
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXTopWindow::onFocusRight),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXTopWindow::onFocusLeft),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXTopWindow::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXTopWindow::onFocusUp),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXTopWindow::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, ID_MINIMIZE, FXTopWindow::onCmdMinimize),
    FXMAPFUNC(SEL_COMMAND, ID_RESTORE, FXTopWindow::onCmdRestore),
    FXMAPFUNC(SEL_COMMAND, ID_MAXIMIZE, FXTopWindow::onCmdMaximize),
    FXMAPFUNC(SEL_COMMAND, ID_CONTEXT_MENU, FXTopWindow::onCmdContextMenu),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXTopWindow::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXTopWindow::onHotKeyRelease),
};

// The hot keys: Alt+Space and Menu open the frame's menu, F1 asks for help.
constexpr uint32_t HOTKEY_ALT_SPACE = fxmakehotkey(KEY_ALT_MASK, KEY_space);

// A pointer with all bits set, distinct from null. The destructor leaves it in the icon slots and
// also tests the accelerator table against it before deleting.
template <class T>
T* Invalid() {
    return reinterpret_cast<T*>(~uintptr_t{0});
}

}  // namespace

FXIMPLEMENT_ABSTRACT(FXTopWindow, FXShell, FXTopWindowMap, ARRAYNUMBER(FXTopWindowMap))

FXTopFrameMaker& FXTopWindowCore::frameMaker() {
    // Handed out by reference, so the code that supplies the frames installs its maker by
    // assigning to the result. Being local to the function, it is ready even when that happens
    // during static initialization. It stays null until then, and create() reports an error if it
    // is still null.
    static FXTopFrameMaker maker = nullptr;
    return maker;
}

FXWindowMenuMaker& FXTopWindowCore::windowMenuMaker() {
    // Unlike the frame maker, this one may stay null: getWindowMenu() then returns whatever the
    // application core holds, which can be null.
    static FXWindowMenuMaker maker = nullptr;
    return maker;
}

// The menu is made on the first request and kept in the application's core, so all top windows of
// the application share one. destroy() relies on this when it compares a frame's menu with the
// shared one.
FXWindow* FXTopWindowCore::getWindowMenu() const {
    FXApp* app = owner->getApp();
    FXAppCore* core = app->core();
    if (core->getWindowMenu() == nullptr && windowMenuMaker() != nullptr) {
        core->setWindowMenu(windowMenuMaker()(app));
    }
    return core->getWindowMenu();
}

FXTopWindow::FXTopWindow() {
    // topCore() casts the core without a check, so every constructor has to put an FXTopWindowCore
    // in place before anything asks for the frame or the content. The other two constructors do it
    // through init().
    replaceCore(new FXTopWindowCore(this, *core_));
    pending_ = FXTopPlacement{};
}

FXTopWindow::FXTopWindow(FXApp* app, const FXString& title, FXIcon* icon, FXIcon* miniIcon,
                         uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                         int32_t hspacing, int32_t vspacing)
    : FXSpacedWindow(FXPackInsets{padleft, padright, padtop, padbottom, hspacing, vspacing}, app,
                     options, x, y, w, h) {
    init(title, icon, miniIcon, x, y, w, h);
}

FXTopWindow::FXTopWindow(FXWindow* owner, const FXString& title, FXIcon* icon, FXIcon* miniIcon,
                         uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                         int32_t hspacing, int32_t vspacing)
    : FXSpacedWindow(FXPackInsets{padleft, padright, padtop, padbottom, hspacing, vspacing}, owner,
                     options, x, y, w, h) {
    init(title, icon, miniIcon, x, y, w, h);
    // Only a window with an owner takes the Menu key as well; Alt+Space and F1 are added by init()
    // for both kinds.
    addHotKey(KEY_Menu);
}

void FXTopWindow::init(const FXString& title, FXIcon* icon, FXIcon* miniIcon, int32_t x, int32_t y,
                       int32_t w, int32_t h) {
    replaceCore(new FXTopWindowCore(this, *core_));
    title_ = title;
    icon_ = icon;
    miniIcon_ = miniIcon;
    // The window owns this table, and the destructor deletes whichever table is set at that time.
    // A table put in its place is therefore deleted too.
    setAccelTable(new FXAccelTable);
    // The state NONE means that no placement is waiting; the requested geometry is only recorded
    // here. create() and showPlacement() act on pending_ once its state is something else.
    pending_ =
        FXTopPlacement{FXTopPlacement::NONE, static_cast<int16_t>(x), static_cast<int16_t>(y),
                       static_cast<int16_t>(w), static_cast<int16_t>(h)};
    addHotKey(HOTKEY_ALT_SPACE);
    addHotKey(KEY_F1);
}

FXTopWindow::~FXTopWindow() {
    // The frame holds the surface's parent: the surface goes first, then the frame.
    if (frame() != nullptr) {
        destroy();
    }
    FXAccelTable* table = getAccelTable();
    if (table != Invalid<FXAccelTable>()) {
        delete table;
    }
    // Cleared so that the base destructors, which run after this one, do not find the deleted
    // table. The icons are not deleted here; they remain with whoever made them.
    setAccelTable(nullptr);
    icon_ = Invalid<FXIcon>();
    miniIcon_ = Invalid<FXIcon>();
}

FXTopWindowCore* FXTopWindow::topCore() const {
    // Valid only because each constructor has replaced the core it got from the base class.
    return static_cast<FXTopWindowCore*>(drawableCore());
}

FXTopFrame* FXTopWindow::frame() const {
    return topCore()->frame;
}

FXWindow* FXTopWindow::contentWindow() const {
    return topCore()->content;
}

// Asks the window that holds the frame to lay itself out again after the frame was moved, resized
// or hidden. Does nothing before the frame exists or when it has no parent.
void FXTopWindow::frameMoved() {
    if (frame() != nullptr && frame()->frameWindow()->getParent() != nullptr) {
        frame()->frameWindow()->getParent()->recalc();
    }
}

void FXTopWindow::create() {
    // The frame is built only while there is no surface. A second create() skips this block but
    // still runs the base class's create and hands the title and mini icon to the frame again.
    if (surface() == nullptr) {
        // The flag outlives destroy() as far as this class is concerned, so a window whose
        // settings are marked as loaded does not read them again when it is recreated.
        if ((topCore()->state & FXWindowCore::SETTINGS_LOADED) == 0) {
            loadSettings();
        }
        FXTopFrameMaker maker = FXTopWindowCore::frameMaker();
        if (maker == nullptr) {
            fxerror("%s::create: no frame for top windows.\n", getClassName());
        }
        FXWindow* menu = topCore()->getWindowMenu();
        FXTopFrame* made = maker(this);
        // Frame and content are set together, here and in disposeFrame(), so one is never present
        // without the other. They are stored before the frame's window is created, so that frame()
        // already answers during that call.
        topCore()->frame = made;
        topCore()->content = made->contentWindow();
        made->setWindowMenu(menu);
        made->frameWindow()->create();
        // A window destroyed while shown is still marked shown, and showing it again does
        // nothing: its new frame is shown here, or the window would stay behind a hidden frame
        // (a dialog executed after that would run its modal loop with nothing on the screen).
        if (shown()) {
            made->frameWindow()->show();
        }
        setFlags(FLAG_CREATED);
        // The top window draws on the content window's surface instead of making its own. From
        // here on surface() is not null, which is the test the other methods use for a created
        // window.
        xid_ = made->contentWindow()->surface();
        if (surface() == nullptr) {
            fxerror("%s::create: unable to create window.\n", getClassName());
        }
        // Events of the content's surface are the top window's.
        surface()->owner = this;
        // Focus may have been taken before the frame existed, when setFocus() could tell only the
        // window itself. The frame is told now, so that it agrees with the focus state.
        if (hasFocus()) {
            (void)made->frameWindow()->handle(this, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        }
        // A placement that was waiting for a frame can be applied now.
        if (pending_.state != FXTopPlacement::NONE) {
            setPlacement(pending_, false);
        }
    }
    FXShell::create();
    // The frame casts the shadow, not the content inside it.
    GrSetWindowShadow(surface(), false);
    for (FXIcon* icon : {icon_, miniIcon_}) {
        if (icon != nullptr) {
            icon->create();
        }
    }
    // setTitle() only stores the text while there is no frame, so it is passed on here. An empty
    // title is not passed on.
    if (!title_.empty()) {
        frame()->setTitle(title_);
    }
    if (miniIcon_ != nullptr) {
        frame()->setIcon(miniIcon_);
    }
}

void FXTopWindow::detach() {
    FXShell::detach();
    for (FXIcon* icon : {icon_, miniIcon_}) {
        if (icon != nullptr) {
            icon->detach();
        }
    }
}

void FXTopWindow::destroy() {
    // Makes a repeated destroy() harmless, including the one from the destructor.
    if (surface() == nullptr) {
        return;
    }
    FXShell::destroy();
    // A menu of the frame's own (not the shared one) goes with the frame.
    if (FXTopFrame* own = frame()) {
        FXWindow* menu = own->getWindowMenu();
        // The shared menu belongs to the application and serves other windows, so it must survive.
        // Any other menu is taken off the frame before it is deleted, so that the frame is not
        // left with a dangling pointer when it is disposed of.
        if (menu != nullptr && menu != getApp()->core()->getWindowMenu()) {
            own->setWindowMenu(nullptr);
            menu->destroy();
            delete menu;
        }
    }
    disposeFrame();
}

void FXTopWindow::disposeFrame() {
    FXTopFrame* gone = frame();
    if (gone == nullptr) {
        return;
    }
    // Read first, because the frame may be gone once it has handled SEL_DISPOSE. The core's
    // pointers are cleared before that message too, so a call arriving while it runs finds no
    // frame instead of a dying one.
    FXWindow* parent = gone->frameWindow()->getParent();
    topCore()->frame = nullptr;
    topCore()->content = nullptr;
    (void)gone->frameWindow()->handle(this, FXSEL(SEL_DISPOSE, 0), nullptr);
    if (parent != nullptr) {
        parent->recalc();
    }
}

int32_t FXTopWindow::minimumWidth() {
    // Without a surface the contents are not measured and the limit is 1.
    return surface() != nullptr ? getWidthForHeight(getHeight()) : 1;
}

int32_t FXTopWindow::minimumHeight() {
    return surface() != nullptr ? getMinimumHeight() : 1;
}

void FXTopWindow::resize(int32_t w, int32_t h) {
    // A dirty window goes on even at an unchanged size, because it still has a layout to do.
    if ((flags() & FLAG_DIRTY) == 0 && w == getWidth() && h == getHeight()) {
        return;
    }
    // Sizes below the minimum are raised, not refused: a request for 10 with a minimum of 80
    // stores 80. Before creation the sizes are only stored, and create() works with what is here.
    width_ = std::max(w, minimumWidth());
    height_ = std::max(h, minimumHeight());
    if (surface() == nullptr) {
        return;
    }
    frame()->placeAroundContent(getX(), getY(), width_, height_);
    frameMoved();
    update();
    if (width_ >= 2 && height_ >= 1) {
        layout();
    }
}

void FXTopWindow::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    if ((flags() & FLAG_DIRTY) == 0 && x == getX() && y == getY() && w == getWidth() &&
        h == getHeight()) {
        return;
    }
    storePosition(x, y);
    const int32_t ow = width_;
    const int32_t oh = height_;
    width_ = std::max(w, minimumWidth());
    height_ = std::max(h, minimumHeight());
    if (surface() == nullptr) {
        return;
    }
    frame()->placeAroundContent(x, y, width_, height_);
    frameMoved();
    // Compares the sizes after the minimum was applied, so a mere move, or a request raised back
    // to the old size, causes no layout here.
    if (width_ > 1 && height_ > 0 && (width_ != ow || height_ != oh)) {
        layout();
    }
}

void FXTopWindow::move(int32_t x, int32_t y) {
    if (x == getX() && y == getY()) {
        return;
    }
    storePosition(x, y);
    if (surface() != nullptr) {
        // The frame is placed from the content's rectangle, so the unchanged size is passed along
        // with the new position.
        frame()->placeAroundContent(x, y, getWidth(), getHeight());
        frameMoved();
    }
}

void FXTopWindow::show() {
    showPlacement(PLACEMENT_OWNER);
}

void FXTopWindow::showPlacement(int32_t placement) {
    // A placement already waiting wins over the one asked for: place() runs only when none is
    // pending.
    if (placement != PLACEMENT_DEFAULT && pending_.state == FXTopPlacement::NONE) {
        place(placement);
    }
    if (!shown()) {
        if (frame() != nullptr) {
            frame()->frameWindow()->show();
        }
        setFocus();
        // setFocus() sends messages whose handlers may already have shown this window, so shown()
        // is asked again before the pending placement is applied.
        if (!shown() && placement != PLACEMENT_DEFAULT && pending_.state != FXTopPlacement::NONE) {
            // Copied and then marked as used before it is applied, so that a nested call does not
            // apply it a second time. The copy keeps the original state, which setPlacement()
            // needs.
            const FXTopPlacement pending = pending_;
            pending_.state = FXTopPlacement::NONE;
            setPlacement(pending, true);
        }
    }
    // Laid out first, so that the surface is mapped now: the update pass would otherwise show
    // the window again later, and showing places it over its owner.
    if (surface() != nullptr && (flags() & FLAG_DIRTY) != 0 && getWidth() > 1 && getHeight() > 0) {
        layout();
    }
    FXComposite::show();
    // PLACEMENT_DEFAULT shows the window without placing it and without changing the stacking
    // order.
    if (placement != PLACEMENT_DEFAULT) {
        raise();
    }
}

void FXTopWindow::hide() {
    if (!shown()) {
        return;
    }
    // Focus is given up while the window still counts as shown, so the focus-out handlers run
    // before the flag changes.
    killFocus();
    clearFlags(FLAG_SHOWN);
    if (surface() != nullptr && frame() != nullptr) {
        frame()->frameWindow()->hide();
        frameMoved();
    }
}

void FXTopWindow::setFocus() {
    FXAppCore* core = getApp()->core();
    // Also ends the recursion when a focus handler calls setFocus() again, since the window is
    // recorded before the messages go out.
    if (core->getFocusWindow() == this) {
        return;
    }
    // The old holder hears of its loss before the new one is recorded. If it is a top window, its
    // killFocus() sets the core's focus window to null; doing this after the next step would find
    // another window recorded and return early.
    if (FXWindow* old = core->getFocusWindow()) {
        old->killFocus();
    }
    core->setFocusWindow(this);
    (void)handle(this, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    // The window hears of the change first, then the frame. With no frame yet, create() passes the
    // news on.
    if (surface() != nullptr && frame() != nullptr) {
        (void)frame()->frameWindow()->handle(this, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    }
}

void FXTopWindow::killFocus() {
    FXAppCore* core = getApp()->core();
    // Keeps a window without the focus from taking it away from the one that has it.
    if (core->getFocusWindow() != this) {
        return;
    }
    core->setFocusWindow(nullptr);
    (void)handle(this, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
    if (surface() != nullptr && frame() != nullptr) {
        (void)frame()->frameWindow()->handle(this, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
    }
}

void FXTopWindow::raise() {
    if (surface() != nullptr && frame() != nullptr) {
        frame()->frameWindow()->raise();
    }
}

void FXTopWindow::lower() {
    if (surface() != nullptr && frame() != nullptr) {
        frame()->frameWindow()->lower();
    }
}

void FXTopWindow::setPopupActive(bool active) {
    if (active) {
        setFlags(FLAG_POPUP_ACTIVE);
    } else {
        clearFlags(FLAG_POPUP_ACTIVE);
    }
}

void FXTopWindow::contentToFrame(FXRectangle& rectangle) {
    // Without a frame the rectangle is left as it was.
    if (frame() != nullptr) {
        frame()->contentToFrame(rectangle);
    }
}

// Maximizing, minimizing and restoring are requests sent to the frame, which holds the state;
// isMaximized() and isMinimized() ask it back. Before creation the requests are dropped, not
// remembered.
void FXTopWindow::maximize() {
    if (surface() != nullptr && frame() != nullptr) {
        (void)frame()->frameWindow()->handle(this, FXSEL(SEL_COMMAND, ID_FRAME_MAXIMIZE), nullptr);
    }
}

void FXTopWindow::minimize() {
    if (surface() != nullptr && frame() != nullptr) {
        (void)frame()->frameWindow()->handle(this, FXSEL(SEL_COMMAND, ID_FRAME_MINIMIZE), nullptr);
    }
}

void FXTopWindow::restore() {
    if (surface() != nullptr && frame() != nullptr) {
        (void)frame()->frameWindow()->handle(this, FXSEL(SEL_COMMAND, ID_FRAME_RESTORE), nullptr);
    }
}

bool FXTopWindow::isMaximized() const {
    return surface() != nullptr && frame() != nullptr && frame()->isFull();
}

bool FXTopWindow::isMinimized() const {
    return surface() != nullptr && frame() != nullptr && frame()->isMinimized();
}

void FXTopWindow::applyDecorations() {
    if (frame() != nullptr) {
        frame()->setDecorations(getOptions() & DECOR_MASK);
    }
}

void FXTopWindow::setTitle(const FXString& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    // An empty title is stored but not passed to the frame, as in create().
    if (surface() != nullptr && frame() != nullptr && !title_.empty()) {
        frame()->setTitle(title_);
    }
}

void FXTopWindow::setIcon(FXIcon* icon) {
    if (icon == icon_) {
        return;
    }
    icon_ = icon;
    showMiniIcon();
}

void FXTopWindow::setMiniIcon(FXIcon* icon) {
    if (icon == miniIcon_) {
        return;
    }
    miniIcon_ = icon;
    showMiniIcon();
}

// The frame is given the mini icon and not the large one, also after setIcon(). The icon is
// created first because it may have been set after the window's own create(), which creates only
// the icons it finds then.
void FXTopWindow::showMiniIcon() {
    if (surface() != nullptr && frame() != nullptr && miniIcon_ != nullptr) {
        miniIcon_->create();
        frame()->setIcon(miniIcon_);
    }
}

void FXTopWindow::setDecorations(uint32_t decorations) {
    if (changeOptions(DECOR_MASK, decorations)) {
        if (surface() != nullptr) {
            applyDecorations();
        }
        // The layout is marked for renewal even without a surface, so the new options count once
        // the window is created.
        recalc();
    }
}

void FXTopWindow::save(FXStream& store) const {
    // load() has to read in this same order: base, title, icon, mini icon, then pads and spacings.
    // The pending placement is not written here.
    FXShell::save(store);
    store << title_;
    store.saveObject(icon_);
    store.saveObject(miniIcon_);
    savePadsAndSpacings(store);
}

void FXTopWindow::load(FXStream& store) {
    FXShell::load(store);
    store >> title_;
    // A reference that names something other than an icon leaves the slot empty.
    for (FXIcon** slot : {&icon_, &miniIcon_}) {
        fxloadlink(store, *slot, &FXIcon::metaClass);
    }
    loadPadsAndSpacings(store);
}

int32_t FXTopWindow::onClose(FXObject*, FXSelector, void*) {
    // The target may keep the window open by returning a nonzero value. With no target, or with 0
    // as the answer, the window is hidden and not destroyed, so it can be shown again.
    if (getTarget() == nullptr ||
        getTarget()->handle(this, FXSEL(SEL_CLOSE, getSelector()), nullptr) == 0) {
        hide();
    }
    return 1;
}

int32_t FXTopWindow::onFocusRight(FXObject*, FXSelector selector, void* argument) {
    // The first flag chooses the horizontal axis and the second the forward direction: right is
    // (true, true), left (true, false), down (false, true) and up (false, false).
    return FXPackFocusToward(this, selector, argument, true, true);
}
int32_t FXTopWindow::onFocusLeft(FXObject*, FXSelector selector, void* argument) {
    return FXPackFocusToward(this, selector, argument, true, false);
}
int32_t FXTopWindow::onFocusDown(FXObject*, FXSelector selector, void* argument) {
    return FXPackFocusToward(this, selector, argument, false, true);
}
int32_t FXTopWindow::onFocusUp(FXObject*, FXSelector selector, void* argument) {
    return FXPackFocusToward(this, selector, argument, false, false);
}

int32_t FXTopWindow::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    const auto* text = static_cast<const FXString*>(argument);
    // A null argument counts as an empty title.
    setTitle(text != nullptr ? *text : FXString());
    return 1;
}

int32_t FXTopWindow::onCmdMinimize(FXObject*, FXSelector, void*) {
    minimize();
    return 1;
}

int32_t FXTopWindow::onCmdRestore(FXObject*, FXSelector, void*) {
    restore();
    return 1;
}

int32_t FXTopWindow::onCmdMaximize(FXObject*, FXSelector, void*) {
    maximize();
    return 1;
}

// A context menu asked for from inside goes to the focused child first; the frame's window menu
// answers the rest.
int32_t FXTopWindow::onCmdContextMenu(FXObject* sender, FXSelector selector, void* argument) {
    // The hot key handler sends this command with the window itself as sender. That skips the
    // search through the children and goes straight to the frame's menu.
    if (sender != this && FXComposite::onCmdContextMenu(sender, selector, argument) != 0) {
        return 1;
    }
    if (frame() == nullptr) {
        // Zero reports the command as not handled.
        return 0;
    }
    return frame()->frameWindow()->handle(this, FXSEL(SEL_COMMAND, ID_FRAME_CONTEXT_MENU), nullptr);
}

int32_t FXTopWindow::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // A null event is treated like a menu key, not like F1.
    if (event != nullptr && event->code == KEY_F1) {
        FXWindow* inner = this;
        // Follows the focus chain to its end: with a panel focused here and a text field focused
        // in the panel, the field is asked for help first. If it returns 0, the window sends
        // itself the general help command.
        while (inner->getFocusChild() != nullptr) {
            inner = inner->getFocusChild();
        }
        if (inner->handle(this, FXSEL(SEL_COMMAND, ID_CONTEXT_HELP), nullptr) != 0) {
            return 1;
        }
        (void)handle(this, FXSEL(SEL_COMMAND, ID_SHELL_HELP), nullptr);
        return 1;
    }
    (void)handle(this, FXSEL(SEL_COMMAND, ID_CONTEXT_MENU), nullptr);
    return 1;
}

int32_t FXTopWindow::onHotKeyRelease(FXObject*, FXSelector, void*) {
    // The release is claimed as handled, as its press was, though nothing is left to do.
    return 1;
}
