// Processor::ProgressStore: the stored progress of a commit with its change tracking. Merging a
// published record stamps each changed field with the current revision; polling delivers the
// asked fields, all of them or only those changed after the reader's revision. The owner locks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "processor/commit/progress_state.h"

namespace Processor {

class ProgressStore {
public:
    ProgressStore() = default;
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    // Merges the fields named in the record's mask. True when the record raised the revision
    // (something changed, or it is one of the first publications after construction or after a
    // final state): the owner then tells its observers. A record whose state field is final
    // (read whatever the mask) sets the revision counter back to 1.
    bool Merge(const ProgressState& incoming);

    // Fills the asked fields of `request` (see ProgressMask) and clears the bits of those not
    // delivered; `now` is the current time in seconds since 1970 for the elapsed field. True when
    // a delivered field carries a revision; its highest revision is then written to `revision`.
    bool Poll(ProgressState& request, uint32_t now) const;
    // The same with the clock's time.
    bool Poll(ProgressState& request) const;

    // The revision counter: 1 at construction, one more with each effective publication.
    [[nodiscard]] uint32_t GetCounter() const noexcept {
        return counter_.load(std::memory_order_relaxed);
    }
    // The revision at which the field of `bit` last changed; 0 when it never did.
    [[nodiscard]] uint32_t GetFieldRevision(uint32_t bit) const noexcept;
    [[nodiscard]] const ProgressState& GetStored() const noexcept { return stored_; }

private:
    ProgressState stored_;
    // Read without the owner's lock by GetRevision.
    std::atomic<uint32_t> counter_{1};
    // Revision per field, by the position of its bit.
    std::array<uint32_t, 14> revisions_{};
};

}  // namespace Processor
