// The FAT driver's recognition entry. The driver itself is not built yet, so no volume is
// recognised as FAT; OpenFileSystemDriver goes on with the next entry.
#include "file/open_file_system_driver.h"

FileSystemDriver* RecognizeFatVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                     uint64_t sectorCount, const void* bootSector) {
    return nullptr;
}
