// The block copy's writer: BlockWriter with its WriteThread, and the slice count of the batch
// writers.
#include "resizer/fs_processor.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

// Writes one slice of blocks with the destination's WriteBlocks, which reports progress. The
// slices belong to the writer, so a discarded one needs nothing.
class WriteThread : public JobQueue::Thread {
public:
    explicit WriteThread(FSProcessor& destination) : destination_(destination) {}
    void Run(JobQueue::Job* job) override {
        auto* slice = static_cast<BlockWriter::Slice*>(job);
        destination_.WriteBlocks(slice->list, slice->count, slice->buffer);
    }
    void Discard(JobQueue::Job*) override {}

private:
    FSProcessor& destination_;
};

}  // namespace

uint32_t SliceCount(const FSProcessor& destination, Fdisk::SimpleDisk* sourceDisk) {
    return SameDevice(destination.disk, sourceDisk) ? 1 : kWriterSlices;
}

BlockWriter::BlockWriter(uint32_t* list, uint64_t entries, uint8_t* buffer,
                         FSProcessor& destination, Fdisk::SimpleDisk* sourceDisk,
                         uint32_t wordsPerEntry)
    : SlicedWriter(destination) {
    if (SliceCount(destination, sourceDisk) == 1) {
        slices_[0].buffer = buffer;
        slices_[0].list = list;
        slices_[0].capacity = entries;
        return;
    }
    const uint64_t blockBytes = uint64_t{destination.blockSize} * destination.sectorSize;
    uint64_t remaining = entries;
    for (uint32_t k = 0; k < kWriterSlices; ++k) {
        const uint64_t capacity = remaining / (kWriterSlices - k);
        slices_[k].buffer = buffer;
        slices_[k].list = list;
        slices_[k].capacity = capacity;
        buffer += capacity * blockBytes;
        list += capacity * wordsPerEntry;
        remaining -= capacity;
    }
    queue_ = std::make_unique<JobQueue>(std::make_unique<WriteThread>(destination), kWriterDepth);
}

BlockWriter::~BlockWriter() = default;

void BlockWriter::Submit(uint64_t count) {
    Slice& slice = slices_[current_];
    if (!queue_) {
        destination_.WriteBlocks(slice.list, count, slice.buffer);
        return;
    }
    slice.count = count;
    Push();
}

}  // namespace resizer
