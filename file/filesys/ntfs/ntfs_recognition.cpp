// The NTFS driver's recognition entry. The driver itself is not built yet, so no volume is
// recognised as NTFS; OpenFileSystemDriver goes on with the next entry.
#include "file/open_file_system_driver.h"

FileSystemDriver* RecognizeNtfsVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                      uint64_t sectorCount, const void* bootSector,
                                      Common::Error* refusal) {
    return nullptr;
}
