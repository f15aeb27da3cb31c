// The data of regular files: reading (holes as zeros), writing (allocating holes), the hole
// question and the run scanner of the backup.
#include <algorithm>
#include <cstring>

#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"

namespace roziri_ext2 {
namespace {

constexpr uint64_t kWriteRangeTag = 0x4558320500000001ull;

}  // namespace

// Returns the bytes read, which may be fewer than asked: the count is cut at the end of the file,
// and an error after the first piece ends the read with what was copied so far. An error is raised
// only when nothing was copied.
uint32_t ext2InodeFileImpl::Read(void* buffer, uint64_t position, uint32_t count) {
    const uint64_t size = GetSize();
    if (position >= size) {
        return 0;
    }
    count = static_cast<uint32_t>(std::min<uint64_t>(count, size - position));
    const uint32_t blockSize = super_->blockSize();
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    try {
        while (done < count) {
            const uint64_t here = position + done;
            uint64_t n = here / blockSize;
            const uint32_t within = static_cast<uint32_t>(here % blockSize);
            const uint32_t piece = std::min(count - done, blockSize - within);
            // Block 0 stands for a hole. It has no disk block to read, so its part of the buffer
            // is zeroed.
            const uint32_t block = MapBlock(n);
            if (block == 0) {
                std::memset(out + done, 0, piece);
                done += piece;
                continue;
            }
            if (within == 0 && piece == blockSize) {
                // Whole blocks on consecutive disk blocks go in one transfer.
                uint32_t run = 1;
                // The run grows only while one more whole block fits the request and lies next on
                // disk. For 10000 bytes at position 0 with blocks of 4096, two blocks (8192 bytes)
                // can go at once; the last 1808 bytes take the cached path below.
                while (done + uint64_t{run + 1} * blockSize <= count &&
                       MapBlock(n + run) == block + run) {
                    ++run;
                }
                driver_->ReadBlocks(out + done, block, run);
                done += run * blockSize;
                continue;
            }
            const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1);
            std::memcpy(out + done, ref.Data() + within, piece);
            done += piece;
        }
    } catch (const Common::Error&) {
        // Bytes already copied are reported as a short count; a caller that goes on from there
        // meets the error at the start of its next call.
        if (done == 0) {
            throw;
        }
    }
    return done;
}

uint32_t ext2InodeFileImpl::Write(const void* buffer, uint64_t position, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    const uint32_t blockSize = super_->blockSize();
    const uint64_t a = super_->addressesPerBlock();
    // The end of what the block map can address: direct blocks plus single, double and triple
    // indirect ones. With 12 direct blocks and 256 addresses per block of 1024 bytes that is
    // 16,843,020 blocks. The test below subtracts instead of adding, so a huge position cannot
    // overflow.
    const uint64_t mapEnd = (kDirectBlocks + a + a * a + a * a * a) * blockSize;
    if (position >= mapEnd || count > mapEnd - position) {
        Raise(kWriteRangeTag, file_error::write);
    }
    const uint64_t size = GetSize();
    if (position > size && position / blockSize >= BlockCount()) {
        holesKnown_ = true;
        hasHoles_ = true;
    } else if (hasHoles_) {
        // This write may fill the last hole, so the old answer no longer holds. hasHoles_ stays
        // set, which makes HasHoles count again from block 0.
        holesKnown_ = false;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    try {
        while (done < count) {
            const uint64_t here = position + done;
            const uint32_t within = static_cast<uint32_t>(here % blockSize);
            const uint32_t piece = std::min(count - done, blockSize - within);
            const FileSystemDriver::BlockRef ref = GetBlockForWrite(here / blockSize);
            driver_->PrepareWrite(ref);
            std::memcpy(ref.Data() + within, in + done, piece);
            ref.SetDirty();
            done += piece;
            // The size grows piece by piece, after the copy, so when a later piece fails the file
            // ends at the last byte really written.
            if (position + done > GetSize()) {
                SetSize(position + done);
            }
        }
    } catch (const Common::Error&) {
        if (done == 0) {
            throw;
        }
    }
    super_->MarkDirty();
    return done;
}

// Answers from the remembered result when there is one, else looks up blocks until the first hole.
bool ext2InodeFileImpl::HasHoles() {
    if (!holesKnown_) {
        const uint64_t blocks = BlockCount();
        if (hasHoles_) {
            hasHoles_ = false;
            for (uint64_t n = 0; n < blocks && !hasHoles_; ++n) {
                hasHoles_ = MapBlock(n) == 0;
            }
        } else {
            // CollectRuns records any hole it meets, so with none recorded the blocks before
            // scanPosition_ are known to be mapped and the search can start there.
            for (uint64_t n = scanPosition_; n < blocks && !hasHoles_; ++n) {
                hasHoles_ = MapBlock(n) == 0;
            }
        }
        holesKnown_ = true;
    }
    return hasHoles_;
}

// Starts a scan of the file's mapped blocks, with at most limit blocks per chunk. Then NextChunk
// and ReadChunk are called in turn until NextChunk gives 0 blocks.
void ext2InodeFileImpl::BeginScan(uint32_t limit) {
    if (runs_.empty()) {
        runs_.resize(kRunTableSize);
    }
    batchLength_ = 0;
    scanPosition_ = 0;
    runCount_ = 0;
    currentRun_ = 0;
    currentBlock_ = 0;
    batchStart_ = ~uint64_t{0};
    chunkLimit_ = limit;
    if (BlockCount() != 0) {
        CollectRuns();
    }
}

// Fills the run table with the next batch: a stretch of the file without holes, split into runs of
// consecutive disk blocks. Leading holes are skipped, and the batch ends at the next hole, at the
// end of the file or when the table is full.
void ext2InodeFileImpl::CollectRuns() {
    batchLength_ = 0;
    runCount_ = 0;
    currentRun_ = 0;
    const uint64_t blocks = BlockCount();
    const uint32_t blockSize = super_->blockSize();
    if (scanPosition_ < blocks && MapBlock(scanPosition_) == 0) {
        holesKnown_ = true;
        hasHoles_ = true;
        while (scanPosition_ < blocks && MapBlock(scanPosition_) == 0) {
            ++scanPosition_;
        }
    }
    if (scanPosition_ >= blocks) {
        return;
    }
    batchStart_ = uint64_t{scanPosition_} * blockSize;
    while (scanPosition_ < blocks && runCount_ < kRunTableSize) {
        const uint32_t disk = MapBlock(scanPosition_);
        if (disk == 0) {
            break;
        }
        ScanRun& run = runs_[runCount_++];
        run = {scanPosition_, disk, 1};
        ++scanPosition_;
        while (scanPosition_ < blocks && MapBlock(scanPosition_) == run.diskBlock + run.count) {
            ++run.count;
            ++scanPosition_;
        }
        batchLength_ += uint64_t{run.count} * blockSize;
        // The last block counts only up to the file size: 5000 bytes in blocks of 4096 give 8192 -
        // (4096 - 904) = 5000.
        if (scanPosition_ == blocks && GetSize() % blockSize != 0) {
            batchLength_ -= blockSize - GetSize() % blockSize;
        }
    }
}

// Chooses the next chunk without reading it. Only the first chunk of a batch gets a file offset;
// later ones get all ones, as they follow directly on the one before. At the end blocks is 0 and
// offset is the file size.
void ext2InodeFileImpl::NextChunk(uint64_t& offset, uint32_t& blocks) {
    if (currentBlock_ >= BlockCount() || currentRun_ >= runCount_) {
        chunk_ = 0;
        blocks = 0;
        offset = GetSize();
        return;
    }
    const ScanRun& run = runs_[currentRun_];
    // A new batch may begin after a hole, which currentBlock_ has not passed yet.
    if (currentBlock_ < run.fileBlock) {
        currentBlock_ = run.fileBlock;
    }
    chunk_ = std::min(chunkLimit_, run.fileBlock + run.count - currentBlock_);
    blocks = chunk_;
    offset = batchStart_;
    batchStart_ = ~uint64_t{0};
}

// Reads the chunk that NextChunk chose and returns its length in bytes. Call it once after each
// NextChunk that gave blocks; at the end of the scan currentRun_ may lie past the filled table.
uint64_t ext2InodeFileImpl::ReadChunk(void* buffer) {
    const ScanRun& run = runs_[currentRun_];
    const uint32_t blockSize = super_->blockSize();
    driver_->ReadBlocks(buffer, run.diskBlock + (currentBlock_ - run.fileBlock), chunk_);
    currentBlock_ += chunk_;
    uint64_t bytes = uint64_t{chunk_} * blockSize;
    if (currentBlock_ == run.fileBlock + run.count) {
        ++currentRun_;
        // The file's last block may be partly used: with 5000 bytes in blocks of 4096, a final
        // chunk of one block returns 904.
        if (currentBlock_ == BlockCount() && GetSize() % blockSize != 0) {
            bytes -= blockSize - GetSize() % blockSize;
        } else if (currentRun_ >= runCount_) {
            // This refills the table that run points into, so run must not be used after it.
            CollectRuns();
        }
    }
    return bytes;
}

}  // namespace roziri_ext2
