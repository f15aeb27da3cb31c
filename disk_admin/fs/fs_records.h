// The file-system records: one per analysed partition or volume, in one program-wide list (the
// volume list). A record keeps the partition's parameters as the last analysis left them, the
// letters and partition numbers of its holder, and the holder it is bound to (none once the
// holder went; such records are deleted by the rescans). A holder reaches its record through its
// file system (virt_fs); deleting a record first lets that file system go of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/error.h"
#include "disk_admin/holder/holder.h"
#include "fdisk/ver2/partition_parameters.h"

namespace Fdisk {
class SimpleDisk;
}
class holder;

struct da_fs_record {
    PartitionParameters params;
    uint8_t letters[kLetterSchemes];
    uint32_t scheme_values[kLetterSchemes];
    uint32_t numbers[kPartitionNumbers];
    da_fs_record* next = nullptr;
    da_fs_record* prev = nullptr;
    uint8_t detected = 0;
    holder* bound_holder = nullptr;
    uint8_t seen = 0;
    // For a backup: the sector of the disk's boot entry inside the partition (0 for none), and
    // whether the file system can be read file by file.
    uint64_t boot_sector = 0;
    uint8_t has_file_reader = 0;

    // All zero, no letters, numbers unset.
    da_fs_record();
    da_fs_record(const da_fs_record&) = delete;
    da_fs_record& operator=(const da_fs_record&) = delete;

    // Binds the holder and copies its letters, scheme values and numbers.
    void bind(holder& h);
    // Runs the detection on the parameters through the holder's volume (mode 0 while the codes
    // are off) and keeps the mode in detected.
    void detect_fs(uint32_t mode);
    // Whether the file system must be analysed again (bit value 4 of flags: also while the volume
    // is taken in ignore-all mode). A changed write count of an analysed record makes it
    // unanalysed; a record with an analysis or an error answers false, any other takes the new
    // write count and answers true.
    [[nodiscard]] bool needs_refresh(uint32_t flags);
};

// Bits of the refresh's flags.
inline constexpr uint32_t kRefreshReportedOnly = 1;  // an error is reported with flag 1
inline constexpr uint32_t kRefreshQuiet = 2;         // no error is reported
inline constexpr uint32_t kRefreshEvenIgnored = 4;   // also a volume taken in ignore-all mode
// The message code of a failed analysis.
inline constexpr uint32_t kRefreshMessage = 26;

class da_volume_list {
public:
    da_volume_list() = default;
    ~da_volume_list() { clear(); }
    da_volume_list(const da_volume_list&) = delete;
    da_volume_list& operator=(const da_volume_list&) = delete;

    [[nodiscard]] da_fs_record* first() const { return first_; }
    [[nodiscard]] da_fs_record* last() const { return last_; }
    [[nodiscard]] uint32_t count() const;

    void append(da_fs_record* record);
    // The first record without a holder with the disk and start whose size is not smaller.
    [[nodiscard]] da_fs_record* find(const Fdisk::SimpleDisk* disk, uint64_t start,
                                     uint64_t size) const;
    // The first record of the disk whose range meets [first, first + count], with one sector of
    // slack at each end.
    [[nodiscard]] da_fs_record* find_overlapping(const Fdisk::SimpleDisk* disk, uint64_t first,
                                                 uint64_t count) const;
    // Deletes every such record; answers how many went.
    uint32_t delete_overlapping(const Fdisk::SimpleDisk* disk, uint64_t first, uint64_t count);
    // Deletes every record of the disk.
    void delete_of_disk(const Fdisk::SimpleDisk* disk);
    void delete_unbound();
    void unbind_all();
    // Unbinds the records bound to the holder (it is going away).
    void unbind_holder(const holder* h);
    void clear_seen();
    // Unlinks and deletes the record; the file system of its holder no longer points at it.
    void delete_record(da_fs_record* record);
    void clear();

private:
    da_fs_record* first_ = nullptr;
    da_fs_record* last_ = nullptr;
};

// The program's volume list.
[[nodiscard]] da_volume_list& da_volumes();

// The record of the disk, start and size (one bound to a holder does not match), else a new
// one appended to the list; a given holder is bound. A new record, or one neither analysed nor
// detected, gets its type from the holder's partition type and is detected when the mode is not
// 0; the data word (the cancel flag the content jobs poll) goes to param_32's place.
[[nodiscard]] da_fs_record* da_fs_record_for(holder* h, std::atomic<uint8_t>* cancel, uint32_t mode,
                                             Fdisk::SimpleDisk* disk, uint64_t start,
                                             uint64_t size);

// The error a partition's record keeps once a file-system driver refused its volume (refusal:
// the driver's reason, empty when no driver knew the volume). The analysis's outcome is what the
// plans and the wizards read, so it decides: where the analysis found no file system (type 0),
// the refusal says more and becomes the error, the analysis's own error its cause; where it
// found one and failed, its error stays, with the refusal as its cause when it has none; a volume
// the analysis read whole keeps its empty error (only whoever opens its files meets the refusal,
// and that caller is handed it). A refusal noted once is not noted again.
[[nodiscard]] Common::Error da_fs_error_with_refusal(const PartitionParameters& params,
                                                     const Common::Error& refusal);
// Puts that error into the holder's record and into its file system's copy of it.
void da_note_volume_refusal(const holder& h, const Common::Error& refusal);

// Brings the record up to date when it needs it: the analysis through the holder's volume with
// progress, and an error other than "cancelled" reported unless flags asks for quiet. changed (may
// be null) tells whether it was analysed. Answers the analysis's error. When the analysis did not
// take a partition whose type names a file system, the drivers' refusal of its volume (through
// the layer's volume-root opener) joins the record's error as da_fs_error_with_refusal says; it
// is not reported, and the answer stays the analysis's. Without kRefreshQuiet the answer has been
// reported already, so a caller that only brings the record up to date drops it.
[[nodiscard]] Common::Error refresh_fs_record(da_fs_record& record, uint32_t flags, bool* changed);
