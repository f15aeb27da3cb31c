// The ext2 driver's recognition entry. The driver itself is not built yet, so no volume is
// recognised as ext2; OpenFileSystemDriver goes on with the next entry.
#include "file/open_file_system_driver.h"

FileSystemDriver* RecognizeExt2Volume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void* bootSector) {
    return nullptr;
}
