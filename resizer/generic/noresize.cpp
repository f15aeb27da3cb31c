/*
 * Copies a file system block for block, without changing its layout, from a source processor to
 * this one. CalculateParameters checks that the source fits and takes over its parameters; Resize
 * takes them again and then moves the blocks marked in the source's bitmap. Where source and
 * destination overlap on one disk and the move goes towards the end, Resize works backwards by
 * itself; otherwise it goes forwards through a BlockWriter, which may write on another thread. The
 * file-type counts are carried by a separate pair of functions.
 */
#include "resizer/generic/noresize.h"

#include <algorithm>
#include <cstring>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

// The share of one slice, 4 MiB; Resize multiplies it by the number of slices.
constexpr uint64_t kBatchBytes = 4u << 20;
// With at least 4 blocks each of four slices holds one or more. A slice of capacity 0 would never
// match the filled count in Resize.
constexpr uint64_t kSmallestBatch = 4;

// One past the highest set bit; 0 when none is set.
uint64_t UsedEnd(const Bitmap& used) {
    const uint8_t* bytes = used.Bytes();
    for (uint64_t i = (uint64_t{used.Count()} + 7) / 8; i-- > 0;) {
        if (bytes[i] == 0) {
            continue;
        }
        // The last byte may have bits beyond Count, so the start is capped: with 20 blocks, byte 2
        // is searched from bit 19, not 23. If only such extra bits are set, the search goes on in
        // lower bytes.
        for (uint64_t bit = std::min<uint64_t>(i * 8 + 8, used.Count()); bit-- > i * 8;) {
            if (used.Test(static_cast<uint32_t>(bit))) {
                return bit + 1;
            }
        }
    }
    return 0;
}

}  // namespace

// The index order must stay the same as in GiveFileTypeCounts, or counts would change places.
void TakeFileTypeCounts(const PartitionParameters& from, FileTypeCounts& counts) {
    counts[0] = from.HardLinkCount;
    counts[1] = from.SymLinkCount;
    counts[2] = from.BlockDeviceCount;
    counts[3] = from.CharDeviceCount;
    counts[4] = from.SocketCount;
    counts[5] = from.FifoCount;
}

void GiveFileTypeCounts(const FileTypeCounts& counts, PartitionParameters& to) {
    to.HardLinkCount = counts[0];
    to.SymLinkCount = counts[1];
    to.BlockDeviceCount = counts[2];
    to.CharDeviceCount = counts[3];
    to.SocketCount = counts[4];
    to.FifoCount = counts[5];
}

void NoResizeFSProcessor::CalculateParameters(const FsOptions& options, FSProcessor* source) {
    if (source == nullptr) {
        RaiseFormatImpossible();
    }
    PartitionParameters parameters;
    source->GetParameters(parameters);
    // A block size of 0 in the options accepts the source's. A destination of exactly the source's
    // size passes.
    if (source->GetType() != GetType() || parameters.sectorSize != sectorSize ||
        (options.BlockSize != 0 && options.BlockSize != parameters.blockSize) ||
        size < parameters.fsSize) {
        RaiseResizeImpossible();
    }
    SetParameters(parameters);
}

void NoResizeFSProcessor::Format() {
    RaiseFormatImpossible();
}

void NoResizeFSProcessor::Resize(FSProcessor& source) {
    PartitionParameters parameters;
    source.GetParameters(parameters);
    SetParameters(parameters);
    const bool sameDisk = SameDevice(disk, source.disk);
    // The blocks are already in place, so taking the parameters was the whole work.
    if (sameDisk && start == source.start) {
        return;
    }
    Bitmap used;
    source.GetBitmap(used);
    const uint64_t n = UsedEnd(used);
    // Counted in sectors: used blocks times sectors per block.
    SetProgressTotal(uint64_t{used.CountSet(0, static_cast<uint32_t>(n))} * blockSize);

    const uint64_t blockBytes = uint64_t{sectorSize} * blockSize;
    // Each block needs its data plus 4 bytes for its number. With 4096-byte blocks and one slice,
    // 4194304 / 4100 gives 1023 blocks.
    const uint64_t batch =
        std::max(kSmallestBatch, kBatchBytes * SliceCount(*this, source.disk) / (blockBytes + 4));
    SectorBuffer buffer(batch * (blockBytes + 4), sectorSize);
    uint8_t* data = buffer.Data();
    auto* list = reinterpret_cast<uint32_t*>(data + batch * blockBytes);

    // Going forwards here would overwrite source blocks not yet read. With 100 blocks of 8 sectors
    // from sector 0, a start of 100 overlaps and a start of 800 does not.
    const bool movesTowardsEnd =
        sameDisk && start > source.start && start < source.start + n * blockSize;
    if (movesTowardsEnd) {
        // Highest blocks first, so that every block is read before a write reaches it.
        uint64_t filled = 0;
        for (uint64_t b = n; b-- > 0;) {
            if (!used.Test(static_cast<uint32_t>(b))) {
                continue;
            }
            // Filled from the back, so the list ascends although the scan descends: blocks 9, 7, 5
            // in a batch of 4 take places 3, 2, 1, and the rest is written from place 1.
            list[batch - 1 - filled] = static_cast<uint32_t>(b);
            if (++filled == batch) {
                source.ReadBlockList(list, batch, data);
                WriteBlocks(list, batch, data);
                filled = 0;
            }
        }
        if (filled != 0) {
            uint32_t* first = list + (batch - filled);
            uint8_t* at = data + (batch - filled) * blockBytes;
            source.ReadBlockList(first, filled, at);
            WriteBlocks(first, filled, at);
        }
    } else {
        BlockWriter writer(list, batch, data, *this, source.disk);
        uint64_t filled = 0;
        for (uint32_t b = used.FindSet(0); b != Bitmap::kNone; b = used.FindSet(b + 1)) {
            BlockWriter::Slice& slice = writer.Current();
            slice.list[filled] = static_cast<uint32_t>(b);
            // Slices can differ in capacity, so the limit is the current slice's and not the
            // batch.
            if (++filled == slice.capacity) {
                source.ReadBlockList(slice.list, filled, slice.buffer);
                writer.Submit(filled);
                filled = 0;
            }
        }
        if (filled != 0) {
            BlockWriter::Slice& slice = writer.Current();
            source.ReadBlockList(slice.list, filled, slice.buffer);
            writer.Submit(filled);
        }
        // Submitted slices may still be unwritten; this finishes them and raises a worker's error
        // before the count is verified.
        writer.Wait();
    }
    VerifyCopiedCount();
}

}  // namespace resizer
