// Test support for the FAT processors: images made by mkfs.fat and filled by mtools, the
// answers of fsck.fat, mdir, minfo and mlabel, and an image opened as a sector device with a
// journal of its transfers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/partition_parameters.h"
#include "file/testing/counting_disk.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"

namespace resizer::Testing {

// A sparse image of the size, formatted with mkfs.fat and the arguments.
std::string MakeFatImage(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                         const std::string& mkfsArguments);
// mtools on the image: "mcopy -s", "mmd", "mdel", "mlabel" ... with -i image added.
void Mtools(const std::string& image, const std::string& command);
// mlabel (mtools 4.0.32) writes a copy of a FAT32 boot sector into sector 12 as well, which is
// the first FAT sector of a volume with 12 reserved sectors or fewer; FAT32 volumes that
// FillTree labels keep at least 16.
// A tree of long and 8.3 names, a deep chain of directories, and a file fragmented by
// interleaved writes and deletions; labelled.
void FillTree(const TestSupport::Sandbox& box, const std::string& image);

struct FatFsckCounts {
    uint64_t files = 0;
    uint64_t usedClusters = 0;
    uint64_t clusters = 0;
};
// fsck.fat -n -v; fails the test when it finds a fault.
FatFsckCounts FsckClean(const std::string& image);
// The label mlabel -s shows ("" when none), its trailing blanks cut.
std::string LabelOf(const std::string& image);
// The serial number minfo shows.
uint32_t SerialOf(const std::string& image);
// The value of a "name: value" line of minfo.
std::string MinfoField(const std::string& image, const std::string& field);

// Sums from mdir -/ -a: the bytes of the files, the entries of the label, and the clusters of
// 2^k sectors that the files and directories need.
struct MdirSums {
    uint64_t fileBytes = 0;
    bool labelled = false;
    std::array<uint64_t, 8> clustersNeeded{};
};
MdirSums SumsOf(const std::string& image);

// An image as a sector device, with a journal in front of it.
struct OpenedImage {
    explicit OpenedImage(const std::string& path);
    PartitionParameters Record(uint64_t start = 0, uint64_t count = 0) const;

    std::string path;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
    std::unique_ptr<FileTesting::CountingDisk> journal;
};

// Writes bytes into the image at a byte offset (dd conv=notrunc).
void Poke(const std::string& image, uint64_t offset, const std::string& bytes);
std::string Peek(const std::string& image, uint64_t offset, uint64_t length);

// Types 9 and 10 (and 0, which detection falls back to) registered for a scope; the registry
// is put back afterwards.
class ScopedFatProcessors {
public:
    ScopedFatProcessors();
    ~ScopedFatProcessors();
    ScopedFatProcessors(const ScopedFatProcessors&) = delete;
    ScopedFatProcessors& operator=(const ScopedFatProcessors&) = delete;

private:
    void* previous_[3];
};

// The clusters (numbers as in the FAT) of a file or directory, in chain order, from mshowfat.
std::vector<uint32_t> ClustersOf(const std::string& image, const std::string& file);

// Where things lie in an image, read from its boot sector.
struct FatGeometry {
    explicit FatGeometry(const std::string& image);
    [[nodiscard]] uint64_t FatOffset(uint32_t copy) const;
    [[nodiscard]] uint64_t RootOffset() const;  // fixed root area, or the root cluster
    [[nodiscard]] uint64_t ClusterOffset(uint32_t cluster) const;
    // The byte offset of the 32-byte entry with the 11-byte name in the directory at the
    // offset of the given bytes; fails the test when there is none.
    [[nodiscard]] uint64_t EntryOffset(uint64_t directory, uint64_t bytes,
                                       const std::string& name) const;
    [[nodiscard]] uint32_t EntryCluster(uint64_t entry) const;
    // Sets one FAT entry in one copy, or in all when copy is -1.
    void SetFat(uint32_t cluster, uint32_t value, int copy = -1) const;
    [[nodiscard]] uint32_t GetFat(uint32_t cluster) const;
    // The clusters the first FAT marks bad, ascending.
    [[nodiscard]] std::vector<uint32_t> BadClusters() const;

    std::string image;
    bool fat32 = false;
    bool fat12 = false;
    uint32_t sectorsPerCluster = 0;
    uint32_t reserved = 0;
    uint32_t fats = 0;
    uint32_t fatSectors = 0;
    uint32_t rootEntries = 0;
    uint32_t rootCluster = 0;
    uint64_t clusters = 0;
};

[[nodiscard]] std::string Le16(uint16_t value);
[[nodiscard]] std::string Le32(uint32_t value);

}  // namespace resizer::Testing
