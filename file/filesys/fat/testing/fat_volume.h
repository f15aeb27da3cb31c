// Test support for the FAT driver: images made by mkfs.fat in a test's sandbox, mounted through
// FATDriver::TryOpen behind a counting device (which can refuse writes), and small readers of
// what the oracles (fsck.fat, mdir, mlabel) print.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "fdisk/ver2/image_file_disk.h"
#include "file/driver_hold.h"
#include "file/filesys/fat/fat_driver.h"
#include "file/testing/counting_disk.h"
#include "tests/support/sandbox.h"

namespace FatTesting {

// Runs a shell command with the system folders on PATH; its output (standard error included),
// failing the test when it exits with another status than `expected`.
std::string Sh(const std::string& command, int expected = 0);

// Makes an image of `bytes` bytes under the name and formats it with mkfs.fat and `options`.
std::string MakeFatImage(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                         const std::string& options);

// What fsck.fat -n -v reports: clusters of the volume and clusters in use; clean when it found
// nothing to change.
struct FsckReport {
    uint32_t clusters = 0;
    uint32_t used = 0;
    bool clean = false;
    std::string output;
};
FsckReport Fsck(const std::string& image);

// One entry of an mdir -a listing: the short name as shown and the long name (empty when none).
struct MdirEntry {
    std::string shortName;
    std::string longName;
    bool directory = false;
    uint64_t size = 0;
};
std::vector<MdirEntry> Mdir(const std::string& image, const std::string& path);

// A FAT volume on an image of the sandbox, mounted for the length of the object's life (or until
// Unmount, which runs the driver's destructor and so its final write-back).
class FatMount {
public:
    FatMount(const TestSupport::Sandbox& box, const std::string& name, uint32_t sectorSize = 512,
             uint64_t firstSector = 0, uint64_t sectorCount = 0);
    ~FatMount();

    [[nodiscard]] bool mounted() const { return hold_ != nullptr; }
    [[nodiscard]] FATDriver& fat() const { return static_cast<FATDriver&>(hold_->get()); }
    [[nodiscard]] FileTesting::CountingDisk& device() const { return *counting_; }
    [[nodiscard]] std::unique_ptr<rio_dir> Root() const {
        return std::unique_ptr<rio_dir>(fat().OpenRoot());
    }
    void Unmount();

private:
    std::unique_ptr<Fdisk::ImageFileDisk> image_;
    std::unique_ptr<FileTesting::CountingDisk> counting_;
    std::unique_ptr<DriverHold> hold_;
};

// Reads a whole file of the directory through the driver; fails the test on an error.
std::string ReadWhole(rio_dir& dir, const char16_t* name);
// Writes (creates or replaces) a whole file; false on an error.
bool WriteWhole(rio_dir& dir, const char16_t* name, const std::string& data);

// Bytes from a fixed generator, the same for the same seed.
std::string Pattern(size_t size, uint32_t seed);
// Bytes of an image file, and bytes written over it.
std::string ReadBytes(const std::string& image, uint64_t offset, size_t length);
void Patch(const std::string& image, uint64_t offset, const std::string& bytes);

// Sets TZ for a scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string previous_;
    bool had_;
};

}  // namespace FatTesting
