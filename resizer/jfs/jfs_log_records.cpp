// The journal replay's record handlers: redo-page records laid onto their pages (or recorded as
// replay_info entries in check mode) part by part, newest data first; no-redo records that make
// older data for a page stale; freed inode extents; map updates; and the inode-map changes that
// the inode records of the inode-map file carry.
#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_log_replay.h"
#include "resizer/jfs/jfs_log_replay_internal.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {
namespace jfs::replay {

void RaiseInvalidRecord() {
    RaiseText(0x431557A600000001ull, "Log replay: invalid log record");
}

void RaiseCorruptBlockMap() {
    RaiseText(0x431557A600000002ull, "Log replay: corrupt block map");
}

void RaiseCorruptInodeMap() {
    RaiseText(0x431557A600000003ull, "Log replay: corrupt inode map");
}

}  // namespace jfs::replay

using jfs::replay::RaiseInvalidRecord;

namespace {

// The inode-map file's own inode number: inode records under it carry file-set inodes.
constexpr uint32_t kInodeMapFile = 16;
constexpr uint32_t kRootAt = jfs::InodeView::kTreeRootAt;
constexpr uint32_t kIndexRootAt = jfs::InodeView::kIndexTableAt;

[[noreturn]] void RaiseInvalidRootOffset() {
    jfs::RaiseText(0x431557A600000020ull, "Log replay: invalid offset in dtree root");
}

// The kind of page a subtype writes: records of tree roots write inode pages.
uint16_t KindOf(uint16_t subtype) {
    // The root bit is tested first because a root record also carries the xtree or dtree bit,
    // which on its own would name a separate tree page. A result of 0 means no known kind, and
    // RedoPage rejects such a record.
    if ((subtype & (jfs::kPageRoot | jfs::kPageInode)) != 0) {
        return jfs::kPageInode;
    }
    return subtype & (jfs::kPageXtree | jfs::kPageDtree | jfs::kPageData);
}

// Slots run from the high bit down: slot 0 gives 0x80 and slot 7 gives 0x01, so the eight inodes
// of a 4096-byte page fit in one byte. A slot above 7 would give 0.
uint8_t SlotBit(uint32_t slot) {
    return static_cast<uint8_t>(0x80u >> slot);
}

// The units of an xtree segment still open: the header (entries 0 and 1) when not yet written;
// entries from a below the lowest entry written. Updates the bookkeeping.
void XtreeUnits(JFSLogReplay::PageState::Xtree& tree, uint32_t first, uint32_t count,
                std::vector<bool>& take) {
    // Because newer records come first, entries from tree.lowest upwards count as settled. With
    // lowest at 10, a segment of entries 6 to 13 gets 6 to 9 and lowest drops to 6.
    take.assign(count, false);
    const uint32_t end = first + count;
    if (first < 2) {
        for (uint32_t u = first; u < std::min(end, 2u); ++u) {
            take[u - first] = !tree.header;
        }
        // The flag is set after the loop, so a segment that carries both units 0 and 1 gets both
        // of them.
        tree.header = true;
    }
    const uint32_t a = std::max(first, 2u);
    // A segment that holds nothing but header units, or that starts at or above the mark, leaves
    // lowest as it is.
    if (a >= end || a >= tree.lowest) {
        return;
    }
    for (uint32_t u = a; u < std::min<uint32_t>(end, tree.lowest); ++u) {
        take[u - first] = true;
    }
    // The mark drops to the segment's first entry even if the segment ended below the old mark, so
    // the entries in between are closed to older records too.
    tree.lowest = static_cast<uint16_t>(a);
}

}  // namespace

// Finds the bookkeeping of the page at the record's first block, creating it on first sight. The
// newest record for a page therefore fixes its kind, and RedoPage turns away older records of
// another kind.
JFSLogReplay::PageState& JFSLogReplay::StateOf(const Record& record) {
    const jfs::Extent extent = record.view.extent();
    auto [it, inserted] = states_.try_emplace(extent.address);
    PageState& state = it->second;
    if (inserted) {
        state.kind = KindOf(record.view.subtype());
        // refused_ maps the start of a range to the block after its end. The entry before
        // upper_bound is the last range that starts at or before the address: with a range 100 to
        // 107 stored as 100 and 108, address 104 finds it, and 108 > 104 refuses the page.
        const auto range = refused_.upper_bound(extent.address);
        if (range != refused_.begin() && std::prev(range)->second > extent.address) {
            state.refused = true;
        }
    }
    return state;
}

// Closes a range of freed blocks to older page records. Pages that already have a state are marked
// here; for pages met later in the scan, StateOf looks the range up in refused_.
void JFSLogReplay::RefuseRange(uint64_t address, uint32_t length) {
    if (length == 0) {
        return;
    }
    uint64_t& end = refused_[address];
    // A second range from the same start keeps the longer end, so a short free cannot shrink an
    // earlier one.
    end = std::max(end, address + length);
    for (auto it = states_.lower_bound(address);
         it != states_.end() && it->first < address + length; ++it) {
        it->second.refused = true;
    }
}

// Adds one entry for check mode. The map is ordered by block and offset and its entries do not
// overlap, so looking at the two neighbours of the new key is enough to keep it that way.
void JFSLogReplay::AddReplayInfo(uint32_t block, uint32_t offset, uint32_t length,
                                 uint32_t journalEnd, uint16_t subtype) {
    auto next = p_.ReplayInfoMap.lower_bound({block, offset});
    if (next != p_.ReplayInfoMap.end() && next->first.first == block &&
        next->first.second < offset + length) {
        jfs::RaiseText(0x431557A600000021ull, "Log replay: invalid new replay_info");
    }
    if (next != p_.ReplayInfoMap.begin()) {
        const replay_info& before = std::prev(next)->second;
        // For example, an entry at offset 64 with length 32 ends at 96, so a new entry at offset
        // 80 in the same block is refused.
        if (before.block == block && before.offset + before.length > offset) {
            jfs::RaiseText(0x431557A600000022ull, "Log replay: invalid new replay_info");
        }
    }
    replay_info entry;
    entry.block = block;
    // The address is where the entry's data ends in the journal, not where it starts; a reader has
    // to go back length bytes from it.
    entry.journalAddress = journalEnd;
    entry.length = length;
    entry.subtype = subtype;
    entry.offset = offset;
    p_.ReplayInfoMap.emplace(std::make_pair(block, offset), entry);
}

// Lays the bytes that no newer record has written. The range at to at + bytes is cut into runs of
// open bytes; each run is copied into the page in repair, or recorded as replay_info when page is
// null. journalEnd is the journal address just past the last byte of from.
void JFSLogReplay::LayBytes(const Record& record, PageState& state, uint8_t* page, uint32_t at,
                            uint32_t bytes, const uint8_t* from, uint32_t journalEnd,
                            bool inodeLines) {
    const auto first = static_cast<uint32_t>(record.view.extent().address);
    const uint16_t subtype = record.view.subtype();
    const auto blocked = [&](uint32_t byte) {
        if (state.written[byte]) {
            return true;
        }
        if (!inodeLines) {
            return false;
        }
        const uint32_t slot = byte / jfs::kInodeBytes;
        const uint32_t within = byte % jfs::kInodeBytes;
        return (within >= kRootAt && (state.rootTaken & SlotBit(slot)) != 0) ||
               (within >= kIndexRootAt && within < kRootAt &&
                (state.indexTaken & SlotBit(slot)) != 0);
    };
    uint32_t s = at;
    const uint32_t end = at + bytes;
    while (s < end) {
        if (blocked(s)) {
            ++s;
            continue;
        }
        uint32_t e = s;
        while (e < end && !blocked(e)) {
            // Marking the byte here is what makes older records for the same page skip it.
            state.written[e] = true;
            ++e;
        }
        // Bytes s to e - 1 are laid; their data ends (end - e) bytes before journalEnd.
        if (page != nullptr) {
            std::memcpy(page + s, from + (s - at), e - s);
        } else {
            const uint32_t pieceEnd = MoveBack(journalEnd, end - e);
            uint32_t piece = e;
            while (piece > s) {
                // A replay_info entry stays inside one block, so the run is split from its end,
                // where the journal address is known. With 1024-byte blocks, bytes 1000 to 2099
                // give 2048 to 2099, then 1024 to 2047, then 1000 to 1023; the second piece ends
                // 52 journal bytes before pieceEnd.
                const uint32_t start = std::max(s, (piece - 1) / blockBytes_ * blockBytes_);
                AddReplayInfo(first + start / blockBytes_, start % blockBytes_, piece - start,
                              Normalized(MoveBack(pieceEnd, e - piece)), subtype);
                piece = start;
            }
        }
        s = e;
    }
}

// Hands the units flagged in take to LayBytes, run by run. pageOffset is the place of unit 0 in
// the page, which for tree roots lies inside an inode, and segmentEnd is the journal address just
// past the segment's last unit.
void JFSLogReplay::ApplyUnits(const Record& record, PageState& state, uint32_t pageOffset,
                              uint32_t unitBytes, uint32_t firstUnit, uint32_t units,
                              const uint8_t* data, uint32_t segmentEnd,
                              const std::vector<bool>& take, bool inodeLines) {
    const jfs::Extent extent = record.view.extent();
    const auto first = static_cast<uint32_t>(extent.address);
    const bool xtreeEntries = (record.view.subtype() & jfs::kPageXtree) != 0;
    uint8_t* page = nullptr;
    if (mode_ == Mode::kRepair) {
        page = GetPage(first, true, nullptr);
        replayed_.insert(first);
    }
    uint32_t u = 0;
    while (u < units) {
        if (!take[u]) {
            ++u;
            continue;
        }
        uint32_t v = u;
        // Neighbouring units are joined into one run so that they become one copy, or as few
        // replay_info entries as the block borders allow.
        while (v < units && take[v]) {
            ++v;
        }
        // Units u to v - 1 form one run in the page and in the journal.
        const uint32_t at = pageOffset + (firstUnit + u) * unitBytes;
        const uint32_t bytes = (v - u) * unitBytes;
        const uint8_t* from = data + u * unitBytes;
        // The units after the run lie between it and segmentEnd. For four 16-byte units of which
        // the first two are taken, the run's data ends 32 bytes before segmentEnd.
        LayBytes(record, state, page, at, bytes, from,
                 MoveBack(segmentEnd, (units - v) * unitBytes), inodeLines);
        if (xtreeEntries) {
            for (uint32_t w = u; w < v; ++w) {
                const uint32_t entry = firstUnit + w;
                // Entries below kFirstEntry are the tree's header and name no extent.
                if (entry < jfs::XtreeView::kFirstEntry) {
                    continue;
                }
                const jfs::Extent named = jfs::XtreeView::EntryExtent(from + (w - u) * unitBytes);
                // Blocks named by an entry just laid are in use, unless a newer record has already
                // decided them, which MarkExtent checks block by block.
                MarkExtent(named.address, named.length, true);
                if (page != nullptr) {
                    // The low two bits of the entry's first byte are cleared in the page alone;
                    // the record's own data stays as it was read.
                    page[at + (w - u) * unitBytes] &= static_cast<uint8_t>(~0x03u);
                }
            }
        }
        u = v;
    }
}

// Lays a redo record onto its page. The data is a row of segments, each followed by a 4-byte
// trailer, and is taken apart from the end. For each segment the subtype chooses how units are
// measured and which bookkeeping says what is still open; ApplyUnits then lays what was chosen.
void JFSLogReplay::RedoPage(const Record& record) {
    const jfs::LogRecordView& view = record.view;
    const uint16_t subtype = view.subtype();
    // The scan runs backwards, so an inode found in freedInodes_ was freed after this record was
    // written and its tree and data pages no longer matter. Subtypes with the inode bit are let
    // through.
    if ((subtype & jfs::kPageInode) == 0 && freedInodes_.count(view.inode()) != 0) {
        return;
    }
    const jfs::Extent extent = view.extent();
    const uint16_t kind = KindOf(subtype);
    const uint32_t lineLog2 = view.lineSizeOrCount();
    // The address is compared with blockCount before the subtraction, so the unsigned difference
    // cannot wrap. The length must be a multiple of 4 because the data is read in whole words: an
    // odd length would be rounded up and the last trailer would no longer sit at the end.
    if (kind == 0 || extent.length == 0 || extent.length > blocksPerPage_ ||
        extent.address >= p_.blockCount || p_.blockCount - extent.address < extent.length ||
        lineLog2 > 12 || view.length() % 4 != 0) {
        RaiseInvalidRecord();
    }
    const uint32_t pageBytes = extent.length * blockBytes_;
    PageState& state = StateOf(record);
    // This is worked out once for the whole record, so a segment that completes the page does not
    // shut out the record's remaining segments.
    const bool open = !state.refused && (state.kind & kind) != 0;
    const bool root = (subtype & jfs::kPageRoot) != 0;
    // Eight 512-byte inodes share a 4096-byte page: inode 21 is slot 5, at byte 2560.
    const uint32_t slot = view.inode() % 8;
    const bool indexRoot = root && (subtype & jfs::kPageIndexTree) != 0;
    // An extent shorter than a full page holds fewer inodes; with 1024 bytes, slots 2 to 7 are
    // refused.
    if (root && slot * jfs::kInodeBytes >= pageBytes) {
        RaiseInvalidRecord();
    }
    const bool inodeRecords = view.inode() == kInodeMapFile && kind == jfs::kPageInode && !root;

    std::vector<bool> take;
    uint32_t end = record.dataBytes;
    while (end != 0) {
        if (end < 4) {
            RaiseInvalidRecord();
        }
        // The trailer holds the first unit and the unit count. With 32-byte units, a trailer of 3
        // and 2 says that the 64 bytes before it are units 3 and 4.
        const uint32_t first = jfs::GetLe16(record.data + end - 4);
        const uint32_t count = jfs::GetLe16(record.data + end - 2);
        const uint64_t bytes = uint64_t{count} << lineLog2;
        // Without this check start would fall below zero and the segment would point before the
        // record's data.
        if (bytes > end - 4) {
            RaiseInvalidRecord();
        }
        const auto start = static_cast<uint32_t>(end - 4 - bytes);
        const uint8_t* segment = record.data + start;
        // The distance from the end of the data covers this segment's trailer and the segments
        // already handled. For a single 64-byte segment in 68 bytes of data it is 4.
        const uint32_t segmentEnd =
            MoveBack(record.dataEnd, record.dataBytes - (start + static_cast<uint32_t>(bytes)));
        const uint32_t unit = 1u << lineLog2;
        uint32_t frame = 0;
        take.assign(count, false);
        if (root && (subtype & jfs::kPageDtree) != 0) {
            // A directory root: nine 32-byte slots at 224 of the inode.
            if (unit != jfs::DtreeView::kSlotBytes || first + count > jfs::DtreeView::kRootSlots) {
                RaiseInvalidRootOffset();
            }
            frame = slot * jfs::kInodeBytes + kRootAt;
            for (uint32_t u = 0; u < count && open; ++u) {
                // Each root slot has its own bit, so two records that touch different slots of one
                // root are both laid, and for a shared slot the newer one stands.
                const uint16_t bit = static_cast<uint16_t>(1u << (first + u));
                take[u] = (state.dtreeSlots[slot] & bit) == 0;
                state.dtreeSlots[slot] |= bit;
            }
            // These marks are set even when the page is closed. They keep older inode lines out of
            // the root area, and older xtree roots out of a place that now holds a directory root.
            state.dtreeRoot |= SlotBit(slot);
            state.rootTaken |= SlotBit(slot);
        } else if (root) {
            // An xtree root: at 224, or at 128 for a directory's index table.
            const uint32_t at = indexRoot ? kIndexRootAt : kRootAt;
            if (unit != jfs::XtreeView::kEntryBytes ||
                at + (uint64_t{first} + count) * unit > jfs::kInodeBytes) {
                RaiseInvalidRecord();
            }
            frame = slot * jfs::kInodeBytes + at;
            // The index table lies at 128 and does not meet the directory root at 224, so a
            // directory root does not block it. Both forms of xtree root keep their state in
            // roots[slot].
            if (open && (indexRoot || (state.dtreeRoot & SlotBit(slot)) == 0)) {
                XtreeUnits(state.roots[slot], first, count, take);
            }
            state.xtreeRoot |= SlotBit(slot);
            if (indexRoot) {
                state.indexTaken |= SlotBit(slot);
            } else {
                state.rootTaken |= SlotBit(slot);
            }
        } else if (kind == jfs::kPageInode) {
            // Inode lines of 128 bytes, four to an inode.
            if (unit != 128 || (uint64_t{first} + count) * unit > pageBytes) {
                RaiseInvalidRecord();
            }
            for (uint32_t u = 0; u < count; ++u) {
                const uint32_t line = first + u;
                const uint32_t inode = line / 4;
                const uint8_t bit = static_cast<uint8_t>(1u << (line % 4));
                if (open && (state.lines[inode] & bit) == 0 &&
                    !(line % 4 == 2 && (state.rootTaken & SlotBit(inode)) != 0)) {
                    take[u] = true;
                }
                state.lines[inode] |= bit;
                // The first line of an inode is passed on even when it is not laid, because
                // InodeBaseLine keeps its own record of which inodes are decided.
                if (inodeRecords && line % 4 == 0) {
                    InodeBaseLine(segment + u * unit);
                }
            }
        } else if (kind == jfs::kPageXtree) {
            if (unit != jfs::XtreeView::kEntryBytes ||
                (uint64_t{first} + count) * unit > pageBytes) {
                RaiseInvalidRecord();
            }
            if (open) {
                XtreeUnits(state.page, first, count, take);
                // Once the whole tree page is settled, refusing it turns older records away at the
                // test for open.
                state.refused = state.page.Complete();
            }
        } else {
            // Directory pages by 32-byte slot, data pages by line.
            if ((kind == jfs::kPageDtree && unit != jfs::DtreeView::kSlotBytes) ||
                (uint64_t{first} + count) * unit > pageBytes) {
                RaiseInvalidRecord();
            }
            // The size is set by the unit of the first record seen. A later data record with
            // smaller lines can count beyond it, which is why the loop below compares with
            // done.size().
            if (state.done.empty()) {
                state.done.assign(pageBytes / unit, false);
            }
            for (uint32_t u = 0; u < count && open; ++u) {
                if (first + u < state.done.size() && !state.done[first + u]) {
                    take[u] = true;
                    state.done[first + u] = true;
                    ++state.doneCount;
                }
            }
            state.refused = state.refused || state.doneCount == state.done.size();
        }
        // The last argument turns on the root and index-table test in LayBytes. Root records must
        // not have it, as they have just set those very marks and would block themselves.
        ApplyUnits(record, state, frame, unit, first, count, segment, segmentEnd, take,
                   kind == jfs::kPageInode && !root);
        end = start;
    }

    // The subtype is compared as a whole here, so a record with any further bit gets no directory
    // repair. A page being extended can still receive slots from older records, so it is put on a
    // list that Run works through after the scan.
    if (mode_ == Mode::kRepair) {
        uint8_t* page = GetPage(static_cast<uint32_t>(extent.address), true, nullptr);
        if (subtype == (jfs::kPageNew | jfs::kPageRoot | jfs::kPageDtree)) {
            p_.RepairDirectoryPage(page + slot * jfs::kInodeBytes + kRootAt, true);
        } else if (subtype == (jfs::kPageNew | jfs::kPageDtree)) {
            p_.RepairDirectoryPage(page, false);
        } else if (subtype == (jfs::kPageExtend | jfs::kPageDtree)) {
            extendedPages_.push_back(static_cast<uint32_t>(extent.address));
        }
    }
    // A record that creates or extends a tree page also shows that the page's own blocks are in
    // use.
    if (subtype == (jfs::kPageNew | jfs::kPageDtree) ||
        subtype == (jfs::kPageExtend | jfs::kPageDtree) ||
        subtype == (jfs::kPageNew | jfs::kPageXtree)) {
        MarkExtent(extent.address, extent.length, true);
    }
}

// Lays nothing; it fills in the bookkeeping as if newer data had covered the place, so that older
// redo records find no open unit.
void JFSLogReplay::NoRedoPage(const Record& record) {
    const jfs::LogRecordView& view = record.view;
    if (freedInodes_.count(view.inode()) != 0) {
        return;
    }
    const uint16_t subtype = view.subtype();
    PageState& state = StateOf(record);
    const uint32_t slot = view.inode() % 8;
    if ((subtype & jfs::kPageRoot) != 0) {
        if ((subtype & jfs::kPageDtree) != 0) {
            // Nine set bits, one for each slot of a directory root.
            state.dtreeSlots[slot] = 0x1FF;
            state.dtreeRoot |= SlotBit(slot);
        } else {
            // With the header taken and lowest at 2, XtreeUnits has no entry left to give.
            state.roots[slot].header = true;
            state.roots[slot].lowest = 2;
            state.xtreeRoot |= SlotBit(slot);
        }
        if ((subtype & jfs::kPageIndexTree) != 0) {
            state.indexTaken |= SlotBit(slot);
        } else {
            state.rootTaken |= SlotBit(slot);
        }
    } else if ((subtype & (jfs::kPageData | jfs::kPageDtree | jfs::kPageXtree)) != 0) {
        // Outside inodes the whole page is closed. An inode subtype without the root bit matches
        // neither branch and changes nothing.
        state.refused = true;
    }
    // Only a record with the plain dtree subtype also frees the page's blocks; other bits beside
    // it leave the block map alone.
    if (subtype == jfs::kPageDtree) {
        const jfs::Extent extent = view.extent();
        MarkExtent(extent.address, extent.length, false);
    }
}

// Returns the inode-map page of a group. Entry 0 of MapPages is not a group's page, hence the
// shift by one; the sum is done in 64 bits so that group 0xFFFFFFFF cannot wrap round to 0.
uint8_t* JFSLogReplay::GroupPage(uint32_t group) {
    if (uint64_t{group} + 1 >= mapPages_) {
        RaiseInvalidRecord();
    }
    bool fresh = false;
    // GetPage sets fresh when it loads the page, not when it finds it cached. Clearing the working
    // map again on a later call would lose the decisions of newer records.
    uint8_t* page = GetPage(p_.MapPages[group + 1], true, &fresh);
    if (fresh) {
        // The working map records which inodes a newer record already decided.
        std::memset(page + jfs::InodeGroupLayout::kWorkingMap, 0, 4 * jfs::kExtentsPerGroupPage);
    }
    return page;
}

// Handles a freed extent of 32 inodes: its pages are closed to older records, its blocks are
// freed, and its entry in the group page is emptied if nothing newer speaks for it.
void JFSLogReplay::NoRedoInodeExtent(const Record& record) {
    const jfs::LogRecordView& view = record.view;
    const jfs::Extent extent = view.extent();
    for (uint32_t k = 0; k < jfs::kInodeExtentBytes / jfs::kPageBytes; ++k) {
        // There is one state per page, so the key moves on by blocksPerPage_: with 1024-byte
        // blocks, an extent at 1000 has pages at 1000, 1004, 1008 and so on.
        PageState& state = states_[extent.address + uint64_t{k} * blocksPerPage_];
        if (state.kind == 0) {
            state.kind = jfs::kPageInode;
        }
        state.refused = true;
    }
    MarkExtent(extent.address, extent.length, false);
    const uint32_t index = view.extentIndex();
    if (index >= jfs::kExtentsPerGroupPage) {
        RaiseInvalidRecord();
    }
    uint8_t* page = GroupPage(view.group());
    uint8_t* working = page + jfs::InodeGroupLayout::kWorkingMap + 4 * index;
    // A zero word means that no newer record decided any of these 32 inodes. They are then all
    // settled as free and the extent's descriptor is wiped; a single set bit shows the extent in
    // use again later, and the entry is kept.
    if (jfs::GetLe32(working) == 0) {
        jfs::PutLe32(working, 0xFFFFFFFFu);
        jfs::PutLe32(page + jfs::InodeGroupLayout::kPersistentMap + 4 * index, 0);
        std::memset(page + jfs::InodeGroupLayout::kExtents + 8 * index, 0, 8);
    }
}

// Applies a map record: a list of 16-byte tree entries to free, a list of 8-byte descriptors to
// free, or one extent taken from the record's descriptor. The first matching bit decides, and a
// subtype with none of them is ignored.
void JFSLogReplay::UpdateMap(const Record& record) {
    const jfs::LogRecordView& view = record.view;
    const uint16_t subtype = view.subtype();
    const uint32_t count = view.lineSizeOrCount();
    if ((subtype & jfs::kMapFreeXadList) != 0) {
        if (uint64_t{count} * jfs::XtreeView::kEntryBytes > record.dataBytes) {
            RaiseInvalidRecord();
        }
        for (uint32_t i = 0; i < count; ++i) {
            const jfs::Extent extent =
                jfs::XtreeView::EntryExtent(record.data + i * jfs::XtreeView::kEntryBytes);
            MarkExtent(extent.address, extent.length, false);
            // The freed blocks may have a new owner by now, so older page records that name them
            // must not be laid.
            RefuseRange(extent.address, extent.length);
        }
    } else if ((subtype & jfs::kMapFreePxdList) != 0) {
        if (uint64_t{count} * 8 > record.dataBytes) {
            RaiseInvalidRecord();
        }
        for (uint32_t i = 0; i < count; ++i) {
            const jfs::Extent extent = jfs::ExtentAt(record.data + i * 8);
            MarkExtent(extent.address, extent.length, false);
        }
    } else if ((subtype & (jfs::kMapFreePxd | jfs::kMapAllocPxd)) != 0) {
        // The single extent comes from the descriptor and not from the data, so a count above 1
        // cannot be met.
        if (count > 1) {
            jfs::RaiseText(0x431557A600000023ull, "Log replay: incorrect nxd");
        }
        const jfs::Extent extent = view.extent();
        MarkExtent(extent.address, extent.length, (subtype & jfs::kMapAllocPxd) != 0);
    }
}

// Decides one inode from the first line of its record. Groups hold 4096 inodes and each map word
// covers 32: inode 4133 is in group 1 at offset 37, which gives word 1 and bit 5, 0x04000000.
void JFSLogReplay::InodeBaseLine(const uint8_t* line) {
    const uint32_t inode = jfs::GetLe32(line + 8);
    uint8_t* page = GroupPage(inode >> 12);
    const uint32_t index = (inode & 4095) >> 5;
    const uint32_t bit = 0x80000000u >> (inode & 31);
    uint8_t* working = page + jfs::InodeGroupLayout::kWorkingMap + 4 * index;
    // A set working bit means a newer record has settled this inode, in use or free.
    if ((jfs::GetLe32(working) & bit) != 0) {
        return;
    }
    jfs::PutLe32(working, jfs::GetLe32(working) | bit);
    uint8_t* persistent = page + jfs::InodeGroupLayout::kPersistentMap + 4 * index;
    // A nonzero value at byte 40 counts as in use, and the extent descriptor at byte 16 of the
    // line is then copied into the group page.
    if (jfs::GetLe32(line + 40) != 0) {
        jfs::PutLe32(persistent, jfs::GetLe32(persistent) | bit);
        uint8_t* descriptor = page + jfs::InodeGroupLayout::kExtents + 8 * index;
        if (std::memcmp(descriptor, line + 16, 8) != 0) {
            std::memcpy(descriptor, line + 16, 8);
        }
    } else {
        jfs::PutLe32(persistent, jfs::GetLe32(persistent) & ~bit);
        // From here on, older page records of this inode are skipped by RedoPage and NoRedoPage.
        freedInodes_.insert(inode);
    }
}

// Sets or clears the bits of an extent in the persistent block map. Each block is decided once, by
// the first call that names it, which in a backward scan is the newest record.
void JFSLogReplay::MarkExtent(uint64_t address, uint32_t length, bool used) {
    // The check builds its own map from the replayed trees, so only the repair changes the
    // on-disk map.
    if (mode_ != Mode::kRepair || length == 0) {
        return;
    }
    if (address >= p_.blockCount || p_.blockCount - address < length) {
        jfs::RaiseText(0x431557A600000024ull, "Log replay: block number out of range");
    }
    uint64_t block = address;
    const uint64_t end = address + length;
    while (block < end) {
        // The extent is worked through one dmap page at a time. With 8192 blocks to a dmap, five
        // blocks from 8190 are 8190 and 8191 in dmap 0, then the first three blocks of dmap 1.
        const uint64_t dmap = block / jfs::kBlocksPerDmap;
        const uint64_t stop = std::min(end, (dmap + 1) * jfs::kBlocksPerDmap);
        uint8_t* page = GetPage(DmapBlock(dmap), true, nullptr);
        for (; block < stop; ++block) {
            const auto b = static_cast<uint32_t>(block);
            if (decided_.Test(b)) {
                continue;
            }
            decided_.Set(b, true);
            const uint64_t within = block % jfs::kBlocksPerDmap;
            uint8_t* word = page + jfs::DmapLayout::kPersistentMap + 4 * (within / 32);
            // Bits run from the high end of each word: block 33 of a dmap is 0x40000000 in the
            // second word.
            const uint32_t bit = 0x80000000u >> (within % 32);
            jfs::PutLe32(word, used ? jfs::GetLe32(word) | bit : jfs::GetLe32(word) & ~bit);
        }
    }
}

}  // namespace resizer
