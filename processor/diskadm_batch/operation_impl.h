// DaProcessor::OperationImpl: an operation whose work is the pending operations of the
// disk-administration layer. Prepare applies the operation's batch text to the layer under a
// new commit; Execute runs the pending operations through that commit with the boot repair,
// with progress scaled to the operation's weight, the layer's questions passed on and a stop
// that may come from another thread. The operation also describes its pending work, keeps it as
// a batch text (Freeze, Reload) and undoes the layer's journal back to an operation mark.
#pragma once

#include <atomic>
#include <cstdint>

#include "processor/commit/commit.h"
#include "processor/diskadm/da_commit.h"
#include "processor/diskadm/da_operation.h"
#include "processor/diskadm_batch/batch_dummy_interface.h"
#include "processor/diskadm_batch/native_batch.h"
#include "processor/gc/member_ref.h"
#include "processor/operation/operation_context.h"

namespace DaProcessor {

class OperationImpl : public DaNativeBatchImpl,
                      public virtual Operation,
                      public virtual Processor::BatchDummyInterface {
public:
    // The flag word the operation initialises the layer with: 8 for the computers that read it,
    // with the layer's bit for real operations, without which nothing would reach the disks.
    static constexpr int32_t kInitFlags = 0x108;

    OperationImpl();

    // The batch, the operation (and through it the runtime operation), then the marker.
    Ref<> QueryInterface(InterfaceId id) override;

    // Clears the stored description and the stop, makes a new commit for the run and applies the
    // batch text to the layer; false when the layer would not take it.
    bool Prepare(Processor::OperationContext* context) override;
    // 0 done, 1 failed, 2 cancelled, 3 the commit's own result 3.
    int32_t Execute() override;
    // Detaches the commit from the layer's callbacks and from the operation's progress.
    void Finish() override;
    // May come from another thread while Execute runs: only the operation's stop mark and the
    // layer's stop request are written.
    void Cancel() override;
    // True once cancelled; before Prepare false whatever the layer's stop request says.
    bool IsCancelled() override;
    // Appends the stored description, or a fresh one built from the layer's pending operations.
    int32_t GetDescription(Processor::String& text) override;

    // Initialises the layer (or makes its local computer); false when cancelled meanwhile.
    bool Initialize() override;
    int32_t GetInitFlags() override { return kInitFlags; }
    // Stores the description and takes the pending operations out of the layer into the batch.
    bool Freeze() override;
    // Applies the batch text to the layer again and forgets the stored description.
    bool Reload() override;
    // Runs the pending operations with the boot repair; false when the run was stopped or the
    // layer reported an error.
    bool CommitPending(Commit* commit) override;
    void RequestStop() override;
    void OnFinish() override {}

    // Applies the batch text with the operation's own callback on top of the layer's handlers,
    // after initialising the layer.
    bool Apply() override;

    [[nodiscard]] virtual bool HasStoredDescription();
    // The commit's preparation of the run with GetCommitFlag.
    virtual int32_t RunCommit(Commit* commit);
    [[nodiscard]] virtual bool GetCommitFlag() { return false; }
    // Undoes the layer's journal back to before the operation whose mark (command 69) carries
    // the marker, then closes an open edit. Nothing is undone when no mark carries it.
    virtual void UndoTo(uint64_t marker);

    // The commit the last Prepare made, or null.
    [[nodiscard]] Processor::ObjectRef<Commit> GetCommit() const { return commit_.Get(); }

protected:
    ~OperationImpl() override;

private:
    // Takes the commit out of the callbacks and drops the progress handler from it.
    void Detach();

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> prepared_{false};
    Processor::String description_;
    Processor::MemberRef<Commit> commit_;
    Processor::MemberRef<Processor::ProgressHandler> progress_;
};

}  // namespace DaProcessor
