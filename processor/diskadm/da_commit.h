// DaProcessor::Commit: the object through which the user interface follows one run of the
// layer's pending operations. CommitImpl does not run them: registered as the active callback
// handler for the run, it turns the layer's events into progress records and questions, keeps
// the last error and offers cancellation. Its progress runs from 0 to the description list's
// total weight.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/mutex.h"
#include "processor/commit/commit_delegator.h"
#include "processor/commit/commit_impl.h"
#include "processor/diskadm/callbacks.h"
#include "processor/string/string.h"

namespace DaProcessor {

class Commit : public virtual Processor::Commit, public virtual Callback {
public:
    static constexpr Processor::InterfaceId kInterfaceId = InterfaceIds::kCommit;

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    // Prepares a run of the pending operations: 0 prepared, 2 not. (A member cannot carry the
    // class's own name.)
    virtual int32_t CommitOperations(bool detailed) = 0;
    // The code of the last error reported, 0 when none was.
    [[nodiscard]] virtual uint32_t GetLastErrorCode() = 0;
    virtual bool CheckDisks(int32_t code, bool closeComputer) = 0;
    virtual bool GetStartupErrorTexts(Processor::String& title, Processor::String& text,
                                      int32_t code) = 0;
    virtual void SetLastErrorCode(uint32_t code) = 0;

protected:
    ~Commit() override = default;
};

class CommitImpl : public CallbackDelegator,
                   public Processor::CommitImpl,
                   public virtual DaProcessor::Commit {
public:
    CommitImpl() = default;

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    int32_t CommitOperations(bool detailed) override;
    // Clears the cancel mark and the last error; false when the runtime commit is not ready.
    virtual bool Prepare();
    void End() override;
    // May come from another thread while the run goes on.
    void Cancel() override;
    bool IsCancelled() override;
    // 4 cancelled, 6 an error was reported, 5 done.
    [[nodiscard]] int32_t GetState();
    uint32_t GetLastErrorCode() override;
    void SetLastErrorCode(uint32_t code) override;
    bool CheckDisks(int32_t code, bool closeComputer) override;
    bool GetStartupErrorTexts(Processor::String& title, Processor::String& text,
                              int32_t code) override;

    uint32_t AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                          uint32_t code) override;
    void OnOperationStarted(uint32_t kind) override;
    void OnStepProgress(uint32_t done, uint32_t total) override;
    void OnAnalysisProgress(holder* partition, uint8_t flag, uint32_t done,
                            uint32_t total) override;
    void OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total, uint8_t flag) override;
    void OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                          const Common::Error& error, bool reportedOnly) override;

    // Both bases answer these; the commit's own registration is the delegator's.
    void Register() override { CallbackDelegator::Register(); }
    void Unregister() override { CallbackDelegator::Unregister(); }
    bool IsRegistered() override { return CallbackDelegator::IsRegistered(); }

protected:
    ~CommitImpl() override = default;

    static constexpr uint32_t kCancelled = 0x1;
    static constexpr uint32_t kRegisteredItself = 0x2;

private:
    Common::Mutex mutex_;
    std::atomic<uint32_t> flags_{0};
    // Written on the layer's thread, read on the user interface's.
    std::atomic<uint32_t> lastErrorCode_{0};
};

// Forwards the commit operations to the commit given at construction (not counted; may be null)
// and its events, as every delegator, to its delegate.
class CommitDelegator : public CallbackDelegator,
                        public Processor::CommitDelegator,
                        public virtual DaProcessor::Commit {
public:
    explicit CommitDelegator(DaProcessor::Commit* target);

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    // 2 without a target.
    int32_t CommitOperations(bool detailed) override;
    void End() override;
    void Cancel() override;
    bool IsCancelled() override;
    uint32_t GetLastErrorCode() override;
    void SetLastErrorCode(uint32_t code) override;
    bool CheckDisks(int32_t code, bool closeComputer) override;
    bool GetStartupErrorTexts(Processor::String& title, Processor::String& text,
                              int32_t code) override;

    void Register() override { CallbackDelegator::Register(); }
    void Unregister() override { CallbackDelegator::Unregister(); }
    bool IsRegistered() override { return CallbackDelegator::IsRegistered(); }

protected:
    ~CommitDelegator() override = default;

private:
    DaProcessor::Commit* target_;
};

// A new commit with no delegate, no progress handlers and no messenger.
[[nodiscard]] Processor::ObjectRef<CommitImpl> CreateCommit();

}  // namespace DaProcessor
