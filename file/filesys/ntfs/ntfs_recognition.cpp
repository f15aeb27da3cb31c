// The NTFS driver's recognition entry: a volume is NTFS when the driver mounts it.
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/open_file_system_driver.h"

FileSystemDriver* RecognizeNtfsVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void* bootSector,
                                      Common::Error* refusal) {
    return ntfs::NTFSDriver::TryOpen(device, firstSector, sectorCount, bootSector, refusal);
}
