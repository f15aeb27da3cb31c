/*
 * Merges the reports of separately weighted stages into one overall fraction and passes it to a
 * callback. A step report from the layer goes through the static forward to the innermost open
 * bridge and its reporter, which updates the shared aggregator and emits a value only if it
 * exceeds its own last one. Reporters hold iterators into the aggregator's list, so the aggregator
 * must outlive them, and nested bridges must close in reverse order of opening.
 */
#include "dirizu_zudivezed/progress.h"

#include <algorithm>
#include <cmath>

#include "dirizu_zudivezed/da_services.h"

namespace dirizu_zudivezed {

ProgressAggregator::Segment ProgressAggregator::add_segment(double weight) {
    segments_.push_back(ProgressSegment{0, 0, weight});
    return std::prev(segments_.end());
}

void ProgressAggregator::update(Segment segment, uint32_t done, uint32_t total) {
    const uint32_t d = std::min(done, total);
    if (total == segment->end) {
        if (d > segment->current) {
            done_ += scale_ * segment->weight * static_cast<double>(d - segment->current);
            segment->current = d;
        }
        return;
    }
    // Units already done under a new total earn no credit; they only shrink what remains. At 0.5
    // done, a report of 50 of 200 leaves 150 units, so each is then worth 0.5/150.
    segment->end = total;
    segment->current = d;
    uint64_t remaining = 0;
    for (ProgressSegment& open : segments_) {
        open.current = std::min(open.current, open.end);
        remaining += open.end - open.current;
    }
    // With no units left the old scale stays, which avoids dividing by zero.
    if (remaining == 0) {
        return;
    }
    scale_ = (1.0 - done_) / static_cast<double>(remaining);
}

void ProgressAggregator::complete(Segment segment) {
    // Passing the segment's own end selects the same-total branch, so the missing units are
    // credited; an end of 0 credits nothing.
    update(segment, segment->end, segment->end);
    // Read before the erase, which invalidates the iterator.
    const bool rest = segment->weight >= 1.0;
    segments_.erase(segment);
    if (!segments_.empty()) {
        return;
    }
    // A stage of full weight stands for all that is left of the operation: when it completes
    // with nothing else open, the whole is done, also where its first report already named it
    // complete (so no unit was ever credited) or many small credits ended a rounding step short.
    if (rest || done_ > 1.0 - 1e-9) {
        done_ = 1.0;
    }
}

ProgressReporter::ProgressReporter(ProgressAggregator* aggregator, ProgressCallback callback,
                                   double weight)
    : aggregator_(aggregator), callback_(callback), segment_(aggregator->add_segment(weight)) {}

ProgressReporter::~ProgressReporter() {
    close();
}

void ProgressReporter::feed(uint32_t done, uint32_t total) {
    if (!open_) {
        return;
    }
    aggregator_->update(segment_, done, total);
    report();
}

void ProgressReporter::feed_sizes(uint64_t done, uint64_t total) {
    while (done > UINT32_MAX || total > UINT32_MAX) {
        done >>= 1;
        total >>= 1;
    }
    feed(static_cast<uint32_t>(done), static_cast<uint32_t>(total));
}

void ProgressReporter::close() {
    if (!open_) {
        return;
    }
    // Cleared first so that the destructor's later close returns early instead of using the erased
    // segment.
    open_ = false;
    aggregator_->complete(segment_);
    report();
}

void ProgressReporter::report() {
    const double scaled = std::trunc(aggregator_->done() * 2147483647.0);
    uint32_t value = kProgressScale;
    // Converting an out-of-range double to an integer is undefined, so such values, and NaN, fall
    // back to the full scale.
    if (scaled >= 0.0 && scaled < 9.2e18) {
        value = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
    }
    if (static_cast<int32_t>(value) < 0) {
        value = kProgressScale;
    }
    // Without reported_, a first value of 0 would be dropped, since last_ also starts at 0.
    if (reported_ && last_ >= value) {
        return;
    }
    reported_ = true;
    last_ = value;
    if (callback_ != nullptr) {
        callback_(value, kProgressScale);
    }
}

namespace {

DaStepProgressBridge*& ActiveBridge() {
    static DaStepProgressBridge* bridge = nullptr;
    return bridge;
}

}  // namespace

DaStepProgressBridge::DaStepProgressBridge(ProgressAggregator* aggregator,
                                           ProgressCallback callback, double weight)
    : reporter_(aggregator, callback, weight) {
    DaServices& da = da_services();
    saved_ = da.step_progress_callback();
    previous_ = ActiveBridge();
    ActiveBridge() = this;
    da.set_step_progress_callback(&DaStepProgressBridge::forward);
}

DaStepProgressBridge::~DaStepProgressBridge() {
    close();
}

void DaStepProgressBridge::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    da_services().set_step_progress_callback(saved_);
    // Restores the enclosing bridge, or null for the outermost.
    ActiveBridge() = previous_;
    reporter_.close();
}

DaStepProgressBridge* DaStepProgressBridge::active() noexcept {
    return ActiveBridge();
}

void DaStepProgressBridge::forward(uint32_t done, uint32_t total) {
    DaStepProgressBridge* bridge = ActiveBridge();
    if (bridge != nullptr) {
        bridge->reporter_.feed(done, total);
    }
}

}  // namespace dirizu_zudivezed
