// resizer::FSProcessor: the base of every file-system processor. One object per file system on
// one partition: placed on the partition, then asked by the job to read its superblock, check
// its control structures, compute a new layout, copy a source into itself, format, relabel or
// report its parameters. The base keeps the description every processor shares and the sector
// I/O all of them use, so that bounds, alignment, error wrapping, progress and cancellation work
// the same everywhere.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"
#include "fdisk/ver2/simple_disk.h"

struct da_block_record;

namespace resizer {

class Bitmap;
class NumberArray;

// One MD5 digest per file, as the digest job keeps them between runs.
using DigestList = std::vector<std::array<uint8_t, 16>>;

// Progress of a copy in sectors: written out of announced. It is called on the thread that
// writes: on the writer thread of a copy between two disks, on the job's thread otherwise.
using ProgressFunction = FsProgressCallback;

// A sector buffer aligned to the sector size (at least 4); the memory is not cleared.
class SectorBuffer {
public:
    SectorBuffer() = default;
    // Raises NotEnoughMemory when the memory cannot be had.
    SectorBuffer(uint64_t bytes, uint32_t alignment);
    void Allocate(uint64_t bytes, uint32_t alignment);
    [[nodiscard]] uint8_t* Data() const { return buffer_ ? buffer_->GetData() : nullptr; }
    [[nodiscard]] uint64_t Size() const { return buffer_ ? buffer_->GetSize() : 0; }

private:
    std::unique_ptr<Fdisk::AlignedBuffer> buffer_;
};

class FSProcessor {
public:
    static constexpr int kTrackedSectors = PartitionParameters::kTrackedSectors;

    FSProcessor();
    FSProcessor(const FSProcessor&) = delete;
    FSProcessor& operator=(const FSProcessor&) = delete;
    virtual ~FSProcessor();

    // The virtual operations, in their order.
    [[nodiscard]] virtual int32_t GetType() const = 0;
    // Reads and validates the superblock or boot sector; fills size, blockSize, blockCount,
    // freeBlocks and the processor's own fields.
    virtual void ReadSuperblock() = 0;
    // Reads and checks bitmaps, tables and trees. known: the partition's stored parameters when
    // they are valid for this type, else null.
    virtual void ReadControlStructures(uint32_t level, const PartitionParameters* known) = 0;
    virtual void PrepareSnapshot();
    // On a placed destination: the new layout from the options and the source (null: a new,
    // empty file system).
    virtual void CalculateParameters(const FsOptions& options, FSProcessor* source) = 0;
    virtual void Resize(FSProcessor& source) = 0;
    virtual void Format() = 0;
    virtual void UpdateBootSector(const FsOptions& options);
    virtual void GetParameters(PartitionParameters& out) const;
    virtual void SetParameters(const PartitionParameters& in);
    virtual void SetVolumeLabel(const FsOptions& options);
    virtual void GetBitmap(Bitmap& bitmap) = 0;
    virtual void GetDigests(Bitmap& records, DigestList& digests, Bitmap& unchanged);
    virtual void GetAreaBounds(NumberArray& bounds);
    // A new processor that presents both file systems as one; owns neither.
    virtual std::unique_ptr<FSProcessor> Merge(FSProcessor& other, const char16_t* mergeDirName);

    // Services of the base.
    void SetPlacement(Fdisk::SimpleDisk* disk, uint32_t sectorSize, uint64_t start,
                      uint64_t sectorCount, std::atomic<uint8_t>* cancelFlag,
                      ProgressFunction progress, const uint64_t* trackedSectors);
    // Sectors relative to the partition, inside size. A null buffer goes to the disk's snapshot
    // facet as an announcement and moves no data; without the facet it is refused.
    void Read(uint64_t first, uint64_t count, void* buffer);
    void Write(uint64_t first, uint64_t count, const void* buffer);
    // Runs of consecutive block numbers become one transfer each; element i of the list is at
    // byte i * blockSize * sectorSize of the buffer.
    void ReadBlockList(const uint32_t* numbers, uint64_t n, void* buffer);
    void WriteBlocks(const uint32_t* numbers, uint64_t n, const void* buffer);
    void SetProgressTotal(uint64_t total);
    void ReportProgress();
    void VerifyCopiedCount() const;
    void ResetCancelFlag();
    // Both on the same device with overlapping sector ranges.
    [[nodiscard]] bool Overlaps(const FSProcessor& other) const;
    // A destination overlapping its source keeps block boundaries where the source has them:
    // its start moves up to the source's start modulo blockSize, and its size shrinks by as
    // much. With disableFitting a start that would move is "Resize impossible".
    void AlignStartWith(const FSProcessor& source, bool disableFitting);
    void RequestSnapshot(bool requireSupport, uint64_t first, uint64_t blockSize,
                         uint64_t blockCount, uint64_t extra);
    // The value of the snapshot owner query: -1 when the snapshot belongs to no device.
    [[nodiscard]] int64_t SnapshotOwner();
    // The disk's block records; count 0 when it has none.
    void DiskBlockList(const da_block_record*& records, uint64_t& count);
    // Heads (highest head + 1) in the high 16 bits, sectors per track in the low 16 bits.
    [[nodiscard]] uint32_t GeometryWord() const;
    [[nodiscard]] bool Canceled() const { return cancelFlag->load(std::memory_order_relaxed) != 0; }

    // The generic description of the file system.
    Fdisk::SimpleDisk* disk = nullptr;
    uint32_t sectorSize = 0;
    uint64_t start = 0;
    uint64_t sectorCount = 1;
    uint64_t size = 1;  // sectors the file system occupies; every transfer stays inside
    uint64_t freeBlocks = 0;
    uint64_t badBlocks = 0;
    uint32_t blockSize = 1;  // sectors per block
    uint64_t blockCount = 0;
    uint32_t flags = 0;
    uint64_t countedSectors = 0;
    uint64_t writtenSectors = 0;
    uint8_t volumeLabel[PartitionParameters::kLabelSize] = {};
    uint8_t volumeId[16] = {};
    uint32_t fileCount = 0;
    uint32_t directoryCount = 1;
    uint64_t fileBytes = 0;
    uint64_t trackedSectors[kTrackedSectors] = {};
    std::atomic<uint8_t>* cancelFlagArg = nullptr;
    std::atomic<uint8_t>* cancelFlag;
    ProgressFunction progress;

private:
    void Transfer(int32_t operation, uint64_t first, uint64_t count, void* buffer);
};

}  // namespace resizer
