// partition_walker: the one cursor over a disk's partition-table tree. The root of the tree is a
// table_holder for the MBR; each entry of a table points to a partition_holder or, for an
// extended entry (0x05, 0x0F), to the table_holder of the next extended boot record.
//
// Walking a disk whose tree is not there yet reads the tables from the disk and builds it;
// walking an existing tree matches its holders with the disk's holder list, lists them, attaches
// the disk's volume handler to the root, and on request removes extended boot records that an
// edit left without a partition and writes modified tables back (with the program's MBR boot
// program and the boot-entry record). A table that no edit touched is never changed by a walk:
// the links to a chain of extended boot records are brought into line with it (start, end, CHS)
// only where an edit changed the chain, and an MBR's boot indicators are written as they stand.
//
// Each table is walked twice: first its partitions in slot order, then its extended entries in
// slot order, each leading depth first into its own table. The usual loop:
//
//     partition_walker walk(disk, flags);
//     do {
//         walk.visit();
//         if (walk.entry_type() != 0) ... work on walk.current() ...
//     } while (walk.next());
//
// The walk keeps no recursion or allocation of its own: it climbs through the tree by the
// holders' parent and slot fields, and every table read or write uses the shared sector buffer.
//
// A chain that links back to a table already in the tree is not followed: the table that holds
// the link is marked kDamagedChain (with the walk's error), none of its extended entries is
// followed and it is never written. Sectors are 64-bit, so no link wraps round to a low sector.
//
// Tables are written as the walk leaves them, the ones below first. A table whose write failed or
// was refused is not linked to: no table holding a link to it is written, by this walk or a later
// one, so the disk keeps its old chain rather than a link to a sector without a written table.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

class holder;
class stddisk;
class table_holder;
struct partition_entry;

class partition_walker {
public:
    // Walker flags.
    static constexpr uint32_t kCompress =
        1;  // remove edited extended boot records holding no partition
    static constexpr uint32_t kWrite = 2;    // write modified tables back
    static constexpr uint32_t kListAll = 4;  // list every visited holder, marked ones too
    static constexpr uint32_t kScratch = 8;  // neither match against nor fill the holder list
    static constexpr uint32_t kNoIds = 16;   // new partition holders get no id

    // A walk over the tree at root (the disk's current table when null) at its first entry. A
    // disk that keeps no table tree has its holder list walked instead.
    partition_walker(stddisk* disk, uint32_t flags, table_holder** root = nullptr);
    partition_walker(const partition_walker&) = delete;
    partition_walker& operator=(const partition_walker&) = delete;

    // Makes the current entry ready: creates, reads and lists its holder. True at the end.
    bool visit();
    // Moves to the next entry; the callback runs each time the walk leaves a table. False at
    // the end.
    using leave_callback = void (*)(partition_walker& walker, void* argument);
    bool next(leave_callback callback = nullptr, void* argument = nullptr);

    // The current entry's holder (the root, an entry's holder, or the holder of a list walk).
    [[nodiscard]] holder* current() const;
    // Replaces the current entry's holder pointer (a root must be a table).
    void set_current(holder* h);

    // The type of the current entry, 0 where there is nothing to do; 5 on the root.
    [[nodiscard]] uint8_t entry_type() const { return entry_type_; }
    [[nodiscard]] bool on_root() const { return table_ == nullptr; }
    // The table of the current entry (null on the root).
    [[nodiscard]] table_holder* table() const { return table_; }
    [[nodiscard]] uint8_t slot() const { return slot_; }
    [[nodiscard]] uint64_t current_start() const { return current_start_; }
    [[nodiscard]] uint64_t current_size() const { return current_size_; }
    [[nodiscard]] uint64_t extended_base() const { return extended_base_; }
    // Chain depths: how deep the walk is in nested extended partitions, counted three ways for
    // the partition numbering (a hidden link counts in all three).
    [[nodiscard]] uint32_t level_a() const { return level_a_; }
    [[nodiscard]] uint32_t level_b() const { return level_b_; }
    [[nodiscard]] uint32_t level_c() const { return level_c_; }
    [[nodiscard]] uint32_t logical_count() const { return logical_count_; }
    // Counts a logical partition of the current extended partition.
    void count_logical() { ++logical_count_; }
    [[nodiscard]] uint32_t flags() const { return flags_; }
    [[nodiscard]] stddisk* disk() const { return disk_; }

    // A table could not be read or written, or a chain linked back, during the walk.
    [[nodiscard]] bool error() const { return error_; }
    // The first table that was to be written and was not: the device's error as cause of a
    // table-write error, or the reason the table was not written. Empty while every write went
    // through.
    [[nodiscard]] const Fdisk::Error& write_error() const { return write_error_; }

private:
    // The entry of table_ at slot_ becomes the current one.
    bool take_entry();
    // The holder of a new entry, or null when its table is already in the tree.
    holder* create_holder();
    // Reads a new table's sector into its entries.
    void read_table(table_holder& table, bool root);
    // A table (not the root) that was read and holds no partition is replaced in its parent by
    // its own link onwards (or by an empty entry); answers whether it was.
    bool compress(table_holder& table);
    void leave_table(table_holder& table);
    // Adjusts the parent's entry for the table just left.
    void fix_link(table_holder& left, uint64_t end, bool end_known);
    void update_levels(int32_t step);
    void write_table(table_holder& table);
    // Whether a table of the tree begins at the sector.
    [[nodiscard]] bool tree_has_table_at(uint64_t sector) const;
    // Whether a partition of the tree covers the sector.
    [[nodiscard]] bool tree_covers(uint64_t sector) const;
    void fail_write(table_holder& table, const Fdisk::Error& why);
    // Keeps a table the walk could not read (or a chain that links back) as the disk's scheme
    // record, unless the record already holds an error of this reading.
    void note_read_error(const Fdisk::Error& why);
    void list_holder(holder& h);

    stddisk* disk_;
    uint32_t flags_;
    table_holder** root_ = nullptr;
    holder* own_holder_ = nullptr;
    bool list_walk_ = false;

    uint32_t logical_count_ = 0;
    uint64_t current_start_ = 0;
    uint64_t current_size_ = 1;
    // The start of the current extended partition (its first extended boot record): the base of
    // the links the walk writes, and the base of the links it reads from the disk. The two part
    // when the first extended boot record is removed: the links still on the disk count from the
    // old one, those written from the new one.
    uint64_t extended_base_ = 0;
    uint64_t chain_base_ = 0;
    // The highest last sector of the partitions seen in the current extended partition; 0 while
    // there is none.
    uint64_t extended_end_ = 0;
    bool second_pass_ = true;
    uint32_t level_a_ = 0;
    uint32_t level_b_ = 0;
    uint32_t level_c_ = 0;
    uint8_t slot_ = 0;
    table_holder* table_ = nullptr;
    uint8_t entry_type_ = 5;
    bool error_ = false;
    Fdisk::Error write_error_;
};
