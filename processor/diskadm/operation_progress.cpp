/*
 * Rewrites progress records on their way from a commit to a handler, and answers the volume-lock
 * question for a running operation. Each incoming record first updates the remembered step count,
 * total and position; then a fresh record with just the parts that may pass on goes to the target.
 * Target and operation are held weakly and looked up on each call, so either may vanish between
 * two calls.
 */
#include "processor/diskadm/operation_progress.h"

namespace DaProcessor {

using Processor::ObjectRef;
using Processor::ProgressState;
namespace Mask = Processor::ProgressMask;

OperationProgress::OperationProgress(Processor::ProgressHandler* target, uint32_t weight)
    : target_(static_cast<Processor::RefObject*>(this), target), weight_(weight) {}

void OperationProgress::OnProgress(const ProgressState& in) {
    // Checked before anything is stored, so without a target the total and the step count are not
    // followed either.
    ObjectRef<Processor::ProgressHandler> target = target_.Get();
    if (!target) {
        return;
    }
    ProgressState out;
    if (in.mask & Mask::kMaximum) {
        knownStepCount_ = in.maximum;
        out.maximum = in.maximum;
        out.mask |= Mask::kMaximum;
    }
    // Taken before the position is scaled, so a record with both uses its own total: 1000 of 4000
    // at weight 1000 gives 250.
    if (in.mask & Mask::kTotalMaximum) {
        total_ = in.totalMaximum;
    }
    if (in.mask & Mask::kTotalPosition) {
        position_ = in.totalPosition;
        if (total_ != 0) {
            // Multiplication first, in 64 bits, truncated toward zero.
            out.totalPosition = static_cast<uint32_t>(uint64_t{position_} * weight_ / total_);
            out.mask |= Mask::kTotalPosition;
        }
    }
    if ((in.mask & Mask::kPosition) && (in.position == 0 || knownStepCount_ != 0)) {
        out.position = in.position;
        out.mask |= Mask::kPosition;
    }
    if (in.mask & Mask::kCaption) {
        out.caption = in.caption;
        out.mask |= Mask::kCaption;
    }
    if (in.mask & Mask::kMode) {
        out.mode = in.mode;
        out.mask |= Mask::kMode;
    }
    if (in.mask & Mask::kText) {
        out.text = in.text;
        out.mask |= Mask::kText;
    }
    // A record that leaves nothing to pass on, such as a total alone, does not reach the target.
    if (out.mask != 0) {
        target->OnProgress(out);
    }
}

OperationCallback::OperationCallback(Operation* operation)
    : operation_(static_cast<Processor::RefObject*>(this), operation) {}

uint32_t OperationCallback::AskVolumeLock(uint32_t partition, uint32_t flags,
                                          const char16_t* text) {
    if (ObjectRef<Operation> operation = operation_.Get();
        operation && operation->IgnoreLockedVolumes()) {
        return 4;
    }
    return CallbackDelegator::AskVolumeLock(partition, flags, text);
}

Processor::Ref<Processor::ProgressCommit> QueryProgressCommit(const Processor::Ref<>& any) {
    return any ? any.Query<Processor::ProgressCommit>()
               : Processor::Ref<Processor::ProgressCommit>();
}

Processor::Ref<CallbackHandler> QueryCallbackHandler(const Processor::Ref<>& any) {
    return any ? any.Query<CallbackHandler>() : Processor::Ref<CallbackHandler>();
}

}  // namespace DaProcessor
