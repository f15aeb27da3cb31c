// The backup target: the object a caller hands to a backup run to receive the selected disks and
// partitions (an archive writer). It is reference counted by its caller; the run calls release
// once when it is done with it. Records are the archive's own disk and partition records.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/error.h"
#include "disk_admin/callbacks/da_callbacks.h"

class rio_dir;
class stddisk;
struct archive_disk_record;
struct archive_partition_info;
struct da_fs_record;

class da_backup_target {
public:
    virtual ~da_backup_target() = default;

    virtual void release() = 0;
    // The option object stays the layer's.
    virtual void set_options(void* option_object) = 0;
    [[nodiscard]] virtual Common::Error finish() = 0;
    // state: the partition's file-system record.
    virtual void add_partition_info(da_fs_record* state, const archive_partition_info& info) = 0;
    [[nodiscard]] virtual Common::Error begin() = 0;
    // map: the used-sector map (one bit per two sectors, null for none), map_units its length
    // in units of two sectors.
    [[nodiscard]] virtual Common::Error back_up_disk(
        const archive_disk_record& record, stddisk& disk, const uint8_t* map, uint64_t map_units,
        std::atomic<uint8_t>* cancel, da_operation_step_callback step, bool target_on_disk) = 0;
    [[nodiscard]] virtual Common::Error back_up_foreign_disk(const uint32_t* computer_id) = 0;
    [[nodiscard]] virtual Common::Error back_up_sectors(da_fs_record* state,
                                                        const archive_partition_info& info,
                                                        da_operation_step_callback step,
                                                        bool target_on_partition) = 0;
    // file_system: the volume's opened file-system object, or null when it refused the mode.
    [[nodiscard]] virtual Common::Error back_up_files(rio_dir* file_system, da_fs_record* state,
                                                      const archive_partition_info& info,
                                                      da_operation_step_callback step,
                                                      bool target_on_partition) = 0;
    [[nodiscard]] virtual uint8_t needs_volume_locks() = 0;
    // The id of the holder that receives the archive, 0 for none.
    [[nodiscard]] virtual uint32_t target_holder() = 0;
    [[nodiscard]] virtual uint8_t excludes_own_holder() = 0;
};
