// What an operation puts between the layer's commit and the user interface while it runs:
// OperationProgress rescales the commit's overall position into the operation's weight, and
// OperationCallback answers the volume-lock question itself for an operation that passes locked
// volumes over, handing every other event to its delegate.
#pragma once

#include <cstdint>

#include "processor/commit/commit.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/da_operation.h"
#include "processor/gc/member_ref.h"

namespace DaProcessor {

class OperationProgress : public Processor::ProgressHandler {
public:
    // `target` may go away before this object; its progress then goes nowhere.
    OperationProgress(Processor::ProgressHandler* target, uint32_t weight);

    // Forwards the step count, the step (a step other than 0 only once a step count is known),
    // the texts and the phase; the position scaled from the last total to the weight. The total
    // itself stays here.
    void OnProgress(const Processor::ProgressState& in) override;

protected:
    ~OperationProgress() override = default;

private:
    Processor::WeakMemberRef<Processor::ProgressHandler> target_;
    uint32_t knownStepCount_ = 0;
    uint32_t weight_;
    uint32_t total_ = 0;
    uint32_t position_ = 0;
};

class OperationCallback : public CallbackDelegator {
public:
    explicit OperationCallback(Operation* operation);

    // 4 (ignore all) unasked while the operation passes locked volumes over; otherwise the
    // delegate's answer, or the delegator's default.
    uint32_t AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) override;

protected:
    ~OperationCallback() override = default;

private:
    Processor::WeakMemberRef<Operation> operation_;
};

// The interface of the object behind `any`, or null when there is none or it does not answer.
[[nodiscard]] Processor::Ref<Processor::ProgressCommit> QueryProgressCommit(
    const Processor::Ref<>& any);
[[nodiscard]] Processor::Ref<CallbackHandler> QueryCallbackHandler(const Processor::Ref<>& any);

}  // namespace DaProcessor
