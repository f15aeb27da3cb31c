// FXQDaAppCommit: the application's commit, through which a run of the disk-administration
// layer's pending operations reports to the user interface. It is the operation layer's commit
// (progress records for the progress commit dialog, the cancel state, the last error) and a
// serializer: the layer's callback bridge runs every callback through Execute, which holds the
// application's GUI lock, so the questions build and run their dialogs on the worker thread
// while the GUI thread keeps painting. The questions, the progress reports without a dialog and
// the recording of errors go to the application (FXQDaApp).
#pragma once

#include <cstdint>

#include "processor/diskadm/da_commit.h"
#include "processor/interface/ref_object.h"
#include "processor/listener/serializer.h"

class FXQDaApp;

class FXQDaAppCommit : public DaProcessor::CommitImpl, public Processor::Serializer {
public:
    explicit FXQDaAppCommit(FXQDaApp* app);
    FXQDaAppCommit(const FXQDaAppCommit&) = delete;
    FXQDaAppCommit& operator=(const FXQDaAppCommit&) = delete;

    FXQDaApp* getApplication() const { return app_; }
    // The application clears its reference when it goes.
    void setApplication(FXQDaApp* app) { app_ = app; }

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    // Makes the commit the receiver of the layer's callbacks, and stops that again.
    void attach();
    void detach();
    [[nodiscard]] bool isAttached();

    // Waits until the operation the layer started has completed; true when it completed. The
    // layer's scans, selections and runs complete inside the call that starts them (the run on
    // the worker that commitOperations waits for), so there is nothing left to wait for.
    bool waitForCompletion(int32_t value, bool flag);

    // Its own cancel mark or the layer's cancel request. These are the names the application
    // calls; they forward to the base's IsCancelled and Cancel and do not override them.
    [[nodiscard]] bool isCancelled();  // NOLINT(bugprone-virtual-near-miss)
    void cancel();                     // NOLINT(bugprone-virtual-near-miss)

    // A run: 0 when it started (the application agreed, under the GUI lock), 2 when not.
    int32_t Begin(bool flag);
    using Processor::CommitImpl::Begin;
    // The end of a run: the application's onCommitFinished under the GUI lock.
    void End() override;
    // The base commit's own start and end, for the application.
    bool beginBase(bool flag);
    void endBase();

    // A progress record of the runtime commit: with the application's pending dialog up, its
    // fields go to the dialog's setters; otherwise to the commit's handlers.
    void OnProgress(const Processor::ProgressState& state) override;

    // Processor::Serializer: the call under the application's GUI lock.
    int32_t Execute(Function function, void* argument) override;
    bool Post(Function function, void* argument) override;

    // The layer's callbacks.
    uint32_t AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                          uint32_t code) override;
    uint32_t AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) override;
    void OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total, uint8_t flag) override;
    void OnDisksChanged() override;
    uint32_t AskDiskInUse(uint32_t disk, const char16_t* text) override;
    char16_t* GetProductName(uint8_t* owned) override;
    void OnAnalysisProgress(holder* partition, uint8_t flag, uint32_t done,
                            uint32_t total) override;
    void OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                          const Common::Error& error, bool reportedOnly) override;
    void OnStepProgress(uint32_t done, uint32_t total) override;
    // The commit as the layer's commit interface, for the wizards' callback objects, which pass
    // every callback and commit operation they do not answer on to this commit.
    [[nodiscard]] DaProcessor::Commit* daCommit() const {
        return const_cast<FXQDaAppCommit*>(this);
    }

    // The application commit has no delegate.
    [[nodiscard]] Processor::ObjectRef<DaProcessor::Callback> GetDelegate() override;

protected:
    ~FXQDaAppCommit() override;

private:
    FXQDaApp* app_;
};
