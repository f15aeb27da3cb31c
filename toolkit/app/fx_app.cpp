/*
 * Builds the application's shared objects (visuals, named resources, cursors), creates and
 * destroys them with the display, and hands the event loop, timers, signals and modal runs to the
 * core. Most steps are virtual and call each other through the object, so a derived class can
 * change one and the rest follow. Objects tied to the display wait until isInitialized() is true,
 * while the registry is saved in destroy(), before the destructor frees what is left. The wait
 * cursor is governed by one integer that holds both a nesting count and a suppression bit.
 */
#include "toolkit/app/fx_app.h"

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_id.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>

#include <cstdlib>

#include "graphics/display/gr_display.h"
#include "graphics/event/gr_event.h"
#include "platform/power.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/settings/fx_registry.h"

const FXMapEntry FXAppMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXApp::ID_QUIT, FXApp::onCmdQuit),
    FXMAPFUNC(SEL_COMMAND, FXApp::ID_DUMP, FXApp::onCmdDump),
};
// The name's length is taken with sizeof, so it includes the closing NUL: 6 for "FXApp".
const FXMetaClass FXApp::metaClass("FXApp", sizeof("FXApp"), &FXApp::manufacture,
                                   &FXObject::metaClass, FXAppMap, ARRAYNUMBER(FXAppMap));

// A stream that names the application class while an application lives would make a second
// one, which is fatal: the stream gets no instance instead and fails with FXStreamAlloc.
FXObject* FXApp::manufacture() {
    if (FXAppCore::instance() != nullptr) {
        return nullptr;
    }
    return new FXApp;
}

const FXMetaClass* FXApp::getMetaClass() const {
    return &FXApp::metaClass;
}

// Members are initialised in the order of their declaration, so the core exists before the
// visuals, and the resource table is ready before the body registers names in it.
FXApp::FXApp(const FXString& name, const FXString& vendor)
    : core_(new FXAppCore(this)),
      appName_(name),
      vendorName_(vendor),
      defaultVisual_(new FXVisual(this, 0, 32)),
      monoVisual_(new FXVisual(this, 1, 32)) {
    // Fonts 0 to 4, then the colours in this order.
    static const struct {
        uint32_t kind;
        uint32_t index;
        const char* name;
    } kEntries[] = {
        {FX_RESOURCE_FONT, 0, "normalfont"},
        {FX_RESOURCE_FONT, 1, "boldfont"},
        {FX_RESOURCE_FONT, 2, "italic"},
        {FX_RESOURCE_FONT, 3, "menufont"},
        {FX_RESOURCE_FONT, 4, "menuboldfont"},
        {FX_RESOURCE_COLOR, FX_COLOR_BORDER, "bordercolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_BASE, "basecolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_HILITE, "hilitecolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_SHADOW, "shadowcolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_BACK, "backcolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_FORE, "forecolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_SELFORE, "selforecolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_SELBACK, "selbackcolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_TIPFORE, "tipforecolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_TIPBACK, "tipbackcolor"},
        {FX_RESOURCE_COLOR, FX_COLOR_GRAYEDTEXT, "grayedtex"},
    };
    // Each row carries its own index, so the order of the rows decides only the order of
    // registration: the border colour comes before the base colour here although its index is
    // higher.
    for (const auto& entry : kEntries) {
        registerResource(entry.kind, entry.index, entry.name);
    }
    // The stock cursors and the wait cursor, from the built-in pictures.
    auto make = [this](const FXStockCursorArt& art) -> FXCursor* {
        // Picks the cursor class by the kind of art. A plain shape leaves the switch and is made
        // from the shape number alone.
        switch (art.kind) {
            case FXStockCursorKind::kPicture:
                return new FXPNGCursor(this, art.png.data, art.png.size, art.shape, art.hotX,
                                       art.hotY);
            case FXStockCursorKind::kBitmap:
                return new FXCursor(this, art.source, art.mask, art.width, art.height, art.hotX,
                                    art.hotY);
            case FXStockCursorKind::kShape:
                break;
        }
        return new FXCursor(this, art.shape);
    };
    for (uint32_t i = 0; i < kStockCursors; ++i) {
        cursors_[i] = make(fxStockCursorArt[i]);
    }
    // The wait cursor's art follows the stock ones, at index 23, so the art table needs at least
    // 24 entries.
    waitCursor_ = make(fxStockCursorArt[kStockCursors]);
    // The theme of the default screen mode.
    core_->applyScreenMode();
}

// Tears down from the outside in: the root, fonts, cursors and visuals were all made for this
// application and go before the core.
FXApp::~FXApp() {
    // The root made with the display goes with the application (a root set later by hand
    // belongs to whoever set it).
    if (madeRoot_ != nullptr) {
        madeRoot_->destroy();
        delete madeRoot_;
        madeRoot_ = nullptr;
    }
    // A font entry keeps its FXFont pointer as an integer, and 0 means no font is loaded, which
    // delete accepts. Entries of other kinds own no font and are left alone.
    for (auto& [key, entry] : resources_.entries()) {
        if (entry.kind == FX_RESOURCE_FONT) {
            delete reinterpret_cast<FXFont*>(entry.value);
            entry.value = 0;
        }
    }
    // Iterates by reference so that the slot itself becomes null, not a copy of it.
    for (FXCursor*& cursor : cursors_) {
        delete cursor;
        cursor = nullptr;
    }
    delete waitCursor_;
    waitCursor_ = nullptr;
    delete defaultVisual_;
    delete monoVisual_;
    delete core_;
    delete registry_;
    delete wordBreaks_.object;
    delete lineBreaks_.object;
    delete characterBreaks_.object;
    delete collator_.object;
}

// Fonts, cursors and the theme are created only with an open display; the root is asked in any
// case. The wait cursor is not created here, since showCursor does that when it is first needed.
void FXApp::create() {
    if (isInitialized()) {
        for (auto& [key, entry] : resources_.entries()) {
            if (auto* font = entry.kind == FX_RESOURCE_FONT ? reinterpret_cast<FXFont*>(entry.value)
                                                            : nullptr) {
                font->create();
            }
        }
    }
    if (isInitialized()) {
        for (FXCursor* cursor : cursors_) {
            cursor->create();
        }
    }
    if (getTheme() != nullptr && isInitialized()) {
        getTheme()->create();
    }
    if (FXWindow* root = core_->getRootWindow()) {
        root->create();
    }
}

// The order matters at the end: saveResources puts the resources into the registry, write stores
// it, and only then may clear empty it. Clearing earlier would lose the settings.
void FXApp::destroy() {
    if (FXWindow* root = core_->getRootWindow()) {
        root->destroy();
    }
    if (getTheme() != nullptr) {
        getTheme()->destroy();
    }
    saveResources();
    if (registry_ != nullptr) {
        // At exit nobody is left to ask again: a failed save has warned of itself.
        (void)registry_->write();
        (void)registry_->clear();
    }
}

// Covers the wait cursor too, which may have been created by showCursor. Cursor slots are used
// without a null check, so they must stay filled.
void FXApp::detach() {
    for (auto& [key, entry] : resources_.entries()) {
        if (auto* font =
                entry.kind == FX_RESOURCE_FONT ? reinterpret_cast<FXFont*>(entry.value) : nullptr) {
            font->detach();
        }
    }
    for (FXCursor* cursor : cursors_) {
        cursor->detach();
    }
    waitCursor_->detach();
}

FXCursor* FXApp::getDefaultCursor(uint32_t index) const {
    return index < kStockCursors ? cursors_[index] : nullptr;
}

// The destructor deletes whatever cursor is in the slot, so the application owns the one passed
// in. An index above 22 changes nothing, but a null cursor is reported whatever the index.
void FXApp::setDefaultCursor(uint32_t index, FXCursor* cursor) {
    if (cursor == nullptr) {
        fxerror("%s::setDefaultCursor: NULL default cursor.\n", getClassName());
    }
    if (index < kStockCursors) {
        cursors_[index] = cursor;
    }
}

void FXApp::setWaitCursor(FXCursor* cursor) {
    if (!isInitialized()) {
        fxerror("%s::setWaitCursor: should open display first.\n", getClassName());
    }
    if (cursor == nullptr) {
        fxerror("%s::setWaitCursor: NULL wait cursor.\n", getClassName());
    }
    if (cursor == waitCursor_) {
        return;
    }
    waitCursor_ = cursor;
    // A suppressed count is negative because its top bit is the sign, so this one test means both
    // "wanted" and "not suppressed".
    if (waitCount_ >= 1) {
        showCursor(waitCursor_);
    }
}

void FXApp::showCursor(FXCursor* cursor) {
    if (cursor == nullptr || !isInitialized()) {
        return;
    }
    cursor->create();
    // A cursor can still have no id after create; the current pointer then stays as it is.
    if (cursor->id() != nullptr) {
        cursor->makeCurrent();
    }
}

int32_t FXApp::run() {
    return core_->run();
}

void FXApp::stop(int32_t value) {
    core_->stop(value);
}

void FXApp::exit(int32_t code) {
    core_->stop(code);
}

bool FXApp::isInitialized() const {
    return core_->isDisplayOpen();
}

bool FXApp::peekEvent() {
    return core_->peekEvent();
}

void FXApp::runOneEvent() {
    core_->runOneEvent();
}

bool FXApp::runWhileEvents(FXWindow* window) {
    return core_->runWhileEvents(window);
}

int32_t FXApp::runModalFor(FXWindow* window) {
    return core_->runModalFor(window);
}

bool FXApp::hasIdleWork() {
    return false;
}

void FXApp::deleteRootWindow() {
    FXWindow* root = core_->getRootWindow();
    if (root == nullptr) {
        return;
    }
    root->destroy();
    delete root;
    if (root == madeRoot_) {
        // Keeps the destructor from destroying and deleting the same root a second time.
        madeRoot_ = nullptr;
    }
    core_->setRootWindow(nullptr);
}

int32_t FXApp::dispatchEvent(const GrEvent& event) {
    return core_->dispatchEvent(event);
}

int32_t FXApp::handleTimeouts() {
    return core_->handleTimeouts();
}

int32_t FXApp::handleChore() {
    return core_->handleChore();
}

int32_t FXApp::handleSignals() {
    return core_->handleSignals();
}

void FXApp::forgetWindow(FXWindow* window) {
    core_->forgetWindow(window);
}

FXImage* FXApp::createImage(const uint8_t* data, uint32_t size, uint32_t options, bool) {
    // The PNG image maker is a hook that may be unset; callers must be ready for null.
    if (fxappmakers().pngImage == nullptr || data == nullptr) {
        return nullptr;
    }
    return fxappmakers().pngImage(this, data, size, options);
}

FXIcon* FXApp::createIcon(const uint8_t* data, uint32_t size, uint32_t options, FXColor transparent,
                          bool) {
    if (data == nullptr) {
        return nullptr;
    }
    return new FXPNGIcon(this, data, size, transparent, options, 1, 1);
}

void FXApp::deleteResource(FXId* resource) {
    if (resource == nullptr) {
        return;
    }
    resource->destroy();
    delete resource;
}

// The registry is deleted by the application's destructor, so an override must return an object
// made with new.
FXRegistry* FXApp::createRegistry() {
    return new FXRegistry(appName_, vendorName_);
}

bool FXApp::hasHelp() {
    return false;
}

bool FXApp::showHelp(FXHelpRequest*) {
    return false;
}

void FXApp::suspend() {
    core_->suspend();
}

void FXApp::resume() {
    core_->resume();
}

int32_t FXApp::onCmdQuit(FXObject*, FXSelector, void*) {
    // Goes through the virtual exit, so a derived class that overrides it also handles the quit
    // command.
    exit(0);
    return 1;
}

int32_t FXApp::onCmdDump(FXObject*, FXSelector, void*) {
    return 1;
}

// Changes the count in one of three ways and returns the new one. A plain value is added below the
// suppression bit, which is kept: 0x80000001 plus 1 gives 0x80000002, still suppressed. The token
// case is the counterpart of endWaitCursor(2).
int32_t FXApp::beginWaitCursor(int32_t value) {
    constexpr int32_t kToken = 0x40000000;
    constexpr auto kSuppressed = static_cast<int32_t>(0x80000000u);
    if ((value & kToken) != 0) {
        // Restores a saved state as a whole, suppression bit included: 0x40000002 sets the count
        // to 2.
        waitCount_ = value & ~kToken;
    } else if (value < 0) {
        // Reached only by negative values whose bit 30 is clear, such as 0x80000000. It lifts the
        // suppression and keeps the nesting: 0x80000002 becomes 2.
        waitCount_ &= ~kSuppressed;
    } else {
        waitCount_ = (waitCount_ & kSuppressed) | ((waitCount_ + value) & ~kSuppressed);
    }
    if (waitCount_ >= 1) {
        waitCreated_ = true;
        waitShown_ = true;
        showCursor(waitCursor_);
    }
    return waitCount_;
}

// Mode 0 takes one level off. Modes 1 and 2 suppress the cursor without touching the nesting, and
// differ in what they return: mode 1 the new count, mode 2 the old one marked as a token. With a
// count of 2, mode 2 leaves 0x80000002 and returns 0x40000002, which beginWaitCursor turns back
// into 2.
int32_t FXApp::endWaitCursor(int32_t mode) {
    constexpr int32_t kToken = 0x40000000;
    constexpr auto kSuppressed = static_cast<int32_t>(0x80000000u);
    if (!isInitialized()) {
        fxerror("%s::endWaitCursor: should open display first.\n", getClassName());
    }
    const int32_t previous = waitCount_;
    if (mode == 1 || mode == 2) {
        waitCount_ |= kSuppressed;
    } else if ((waitCount_ & ~kSuppressed) != 0) {
        waitCount_ = (waitCount_ & kSuppressed) | ((waitCount_ & ~kSuppressed) - 1);
    } else {
        // No level is left to take off, so an extra call changes nothing and the count never falls
        // below zero.
        return previous;
    }
    // True for zero and for a suppressed count. Going from 2 to 1 skips this, so the wait cursor
    // stays until the outermost level ends.
    if (waitCount_ < 1) {
        // Reached when mode 1 or 2 is used before any beginWaitCursor has shown the cursor.
        if (!waitCreated_) {
            fxerror("%s::endWaitCursor: wait cursor not created yet.\n", getClassName());
        }
        waitShown_ = false;
        // The cursor of the window under the pointer, else the arrow.
        FXWindow* under = core_->getCursorWindow();
        FXCursor* normal = under != nullptr ? under->getDefaultCursor() : nullptr;
        // A window may hold an all-ones value in place of a cursor pointer; it must be caught
        // here, before showCursor would use it.
        if (normal == nullptr || normal == reinterpret_cast<FXCursor*>(~uintptr_t{0})) {
            normal = cursors_[0];
        }
        showCursor(normal);
    }
    if (mode == 1) {
        return waitCount_;
    }
    if (mode == 2) {
        return previous | kToken;
    }
    return previous;
}

namespace {

// The object of the slot, made on the first call by ICU's factory for the default locale; a
// factory that fails leaves null, and is not asked again.
template <class Slot, class T>
T* Lazily(Slot& slot, T* (*make)(const icu::Locale&, UErrorCode&)) {
    // A separate flag is needed because a null object can also mean that creation failed. It is
    // set before the factory runs, so either outcome is final.
    if (!slot.tried) {
        slot.tried = true;
        UErrorCode status = U_ZERO_ERROR;
        slot.object = make(icu::Locale::getDefault(), status);
        // True for errors only. ICU's warnings, such as a fallback to the default locale data,
        // keep the object.
        if (U_FAILURE(status)) {
            delete slot.object;
            slot.object = nullptr;
        }
    }
    return slot.object;
}

}  // namespace

// Every call returns the same iterator, which the application owns. It carries its text and
// position, so a caller should set its own text and not rely on what an earlier one left.
icu::BreakIterator* FXApp::getWordBreakIterator() {
    return Lazily(wordBreaks_, icu::BreakIterator::createWordInstance);
}

icu::BreakIterator* FXApp::getLineBreakIterator() {
    return Lazily(lineBreaks_, icu::BreakIterator::createLineInstance);
}

icu::BreakIterator* FXApp::getCharacterBreakIterator() {
    return Lazily(characterBreaks_, icu::BreakIterator::createCharacterInstance);
}

icu::Collator* FXApp::getCollator() {
    // createInstance is overloaded; the parameter type of Lazily selects the form that takes a
    // locale.
    return Lazily(collator_, icu::Collator::createInstance);
}

void FXApp::beep() {
    GrBeep();
}

// The command may return, so the process is ended next, and abort keeps the promise of
// [[noreturn]] should that return as well. FXApp::destroy is not called on this path, so settings
// that must survive have to be written beforehand.
void FXApp::reboot() {
    Platform::PowerSeam& power = Platform::GetPowerSeam();
    power.RunCommand(Platform::PowerAction::kReboot);
    power.EndProcess(1);
    std::abort();
}

// Takes the same path as reboot with the other action, and like it needs no application object.
void FXApp::powerOff() {
    Platform::PowerSeam& power = Platform::GetPowerSeam();
    power.RunCommand(Platform::PowerAction::kPowerOff);
    power.EndProcess(1);
    std::abort();
}
