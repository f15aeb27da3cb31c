/*
 * Splits a host path into folder and file name, makes the folder the path root for the duration of
 * the call and opens the name directly below it.
 */
#include "fdisk/ver2/testing/open_image.h"

#include "tests/support/sandbox.h"

namespace Fdisk::Testing {

std::unique_ptr<ImageFileDisk> OpenImage(const std::string& hostPath, Error& error,
                                         uint32_t sectorSize) {
    const size_t slash = hostPath.rfind('/');
    // A slash at index 0 would leave an empty folder, so "/disk.img" gives the folder "/" and the
    // name "disk.img".
    const std::string folder =
        slash == std::string::npos || slash == 0 ? "/" : hostPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    TestSupport::ScopedRoot root(folder);
    return ImageFileDisk::Open("/" + name, error, sectorSize);
}

}  // namespace Fdisk::Testing
