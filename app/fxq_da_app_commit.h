// FXQDaAppCommit: the application's commit, through which a run of the disk-administration
// layer's pending operations reports to the user interface. This header holds only what the
// application object itself calls (registering as the layer's callback target, the wait for a
// started operation, the cancel state); the run itself, its progress and its questions come with
// the application's commit dialog.
#pragma once

#include <cstdint>

#include "processor/diskadm/da_commit.h"
#include "processor/interface/ref_object.h"

class FXQDaApp;

class FXQDaAppCommit {
public:
    explicit FXQDaAppCommit(FXQDaApp* app);
    ~FXQDaAppCommit();
    FXQDaAppCommit(const FXQDaAppCommit&) = delete;
    FXQDaAppCommit& operator=(const FXQDaAppCommit&) = delete;

    FXQDaApp* getApplication() const { return app_; }
    // The application clears its reference when it goes.
    void setApplication(FXQDaApp* app) { app_ = app; }

    // Makes the commit the receiver of the layer's callbacks, and stops that again.
    void attach();
    void detach();
    [[nodiscard]] bool isAttached();

    // Waits until the operation the layer started has completed; true when it completed. The
    // layer's scans and selections run to their end inside the call that starts them, so there
    // is nothing to wait for until operations run on a worker of their own.
    bool waitForCompletion(int32_t value, bool flag);

    // Its own cancel mark or the layer's cancel request.
    [[nodiscard]] bool isCancelled();
    void cancel();

    // ---- For the wizards' callback objects, which pass every callback and commit operation
    // on to this commit: its disk-administration commit interface. ----
    [[nodiscard]] DaProcessor::Commit* daCommit() const { return commit_.Get(); }

private:
    FXQDaApp* app_;
    Processor::ObjectRef<DaProcessor::CommitImpl> commit_;
};
