// resizer::Reiser4Processor (type 1): recognises Reiser4 volumes of 4 KiB blocks and copies them
// without resizing. The used-block bitmap comes from the on-disk bitmap blocks, each checked
// against its Adler-32, with the blocks of committed but unflushed transactions accounted; the
// boot-sector update after a move flushes those transactions in place.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/generic/noresize.h"

namespace resizer {

class Reiser4Processor : public NoResizeFSProcessor {
public:
    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void UpdateBootSector(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

    // One committed transaction of the journal: its header, log blocks and (home, wandered)
    // pairs.
    struct LogBlockEntries {
        uint32_t block = 0;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
    };
    struct Transaction {
        uint32_t header = 0;
        std::vector<LogBlockEntries> logBlocks;
    };

    // The unflushed transactions, oldest first; raises when the journal is damaged.
    [[nodiscard]] std::vector<Transaction> CheckJournal();

    uint32_t masterBlock = 16;
    uint32_t firstDataBlock = 22;
    uint64_t rootBlock = 0;
    Bitmap usedMap;
    FileTypeCounts fileTypeCounts = {};
    uint32_t journalWord = 0;
    bool controlStructuresRead = false;
    uint64_t lastCommitted = 0;
    uint64_t lastFlushed = 0;

private:
    void ReadBitmaps();
    void ReadBlock(uint64_t block, uint8_t* buffer);
    [[nodiscard]] bool IsDataBlock(uint64_t block) const {
        return block >= firstDataBlock && block < blockCount;
    }
    [[nodiscard]] uint32_t BitmapBlockOf(uint64_t block) const;
    bool usedMapFilled_ = false;
};

// Stores the factory under type code 1.
void RegisterReiser4Processor();

}  // namespace resizer
