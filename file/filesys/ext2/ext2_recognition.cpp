// The ext2 driver's recognition entry: a volume is ext2 or ext3 when the driver mounts it.
#include "file/filesys/ext2/ext2_driver.h"
#include "file/open_file_system_driver.h"

FileSystemDriver* RecognizeExt2Volume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void* bootSector,
                                      Common::Error* refusal) {
    return roziri_ext2::ext2Driver::TryOpen(device, firstSector, sectorCount, bootSector, refusal);
}
