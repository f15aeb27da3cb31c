/*
 * Carries disk-administration callbacks and runtime commit events to the application object,
 * falling back mostly to the base commit when there is none. A run starts in Begin and finishes in
 * End; both enter the application under its GUI lock, and it comes back through beginBase and
 * endBase to change the base commit's state. Progress takes different routes depending on whether
 * the pending dialog is up, while questions return the user's answer as a number to the layer.
 */
#include "app/fxq_da_app_commit.h"

#include <cstdlib>
#include <cstring>

#include "app/fxq_da_app.h"
#include "app/fxq_da_pending_dialog.h"

FXQDaAppCommit::FXQDaAppCommit(FXQDaApp* app) : app_(app) {
    if (app_ != nullptr) {
        // Records the runtime commit produces reach the GUI thread through the messenger.
        SetMessenger(app_->getMessenger());
    }
}

FXQDaAppCommit::~FXQDaAppCommit() = default;

Processor::Ref<> FXQDaAppCommit::QueryInterface(Processor::InterfaceId id) {
    // Both bases answer interface queries. The commit side is asked first, so it wins for an id
    // that both know.
    if (Processor::Ref<> answer = DaProcessor::CommitImpl::QueryInterface(id)) {
        return answer;
    }
    return Processor::Serializer::QueryInterface(id);
}

void FXQDaAppCommit::attach() {
    Register();
}

// The check makes a detach without an earlier attach, or a second one, do nothing.
void FXQDaAppCommit::detach() {
    if (IsRegistered()) {
        Unregister();
    }
}

bool FXQDaAppCommit::isAttached() {
    return IsRegistered();
}

bool FXQDaAppCommit::waitForCompletion(int32_t, bool) {
    return true;
}

bool FXQDaAppCommit::isCancelled() {  // NOLINT(bugprone-virtual-near-miss)
    return IsCancelled();
}

void FXQDaAppCommit::cancel() {  // NOLINT(bugprone-virtual-near-miss)
    Cancel();
}

int32_t FXQDaAppCommit::Begin(bool flag) {
    // The may-start check of the runtime commit (it must be idle).
    if (app_ == nullptr || !Processor::CommitImpl::Begin()) {
        return 2;
    }
    // onCommitStarted calls beginBase; if that fails it hides the pending dialog, and the 2
    // returned here makes commitOperations skip both the worker and End.
    return app_->callLockedMember(app_, &FXQDaApp::onCommitStarted, flag) ? 0 : 2;
}

void FXQDaAppCommit::End() {
    if (app_ != nullptr) {
        // onCommitFinished settles the result, then reaches endBase through endCommit, so the base
        // must not be ended again here.
        app_->callLockedMember(app_, &FXQDaApp::onCommitFinished);
    } else {
        endBase();
    }
}

bool FXQDaAppCommit::beginBase(bool flag) {
    return DaProcessor::CommitImpl::CommitOperations(flag) == 0;
}

void FXQDaAppCommit::endBase() {
    // The qualified call matters: a plain End() would dispatch to the override above and come back
    // here through onCommitFinished without end.
    DaProcessor::CommitImpl::End();
}

void FXQDaAppCommit::OnProgress(const Processor::ProgressState& state) {
    if (app_ != nullptr) {
        // The dialog is made and deleted under the GUI lock.
        app_->lock();
        if (app_->getPendingDialog() != nullptr) {
            // At a bounded rate, as the progress commit dialog: a record not due yet is merged
            // and the GUI thread is not woken for it.
            if (!app_->getPendingRate().admit(state)) {
                app_->unlock(false);
                return;
            }
            app_->flushPendingProgress();
            app_->unlock(true);
            return;
        }
        // This hold on the lock is released before the base passes the record to its handlers.
        app_->unlock(false);
    }
    DaProcessor::CommitImpl::OnProgress(state);
}

int32_t FXQDaAppCommit::Execute(Function function, void* argument) {
    if (app_ == nullptr) {
        return function(argument);
    }
    return app_->callLocked(function, argument);
}

bool FXQDaAppCommit::Post(Function function, void* argument) {
    return app_ != nullptr && app_->executeAsync(function, argument);
}

uint32_t FXQDaAppCommit::AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                                      uint32_t code) {
    if (app_ == nullptr) {
        return DaProcessor::CommitImpl::AskDiskError(diskId, operation, sector, code);
    }
    // The answer is 2 for Ignore, 3 for Ignore All, 5 for Retry and 1 otherwise. The sector stays
    // 64 bits wide, so 5000000000 reaches the message whole.
    return app_->onIoError(diskId, operation, sector, code);
}

uint32_t FXQDaAppCommit::AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) {
    if (app_ == nullptr) {
        return DaProcessor::CommitImpl::AskVolumeLock(partition, flags, text);
    }
    return app_->onLockQuestion(partition, flags);
}

void FXQDaAppCommit::OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total,
                                      uint8_t flag) {
    // The reverse of OnStepProgress: the application takes this report only while no pending
    // dialog is up.
    if (app_ != nullptr && app_->getPendingDialog() == nullptr) {
        app_->onLockProgress(partition, done, total);
        return;
    }
    DaProcessor::CommitImpl::OnVolumeProgress(partition, done, total, flag);
}

void FXQDaAppCommit::OnDisksChanged() {
    if (app_ != nullptr) {
        app_->postChore(app_, FXQDaApp::ID_REFRESH_DISKS, nullptr, nullptr, true);
    }
}

uint32_t FXQDaAppCommit::AskDiskInUse(uint32_t disk, const char16_t* text) {
    if (app_ == nullptr) {
        return DaProcessor::CommitImpl::AskDiskInUse(disk, text);
    }
    // A null text becomes an empty name, which selects the message that mentions no program.
    return app_->onDiskInUse(disk, text != nullptr ? FXString(text) : FXString());
}

char16_t* FXQDaAppCommit::GetProductName(uint8_t* owned) {
    if (app_ == nullptr) {
        return DaProcessor::CommitImpl::GetProductName(owned);
    }
    const FXString name = app_->getProductName();
    const size_t count = static_cast<size_t>(name.length());
    // One extra unit holds the terminator: a name of 16 units takes 17, or 34 bytes.
    auto* text = static_cast<char16_t*>(std::malloc((count + 1) * sizeof(char16_t)));
    if (text == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        text[i] = name[static_cast<int32_t>(i)];
    }
    text[count] = 0;
    // Marks the buffer as the caller's to release. A failed allocation returns earlier and leaves
    // the flag untouched.
    if (owned != nullptr) {
        *owned = 1;
    }
    return text;
}

void FXQDaAppCommit::OnAnalysisProgress(holder* partition, uint8_t flag, uint32_t done,
                                        uint32_t total) {
    if (app_ != nullptr && app_->getPendingDialog() == nullptr) {
        app_->onAnalyzeProgress(partition, done, total);
        return;
    }
    DaProcessor::CommitImpl::OnAnalysisProgress(partition, flag, done, total);
}

void FXQDaAppCommit::OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                                      const Common::Error& error, bool reportedOnly) {
    if (app_ != nullptr) {
        // Recording does not replace the base call below; both happen. Each record overwrites the
        // previous result, and a nonzero code is kept by onCommitFinished over a cancel or skipped
        // sectors.
        app_->recordError(origin, partition, kind, error, reportedOnly);
    }
    DaProcessor::CommitImpl::OnOperationError(origin, partition, kind, error, reportedOnly);
}

void FXQDaAppCommit::OnStepProgress(uint32_t done, uint32_t total) {
    if (app_ != nullptr && app_->getPendingDialog() != nullptr) {
        // The total bar moves by the operation's share: 5 of 10 steps at weight 40 and base 100
        // gives 20 + 100 = 120.
        app_->onCommitProgress(done, total);
        return;
    }
    DaProcessor::CommitImpl::OnStepProgress(done, total);
}

Processor::ObjectRef<DaProcessor::Callback> FXQDaAppCommit::GetDelegate() {
    return {};
}
