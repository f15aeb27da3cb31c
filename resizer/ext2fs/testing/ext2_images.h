// Test support for the ext2 processors: images made by mke2fs and changed by debugfs, the
// oracles' view of them (e2fsck -fn -v, dumpe2fs, the sizes a read-only mount shows), and the
// image opened as a sector device with its partition record.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/partition_parameters.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"

namespace resizer {
class Bitmap;
}

namespace resizer::Testing {

// A tree with every kind of inode the processor counts: many small files, files reaching the
// direct, single, double and triple indirect blocks of every block size (sparse where large),
// holes, hard links, fast and slow symbolic links, devices, a FIFO and a socket; with large, a
// sparse file beyond 4 GiB. Answers its path (box's "tree").
std::string MakeTree(const TestSupport::Sandbox& box, bool large);
// A zeroed image of the size with mke2fs run on it ("-q -F" and the arguments).
std::string MakeExt2(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                     const std::string& arguments);
// The ext3 file system of tests/fixtures/ext3-dirty (8 MiB, 1 KiB blocks), left needing recovery
// by a kernel, unpacked into the box as "dirty.img", and e2fsck's recovery of it as
// "recovered.img".
struct DirtyExt3 {
    std::string image;
    std::string recovered;
};
DirtyExt3 UnpackDirtyExt3(const TestSupport::Sandbox& box);
// Runs the requests through "debugfs -w -f -" on the image; answers debugfs's output.
std::string Debugfs(const std::string& image, const std::string& requests);
// Overwrites bytes of the image at the offset.
void PatchBytes(const std::string& image, uint64_t offset, const std::vector<uint8_t>& bytes);
void PatchLittleEndian(const std::string& image, uint64_t offset, uint64_t value, int width);
[[nodiscard]] std::vector<uint8_t> ReadBytes(const std::string& image, uint64_t offset,
                                             uint64_t count);

// What e2fsck -fn -v counts, by the label it prints ("regular file", "directories", ...), with
// its exit status.
struct FsckCounts {
    int status = -1;
    std::string output;
    std::map<std::string, uint64_t> counts;
    [[nodiscard]] uint64_t Of(const std::string& label) const;
};
FsckCounts RunFsck(const std::string& image);

// dumpe2fs of the image: the header's numbers and each group's layout.
struct DumpedImage {
    uint64_t blockCount = 0;
    uint64_t freeBlocks = 0;
    uint64_t freeInodes = 0;
    uint64_t blockSize = 0;
    // Block i in use by the on-disk bitmaps.
    std::vector<bool> used;
    // Backup superblock and descriptor blocks and reserved descriptor blocks of groups after
    // group 0.
    std::vector<uint64_t> backupBlocks;
};
DumpedImage Dump(const std::string& image);

// The used-block bitmap of a plain copy as dumpe2fs gives it: its used blocks less the later
// groups' copies. Answers how many blocks the bitmap has otherwise, failing the test for the
// first few.
uint64_t ExpectCopyBitmap(const Bitmap& bitmap, const DumpedImage& dumped);

// The sum of the sizes of every regular file (each inode once) on a read-only loop mount.
uint64_t MountedFileBytes(const TestSupport::Sandbox& box, const std::string& image,
                          const std::string& type);

// What a read-only loop mount of the file system at the byte offset of the image (its whole rest
// when size is 0) shows: every path with type, mode, links, size, times, owner and device
// numbers, the MD5 of every regular file, the target of every link and the extended
// attributes. Two equal listings are two equal trees.
std::string TreeListing(const TestSupport::Sandbox& box, const std::string& image,
                        const std::string& type, uint64_t offset = 0, uint64_t size = 0);

// The image as a sector device of 512-byte sectors, and the record of a partition over all of
// it that lets detection try ext2 and ext3.
struct ImageDisk {
    explicit ImageDisk(const std::string& image);
    std::unique_ptr<Fdisk::ImageFileDisk> disk;
    [[nodiscard]] PartitionParameters Record() const;
};

}  // namespace resizer::Testing
