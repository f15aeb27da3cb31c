// Value types of the plex layer: plex kinds, parity layouts and the status of plexes and volumes,
// each held as a 32-bit value, and the layer's sector size.
#pragma once

#include <atomic>
#include <cstdint>

namespace Fdisk::DM {

// Every request of the layer counts 512-byte volume sectors, and buffers are addressed in them;
// the sub-disks convert to the sector size of each member disk.
inline constexpr uint32_t kSectorSize = 512;
// Sectors per chunk of striped and parity plexes when "ChunkSize" is absent.
inline constexpr uint32_t kDefaultChunkSize = 128;

// How a plex maps volume sectors onto its sub-disks. Values other than these (2 and 3 among
// them) give a plex without an I/O object.
enum class PlexType : uint32_t {
    kStriped = 0,  // RAID 0
    kSimple = 1,   // simple or spanned
    kRaid4 = 4,
    kRaid5 = 5,
};

// Where a RAID 5 plex keeps the parity of each stripe. The layer's own numbering: the Linux MD
// superblock numbers the same layouts 0, 2, 1, 3.
enum class LayoutType : uint32_t {
    kLeftAsymmetric = 0,
    kLeftSymmetric = 1,
    kRightAsymmetric = 2,
    kRightSymmetric = 3,
};

// 0 healthy, 1 degraded (a member failed, the data are still complete), 2 failed.
enum class PlexStatus : int32_t { kHealthy = 0, kDegraded = 1, kFailed = 2 };
enum class VolumeStatus : int32_t { kHealthy = 0, kDegraded = 1, kFailed = 2 };

// A status that only ever rises: every update keeps the larger of the old and the new value.
// Requests on disjoint ranges may update it from several threads at once.
template <typename Status>
class RisingStatus {
public:
    explicit RisingStatus(Status initial) : value_(static_cast<int32_t>(initial)) {}

    Status Get() const { return static_cast<Status>(value_.load(std::memory_order_relaxed)); }
    void Raise(Status status) {
        const auto wanted = static_cast<int32_t>(status);
        int32_t current = value_.load(std::memory_order_relaxed);
        while (wanted > current &&
               !value_.compare_exchange_weak(current, wanted, std::memory_order_relaxed)) {
        }
    }

private:
    std::atomic<int32_t> value_;
};

}  // namespace Fdisk::DM
