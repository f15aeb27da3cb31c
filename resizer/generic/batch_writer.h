// The batch writers every copy uses. The caller's buffer (and block list) is cut into four
// slices; a filled slice is handed to a writer thread through a JobQueue while the caller reads
// the next one. When source and destination lie on the same device the writes happen at once,
// on the caller's thread, in one slice that covers the whole buffer, so that reads and writes on
// one disk do not compete.
#pragma once

#include <cstdint>
#include <memory>

#include "resizer/generic/job_queue.h"

namespace Fdisk {
class SimpleDisk;
}

namespace resizer {

class FSProcessor;

inline constexpr uint32_t kWriterSlices = 4;
inline constexpr uint32_t kWriterDepth = 2;

// 1 when the source disk is the destination's device, else 4; callers size their batches
// with it: between two disks a batch holds this many times the run of one write, so that each
// slice is one write as long as the batch is on one disk. The layer's devices are opened for
// synchronous writes, so every write call waits for its flush and short slices cost a flush
// per megabyte.
[[nodiscard]] uint32_t SliceCount(const FSProcessor& destination, Fdisk::SimpleDisk* sourceDisk);

// What both writers share: the destination, the queue (none on one disk), the slices and the
// one the caller fills next.
template <typename SliceType>
class SlicedWriter {
public:
    using Slice = SliceType;

    SlicedWriter(const SlicedWriter&) = delete;
    SlicedWriter& operator=(const SlicedWriter&) = delete;

    // The slice the caller fills next.
    [[nodiscard]] Slice& Current() { return slices_[current_]; }
    [[nodiscard]] uint32_t Slices() const { return queue_ ? kWriterSlices : 1; }
    [[nodiscard]] const Slice& SliceAt(uint32_t i) const { return slices_[i]; }
    [[nodiscard]] bool Threaded() const { return queue_ != nullptr; }
    // Every submitted slice written; a writer's error is thrown here.
    void Wait() {
        if (queue_) {
            queue_->Finish(true);
        }
    }

protected:
    explicit SlicedWriter(FSProcessor& destination) : destination_(destination) {}
    // Destroying the queue discards the queued slices once the one in hand is written.
    ~SlicedWriter() = default;

    // Queues the current slice and moves on to the next.
    void Push() {
        queue_->Push(&slices_[current_]);
        current_ = (current_ + 1) % kWriterSlices;
    }

    FSProcessor& destination_;
    std::unique_ptr<JobQueue> queue_;
    Slice slices_[kWriterSlices];
    uint32_t current_ = 0;
};

struct BlockSlice : JobQueue::Job {
    uint8_t* buffer = nullptr;
    uint32_t* list = nullptr;
    uint64_t capacity = 0;  // blocks
    uint64_t count = 0;     // blocks submitted
};

// Batches given as lists of block numbers, written with the destination's WriteBlocks.
class BlockWriter : public SlicedWriter<BlockSlice> {
public:
    // list holds entries of wordsPerEntry 32-bit words; buffer room for entries blocks.
    BlockWriter(uint32_t* list, uint64_t entries, uint8_t* buffer, FSProcessor& destination,
                Fdisk::SimpleDisk* sourceDisk, uint32_t wordsPerEntry = 1);
    ~BlockWriter();
    // Writes the first count blocks of the current slice (queued or at once).
    void Submit(uint64_t count);
};

struct SectorSlice : JobQueue::Job {
    uint8_t* buffer = nullptr;
    uint64_t capacity = 0;  // units
    uint64_t first = 0;     // destination sector of the submitted job
    uint64_t count = 0;     // destination sectors of the submitted job
};

// Batches of consecutive sectors, written with the destination's Write and ReportProgress.
class SectorWriter : public SlicedWriter<SectorSlice> {
public:
    // buffer holds units units of bytesPerUnit bytes. On different disks each of the four
    // slices gets a quarter of them (the last the remainder), so that the buffer of one batch
    // is enough.
    SectorWriter(uint64_t units, uint64_t bytesPerUnit, uint8_t* buffer, FSProcessor& destination,
                 bool sameDisk);
    ~SectorWriter();
    void Submit(uint64_t first, uint64_t count);
};

}  // namespace resizer
