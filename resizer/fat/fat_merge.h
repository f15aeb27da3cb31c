// The merge of two FAT volumes as one copy source: the destination receives the first volume
// whole and, as one new directory in its root, the second volume. FATMergeProcessor presents
// both as one source; FATSecondProcessor turns the second volume's root into an ordinary
// directory with "." and ".."; FATAdapterProcessor makes a source with larger clusters hand out
// blocks of the merge's block size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "resizer/fat/fat_processor.h"

namespace resizer {

// A source that is no volume of its own: the base's volume operations are broken calls.
class FATSourceProcessorEx : public FATSourceProcessor {
public:
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void GetBitmap(Bitmap& bitmap) override;
};

class FATAdapterProcessor : public FATSourceProcessorEx {
public:
    // owned: the inner source when this adapter keeps it, else null.
    FATAdapterProcessor(FATSourceProcessor& inner, std::unique_ptr<FATSourceProcessor> owned,
                        uint32_t factor);

    [[nodiscard]] int32_t GetType() const override { return innerSource.GetType(); }
    void InvertFAT() override;
    [[nodiscard]] uint32_t GetRangeState(uint64_t firstSector, uint64_t count) override;
    uint64_t GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                       int64_t& rootPosition) override;
    void SetDestination(FATProcessor& destination) override;
    void StartCoping(FATProcessor* destination) override;
    [[nodiscard]] uint64_t GetCopyPosition() override;
    void ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count, uint64_t offset,
                    const NumberArray* map, uint64_t mapOffset) override;
    [[nodiscard]] int64_t GetFirstBlockIndex(int64_t block) override;
    [[nodiscard]] int64_t GetFirstBlock(int64_t index) override;
    [[nodiscard]] int64_t GetNextBlock(int64_t block) override;
    [[nodiscard]] int64_t GetExactBlock(uint64_t sector) override;
    uint32_t GetDataStarts(std::vector<uint64_t>& starts) override;
    [[nodiscard]] FATProcessor* GetFATProcessor() override;
    [[nodiscard]] uint64_t GetRootBlockCount() override;
    [[nodiscard]] int64_t GetRootFirstBlock() override;
    [[nodiscard]] uint64_t GetBlockCount() override;
    [[nodiscard]] uint32_t BlocksPerCluster() override;
    [[nodiscard]] bool IsDirectoryContinuation(int64_t block) override;

    FATSourceProcessor& innerSource;
    std::unique_ptr<FATSourceProcessor> ownedSource;
    uint32_t factor;
};

class FATSecondProcessor : public FATSourceProcessorEx {
public:
    explicit FATSecondProcessor(FATProcessor& inner);

    [[nodiscard]] int32_t GetType() const override { return innerSource.GetType(); }
    void InvertFAT() override;
    [[nodiscard]] uint32_t GetRangeState(uint64_t firstSector, uint64_t count) override;
    uint64_t GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                       int64_t& rootPosition) override;
    void SetDestination(FATProcessor& destination) override;
    void StartCoping(FATProcessor* destination) override;
    [[nodiscard]] uint64_t GetCopyPosition() override;
    void ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count, uint64_t offset,
                    const NumberArray* map, uint64_t mapOffset) override;
    [[nodiscard]] int64_t GetFirstBlockIndex(int64_t block) override;
    [[nodiscard]] int64_t GetFirstBlock(int64_t index) override;
    [[nodiscard]] int64_t GetNextBlock(int64_t block) override;
    [[nodiscard]] int64_t GetExactBlock(uint64_t sector) override;
    uint32_t GetDataStarts(std::vector<uint64_t>& starts) override;
    [[nodiscard]] FATProcessor* GetFATProcessor() override { return &innerSource; }
    [[nodiscard]] uint64_t GetRootBlockCount() override;
    [[nodiscard]] int64_t GetRootFirstBlock() override;
    [[nodiscard]] uint64_t GetBlockCount() override;
    [[nodiscard]] uint32_t BlocksPerCluster() override { return blocksPerCluster; }
    [[nodiscard]] bool IsDirectoryContinuation(int64_t block) override;

    FATProcessor& innerSource;
    uint32_t blocksPerCluster = 1;
    int64_t rootBlocksStart = 0;
    uint64_t blockBytes = 512;
    // The first block of each destination cluster of the root, in order, as GetBlocks listed
    // them: the root's chain for BuildChains.
    std::vector<int64_t> rootUnits;
};

class FATMergeProcessor : public FATSourceProcessorEx {
public:
    // The job keeps both volumes' processors; the merge keeps the views it builds over them.
    FATMergeProcessor(FATProcessor& first, FATProcessor& second, const char16_t* name);

    [[nodiscard]] int32_t GetType() const override { return first.GetType(); }
    void InvertFAT() override;
    [[nodiscard]] uint32_t GetRangeState(uint64_t firstSector, uint64_t count) override;
    uint64_t GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                       int64_t& rootPosition) override;
    void SetDestination(FATProcessor& destination) override;
    void StartCoping(FATProcessor* destination) override;
    [[nodiscard]] uint64_t GetCopyPosition() override;
    void ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count, uint64_t offset,
                    const NumberArray* map, uint64_t mapOffset) override;
    [[nodiscard]] int64_t GetFirstBlockIndex(int64_t block) override;
    [[nodiscard]] int64_t GetFirstBlock(int64_t index) override;
    [[nodiscard]] int64_t GetNextBlock(int64_t block) override;
    [[nodiscard]] int64_t GetExactBlock(uint64_t sector) override;
    uint32_t GetDataStarts(std::vector<uint64_t>& starts) override;
    [[nodiscard]] FATProcessor* GetFATProcessor() override { return &first; }
    [[nodiscard]] uint64_t GetRootBlockCount() override;
    [[nodiscard]] int64_t GetRootFirstBlock() override;
    [[nodiscard]] uint64_t GetBlockCount() override;
    [[nodiscard]] uint32_t BlocksPerCluster() override { return blocksPerCluster; }
    [[nodiscard]] bool IsDirectoryContinuation(int64_t block) override;

    FATProcessor& first;
    FATProcessor& second;
    std::unique_ptr<FATSourceProcessor> firstSource;  // null: the first volume itself
    std::unique_ptr<FATSourceProcessor> secondSource;
    FATSourceProcessor* activeSource = nullptr;
    bool otherDrained = false;
    uint32_t blocksPerCluster = 1;
    int64_t secondOffset = 1;
    uint64_t blockBytes = 512;
    char16_t mergeName[256] = {};

private:
    [[nodiscard]] FATSourceProcessor& First() { return firstSource ? *firstSource : first; }
    [[nodiscard]] FATSourceProcessor& FirstInOrder();
    [[nodiscard]] bool OnMergeDisk(const FATSourceProcessor& source) const;
};

// The names of the merged directory (fat_merge_names.cpp).

// The name the job asks for, cleaned: at most 255 code units, characters no FAT name takes
// become "_", trailing dots and blanks go; "_" when nothing is left. Null: empty.
void CleanMergeName(const char16_t* name, char16_t* out);
// Makes the name unlike every long and short name in the directory entries, by a suffix " (n)".
void MakeUniqueMergeName(char16_t* name, const uint8_t* entries, uint64_t count);
struct ShortName {
    uint8_t bytes[11];
    bool exact;          // nothing dropped or replaced
    bool needsLongName;  // not exact, or a capital was made
};
[[nodiscard]] ShortName MakeShortName(const char16_t* name);
// Adds the merged directory's entries (long-name entries and the short entry) at the first free
// place of the root entries.
void AddMergeEntry(uint8_t* entries, uint64_t count, char16_t* name, uint32_t timestamp,
                   uint32_t cluster);
// Makes room at the top of a former root directory for its "." and ".." entries.
void InsertDotEntries(uint8_t* entries, uint64_t count, uint32_t timestamp, uint32_t cluster);

}  // namespace resizer
