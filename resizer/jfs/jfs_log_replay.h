// JFSLogReplay: the replay of a JFS aggregate's inline journal. The journal is read backwards
// from its end to the last sync point; the newest committed data for each part of a metadata
// page wins. In check mode nothing is written: the replayed bytes become replay_info entries that
// the check lays over what it reads, and the rebuilt inode map is loaded into the processor. In
// repair mode the replayed pages, the rebuilt inode and block maps, the clean superblocks and the
// replayed journal superblock are collected in a page cache and written in one commit.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/fs_processor.h"

namespace resizer {

class JFSProcessor;

class JFSLogReplay {
public:
    enum class Mode { kCheck, kRepair };

    // Checks the block-map file and, when the processor has none yet, walks both copies of the
    // inode map; clears the processor's replay_info entries.
    JFSLogReplay(JFSProcessor& processor, Mode mode);
    JFSLogReplay(const JFSLogReplay&) = delete;
    JFSLogReplay& operator=(const JFSLogReplay&) = delete;
    ~JFSLogReplay();

    // Replays; true when the inode map was rebuilt (check mode: and loaded into the processor).
    bool Run();

    // The 4096-byte cache slot of the page that starts at the block; read from disk when it is
    // new unless read is false. fresh tells whether it was new.
    uint8_t* GetPage(uint32_t block, bool read, bool* fresh);

    // The largest record data the replay takes.
    static constexpr uint32_t kMaxRecordData = 8192;

    // The record being handled and what the journal supplied for one page.
    struct Record;
    struct PageState;

private:
    // Journal geometry and reading.
    void ReadLogPage(uint32_t page, uint8_t* out);
    [[nodiscard]] uint32_t FindEnd();
    void ReadBack(uint32_t words, uint32_t& address, uint8_t* out);
    [[nodiscard]] uint32_t MoveBack(uint32_t address, uint32_t bytes) const;
    [[nodiscard]] uint32_t Normalized(uint32_t address) const;
    [[nodiscard]] uint32_t PageDistance(uint32_t from, uint32_t to) const;
    void Scan(uint32_t end);

    // Records.
    void RedoPage(const Record& record);
    void NoRedoPage(const Record& record);
    void NoRedoInodeExtent(const Record& record);
    void UpdateMap(const Record& record);
    PageState& StateOf(const Record& record);
    void RefuseRange(uint64_t address, uint32_t length);
    // Lays the units of a segment marked in take (unitBytes each, the first at unit firstUnit
    // from pageOffset of the record's page) onto the page or into replay_info entries, except
    // for bytes newer data wrote; inode lines also leave out the tree roots that root records
    // wrote.
    void ApplyUnits(const Record& record, PageState& state, uint32_t pageOffset, uint32_t unitBytes,
                    uint32_t firstUnit, uint32_t units, const uint8_t* data, uint32_t segmentEnd,
                    const std::vector<bool>& take, bool inodeLines);
    void LayBytes(const Record& record, PageState& state, uint8_t* page, uint32_t at,
                  uint32_t bytes, const uint8_t* from, uint32_t journalEnd, bool inodeLines);
    void AddReplayInfo(uint32_t block, uint32_t offset, uint32_t length, uint32_t journalEnd,
                       uint16_t subtype);
    void InodeBaseLine(const uint8_t* line);
    uint8_t* GroupPage(uint32_t group);

    // Block allocation: the newest record that names a block decides its state.
    void MarkExtent(uint64_t address, uint32_t length, bool used);
    [[nodiscard]] uint32_t DmapBlock(uint64_t dmap) const;

    // End of the replay.
    void RebuildInodeMap();
    void RebuildBlockMap();
    void MarkClean(uint32_t end);
    // Writes the cached pages; with only_replayed, just the pages records were laid on.
    void Commit(bool onlyReplayed);

    JFSProcessor& p_;
    Mode mode_;
    uint32_t blockBytes_ = 0;
    uint32_t blocksPerPage_ = 0;
    uint32_t logPages_ = 0;
    uint32_t mapPages_ = 0;
    uint64_t blockMapEndPage_ = 0;

    std::vector<uint8_t> data_;
    // The page cache: slots of one page each, which keep their place while the cache grows,
    // and the slot of each cached block.
    std::vector<SectorBuffer> cache_;
    std::map<uint32_t, uint64_t> slotOf_;

    std::set<uint32_t> committed_;
    std::set<uint32_t> freedInodes_;
    std::map<uint64_t, PageState> states_;
    // Refused ranges of blocks: start to end.
    std::map<uint64_t, uint64_t> refused_;
    std::vector<uint32_t> extendedPages_;
    // The pages records were laid on (and the repaired journal pages).
    std::set<uint32_t> replayed_;
    // Blocks whose state a newer record already decided.
    Bitmap decided_;
};

}  // namespace resizer
