// The FAT handlers: entries of the active FAT read and written through the block cache, chains
// followed as runs of consecutive clusters, free runs searched and counted. FAT12 keeps its
// whole table in one cached run; FAT16 and FAT32 keep one FAT sector referenced at a time.
#include <algorithm>

#include "file/filesys/fat/fat_driver.h"
#include "file/filesys/fat/fat_format.h"

namespace {

using BlockRef = FileSystemDriver::BlockRef;

// The chain walk of every handler: from run.next, the clusters linked one after the other, until
// an entry points elsewhere or to no cluster, or `splitBefore` holds for the next cluster.
template <typename EntryOf, typename SplitBefore>
bool FollowRun(const FATDriver& driver, ClusterRun& run, EntryOf entryOf, SplitBefore splitBefore) {
    // The caller keeps the state in run: next is where the walk goes on. Entries 250 to 255 linked
    // in order and 255 pointing at 300 give first 250, end 256 and next 300. An end mark is left
    // in next, so the following call returns false, with first and end as they were.
    uint32_t cluster = run.next;
    if (!driver.IsValidCluster(cluster)) {
        return false;
    }
    run.first = cluster;
    run.end = cluster + 1;
    for (;;) {
        const uint32_t value = entryOf(cluster);
        run.next = value;
        // A matching value still has to be a valid cluster: the entry of the last cluster may hold
        // the number just past the volume, which must not be looked up as an entry.
        if (value != run.end || !driver.IsValidCluster(value) || splitBefore(value)) {
            return true;
        }
        run.end = value + 1;
        cluster = value;
    }
}

class Fat12Handler : public FATDriver::FATHandler {
public:
    using FATHandler::FATHandler;

    // Two entries share three bytes. Entry 10 starts at byte 15 and is the low 12 bits of the word
    // there; entry 11 starts at byte 16 and is the high 12 bits of its word, so byte 16 holds half
    // a byte of each.
    uint32_t GetEntry(uint32_t cluster) override {
        const uint8_t* word = Table() + cluster * 3 / 2;
        const uint32_t value = little_endian::GetLe16(word);
        return (cluster & 1) != 0 ? value >> 4 : value & 0xFFF;
    }

    void SetEntry(uint32_t cluster, uint32_t value) override {
        // Table() has to come first, since it fills table_, which CheckWritable is then given; the
        // check in turn comes before the bytes change.
        uint8_t* word = Table() + cluster * 3 / 2;
        driver_.CheckWritable(table_);
        uint32_t old = little_endian::GetLe16(word);
        // Only 12 bits of the value are stored, and the other four bits of the word go back
        // unchanged because they belong to the neighbouring entry.
        if ((cluster & 1) != 0) {
            old = (old & 0x000F) | (value & 0xFFF) << 4;
        } else {
            old = (old & 0xF000) | (value & 0xFFF);
        }
        little_endian::PutLe16(word, static_cast<uint16_t>(old));
        table_.SetDirty();
    }

    bool NextRun(ClusterRun& run) override {
        return FollowRun(
            driver_, run, [this](uint32_t c) { return GetEntry(c); },
            [](uint32_t) { return false; });
    }

    bool FindFreeRun(ClusterRun& run, bool wrap) override {
        const uint32_t limit = driver_.cluster_count() + 2;
        uint32_t remaining = driver_.cluster_count();
        uint32_t start = driver_.ClampCluster(run.next);
        while (remaining != 0) {
            // Each cluster is a starting candidate once at most. With 10 clusters, limit 12 and a
            // start at 8, the first pass covers 8 to 11 and leaves remaining at 6, so the pass
            // from 2 stops before 8.
            const uint32_t stop =
                static_cast<uint32_t>(std::min<uint64_t>(uint64_t{start} + remaining, limit));
            for (uint32_t c = start; c < stop; ++c) {
                if (GetEntry(c) != 0) {
                    continue;
                }
                run.first = c;
                run.end = c + 1;
                while (run.end < limit && GetEntry(run.end) == 0) {
                    ++run.end;
                }
                run.next = run.end < limit ? run.end + 1 : run.end;
                return true;
            }
            remaining -= stop - start;
            if (!wrap) {
                return false;
            }
            start = 2;
        }
        return false;
    }

    uint32_t CountFree() override {
        uint32_t count = 0;
        const uint32_t limit = driver_.cluster_count() + 2;
        for (uint32_t c = 2; c < limit; c += 2) {
            count += GetEntry(c) == 0 ? 1 : 0;
        }
        for (uint32_t c = 3; c < limit; c += 2) {
            count += GetEntry(c) == 0 ? 1 : 0;
        }
        return count;
    }

private:
    uint8_t* Table() {
        if (!table_) {
            // The table covers every entry, never beyond the FAT itself (a run reaching into
            // the next FAT or the root directory would shadow their sectors in the cache).
            const uint64_t needed =
                (uint64_t{driver_.cluster_count()} * 3 + 5) / 2 / driver_.sector_size() + 1;
            // The last entry ends at byte (count * 3 + 5) / 2. With 340 clusters that is byte 512,
            // in the second sector of 512 bytes, while the entry begins at byte 511: a word read
            // across the boundary works because both sectors lie in one block.
            table_ = driver_.GetBlock(driver_.active_fat_start(),
                                      std::min<uint64_t>(needed, driver_.sectors_per_fat()));
        }
        return table_.Data();
    }

    BlockRef table_;
};

// FAT16 (uint16_t entries) and FAT32 (uint32_t entries, 28 bits used).
template <typename Word, uint32_t Mask>
class FatXXHandler : public FATDriver::FATHandler {
public:
    explicit FatXXHandler(FATDriver& driver)
        : FATHandler(driver), perSector_(driver.sector_size() / sizeof(Word)) {}

    uint32_t GetEntry(uint32_t cluster) override {
        const uint8_t* at = Sector(cluster / perSector_) + (cluster % perSector_) * sizeof(Word);
        return Read(at);
    }

    void SetEntry(uint32_t cluster, uint32_t value) override {
        // Sector() comes before the check: it may replace block_, and the check and SetDirty must
        // concern the sector that at points into.
        uint8_t* at = Sector(cluster / perSector_) + (cluster % perSector_) * sizeof(Word);
        driver_.CheckWritable(block_);
        if constexpr (sizeof(Word) == 2) {
            little_endian::PutLe16(at, static_cast<uint16_t>(value));
        } else {
            little_endian::PutLe32(at, value & Mask);
        }
        block_.SetDirty();
    }

    // A run ends where the next entry lies in the following FAT sector.
    bool NextRun(ClusterRun& run) override {
        return FollowRun(
            driver_, run, [this](uint32_t c) { return GetEntry(c); },
            [this](uint32_t c) { return c % perSector_ == 0; });
    }

    bool FindFreeRun(ClusterRun& run, bool wrap) override {
        const uint32_t count = driver_.cluster_count();
        const uint32_t limit = count + 2;
        uint32_t remaining = count;
        uint32_t b = run.next;
        for (;;) {
            if (b >= limit) {
                if (!wrap) {
                    return false;
                }
                b = 2;
            }
            // Search and run stay within one FAT sector. With 128 entries per sector and b at 130,
            // chunkEnd is 256; the std::min cuts the last sector off at the limit.
            const uint32_t chunkEnd = std::min(limit, b - b % perSector_ + perSector_);
            const uint32_t scan = std::min(remaining, chunkEnd - b);
            for (uint32_t j = 0; j < scan; ++j) {
                if (GetEntry(b + j) != 0) {
                    continue;
                }
                run.first = b + j;
                run.end = run.first + 1;
                while (run.end < chunkEnd && GetEntry(run.end) == 0) {
                    ++run.end;
                }
                run.next = run.end;
                // next skips the used entries up to the next free one, but not past this sector,
                // so a later search may have to begin at a used entry there.
                while (run.next < chunkEnd && GetEntry(run.next) != 0) {
                    ++run.next;
                }
                return true;
            }
            remaining -= scan;
            b += scan;
            if (remaining == 0) {
                return false;
            }
        }
    }

    uint32_t CountFree() override {
        uint32_t free = 0;
        const uint32_t limit = driver_.cluster_count() + 2;
        for (uint32_t c = 2; c < limit;) {
            // The pointer belongs to the block held in block_, so the inner loop reads through it
            // and calls nothing that could load another sector.
            const uint8_t* sector = Sector(c / perSector_);
            const uint32_t end = std::min(limit, c - c % perSector_ + perSector_);
            for (; c < end; ++c) {
                free += Read(sector + (c % perSector_) * sizeof(Word)) == 0 ? 1 : 0;
            }
        }
        return free;
    }

private:
    static uint32_t Read(const uint8_t* at) {
        if constexpr (sizeof(Word) == 2) {
            return little_endian::GetLe16(at);
        } else {
            // The top four bits are not part of a FAT32 entry: 0xFFFFFFF8 and 0x0FFFFFF8 read
            // alike.
            return little_endian::GetLe32(at) & Mask;
        }
    }

    uint8_t* Sector(uint32_t k) {
        // The index is stored after the block is obtained, so if GetBlock throws, the old index
        // still goes with the old block_.
        if (k != cachedIndex_ || !block_) {
            block_ = driver_.GetBlock(uint64_t{driver_.active_fat_start()} + k, 1);
            cachedIndex_ = k;
        }
        return block_.Data();
    }

    uint32_t perSector_;
    uint32_t cachedIndex_ = 0xFFFFFFFF;
    BlockRef block_;
};

}  // namespace

std::unique_ptr<FATDriver::FATHandler> MakeFat12Handler(FATDriver& driver) {
    return std::make_unique<Fat12Handler>(driver);
}

std::unique_ptr<FATDriver::FATHandler> MakeFat16Handler(FATDriver& driver) {
    return std::make_unique<FatXXHandler<uint16_t, 0xFFFF>>(driver);
}

std::unique_ptr<FATDriver::FATHandler> MakeFat32Handler(FATDriver& driver) {
    return std::make_unique<FatXXHandler<uint32_t, 0x0FFFFFFF>>(driver);
}
