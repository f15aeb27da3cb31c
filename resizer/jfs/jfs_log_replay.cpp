// The journal replay's frame: the block-map file it relies on, its page cache, the reading of
// journal pages and records backwards from the end, and the scan that hands each committed
// record to its handler.
#include "resizer/jfs/jfs_log_replay.h"

#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_log_replay_internal.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {

using jfs::replay::RaiseCorruptBlockMap;
using jfs::replay::RaiseInvalidRecord;

namespace {

// The first page of the block-map file, counted in 4096-byte pages from byte 0.
constexpr uint64_t kBlockMapFirstPage = jfs::kBlockMapOffset / jfs::kPageBytes;
// Deeper block-map trees than this are a loop.
constexpr int kMaxMapDepth = 8;

[[noreturn]] void RaiseLogWrapped() {
    jfs::RaiseText(0x431557A600000010ull, "Log replay: log wrapped");
}

}  // namespace

// Checks the layout that the replay depends on before a record is read. DmapBlock finds map pages
// by arithmetic alone, so the block-map file's tree is walked to prove that the file has no gaps;
// in repair the last dmap is prepared as well.
JFSLogReplay::JFSLogReplay(JFSProcessor& processor, Mode mode)
    : p_(processor), mode_(mode), data_(kMaxRecordData) {
    p_.ReplayInfoMap.clear();
    blockBytes_ = p_.BlockBytes();
    blocksPerPage_ = p_.BlocksPerPage();
    const uint32_t sectorSize = p_.sectorSize;

    // The block-map file must be one run of pages from byte 0x10000.
    SectorBuffer page(jfs::kPageBytes, sectorSize);
    SectorBuffer node(jfs::kPageBytes, sectorSize);
    p_.Read(jfs::kAggregateInodeTableOffset / sectorSize, p_.pageSectors, page.Data());
    const uint8_t* image = page.Data() + jfs::kBlockMapInode * jfs::kInodeBytes;
    if (!jfs::IsAggregateSystemFile(jfs::InodeView{image})) {
        Raise(kInodeCorruptedRecord);
    }
    // The root is copied out of the inode so that the root and the pages below it can be read
    // through the same view; only the capacity differs.
    std::memcpy(node.Data(), image + jfs::InodeView::kTreeRootAt,
                jfs::kInodeBytes - jfs::InodeView::kTreeRootAt);
    uint32_t capacity = jfs::XtreeView::kRootEntries;
    // Goes down through the first child of each level until a leaf is reached. The entry count
    // includes the header entries, so a count of kFirstEntry or less means there is no child to
    // follow.
    for (int depth = 0; (jfs::XtreeView{node.Data()}.flags() & jfs::kTreeLeaf) == 0; ++depth) {
        const jfs::XtreeView tree{node.Data()};
        if (depth > kMaxMapDepth || (tree.flags() & jfs::kTreeInternal) == 0 ||
            tree.entryCount() <= jfs::XtreeView::kFirstEntry || tree.entryCount() > capacity) {
            RaiseCorruptBlockMap();
        }
        const jfs::Extent child =
            jfs::XtreeView::EntryExtent(tree.entry(jfs::XtreeView::kFirstEntry));
        if (child.address >= p_.blockCount) {
            RaiseCorruptBlockMap();
        }
        // blockSize counts sectors, as Read does, while blockBytes_ counts bytes.
        p_.Read(child.address * p_.blockSize, p_.pageSectors, node.Data());
        capacity = jfs::XtreeView::kPageEntries;
    }
    uint64_t running = kBlockMapFirstPage;
    // Follows the leaves through the link in their first eight bytes. The limit on leaves ends a
    // chain that loops.
    for (int leaves = 0;; ++leaves) {
        const jfs::XtreeView tree{node.Data()};
        if (leaves > 1 << 16 || tree.entryCount() > capacity) {
            RaiseCorruptBlockMap();
        }
        for (uint32_t i = jfs::XtreeView::kFirstEntry; i < tree.entryCount(); ++i) {
            const jfs::Extent extent = jfs::XtreeView::EntryExtent(tree.entry(i));
            // Each extent must start on the very page where the one before it ended and must cover
            // whole pages. The first has to start at page 16, since 0x10000 / 4096 is 16; ten
            // pages there make the next start at 26.
            if (extent.address * p_.blockSize != running * p_.pageSectors ||
                extent.length % blocksPerPage_ != 0) {
                RaiseCorruptBlockMap();
            }
            running += extent.length / blocksPerPage_;
        }
        const uint64_t next = jfs::GetLe64(node.Data());
        if (next == 0) {
            break;
        }
        if (next >= p_.blockCount) {
            RaiseCorruptBlockMap();
        }
        p_.Read(next * p_.blockSize, p_.pageSectors, node.Data());
        capacity = jfs::XtreeView::kPageEntries;
    }
    blockMapEndPage_ = running;

    if (p_.MapPages.empty()) {
        p_.WalkBothMapCopies(mode_ == Mode::kCheck);
    }
    mapPages_ = static_cast<uint32_t>(p_.MapPages.size());

    // Rounds up to whole dmaps: 20000 blocks need 3.
    const uint64_t dmaps = (p_.blockCount + 8191) / 8192;
    const uint64_t level0 = dmaps / 1024;
    cache_.reserve(mode_ == Mode::kCheck ? mapPages_ : dmaps + mapPages_ + level0 + 4);

    if (mode_ == Mode::kRepair) {
        // This is the page number that DmapBlock's arithmetic gives for the last dmap, and one
        // more page has to follow it. With a single dmap it is 16 + 4 = 20, so the walk above must
        // have ended at 22.
        const uint64_t lastDmapPage =
            kBlockMapFirstPage + dmaps + (dmaps - 1) / 1024 + ((dmaps + 0xFFFFF) >> 20) - 1 + 3;
        if (lastDmapPage + 2 != blockMapEndPage_) {
            RaiseCorruptBlockMap();
        }
        decided_.Resize(static_cast<uint32_t>(p_.blockCount));
        uint8_t* dmap = GetPage(DmapBlock(dmaps - 1), true, nullptr);
        std::memset(dmap + jfs::DmapLayout::kWorkingMap, 0, 1024);
        const uint64_t first = (dmaps - 1) * 8192;
        // Bits beyond the end of the volume are set, so those blocks cannot look free. With 20000
        // blocks the last dmap starts at 16384 and bits 3616 to 8191 are set; a volume that fills
        // its last dmap sets none.
        for (uint64_t b = p_.blockCount - first; b < 8192; ++b) {
            uint8_t* word = dmap + jfs::DmapLayout::kPersistentMap + 4 * (b / 32);
            jfs::PutLe32(word, jfs::GetLe32(word) | 0x80000000u >> (b % 32));
        }
    }
}

JFSLogReplay::~JFSLogReplay() = default;

// Two pages come first, then one page ahead of each 1024 * 1024 dmaps and one ahead of each 1024.
// That makes 1025 pages per 1024 dmaps and 1049601 per 1024 * 1024. Dmap 1023 is at index 1027 and
// dmap 1024 at 1029, with a page of the level above between them.
uint32_t JFSLogReplay::DmapBlock(uint64_t dmap) const {
    const uint64_t index =
        2 + (dmap >> 20) * 1049601 + 1 + ((dmap >> 10) & 1023) * 1025 + 1 + (dmap & 1023);
    return static_cast<uint32_t>((jfs::kBlockMapOffset + index * jfs::kPageBytes) / blockBytes_);
}

// Returns the cached copy of a page, loading it on first use, so changes made through the pointer
// are seen by later callers. With read false a new page starts as zeros.
uint8_t* JFSLogReplay::GetPage(uint32_t block, bool read, bool* fresh) {
    const uint64_t end = uint64_t{p_.journalBlock} + p_.journalBlocks;
    // The limit is the end of the journal, since log pages go through this cache too. The block is
    // compared first so that the subtraction cannot wrap.
    if (block >= end || end - block < blocksPerPage_) {
        jfs::RaiseText(0x431557A600000011ull, "Log replay: invalid block in GetPage");
    }
    const auto found = slotOf_.find(block);
    if (found != slotOf_.end()) {
        if (fresh != nullptr) {
            *fresh = false;
        }
        return cache_[found->second].Data();
    }
    const uint64_t slot = cache_.size();
    cache_.emplace_back(jfs::kPageBytes, p_.sectorSize);
    uint8_t* page = cache_.back().Data();
    if (read) {
        p_.Read(uint64_t{block} * p_.blockSize, p_.pageSectors, page);
    } else {
        std::memset(page, 0, jfs::kPageBytes);
    }
    // The map keeps an index and not a pointer, so an entry still holds after cache_ grows.
    slotOf_[block] = slot;
    if (fresh != nullptr) {
        *fresh = true;
    }
    return page;
}

// Copies a log page, counted from the start of the journal, into out and settles a header and
// trailer that disagree. The cache is asked first because in repair it may hold a page already
// corrected here.
void JFSLogReplay::ReadLogPage(uint32_t page, uint8_t* out) {
    const uint32_t block = p_.journalBlock + page * blocksPerPage_;
    const auto cached = slotOf_.find(block);
    if (cached != slotOf_.end()) {
        std::memcpy(out, cache_[cached->second].Data(), jfs::kPageBytes);
    } else {
        p_.Read(uint64_t{block} * p_.blockSize, p_.pageSectors, out);
    }
    // A page whose header and trailer disagree was being written: its sequence numbers take the
    // smaller one and, when they differed, it counts as holding no record.
    const jfs::LogPageView view{out};
    if (view.headSequence() == view.tailSequence() && view.headEnd() == view.tailEnd()) {
        return;
    }
    if (view.headSequence() != view.tailSequence()) {
        // With 7 in the header and 6 in the trailer the page becomes sequence 6 and empty, so
        // FindEnd does not take it for the newest page.
        const uint32_t sequence = std::min(view.headSequence(), view.tailSequence());
        jfs::PutLe32(out + 0, sequence);
        jfs::PutLe32(out + 4088, sequence);
        jfs::PutLe16(out + 6, jfs::kLogRecordStart);
        jfs::PutLe16(out + 4094, jfs::kLogRecordStart);
    } else {
        const uint16_t end = std::min(view.headEnd(), view.tailEnd());
        jfs::PutLe16(out + 6, end);
        jfs::PutLe16(out + 4094, end);
    }
    // Repair keeps the corrected page in the cache and lists it in replayed_. In check mode the
    // correction exists in out alone and is made again at each read.
    if (mode_ == Mode::kRepair) {
        std::memcpy(GetPage(block, true, nullptr), out, jfs::kPageBytes);
        replayed_.insert(block);
    }
}

// Finds the address just past the newest record. Records fill pages 2 to logPages_ - 1 in a ring,
// so sequence numbers rise up to the newest page and then drop to older ones, which allows a
// search by halves. It needs at least four log pages, which Run checks first.
uint32_t JFSLogReplay::FindEnd() {
    SectorBuffer buffer(jfs::kPageBytes, p_.sectorSize);
    uint8_t* page = buffer.Data();
    const auto endOffset = [&](uint32_t index) {
        ReadLogPage(index, page);
        return jfs::LogPageView{page}.headEnd();
    };
    ReadLogPage(2, page);
    uint32_t best = jfs::LogPageView{page}.headSequence();
    uint32_t lo = 2;
    uint32_t hi = logPages_ - 1;
    // With sequences 8, 9, 6, 7 on pages 2 to 5, page 3 raises best to 9 and page 4 becomes hi, so
    // the newest page is 3.
    while (lo + 1 < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        ReadLogPage(mid, page);
        const uint32_t sequence = jfs::LogPageView{page}.headSequence();
        if (sequence > best) {
            best = sequence;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // The loop does not read the last page, so hi is compared here; it is the newest when the
    // numbers rise right to the end.
    ReadLogPage(hi, page);
    uint32_t at = 0;
    uint32_t offset = 0;
    if (best >= jfs::LogPageView{page}.headSequence()) {
        at = lo;
        offset = endOffset(lo);
        // An empty newest page means the log ends in the page before it, and before page 2 comes
        // the last page of the ring.
        if (offset == jfs::kLogRecordStart) {
            at = lo == 2 ? logPages_ - 1 : lo - 1;
            offset = endOffset(at);
        }
    } else {
        at = hi;
        offset = jfs::LogPageView{page}.headEnd();
        if (offset == jfs::kLogRecordStart) {
            at = hi - 1;
            offset = endOffset(at);
        }
    }
    return at * jfs::kPageBytes + offset;
}

// The start of a page's record area and the end of the previous page's are the same place in the
// log. This picks the second form, going from page 2 round to the last page, so that addresses can
// be compared.
uint32_t JFSLogReplay::Normalized(uint32_t address) const {
    if (address % jfs::kPageBytes != jfs::kLogRecordStart) {
        return address;
    }
    const uint32_t page = address / jfs::kPageBytes;
    const uint32_t previous = page <= 2 ? logPages_ - 1 : page - 1;
    return previous * jfs::kPageBytes + jfs::kLogRecordEnd;
}

// Goes back over bytes of record data, leaving out page headers and trailers. From 20 bytes into
// the record area of page 5, going back 50 uses those 20 and then 30 from the end of page 4.
uint32_t JFSLogReplay::MoveBack(uint32_t address, uint32_t bytes) const {
    uint32_t at = address;
    while (bytes != 0) {
        // Without this step an address at the start of a record area would have nothing available
        // and the loop would not advance.
        at = Normalized(at);
        const uint32_t available = at % jfs::kPageBytes - jfs::kLogRecordStart;
        const uint32_t take = std::min(available, bytes);
        at -= take;
        bytes -= take;
    }
    return at;
}

// Counts the pages passed going backwards round the ring. With 10 log pages, from page 3 to page 9
// is (1 + 8 - 7) % 8 = 2 steps: 3 to 2, then 2 to 9.
uint32_t JFSLogReplay::PageDistance(uint32_t from, uint32_t to) const {
    const uint32_t area = logPages_ - 2;
    const uint32_t a = from / jfs::kPageBytes - 2;
    const uint32_t b = to / jfs::kPageBytes - 2;
    return (a + area - b) % area;
}

// Reads words that end at address and moves address back to where they start, so that successive
// calls walk towards older data.
void JFSLogReplay::ReadBack(uint32_t words, uint32_t& address, uint8_t* out) {
    const uint32_t at = Normalized(address);
    uint32_t page = at / jfs::kPageBytes;
    uint32_t offset = at % jfs::kPageBytes;
    p_.ReadJournalBackwards(words, page, offset, out);
    address = page * jfs::kPageBytes + offset;
}

// Runs the whole replay: it checks the journal's size, finds the end, scans backwards, then
// finishes directory pages and maps. The result says whether the maps were rebuilt.
bool JFSLogReplay::Run() {
    SectorBuffer buffer(jfs::kPageBytes, p_.sectorSize);
    p_.Read((uint64_t{p_.journalBlock} + blocksPerPage_) * p_.blockSize, p_.pageSectors,
            buffer.Data());
    logPages_ = jfs::JournalSuperblockView{buffer.Data()}.pages();
    // The ring arithmetic and FindEnd divide and search by logPages_, so it must be at least 4 and
    // agree with the journal's real size before either is used.
    if (logPages_ < 4 || logPages_ != p_.journalBlocks / blocksPerPage_) {
        RaiseInvalidRecord();
    }
    const uint32_t end = FindEnd();
    if (end < 2 * jfs::kPageBytes + jfs::kLogRecordStart ||
        end > logPages_ * jfs::kPageBytes - jfs::LogRecordView::kBytes) {
        RaiseUnfinishedTransactions();
    }
    Scan(end);

    // The scan is over, so these pages have received the slots that older records held for them.
    for (const uint32_t block : extendedPages_) {
        p_.RepairDirectoryPage(GetPage(block, true, nullptr), false);
    }
    // A volume marked dirty keeps its maps, superblocks and journal superblock as they are.
    const bool rebuild = (p_.sbState & jfs::kStateDirty) == 0;
    if (rebuild) {
        RebuildInodeMap();
    }
    // Check mode leaves before the block map, the superblocks and the commit; its results are the
    // replay_info entries and the cached map pages.
    if (mode_ == Mode::kCheck) {
        return rebuild;
    }
    if (rebuild) {
        RebuildBlockMap();
        MarkClean(end);
    }
    Commit(!rebuild);
    if (rebuild) {
        // The state in memory changes after Commit has returned, so an error raised there leaves
        // it as it was.
        p_.sbState = 0;
    }
    return rebuild;
}

// Walks the records from newest to oldest. A record's descriptor follows its data, so each step
// reads the descriptor first and then the data before it. A transaction's commit record is met
// before its other records, so committed_ already tells whether they count.
void JFSLogReplay::Scan(uint32_t end) {
    uint32_t position = end;
    uint32_t stop = 0;
    bool stopSet = false;
    uint32_t wraps = 0;
    uint64_t pagesEntered = 1;
    uint8_t descriptor[jfs::LogRecordView::kBytes];
    for (;;) {
        uint32_t at = position;
        ReadBack(jfs::LogRecordView::kBytes / 4, at, descriptor);
        const jfs::LogRecordView view{descriptor};
        // The data buffer holds kMaxRecordData bytes, so the length is checked before anything is
        // read into it.
        if (view.length() > kMaxRecordData) {
            RaiseInvalidRecord();
        }
        Record record{view, at, 0, data_.data()};
        const uint32_t words = (uint32_t{view.length()} + 3) / 4;
        if (words != 0) {
            ReadBack(words, at, data_.data());
        }
        record.dataBytes = words * 4;
        // Where this record's data starts is where the next older record ends.
        const uint32_t previous = at;
        if (previous < 2 * jfs::kPageBytes + jfs::kLogRecordStart ||
            previous > logPages_ * jfs::kPageBytes - jfs::LogRecordView::kBytes) {
            RaiseUnfinishedTransactions();
        }
        pagesEntered += PageDistance(position, previous);
        // More pages than the ring holds would mean reading records a second time.
        if (pagesEntered > logPages_ - 2) {
            RaiseLogWrapped();
        }
        if (previous == position) {
            jfs::RaiseText(0x431557A600000012ull, "Log replay: block number out of range");
        }
        // An address that grows while going back means the scan passed from page 2 to the last
        // page, which can happen once in a ring.
        if (previous > position && ++wraps > 1) {
            RaiseLogWrapped();
        }

        const uint16_t type = view.type();
        const bool pageRecord = type == jfs::kLogRedoPage || type == jfs::kLogNoRedoPage ||
                                type == jfs::kLogNoRedoInodeExtent || type == jfs::kLogUpdateMap;
        if (pageRecord) {
            // Records of a transaction without a commit record are passed over, so its changes do
            // not reach the pages.
            if (committed_.count(view.transaction()) != 0) {
                switch (type) {
                    case jfs::kLogRedoPage:
                        RedoPage(record);
                        break;
                    case jfs::kLogNoRedoPage:
                        NoRedoPage(record);
                        break;
                    case jfs::kLogNoRedoInodeExtent:
                        NoRedoInodeExtent(record);
                        break;
                    default:
                        UpdateMap(record);
                        break;
                }
                // A zero back chain marks the transaction's oldest record. Its number is dropped
                // so that an older transaction with the same number is not taken as committed.
                if (view.backChain() == 0) {
                    committed_.erase(view.transaction());
                }
            }
        } else if (type == jfs::kLogCommit) {
            committed_.insert(view.transaction());
        } else if (type == jfs::kLogSyncPoint) {
            // The newest sync point sets where to stop and older ones are ignored. An address of 0
            // ends the scan at once.
            if (!stopSet) {
                if (view.syncAddress() == 0) {
                    return;
                }
                stop = view.syncAddress();
                stopSet = true;
            }
        } else if (type != jfs::kLogMount) {
            RaiseInvalidRecord();
        }
        // Both sides are normalized because one place in the log can be written as two addresses.
        // The test comes after the handler, so the record that starts at the stop address is still
        // applied.
        if (stopSet && Normalized(previous) == Normalized(stop)) {
            return;
        }
        position = previous;
    }
}

}  // namespace resizer
