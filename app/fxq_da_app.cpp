#include "app/fxq_da_app.h"

#include "app/fxq_da_pending_dialog.h"
#include "disk_admin/types/da_ids.h"

#include <mutex>

#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "processor/commit/progress_state.h"
#include "products/oss/restore/da_boot_restore.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/browser/fxq_browser.h"

namespace {

// Progress records of opening a computer: the scan starts; with the wrapper's progress shown,
// a short or (flag 0x2) a long opening.
constexpr uint32_t kProgressScanStarts = 0x100;
constexpr uint32_t kProgressOpening = 0x2C0;
constexpr uint32_t kProgressOpeningLong = 0x12C0;

// "Processing, please wait..."
constexpr uint32_t kMessageProcessing = 230;
// The pending-operation dialog: its title "Operation Progress", its first description
// "Preparing..." and its window options.
constexpr uint32_t kMessageProgressTitle = 2191;
constexpr uint32_t kMessagePreparing = 1591;
constexpr uint32_t kPendingDialogOptions = 0x320000;

FXQDaApp* g_instance = nullptr;

// Both locks live until the program ends: a worker may still hold one while main returns.
std::recursive_mutex& DiskAdminLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::recursive_mutex& RescanMutex() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// The wait cursor for a scope, ended also when an error leaves it.
class WaitCursor {
public:
    explicit WaitCursor(FXApp* app) : app_(app) { (void)app_->beginWaitCursor(); }
    ~WaitCursor() {
        if (!ended_) {
            (void)app_->endWaitCursor();
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void end(int32_t mode) {
        if (!ended_) {
            ended_ = true;
            (void)app_->endWaitCursor(mode);
        }
    }

private:
    FXApp* app_;
    bool ended_ = false;
};

void SendProgress(FXQDaApp* app, uint32_t mask, const char16_t* text = nullptr) {
    Processor::ProgressInfo info;
    info.mask = mask;
    if (text != nullptr) {
        info.statusText = Processor::String(text);
    }
    (void)app->updateProgress(info);
}

struct DaCall {
    uint32_t id;
    uint64_t value;
    uint64_t result = 0;
};

int32_t RunDaSetValue(void* argument) {
    auto* call = static_cast<DaCall*>(argument);
    call->result = da_set_value(call->id, call->value);
    return 0;
}

int32_t RunDaInit(void* argument) {
    da_init(*static_cast<uint32_t*>(argument));
    return 0;
}

}  // namespace

const FXMapEntry FXQDaAppMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQDaApp::ID_SHOW_PENDING, FXQDaApp::onCmdShowPending),
    FXMAPFUNC(SEL_COMMAND, FXQDaApp::ID_HIDE_PENDING, FXQDaApp::onCmdHidePending),
    FXMAPFUNC(SEL_COMMAND, FXQDaApp::ID_IGNORE, FXQDaApp::onCmdIgnore),
    FXMAPFUNC(SEL_CHORE, FXQDaApp::ID_REFRESH_DISKS, FXQDaApp::onChoreRefresh),
};

FXIMPLEMENT(FXQDaApp, FXQuelmarApp, FXQDaAppMap, ARRAYNUMBER(FXQDaAppMap))

FXQDaApp::FXQDaApp(const FXString& name, const FXString& vendor, const FXString&)
    : FXQuelmarApp(name, vendor), commit_(Processor::MakeObject<FXQDaAppCommit>(this)) {
    (void)DiskAdminLock();
    g_instance = this;
}

FXQDaApp::~FXQDaApp() {
    commit_->setApplication(nullptr);
    commit_->detach();
    browsers_.clear();
    commit_ = nullptr;
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

FXQDaApp* FXQDaApp::instance() {
    return g_instance;
}

void FXQDaApp::create() {
    FXQuelmarApp::create();
    initDiskAdmin();
}

void FXQDaApp::destroy() {
    FXQuelmarApp::destroy();
    da_shutdown();
}

int32_t FXQDaApp::run() {
    if (initFailed_) {
        return -1;
    }
    return FXQuelmarApp::run();
}

void FXQDaApp::installHandlers() {
    commit_->attach();
    FXQuelmarApp::installHandlers();
}

void FXQDaApp::removeHandlers() {
    FXQuelmarApp::removeHandlers();
    commit_->detach();
}

bool FXQDaApp::updateProgress(const Processor::ProgressInfo& info) {
    if (pendingDialog_ != nullptr && pendingDialog_->shown()) {
        if ((info.mask & Processor::ProgressInfo::kStatusTextValid) != 0) {
            pendingDialog_->wakeAnalyzing();
            pendingDialog_->setCaption(fxqToFXString(info.statusText));
            (void)runWhileEvents(nullptr);
        }
        if ((info.mask & Processor::ProgressInfo::kPercentValid) != 0) {
            pendingDialog_->setTotal(100);
            pendingDialog_->setProgress(info.percent);
            (void)runWhileEvents(nullptr);
        }
        return true;
    }
    return FXQuelmarApp::updateProgress(info);
}

bool FXQDaApp::isCancelled() {
    return commit_->isCancelled();
}

uint32_t FXQDaApp::diskAdminFlags() {
    return 0;
}

bool FXQDaApp::isFileSystemSupported(uint32_t) {
    return true;
}

void FXQDaApp::initDiskAdmin() {
    WaitCursor cursor(this);
    uint32_t flags = diskAdminFlags();
    const bool scans = (flags & kDaInitNoLocal) == 0;
    if (scans) {
        SendProgress(this, Processor::ProgressInfo::kStatusTextValid,
                     catalog_message(kMessageProcessing));
    }
    (void)runInWorker(&RunDaInit, &flags);
    if (scans) {
        cursor.end(1);
        (void)runWhileEvents(nullptr);
        initFailed_ = !commit_->waitForCompletion(0, true);
    }
}

uint32_t FXQDaApp::openComputer(uint32_t computer, uint32_t flags) {
    {
        const std::lock_guard<std::recursive_mutex> guard(DiskAdminLock());
        if (!da_is_initialized()) {
            SendProgress(this, kProgressScanStarts);
            initDiskAdmin();
        }
        if (computer != 0) {
            (void)da_set_value(da::DA_SELECT_COMPUTER, computer);
        } else {
            (void)da_set_value(da::DA_SELECT_LOCAL_COMPUTER, 0);
        }
        const uint64_t current = da_get_value(da::DA_CURRENT_COMPUTER);
        if (current != 0) {
            return static_cast<uint32_t>(current);
        }
        SendProgress(this, kProgressScanStarts);
        if (computer != 0) {
            (void)da_set_value(da::DA_CONNECT_COMPUTER, computer);
        } else {
            (void)da_set_value(da::DA_SCAN_LOCAL_COMPUTER, 0);
        }
    }
    if (!commit_->waitForCompletion(0, true)) {
        return 0;
    }
    return static_cast<uint32_t>(da_get_value(da::DA_CURRENT_COMPUTER));
}

uint32_t FXQDaApp::openComputerShowingProgress(uint32_t computer, uint32_t flags) {
    if ((flags & kOpenShowsProgress) == 0) {
        return openComputer(computer, flags);
    }
    SendProgress(this, (flags & kOpenLongProgress) != 0 ? kProgressOpeningLong : kProgressOpening);
    const WaitCursor cursor(this);
    return openComputer(computer, flags);
}

bool FXQDaApp::openLocalComputer(uint32_t flags) {
    currentComputer_ = openComputerShowingProgress(0, flags);
    return currentComputer_ != 0;
}

bool FXQDaApp::closeComputer(uint32_t computer) {
    const std::lock_guard<std::recursive_mutex> guard(DiskAdminLock());
    if (computer != 0) {
        (void)da_set_value(da::DA_CURRENT_COMPUTER, computer);
    } else {
        (void)da_set_value(da::DA_SELECT_LOCAL_COMPUTER, 0);
    }
    if (da_get_value(da::DA_CURRENT_COMPUTER) == 0) {
        return false;
    }
    (void)da_set_value(da::DA_CLOSE_COMPUTER, 0);
    return true;
}

int32_t FXQDaApp::closeCurrentComputer() {
    (void)closeComputer(currentComputer_);
    return 1;
}

bool FXQDaApp::closeLocalComputer() {
    return closeComputer(0);
}

FXQDaPendingDialog* FXQDaApp::createPendingDialog() {
    FXWindow* owner = core()->getActiveWindow();
    if (owner == nullptr) {
        owner = core()->getRootWindow();
    }
    auto* dialog = new FXQDaPendingDialog(owner, FXString(catalog_message(kMessageProgressTitle)),
                                          kPendingDialogOptions, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4);
    dialog->setPanelColor(getColor(COLOR_BANNER_GRADIENT1).color());
    return dialog;
}

bool FXQDaApp::showPendingDialog() {
    if (pendingDialog_ == nullptr) {
        pendingDialog_ = createPendingDialog();
        if (pendingDialog_ != nullptr) {
            pendingRate_.reset();
            pendingRate_.setInterval(FXQProgressRate::kBoundedIntervalMs);
            pendingDialog_->create();
            pendingDialog_->setDescription(FXString(catalog_message(kMessagePreparing)));
            pendingDialog_->showPlacement(PLACEMENT_OWNER);
            core()->pushModal(pendingDialog_);
        }
    }
    return pendingDialog_ != nullptr;
}

void FXQDaApp::flushPendingProgress() {
    Processor::ProgressState merged;
    if (pendingRate_.take(merged) && pendingDialog_ != nullptr) {
        pendingDialog_->applyProgress(merged);
    }
}

void FXQDaApp::hidePendingDialog() {
    if (pendingDialog_ == nullptr) {
        return;
    }
    // The dialog ends on the last record, not on the last one due.
    flushPendingProgress();
    FXQDaPendingDialog* dialog = pendingDialog_;
    pendingDialog_ = nullptr;
    dialog->closeCancelQuestion();
    if (core()->isModal(dialog)) {
        (void)core()->popModal(dialog, true, true);
    }
    dialog->destroy();
    delete dialog;
}

uint32_t FXQDaApp::refreshDisks() {
    const std::lock_guard<std::recursive_mutex> guard(RescanMutex());
    return da_update_after_changes();
}

void FXQDaApp::onRefresh() {
    const WaitCursor cursor(this);
    const uint32_t changed = runInWorkerMember(this, &FXQDaApp::refreshDisks);
    if ((changed & 1) == 0) {
        return;
    }
    // A browser may detach itself while it updates: walk a copy.
    const std::set<FXQBrowser*> browsers = browsers_;
    for (FXQBrowser* browser : browsers) {
        if (browsers_.count(browser) != 0) {
            browser->scheduleUpdate(0xFFFFFFFFu);
        }
    }
}

void FXQDaApp::executeOperations() {
    da_apply_with_boot_restore();
    // A command the layer refused while it carried the plan out (one it had accepted when it
    // was given) ends the run without an error report of its own: the run failed all the same,
    // and must not answer success. Property 148 reads the code without clearing it. A run the
    // user cancelled ends on the layer's failure code too (the stopped job), without an error
    // report: that is the cancel, answered as such when the commit ends, not a failure.
    const auto code = static_cast<int32_t>(da_get_value(da::DA_LAST_ERROR));
    const bool cancelled = commit_ && commit_->isCancelled();
    if (code != 0 && result_.code == 0 && !cancelled) {
        result_.code = code;
        result_.fromNotice = false;
        result_.text = FXString();
    }
}

uint64_t FXQDaApp::setDaValue(uint32_t id, uint64_t value) {
    DaCall call{id, value};
    if (isGuiThread()) {
        (void)runInWorker(&RunDaSetValue, &call);
    } else {
        (void)RunDaSetValue(&call);
    }
    return call.result;
}

void FXQDaApp::addBrowser(FXQBrowser* browser) {
    browsers_.insert(browser);
}

void FXQDaApp::removeBrowser(FXQBrowser* browser) {
    browsers_.erase(browser);
}

int32_t FXQDaApp::onCmdShowPending(FXObject*, FXSelector, void*) {
    return showPendingDialog() ? 1 : 0;
}

int32_t FXQDaApp::onCmdHidePending(FXObject*, FXSelector, void*) {
    hidePendingDialog();
    return 1;
}

int32_t FXQDaApp::onCmdIgnore(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXQDaApp::onChoreRefresh(FXObject*, FXSelector, void*) {
    onRefresh();
    return 1;
}
