// FXQProgressRate: the bounded-rate dispatch of progress records to a pending-operation dialog.
// A run reports every block it moves; waking the GUI thread for each would cost more than the
// work. Records that arrive sooner than the interval after the last one shown are merged into one
// (each field a later record carries replaces the earlier value, which is what showing both one
// after the other leaves in the dialog). A record that changes a text or the Cancel button, or
// fills a bar, is due at once, with what was merged before it; what is still merged is shown by
// the owner's flush and before its dialog closes, so the final display is that of every record.
// Used by FXQProgressCommit and by the application's own pending dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "processor/commit/commit.h"

class FXQProgressRate {
public:
    // About 20 dialog updates a second.
    static constexpr uint64_t kBoundedIntervalMs = 50;

    // 0 (the default) makes every record due at once.
    void setInterval(uint64_t milliseconds) { intervalMs_.store(milliseconds); }
    [[nodiscard]] uint64_t interval() const { return intervalMs_.load(); }

    // Merges the record (any thread); true when the dialog is due an update now: the caller then
    // shows what `take` gives. Each update is claimed by one caller only.
    bool admit(const Processor::ProgressState& state);
    // Takes what was merged and not shown yet; false when nothing is.
    bool take(Processor::ProgressState& merged);
    // Forgets what was merged and the maxima, for the next run.
    void reset();

private:
    std::atomic<uint64_t> intervalMs_{0};
    // The records merged since the last one shown, the maxima seen so far and when the dialog
    // was last updated (under mutex_, taken after the GUI lock where both are held).
    std::mutex mutex_;
    Processor::ProgressState merged_;
    uint32_t stepMaximum_ = 0;
    uint32_t totalMaximum_ = 0;
    bool shownOnce_ = false;
    uint64_t lastShownMs_ = 0;
};
