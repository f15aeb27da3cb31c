#include "widgetlib/pending/fxq_progress_commit.h"

#include "common/catalog/message_catalog.h"
#include "platform/clock.h"
#include "processor/interface/ref.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

const FXMapEntry FXQProgressCommitDialogMap[] = {};

namespace Mask = Processor::ProgressMask;

// Folds `next` into `merged`: each field the later record carries replaces the earlier value,
// which is what showing both records one after the other leaves in the dialog.
void Merge(Processor::ProgressState& merged, const Processor::ProgressState& next) {
    const uint32_t mask = next.mask;
    if ((mask & Mask::kTotalMaximum) != 0) {
        merged.totalMaximum = next.totalMaximum;
    }
    if ((mask & Mask::kTotalPosition) != 0) {
        merged.totalPosition = next.totalPosition;
    }
    if ((mask & Mask::kMaximum) != 0) {
        merged.maximum = next.maximum;
    }
    if ((mask & Mask::kPosition) != 0) {
        merged.position = next.position;
    }
    if ((mask & Mask::kCaption) != 0) {
        merged.caption = next.caption;
    }
    if ((mask & Mask::kText) != 0) {
        merged.text = next.text;
    }
    if ((mask & Mask::kEnabled) != 0) {
        merged.enabled = next.enabled;
    }
    if ((mask & Mask::kMode) != 0) {
        merged.mode = next.mode;
    }
    if ((mask & Mask::kElapsed) != 0) {
        merged.elapsed = next.elapsed;
    }
    merged.mask |= mask;
}

FXWindow* ActiveOwner(FXQuelmarApp* app) {
    FXWindow* active = app->core()->getActiveWindow();
    return active != nullptr ? active : app->core()->getRootWindow();
}

}  // namespace

FXIMPLEMENT(FXQProgressCommitDialog, FXQPendingDialog, FXQProgressCommitDialogMap, 0)

FXQProgressCommitDialog::FXQProgressCommitDialog(FXQuelmarApp* app, Processor::Commit* commit)
    : FXQPendingDialog(
          ActiveOwner(app), FXString(catalog_message(kMsgTitle)),
          ActiveOwner(app) == app->core()->getRootWindow() ? kOptionsOverRoot : kOptionsOverWindow,
          0, 0, 0, 0, 10, 10, 10, 10, 4, 4),
      commit_(commit) {
    setPanelColor(app->getBannerColor());
}

FXQProgressCommitDialog::~FXQProgressCommitDialog() = default;

void FXQProgressCommitDialog::setCancelled() {
    FXQPendingDialog::setCancelled();
    if (commit_) {
        commit_->Cancel();
    }
}

void FXQProgressCommitDialog::dropCommit() {
    commit_ = nullptr;
}

FXQProgressCommit::FXQProgressCommit(FXQuelmarApp* app, Processor::Commit* commit)
    : app_(app), commit_(commit) {}

FXQProgressCommit::~FXQProgressCommit() {
    if (dialog_.load() != nullptr) {
        end();
    }
}

Processor::Ref<> FXQProgressCommit::QueryInterface(Processor::InterfaceId id) {
    return Processor::ProgressHandler::QueryInterface(id);
}

void FXQProgressCommit::begin() {
    (void)app_->callLockedMember(this, &FXQProgressCommit::showDialog);
}

void FXQProgressCommit::end() {
    (void)app_->callLockedMember(this, &FXQProgressCommit::closeDialog);
}

int32_t FXQProgressCommit::showDialog() {
    FXQProgressCommitDialog* dialog = dialog_.load();
    if (dialog == nullptr) {
        dialog = new FXQProgressCommitDialog(app_, commit_.Get());
        dialog_.store(dialog);
    }
    dialog->create();
    dialog->showPlacement(PLACEMENT_OWNER);
    app_->core()->pushModal(dialog);
    return 1;
}

int32_t FXQProgressCommit::closeDialog() {
    // The last records merged are shown first: the dialog ends on the final state.
    showMergedLocked();
    FXQProgressCommitDialog* dialog = dialog_.exchange(nullptr);
    if (dialog == nullptr) {
        return 0;
    }
    if (app_->core()->isModal(dialog)) {
        (void)app_->core()->popModal(dialog, true, true);
    }
    dialog->destroy();
    delete dialog;
    return 1;
}

void FXQProgressCommit::OnProgress(const Processor::ProgressState& state) {
    const uint64_t interval = intervalMs_.load();
    if (interval != 0) {
        // Merged under the handler's own mutex; the GUI lock is taken only when the dialog is
        // due an update.
        std::lock_guard<std::mutex> lock(mergeMutex_);
        Merge(merged_, state);
        if ((state.mask & Mask::kTotalMaximum) != 0) {
            totalMaximum_ = state.totalMaximum;
        }
        if ((state.mask & Mask::kMaximum) != 0) {
            stepMaximum_ = state.maximum;
        }
        const bool changesText =
            (state.mask & (Mask::kCaption | Mask::kText | Mask::kEnabled)) != 0;
        const bool fillsABar =
            ((state.mask & Mask::kPosition) != 0 && stepMaximum_ != 0 &&
             state.position >= stepMaximum_) ||
            ((state.mask & Mask::kTotalPosition) != 0 && totalMaximum_ != 0 &&
             state.totalPosition >= totalMaximum_);
        const uint64_t now = Platform::MonotonicMilliseconds();
        if (shownOnce_ && !changesText && !fillsABar && now - lastShownMs_ < interval) {
            return;
        }
        // Claimed here, so that a second publisher does not wake the GUI thread as well.
        shownOnce_ = true;
        lastShownMs_ = now;
    }
    // The dialog lives from begin to end, both of which run under the GUI lock; the setters
    // take the same lock, so a record never meets a half-deleted dialog once the lock is held.
    app_->lock();
    FXQProgressCommitDialog* dialog = dialog_.load();
    if (dialog == nullptr) {
        app_->unlock(false);
        return;
    }
    if (interval != 0) {
        showMergedLocked();
    } else {
        dialog->applyProgress(state);
    }
    app_->unlock(true);
}

void FXQProgressCommit::flush() {
    app_->lock();
    showMergedLocked();
    app_->unlock(true);
}

void FXQProgressCommit::showMergedLocked() {
    Processor::ProgressState merged;
    {
        std::lock_guard<std::mutex> lock(mergeMutex_);
        if (merged_.mask == 0) {
            return;
        }
        merged = std::move(merged_);
        merged_ = Processor::ProgressState();
    }
    if (FXQProgressCommitDialog* dialog = dialog_.load()) {
        dialog->applyProgress(merged);
    }
}
