/*
 * Splits a caller's buffer into slices and writes runs of consecutive sectors from them, directly
 * on one disk or through a job queue with a SectorWriteThread otherwise.
 */
#include "resizer/fs_processor.h"
#include "resizer/fsnone/write_thread.h"
#include "resizer/generic/batch_writer.h"

namespace resizer {

SectorWriter::SectorWriter(uint64_t units, uint64_t bytesPerUnit, uint8_t* buffer,
                           FSProcessor& destination, bool sameDisk)
    : SlicedWriter(destination) {
    if (sameDisk) {
        slices_[0].buffer = buffer;
        slices_[0].capacity = units;
        return;
    }
    uint64_t remaining = units;
    for (uint32_t k = 0; k < kWriterSlices; ++k) {
        // Dividing by the slices left spreads the remainder and uses up all units: 10 become 2, 2,
        // 3, 3.
        const uint64_t capacity = remaining / (kWriterSlices - k);
        slices_[k].buffer = buffer;
        slices_[k].capacity = capacity;
        buffer += capacity * bytesPerUnit;
        remaining -= capacity;
    }
    queue_ =
        std::make_unique<JobQueue>(std::make_unique<SectorWriteThread>(destination), kWriterDepth);
}

SectorWriter::~SectorWriter() = default;

void SectorWriter::Submit(uint64_t first, uint64_t count) {
    Slice& slice = slices_[current_];
    if (!queue_) {
        // Here the slice can be refilled as soon as Submit returns.
        destination_.Write(first, count, slice.buffer);
        destination_.ReportProgress();
        return;
    }
    slice.first = first;
    slice.count = count;
    Push();
}

}  // namespace resizer
