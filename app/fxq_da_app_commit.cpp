#include "app/fxq_da_app_commit.h"

FXQDaAppCommit::FXQDaAppCommit(FXQDaApp* app) : app_(app), commit_(DaProcessor::CreateCommit()) {}

FXQDaAppCommit::~FXQDaAppCommit() {
    // A commit that goes must not stay the layer's callback target.
    detach();
}

void FXQDaAppCommit::attach() {
    commit_->Register();
}

void FXQDaAppCommit::detach() {
    if (commit_->IsRegistered()) {
        commit_->Unregister();
    }
}

bool FXQDaAppCommit::isAttached() {
    return commit_->IsRegistered();
}

bool FXQDaAppCommit::waitForCompletion(int32_t, bool) {
    return true;
}

bool FXQDaAppCommit::isCancelled() {
    return commit_->IsCancelled();
}

void FXQDaAppCommit::cancel() {
    commit_->Cancel();
}
