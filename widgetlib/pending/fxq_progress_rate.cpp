/*
 * Threads that report progress fold their records into one shared record through admit, which also
 * decides whether the dialog is due; the caller told true collects the sum with take. One mutex
 * covers the merged record, the maxima and the time of the last claim, so folding and claiming are
 * a single step. A refused record stays merged until a later take.
 */
#include "widgetlib/pending/fxq_progress_rate.h"

#include <utility>

#include "platform/clock.h"

namespace {

namespace Mask = Processor::ProgressMask;

// Copies just the fields whose bit is set, since the others say nothing new. A position record
// followed by a caption record leaves both values and both bits.
void Merge(Processor::ProgressState& merged, const Processor::ProgressState& next) {
    const uint32_t mask = next.mask;
    if ((mask & Mask::kTotalMaximum) != 0) {
        merged.totalMaximum = next.totalMaximum;
    }
    if ((mask & Mask::kTotalPosition) != 0) {
        merged.totalPosition = next.totalPosition;
    }
    if ((mask & Mask::kMaximum) != 0) {
        merged.maximum = next.maximum;
    }
    if ((mask & Mask::kPosition) != 0) {
        merged.position = next.position;
    }
    if ((mask & Mask::kCaption) != 0) {
        merged.caption = next.caption;
    }
    if ((mask & Mask::kText) != 0) {
        merged.text = next.text;
    }
    if ((mask & Mask::kEnabled) != 0) {
        merged.enabled = next.enabled;
    }
    if ((mask & Mask::kMode) != 0) {
        merged.mode = next.mode;
    }
    if ((mask & Mask::kElapsed) != 0) {
        merged.elapsed = next.elapsed;
    }
    merged.mask |= mask;
}

}  // namespace

bool FXQProgressRate::admit(const Processor::ProgressState& state) {
    const uint64_t interval = intervalMs_.load();
    std::lock_guard<std::mutex> lock(mutex_);
    Merge(merged_, state);
    // The maxima are kept apart from merged_ because take empties it, while a later record with
    // only a position still needs them.
    if ((state.mask & Mask::kTotalMaximum) != 0) {
        totalMaximum_ = state.totalMaximum;
    }
    if ((state.mask & Mask::kMaximum) != 0) {
        stepMaximum_ = state.maximum;
    }
    if (interval == 0) {
        return true;
    }
    const bool changesText = (state.mask & (Mask::kCaption | Mask::kText | Mask::kEnabled)) != 0;
    // A maximum of 0 counts as unknown and fills nothing. With a maximum of 200, position 199
    // waits for the interval and 200 does not.
    const bool fillsABar = ((state.mask & Mask::kPosition) != 0 && stepMaximum_ != 0 &&
                            state.position >= stepMaximum_) ||
                           ((state.mask & Mask::kTotalPosition) != 0 && totalMaximum_ != 0 &&
                            state.totalPosition >= totalMaximum_);
    const uint64_t now = Platform::MonotonicMilliseconds();
    // With an interval of 50 and the last claim at 1000, a plain record at 1049 is refused and one
    // at 1050 passes.
    if (shownOnce_ && !changesText && !fillsABar && now - lastShownMs_ < interval) {
        return false;
    }
    // Claimed here, so that a second publisher does not wake the GUI thread as well.
    shownOnce_ = true;
    lastShownMs_ = now;
    return true;
}

bool FXQProgressRate::take(Processor::ProgressState& merged) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (merged_.mask == 0) {
        return false;
    }
    merged = std::move(merged_);
    // A move need not clear the mask; left set, it would make the next take report the same update
    // again.
    merged_ = Processor::ProgressState();
    return true;
}

void FXQProgressRate::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    merged_ = Processor::ProgressState();
    stepMaximum_ = 0;
    totalMaximum_ = 0;
    shownOnce_ = false;
    lastShownMs_ = 0;
}
