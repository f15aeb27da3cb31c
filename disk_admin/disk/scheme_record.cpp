#include "disk_admin/disk/scheme_record.h"

#include <cstdint>

#include "disk_admin/disk/stddisk.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"

namespace {

// The protective partition's start, and a region length that runs to the disk's last sector.
constexpr uint64_t kGptStart = 1;
constexpr uint64_t kToTheLastSector = 0xFFFFFFFF;

}  // namespace

Common::Error read_gpt_record(stddisk& disk) {
    Fdisk::Gpt::GptPartitions table(disk, kGptStart, kToTheLastSector);
    if (Common::Error refused = table.Load())
        return refused;
    return table.GetPrimaryDamagedWarning();
}
