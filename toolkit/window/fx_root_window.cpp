/*
 * Ties the toolkit's root window to the graphics layer's screen window. The constructor has the
 * installed maker build the client and registers it with the app core, so the maker must be set
 * before a root is constructed. create() takes over the screen surface; create() and resize() both
 * read the size from its rectangle and stretch the client to match. destroy() gives the surface up
 * again, and the destructor clears the core's pointers.
 */
#include "toolkit/window/fx_root_window.h"

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"

namespace {

// The ids of the MDI client's commands (next, previous, tilings, cascade, close, the window
// list and the menu-bar buttons of a maximized child).
constexpr uint32_t kFirstClientId = 41;
constexpr uint32_t kLastClientId = 54;
// The root MDI client's colour behind the frames.
constexpr FXColor kDesktopColor = 0xffa56e3a;

FXWindow* MakeRootWindow(FXApp* app) {
    return new FXRootWindow(app, app->getDefaultVisual());
}

// The initializer fills the root window hook during static initialization; the bool exists only to
// make it run.
[[maybe_unused]] const bool kMakerFilled = [] {
    fxappmakers().rootWindow = &MakeRootWindow;
    return true;
}();

}  // namespace

FXIMPLEMENT(FXRootWindow, FXComposite, nullptr, 0)

FXRootClientMaker& FXRootWindow::clientMaker() {
    // Built on first use, so another file's static initializer can install a maker through the
    // reference whatever the initialization order.
    static FXRootClientMaker maker = nullptr;
    return maker;
}

FXRootWindow::FXRootWindow(FXApp* app, FXVisual* visual) : FXComposite(app, visual) {
    if (clientMaker() != nullptr) {
        client_ = clientMaker()(this);
        // Children start hidden; the desktop behind the frames is always there.
        client_->setFlags(FLAG_SHOWN);
        app->core()->setRootMDIClient(client_);
        client_->setBackColor(kDesktopColor);
    }
}

FXRootWindow::~FXRootWindow() {
    xid_ = nullptr;
    if (getApp() != nullptr) {
        FXAppCore* core = getApp()->core();
        core->setWindowMenu(nullptr);
        // Cleared only if the core still holds this root's client, since another root may have
        // registered its own meanwhile.
        if (core->getRootMDIClient() == client_) {
            core->setRootMDIClient(nullptr);
        }
    }
}

int32_t FXRootWindow::onDefault(FXObject* sender, FXSelector selector, void* argument) {
    const uint32_t type = FXSELTYPE(selector);
    const uint32_t id = FXSELID(selector);
    // Both ends count: SEL_COMMAND with id 54 goes to the client, while id 55, or id 45 with
    // SEL_CHANGED, gets 0.
    if (client_ != nullptr && (type == SEL_UPDATE || type == SEL_COMMAND) && id >= kFirstClientId &&
        id <= kLastClientId) {
        return client_->handle(sender, selector, argument);
    }
    return 0;
}

void FXRootWindow::fitClient() {
    if (client_ != nullptr) {
        client_->resize(width_, height_);
    }
}

void FXRootWindow::create() {
    if (isCreated()) {
        return;
    }
    FXDrawable::create();
    setFlags(FLAG_CREATED);
    xid_ = GrRootWindow();
    surface()->owner = this;
    width_ = surface()->rect.x2 - surface()->rect.x1;
    height_ = surface()->rect.y2 - surface()->rect.y1;
    fitClient();
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->create();
    }
}

void FXRootWindow::detach() {
    FXDrawable::detach();
    if (isCreated()) {
        for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
            child->detach();
        }
        xid_ = nullptr;
        clearFlags(FLAG_CREATED);
    }
}

void FXRootWindow::destroy() {
    if (!isCreated()) {
        return;
    }
    // The shells above the client go first, the client with its frames last.
    if (client_ != nullptr && client_ != getLast()) {
        // Children client, shell become shell, client, so the loop below reaches the client last.
        client_->linkAfter(getLast());
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->destroy();
    }
    surface()->owner = nullptr;
    xid_ = nullptr;
    clearFlags(FLAG_CREATED);
}

// On a 640 x 480 screen resize(320, 200) still gives 640 x 480; before create() there is no
// surface to read, so nothing happens.
void FXRootWindow::resize(int32_t, int32_t) {
    if (!isCreated()) {
        return;
    }
    width_ = surface()->rect.x2 - surface()->rect.x1;
    height_ = surface()->rect.y2 - surface()->rect.y1;
    fitClient();
}

void FXRootWindow::layout() {
    clearFlags(FLAG_DIRTY);
}

int32_t FXRootWindow::getDefaultWidth() {
    // Asks the graphics layer rather than surface(), so the answer does not depend on create().
    return GrRootWindow()->rect.x2 - GrRootWindow()->rect.x1;
}

int32_t FXRootWindow::getDefaultHeight(int32_t) {
    return GrRootWindow()->rect.y2 - GrRootWindow()->rect.y1;
}

void FXRootWindow::recalc() {
    FXWindow::recalc();
    getApp()->core()->refresh(this);
    setFlags(FLAG_DIRTY);
}
