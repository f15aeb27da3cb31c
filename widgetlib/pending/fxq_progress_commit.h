// FXQProgressCommit: the progress handler the application registers with a commit while the
// pending disk operations run. The commit calls it with its progress records on the worker
// thread; each record becomes calls of the thread-safe setters of an FXQProgressCommitDialog
// (the pending-operation dialog titled "Operation Progress"), whose cancel question, answered
// Yes, cancels the commit.
#pragma once

#include <atomic>
#include <cstdint>

#include "processor/commit/commit.h"
#include "processor/interface/ref_object.h"
#include "widgetlib/pending/fxq_pending_dialog.h"
#include "widgetlib/pending/fxq_progress_rate.h"

class FXQuelmarApp;

class FXQProgressCommitDialog : public FXQPendingDialog {
    FXDECLARE(FXQProgressCommitDialog)
public:
    static constexpr uint32_t kMsgTitle = 2191;
    // Options over the root window (no application window is shown) and over another window.
    static constexpr uint32_t kOptionsOverRoot = 0xB60000;
    static constexpr uint32_t kOptionsOverWindow = 0x320000;

    FXQProgressCommitDialog(FXQuelmarApp* app, Processor::Commit* commit);
    ~FXQProgressCommitDialog() override;

    // Cancels the commit when it is still referenced.
    void setCancelled() override;

protected:
    FXQProgressCommitDialog() = default;

private:
    Processor::ObjectRef<Processor::Commit> commit_;
};

class FXQProgressCommit : public Processor::ProgressHandler {
public:
    FXQProgressCommit(FXQuelmarApp* app, Processor::Commit* commit);

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;
    // The handler's progress operation: the record's fields reach the dialog's setters.
    void OnProgress(const Processor::ProgressState& state) override;
    void HandleProgress(const Processor::ProgressState& state) { OnProgress(state); }

    // Show and close the dialog under the GUI lock; callable from any thread.
    virtual void begin();
    virtual void end();
    // Under the GUI lock.
    virtual int32_t showDialog();
    virtual int32_t closeDialog();

    FXQProgressCommitDialog* getDialog() const { return dialog_.load(); }

    // The interval an application run uses: about 20 dialog updates a second.
    static constexpr uint64_t kBoundedIntervalMs = FXQProgressRate::kBoundedIntervalMs;
    // Records that arrive sooner than `milliseconds` (monotonic clock) after the last one shown
    // are merged into one instead of waking the GUI thread each (FXQProgressRate); 0 (the
    // default) shows every record at once. What is still merged reaches the dialog by `flush`
    // and before the dialog closes, so the final display is that of every record shown.
    void setDispatchInterval(uint64_t milliseconds) { rate_.setInterval(milliseconds); }
    // Shows the merged records not shown yet; any thread.
    void flush();

protected:
    ~FXQProgressCommit() override;

private:
    // Under the GUI lock: takes the merged records and hands them to the dialog.
    void showMergedLocked();

    FXQuelmarApp* app_;
    FXQProgressRate rate_;
    std::atomic<FXQProgressCommitDialog*> dialog_{nullptr};
    Processor::ObjectRef<Processor::Commit> commit_;
};
