// Backup runs: the selected disks and partitions handed one after another to a backup target.
// The selection is kept on the objects themselves as a backup level: a holder's tag and its
// disk's caller word (commands and properties 131 and 128). A holder's effective level is 0 when
// its own level is 3 (excluded from its disk's selection), else the larger of its own and its
// disk's; 0 is not selected, above 1 is taken sector by sector.
//
// The run walks the holders with small visitors: it counts and takes the volumes, checks the
// file systems, tells the target about every partition, passes each disk and partition in the
// backup order, and at the end releases every volume and sets every level back to 0. The cancel
// flag (command 135) stops the check and main walks between holders; the release always runs.
#pragma once

#include <cstdint>

#include "common/error.h"

class da_backup_target;
class holder;
class stddisk;
struct archive_disk_record;
struct archive_partition_info;

[[nodiscard]] uint32_t disk_backup_level(const stddisk& disk);
[[nodiscard]] uint32_t holder_backup_level(const holder& h);

// A visitor of the walks. visit_disk is called before the first holder of each disk that is
// visited; a non-zero answer of either operation stops the walk.
class da_backup_base_loop {
public:
    explicit da_backup_base_loop(da_backup_target* target) : target(target) {}
    virtual ~da_backup_base_loop() = default;

    virtual uint32_t visit_disk(stddisk& disk) { return 0; }
    virtual uint32_t visit_holder(holder& h) = 0;

    // One holder: skipped without a disk, at effective level 0, or when it is the holder that
    // receives the archive and the target excludes it. True when the walk stops.
    bool visit(holder* h);

    da_backup_target* target;
    stddisk* last_disk = nullptr;
    uint64_t word = 0;
};

// Every holder of every disk of every computer in list order, until a visit stops.
void da_backup_run_all(da_backup_base_loop& loop);
// The backup order (target holder first, or the locked disks first).
void da_backup_run_ordered(da_backup_base_loop& loop);

// The records handed to the target. The disk record holds the last sector in 32 bits: false,
// with the record unfilled, for a disk whose last sector does not fit.
[[nodiscard]] bool da_fill_disk_record(const stddisk& disk, archive_disk_record* record);
void da_fill_partition_info(const holder& h, archive_partition_info* info);

// Command 132: stores the target (null: DA error 4) and takes the selected volumes.
void da_backup_set_target(da_backup_target* target);
// Command 127.
void da_backup_run(da_backup_target* target);
// Command 129: answers the flag.
uint32_t da_backup_record_operations(uint32_t flag);
// Command 24.
void da_backup_reset();
// Property 127: whether any holder is selected.
[[nodiscard]] bool da_backup_any_selected();
