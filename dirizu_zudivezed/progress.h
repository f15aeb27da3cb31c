// Weighted progress of a file relocation. A split or merge runs stages of very different lengths
// (partition commits of the disk administration, each with its own done-of-total, and the file
// move, in 512-byte units); each stage opens a segment with a weight, and the aggregator turns the
// stages' (done, total) reports into one fraction of the whole operation that never goes back.
// The reporters hand that fraction on as a value out of 0x7FFFFFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

namespace dirizu_zudivezed {

// Receives the overall progress: value out of scale (always 0x7FFFFFFF).
using ProgressCallback = void (*)(uint32_t value, uint32_t scale);

inline constexpr uint32_t kProgressScale = 0x7FFFFFFF;

struct ProgressSegment {
    uint32_t current = 0;  // units done
    uint32_t end = 0;      // the last total reported
    double weight = 0.0;
};

class ProgressAggregator {
public:
    using Segment = std::list<ProgressSegment>::iterator;

    // Opens a segment after the ones already open.
    [[nodiscard]] Segment add_segment(double weight);
    // A (done, total) report of the segment. The same total credits the units gained since the
    // last report at the current scale; a new total re-spreads what is left of the whole over
    // the remaining units of every open segment.
    void update(Segment segment, uint32_t done, uint32_t total);
    // Credits what is left of the segment and closes it.
    void complete(Segment segment);

    [[nodiscard]] double done() const noexcept { return done_; }
    [[nodiscard]] double scale() const noexcept { return scale_; }
    [[nodiscard]] size_t open_segments() const noexcept { return segments_.size(); }

private:
    double done_ = 0.0;
    double scale_ = 0.0;
    std::list<ProgressSegment> segments_;
};

// One stage's view of the aggregator: opens a segment, feeds it, reports the overall value.
class ProgressReporter {
public:
    ProgressReporter(ProgressAggregator* aggregator, ProgressCallback callback, double weight);
    // Closes the segment when close was not called.
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // Updates the segment and reports.
    void feed(uint32_t done, uint32_t total);
    // Sizes that may not fit 32 bits (a move of several TiB in 512-byte units): both are shifted
    // right by the same count until both fit, so that their ratio is kept.
    void feed_sizes(uint64_t done, uint64_t total);
    // Credits what is left of the segment, removes it and reports.
    void close();

    [[nodiscard]] uint32_t last_reported() const noexcept { return last_; }

private:
    void report();

    ProgressAggregator* aggregator_;
    ProgressCallback callback_;
    uint32_t last_ = 0;
    bool reported_ = false;
    bool open_ = true;
    ProgressAggregator::Segment segment_;
};

// A reporter fed by the disk administration's step progress: while it is open, the layer's
// (done, total) reports of a commit go into its segment instead of to the callback that was
// registered.
class DaStepProgressBridge {
public:
    DaStepProgressBridge(ProgressAggregator* aggregator, ProgressCallback callback, double weight);
    // Closes when close was not called.
    ~DaStepProgressBridge();
    DaStepProgressBridge(const DaStepProgressBridge&) = delete;
    DaStepProgressBridge& operator=(const DaStepProgressBridge&) = delete;

    // Registers the saved step-progress callback again, clears the active bridge, closes the
    // reporter.
    void close();

    [[nodiscard]] ProgressReporter& reporter() noexcept { return reporter_; }
    // The bridge the layer's step progress goes to, or null.
    [[nodiscard]] static DaStepProgressBridge* active() noexcept;

private:
    static void forward(uint32_t done, uint32_t total);

    ProgressReporter reporter_;
    void (*saved_)(uint32_t, uint32_t) = nullptr;
    DaStepProgressBridge* previous_ = nullptr;
    bool open_ = true;
};

}  // namespace dirizu_zudivezed
