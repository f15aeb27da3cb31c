#include "widgetlib/pending/fxq_progress_commit.h"

#include "common/catalog/message_catalog.h"
#include "processor/interface/ref.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

const FXMapEntry FXQProgressCommitDialogMap[] = {};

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
    const bool bounded = rate_.interval() != 0;
    // Merged under the dispatch's own mutex; the GUI lock is taken only when the dialog is due
    // an update.
    if (bounded && !rate_.admit(state)) {
        return;
    }
    // The dialog lives from begin to end, both of which run under the GUI lock; the setters
    // take the same lock, so a record never meets a half-deleted dialog once the lock is held.
    app_->lock();
    FXQProgressCommitDialog* dialog = dialog_.load();
    if (dialog == nullptr) {
        app_->unlock(false);
        return;
    }
    if (bounded) {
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
    if (!rate_.take(merged)) {
        return;
    }
    if (FXQProgressCommitDialog* dialog = dialog_.load()) {
        dialog->applyProgress(merged);
    }
}
