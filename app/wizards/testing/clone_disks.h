// The old disk of the clone runs over loop devices of the sandbox's local computer, and the
// checks of a clone against it with the file-system tools.
//
// The old disk (128 MiB, 512-byte sectors, disk id 0x434c4f4e) holds the program's MBR boot
// code, bytes of its own in the rest of the first track, and on whole cylinders of 255 x 63:
//   1  active, unformatted (type 0xDA), its first sector the boot tests' report sector
//   2  NTFS made by mkntfs (label OLDNTFS), filled through an ntfs-3g mount
//   3  extended (0x0F) with the logicals
//   5    FAT32 made by mkfs.fat -F 32 (label OLDFAT32), filled by mcopy -s
//   6    ext3 made by mkfs.ext3 -d (label oldext3)
//   7    swap made by mkswap -L OLDSWAP -U
// and free space at the end. The files of the three file systems are kept in the sandbox
// (ntfs/, fat/, ext/) for the comparison with a clone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/testing/mbr_oracles.h"
#include "processor/diskadm/testing/image_computer.h"
#include "tests/support/sandbox.h"

namespace AppTesting {

inline constexpr uint64_t kCloneCylinder = 255 * 63;
inline constexpr uint64_t kCloneSourceBytes = 128ull << 20;

// The old disk, and an empty disk of the size.
DaProcessorTesting::ImageDisk CloneSourceDisk();
DaProcessorTesting::ImageDisk EmptyCloneDisk(uint64_t bytes);

// Whether a loop device can be made here (why not, when not).
bool LoopDevicesWork(std::string* why);

// The tools the source is made and the checks are run with; the first one missing, or empty.
std::string MissingCloneTool();

// The image's sha256 checksum.
std::string ImageSum(const std::string& image);

// How the clone's partitions are sized.
enum class CloneSizes {
    kAsIs,  // each its source's size rounded up to whole cylinders
    // The NTFS and the FAT32 scaled with the disk, the other partitions as is, the last one
    // ending on the disk's last whole cylinder.
    kScaled,
};

struct CloneExpectation {
    CloneSizes sizes = CloneSizes::kAsIs;
    // Sizes typed for partitions (by number, in sectors) that they have rounded up to whole
    // cylinders instead of their sources'.
    std::vector<std::pair<uint32_t, uint64_t>> typed;
};

// Checks the target image against the source: the table (numbers, types, active flag, order,
// the logicals inside the extended, starts on cylinders, sizes as expected, sfdisk --verify),
// the file systems (ntfsfix -n, a read-only ntfs-3g mount, fsck.fat -n, e2fsck -fn; ntfsinfo
// and dumpe2fs sizes within the partitions), their UUIDs and labels (blkid, swaplabel), every
// file's checksum, the report sector, the MBR's bytes 0-439, the first track and the disk id.
void ExpectCloneOfSource(const TestSupport::Sandbox& box, const std::string& source,
                         const std::string& target, const CloneExpectation& expect);

}  // namespace AppTesting
