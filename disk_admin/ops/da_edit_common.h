// Partition edits: a change of the selected partition (kind 8: moved, resized, its type or letter
// changed; kind 96 once it is to be formatted), a new empty partition (kind 12), or a copy of the
// selected partition (kind 10, or 11 without content). The edit is opened on the selected disk or
// partition, placed again after every parameter command (da_edit_place, through the content
// layer's planning jobs), and applied to the disk model when it is closed (command 16): in
// execute mode the content is made (job 0x6000), copied (0xa300, 0x1a300 with a second source
// merged in) or resized where it lies (0x2800) first, and only then are the entries written.
//
// The edit commands are written in one file per concern: opening an edit (da_edit_open), placing
// it after each parameter command (da_edit_place), taking a target holder or a second source
// (da_edit_targets), making the content at an execute-mode close (da_edit_content), and applying
// the edit to the tables (da_edit_apply). This header holds what they share: the open edit and the
// tests of its kind.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/types/da_ids.h"

class holder;
class stddisk;
namespace Fdisk {
class SimpleDisk;
}

namespace da_edit_common {

constexpr uint32_t kChangeKind = da::DAC_BEGIN_FS_EDIT;
constexpr uint32_t kCopyKind = da::DAC_BEGIN_EDIT_FIRST;
constexpr uint32_t kCopyParametersKind = da::DAC_BEGIN_EDIT_FIRST + 1;
constexpr uint32_t kNewKind = da::DAC_BEGIN_EDIT_LAST;
constexpr uint32_t kFormatKind = da::DAC_OPT_CLUSTER_CONVERT;
constexpr uint32_t kTakeForOperation = 2;
constexpr int32_t kNtfs = 7;

// How far before the old start an in-place resize may begin: the track of the boot sector.
constexpr uint64_t kInPlaceLead = 63;

// The open edit.
extern da_edit_state state;

// The boot sector the last copy on a disk left (its new place), for the next edit there.
struct da_remembered_boot {
    stddisk* disk = nullptr;
    uint64_t sector = 0;
};
extern da_remembered_boot remembered_boot;

// The partition the last applied edit made or changed (valid until the model changes again).
extern holder* last_made;

// The edit kind makes a new partition: a copy or a new empty one.
bool makes_partition(uint32_t kind);

// The edit kind changes the selected partition.
bool changes_partition(uint32_t kind);

// An edit these files carry out (a bare option edit has no partition to work on).
bool is_real_edit();

// The content is carried over (copied, moved, resized); a new partition, a copy without content
// and a format request get a new file system.
bool has_content();

// The edit keeps a place it was given: a volume's, or a target holder's.
bool kept_place();

// Where the content of a range of the edit's disk is read and written: the disk itself, or, for
// a holder whose disk cannot be written (a volume over other disks), the holder's volume, from
// its first sector.
struct content_place {
    Fdisk::SimpleDisk* disk = nullptr;
    uint64_t start = 0;
};

// A holder of the computer's volume disk (a volume of a GPT or dynamic disk): its content is
// reached through its volume.
bool on_volume_disk(const holder& h);

content_place place_of(stddisk* disk, uint64_t start);

// The parameters of a holder's content as the content jobs read it.
void take_content_of(const holder& h, PartitionParameters& params);

// The partition whose content the edit starts from: the copy's source, else the edited one.
holder* subject_holder();

// Brings a holder's file-system information up to date before it is planned; when it changed,
// params (the content the jobs read) is taken again. A failed or cancelled refresh: DA error 15.
bool refresh_content_of(holder& h, PartitionParameters& params);

// Every disk under the holder (the volume's extents, or its own disk) can be written.
bool disks_under_writable(const holder& h);

// Unmarks what the edit marked for removal: a replaced partition, a second source to delete.
void unmark_all();

// Forgets the open edit: its letter is released and its removal marks taken back.
void drop_state();

// l is a drive letter; a code outside the letters names none.
bool is_letter(uint8_t l);

// Moves the found boot entries to where the copy put the boot sector, and remembers it for the
// next edit on the disk. Answers the first write of an entry that failed.
Fdisk::Error follow_boot_entry(const PartitionParameters& made);

// The content job of an execute-mode close: made, copied, merged or resized where it lies.
Common::Error run_content_job(const da_placement& p, PartitionParameters& target);

// A copy may begin its file system later than the planned start, its end where it was, so
// that clusters or blocks can stay where they lie (NTFS copied to larger clusters, a file system
// moved over its own sectors): the entry then starts where the job put the file system, or
// nothing would find it there. The lead of a logical partition grows with it.
void follow_content_start(const PartitionParameters& made);

// Whether the change resizes the NTFS file system where it lies.
bool resizes_in_place();

}  // namespace da_edit_common
