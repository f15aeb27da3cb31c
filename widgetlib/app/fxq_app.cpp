// FXQuelmarApp: construction, the program's fonts and colours, the image and icon caches, the
// keyboard indicator, error display and the application's life cycle.
#include "widgetlib/app/fxq_app.h"

#include <algorithm>
#include <cstring>

#include "common/catalog/load_resource.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "platform/power.h"
#include "processor/listener/listener.h"
#include "processor/nls/message_format.h"
#include "processor/thread/thread.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_resource_table.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/settings/fx_qregistry.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor_core.h"
#include "widgetlib/app/fxq_app_progress.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/app/fxq_messenger.h"

namespace {

// The GUI lock of a verb's target: the application's locked call when it is one of ours.
int32_t lockedVerbCall(FXApp* app, FXQVerbHandlerDelegator::Function function, void* argument) {
    auto* quelmar = dynamic_cast<FXQuelmarApp*>(app);
    return quelmar != nullptr ? quelmar->callLocked(function, argument) : function(argument);
}

const FXMapEntry FXQuelmarAppMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, FXQuelmarApp::ID_REFRESH_TIMER, FXQuelmarApp::onRefreshTimeout),
    FXMAPFUNC(SEL_CHORE, FXQuelmarApp::ID_EXECUTE_CHORE, FXQuelmarApp::onChoreExecute),
};

struct ResourceName {
    uint32_t kind;
    uint32_t index;
    const char* name;
};

constexpr ResourceName kResourceNames[] = {
    {FX_RESOURCE_FONT, 8, "helptitlefont"},     {FX_RESOURCE_FONT, 9, "helptitle1font"},
    {FX_RESOURCE_FONT, 10, "helptitle2font"},   {FX_RESOURCE_FONT, 11, "helpfigurefont"},
    {FX_RESOURCE_FONT, 12, "categorytitle"},    {FX_RESOURCE_FONT, 13, "grouptitle"},
    {FX_RESOURCE_COLOR, 15, "bannergradient1"}, {FX_RESOURCE_COLOR, 16, "bannergradient2"},
    {FX_RESOURCE_COLOR, 17, "bannertitle"},     {FX_RESOURCE_COLOR, 18, "bannertext"},
};

// How a font of the program derives from one of the standard fonts.
struct DerivedFont {
    uint32_t base;  // 0 normal, 1 bold
    uint32_t multiply;
    uint32_t divide;
    int32_t raise;  // added to the weight, at most 900
    uint32_t flags;
};

constexpr DerivedFont kDerivedFonts[] = {
    {0, 2, 1, 300, 0x2800}, {0, 3, 2, 300, 0x2800}, {1, 5, 4, 0, 0x2800},
    {0, 5, 4, 0, 0x2801},   {0, 3, 2, 300, 0x2800}, {1, 5, 4, 0, 0x2800},
};

constexpr uint32_t kDefaultImageOptions = 0x18;
constexpr uint32_t kDefaultIconOptions = 0x210;
constexpr uint32_t kIndicatorOptions = 0x3014;
constexpr uint32_t kErrorDialogOptions = 0x320000;
constexpr uint32_t kErrorDialogQuit = 71;

}  // namespace

FXQDialogMakers& fxqdialogmakers() {
    static FXQDialogMakers makers;
    return makers;
}

FXIMPLEMENT(FXQuelmarApp, FXApp, FXQuelmarAppMap, ARRAYNUMBER(FXQuelmarAppMap))

FXQuelmarApp::FXQuelmarApp(const FXString& name, const FXString& vendor)
    : FXApp(name, vendor), guiThread_(std::this_thread::get_id()), choreMutex_(mutex_create()) {
    progress_ = Processor::MakeObject<FXQuelmarAppProgress>(this);
    // Verbs bound to toolkit targets run under this class's GUI lock, from any thread.
    FXQVerbHandlerDelegator::setLockedCall(&lockedVerbCall);
    for (const ResourceName& resource : kResourceNames) {
        registerResource(resource.kind, resource.index, resource.name);
    }
}

FXQuelmarApp::~FXQuelmarApp() {
    // An application that was never destroyed gives the password handler back here.
    FXQuelmarApp::removeHandlers();
    if (messenger_) {
        messenger_->clearApplication();
        messenger_ = nullptr;
    }
    progress_->clearApplication();
    if (waitWindow_ != nullptr) {
        delete waitWindow_;
        waitWindow_ = nullptr;
    }
    removeRefreshTimer();
    // The cached resources are deleted for good here (deleteResource of this class keeps them).
    const auto drop = [this](auto& cache) {
        for (auto& entry : cache) {
            FXApp::deleteResource(entry.second);
        }
        cache.clear();
    };
    drop(imagesByData_);
    drop(imagesByName_);
    drop(iconsByData_);
    drop(iconsByName_);
    {
        Common::MutexLock guard(choreMutex_);
        for (std::list<PostedChore>* chores : {&postedChores_, &declinedChores_, &parkedChores_}) {
            for (PostedChore& chore : *chores) {
                delete chore.param;
            }
            chores->clear();
        }
    }
    mutex_destroy(choreMutex_);
    choreMutex_ = nullptr;
    while (!busyWorkers_.empty()) {
        stopWorker(busyWorkers_.back());
        busyWorkers_.pop_back();
    }
    while (!idleWorkers_.empty()) {
        stopWorker(idleWorkers_.back());
        idleWorkers_.pop_back();
    }
}

void FXQuelmarApp::create() {
    Processor::AttachThreadFormats();
    FXApp::create();
    GrKeyboard* keyboard = GrProgramKeyboard();
    FXWindow* root = core()->getRootWindow();
    if (keyboard != nullptr && keyboard->layoutCount() >= 2 && root != nullptr &&
        fxqdialogmakers().keyboardIndicator != nullptr && indicator_ == nullptr) {
        indicator_ = fxqdialogmakers().keyboardIndicator(this, root, kIndicatorOptions);
        if (indicator_ != nullptr) {
            indicator_->raise();
            indicator_->create();
            const int32_t w = indicator_->getDefaultWidth();
            const int32_t h = indicator_->getDefaultHeight();
            indicator_->position(root->getWidth() - w, root->getHeight() - h, w, h);
            indicator_->show();
        }
    }
    installHandlers();
}

void FXQuelmarApp::destroy() {
    removeHandlers();
    if (waitWindow_ != nullptr) {
        removeRefreshTimer();
        (void)core()->popModal(waitWindow_, true, false);
        deleteWaitWindow();
    }
    FXApp::destroy();
    Processor::ReleaseThreadFormats();
}

int32_t FXQuelmarApp::run() {
    running_ = true;
    return FXApp::run();
}

void FXQuelmarApp::exit(int32_t code) {
    exiting_ = true;
    FXApp::exit(code);
}

void FXQuelmarApp::runOneEvent() {
    try {
        FXApp::runOneEvent();
    } catch (const Common::Error& error) {
        if (!exiting_ && !reportError(error)) {
            exit(0);
        }
    }
}

bool FXQuelmarApp::reportError(const Common::Error& error) {
    if (fxqdialogmakers().errorDialog == nullptr) {
        return true;
    }
    return fxqdialogmakers().errorDialog(this, activeOwner(), error, kErrorDialogOptions) !=
           kErrorDialogQuit;
}

void FXQuelmarApp::forgetWindow(FXWindow* window) {
    if (waitWindow_ != nullptr && window != nullptr && waitWindow_->getOwner() == window) {
        removeRefreshTimer();
        (void)core()->popModal(waitWindow_, false, false);
        deleteWaitWindow();
    }
    if (indicator_ == window) {
        indicator_ = nullptr;
    }
    removePostedChores(window, 0);
    FXApp::forgetWindow(window);
}

FXRegistry* FXQuelmarApp::createRegistry() {
    return new FXQRegistry(getAppName(), getVendorName());
}

FXImage* FXQuelmarApp::createImage(const uint8_t* data, uint32_t size, uint32_t options,
                                   bool byName) {
    if (data == nullptr) {
        return nullptr;
    }
    if (options == 0) {
        options = kDefaultImageOptions;
    }
    if (!byName) {
        if (auto found = imagesByData_.find(data); found != imagesByData_.end()) {
            return found->second;
        }
        FXImage* image = FXApp::createImage(data, size, options, false);
        if (image != nullptr) {
            imagesByData_[data] = image;
        }
        return image;
    }
    const std::string name(reinterpret_cast<const char*>(data));
    if (auto found = imagesByName_.find(name); found != imagesByName_.end()) {
        return found->second;
    }
    size_t length = 0;
    std::unique_ptr<uint8_t[]> bytes = load_resource(name.c_str(), &length);
    if (!bytes || length > UINT32_MAX) {
        return nullptr;
    }
    auto* image = new FXPNGImage(this, bytes.get(), static_cast<uint32_t>(length), options, 1, 1);
    imagesByName_[name] = image;
    return image;
}

FXIcon* FXQuelmarApp::createIcon(const uint8_t* data, uint32_t size, uint32_t options,
                                 FXColor transparent, bool byName) {
    if (data == nullptr) {
        return nullptr;
    }
    if (options == 0) {
        options = kDefaultIconOptions;
    }
    if (!byName) {
        if (auto found = iconsByData_.find(data); found != iconsByData_.end()) {
            return found->second;
        }
        FXIcon* icon = FXApp::createIcon(data, size, options, transparent, false);
        if (icon != nullptr) {
            iconsByData_[data] = icon;
        }
        return icon;
    }
    const std::string name(reinterpret_cast<const char*>(data));
    if (auto found = iconsByName_.find(name); found != iconsByName_.end()) {
        return found->second;
    }
    size_t length = 0;
    std::unique_ptr<uint8_t[]> bytes = load_resource(name.c_str(), &length);
    if (!bytes || length > UINT32_MAX) {
        return nullptr;
    }
    auto* icon =
        new FXPNGIcon(this, bytes.get(), static_cast<uint32_t>(length), transparent, options, 1, 1);
    iconsByName_[name] = icon;
    return icon;
}

void FXQuelmarApp::deleteResource(FXId*) {}

FXIcon* FXQuelmarApp::getSharedIcon(const void* key, uint32_t options, FXColor transparent,
                                    bool byName, uint32_t size) {
    return createIcon(static_cast<const uint8_t*>(key), size, options, transparent, byName);
}

FXImage* FXQuelmarApp::getSharedImage(const void* key, uint32_t options, bool byName,
                                      uint32_t size) {
    return createImage(static_cast<const uint8_t*>(key), size, options, byName);
}

void FXQuelmarApp::reboot() {
    Platform::GetPowerSeam().RunCommand(Platform::PowerAction::kReboot);
}

bool FXQuelmarApp::hasHelp() {
    return !helpDocument_.empty() && helpHandler_ != nullptr;
}

void FXQuelmarApp::setHelp(const FXString& document, HelpHandler handler) {
    helpDocument_ = document;
    helpHandler_ = handler;
}

FXString FXQuelmarApp::getHelpTitle() {
    return FXString();
}

bool FXQuelmarApp::getSystemColor(uint32_t index, FXColor& color) {
    switch (index) {
        case COLOR_BANNER_GRADIENT1:
            color = 0xFFCC6633;
            return true;
        case COLOR_BANNER_GRADIENT2:
            color = 0xFFA05028;
            return true;
        case COLOR_BANNER_TITLE:
            color = 0xFFFFFAFA;
            return true;
        case COLOR_BANNER_TEXT:
            color = 0xFFFFF0F0;
            return true;
        default:
            return FXApp::getSystemColor(index, color);
    }
}

bool FXQuelmarApp::getSystemFont(uint32_t index, FXFontDesc& desc) {
    if (index < FONT_HELP_TITLE || index > FONT_GROUP_TITLE) {
        return FXApp::getSystemFont(index, desc);
    }
    const DerivedFont& derived = kDerivedFonts[index - FONT_HELP_TITLE];
    const FXResourceEntry* entry = resources().find(FX_RESOURCE_FONT, derived.base);
    desc = entry != nullptr ? entry->font : FXFontDesc{};
    // Sizes count as unsigned and the division truncates.
    const auto size = static_cast<uint32_t>(desc.size);
    desc.size = static_cast<int32_t>(size * derived.multiply / derived.divide);
    if (derived.raise != 0) {
        desc.weight = std::min(desc.weight + derived.raise, 900);
    }
    desc.flags |= derived.flags;
    return true;
}

FXColor FXQuelmarApp::getBannerColor() {
    return getColor(COLOR_BANNER_GRADIENT1).color();
}

Processor::Ref<Processor::Messenger> FXQuelmarApp::getMessenger() {
    if (!messenger_) {
        messenger_ = Processor::MakeObject<FXQMessenger>(this);
    }
    return Processor::Ref<Processor::Messenger>(messenger_.Get());
}

Processor::Ref<Processor::Progress> FXQuelmarApp::getProgress() {
    return Processor::Ref<Processor::Progress>(progress_.Get());
}

FXWindow* FXQuelmarApp::activeOwner() const {
    return core()->getActiveWindow();
}

void FXQuelmarApp::deleteWaitWindow() {
    FXWindow* window = waitWindow_;
    waitWindow_ = nullptr;
    window->destroy();
    delete window;
}

void FXQuelmarApp::removeRefreshTimer() {
    if (refreshTimer_) {
        (void)removeTimeout(refreshTimer_);
        refreshTimer_ = FXTimer{};
    }
}
