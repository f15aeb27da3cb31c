/*
 * Keeps the graphics-layer handle, the size and the visual that windows and images build on. A
 * non-null xid_ means created, and setters that must come before creation test it and end the
 * program otherwise. Creating or detaching a drawable passes the call on to the visual in its
 * core, while the drawable's own handle is left to derived classes. Each save() and its load()
 * handle their fields in the same order, base class first.
 */
#include "toolkit/app/fx_id.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"

FXIMPLEMENT_ABSTRACT(FXId, FXObject, nullptr, 0)
FXIMPLEMENT_ABSTRACT(FXDrawable, FXId, nullptr, 0)
FXIMPLEMENT(FXVisual, FXId, nullptr, 0)

void FXId::save(FXStream& store) const {
    FXObject::save(store);
    store.saveObject(app_);
}

void FXId::load(FXStream& store) {
    FXObject::load(store);
    fxloadlink(store, app_, &FXApp::metaClass);
}

void FXId::keepHandle(void* made, const char* kind) {
    if (made == nullptr) {
        fxerror("%s::create: unable to create %s.\n", getClassName(), kind);
    }
    // Reached with a non-null handle, since fxerror() ends the program.
    xid_ = made;
}

// Runs after the derived destructors, so those can still use app_, as FXImage's does to find the
// default visual.
FXId::~FXId() {
    app_ = reinterpret_cast<FXApp*>(~uintptr_t{0});
}

FXDrawableCore::FXDrawableCore(FXDrawable* owner, FXVisual* visual)
    : owner(owner), visual(visual) {}

// Carries the visual over by pointer when a derived core replaces the plain one; neither core
// deletes it.
FXDrawableCore::FXDrawableCore(FXDrawable* owner, const FXDrawableCore& other)
    : owner(owner), visual(other.visual) {}

FXDrawable::FXDrawable() : core_(new FXDrawableCore(this)) {}

FXDrawable::FXDrawable(FXApp* app, int32_t w, int32_t h)
    : FXId(app), width_(w < 1 ? 1 : w), height_(h < 1 ? 1 : h), core_(new FXDrawableCore(this)) {}

FXDrawable::~FXDrawable() {
    delete core_;
}

// The argument is built before this runs, so a new core may copy from the one deleted here.
void FXDrawable::replaceCore(FXDrawableCore* core) {
    delete core_;
    core_ = core;
}

void FXDrawable::setVisual(FXVisual* visual) {
    if (xid_ != nullptr) {
        fxerror("%s::setVisual: visual should be set before calling create()\n", getClassName());
    }
    if (visual == nullptr) {
        delete core_->visual;
    }
    core_->visual = visual;
}

void FXDrawable::save(FXStream& store) const {
    FXId::save(store);
    store << width_ << height_;
}

void FXDrawable::load(FXStream& store) {
    FXId::load(store);
    store >> width_ >> height_;
}

void FXDrawable::create() {
    if (core_->visual != nullptr) {
        core_->visual->create();
    }
}

void FXDrawable::detach() {
    if (core_->visual != nullptr) {
        core_->visual->detach();
    }
}

void FXDrawable::resize(int32_t w, int32_t h) {
    width_ = w < 1 ? 1 : w;
    height_ = h < 1 ? 1 : h;
}

FXVisual::FXVisual() : aux_(new Aux{this}) {}

FXVisual::FXVisual(FXApp* app, uint32_t options, uint32_t hint)
    : FXId(app), options_(options), hint_(hint == 0 ? 1 : hint), aux_(new Aux{this}) {}

FXVisual::~FXVisual() {
    // Clears xid_ before the Aux it points to is freed.
    destroy();
    delete aux_;
}

void FXVisual::setMaxColors(uint32_t count) {
    if (xid_ != nullptr) {
        fxerror("%s::setMaxColors: CORE(visual) already initialized.\n", getClassName());
    }
    maxColors_ = count < 2 ? 2 : count;
}

void FXVisual::save(FXStream& store) const {
    FXId::save(store);
    store << options_ << depth_;
}

void FXVisual::load(FXStream& store) {
    FXId::load(store);
    store >> options_ >> depth_;
}

void FXVisual::create() {
    // A closed display makes this a silent no-op that can be retried later; depth_ keeps its old
    // value.
    if (xid_ != nullptr || app_ == nullptr || !app_->core()->isDisplayOpen()) {
        return;
    }
    // The handle only marks the visual created: the screen has one pixel format.
    xid_ = aux_;
    FXScreenMode mode;
    app_->core()->getScreenMode(mode);
    depth_ = mode.depth;
}

void FXVisual::detach() {
    xid_ = nullptr;
}

void FXVisual::destroy() {
    xid_ = nullptr;
}
