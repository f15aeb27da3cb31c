// Test support: ext2/ext3 images made by mke2fs in a sandbox, mounted through the ext2 driver,
// and the e2fsprogs oracles (debugfs, dumpe2fs, e2fsck) run on them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fdisk/ver2/image_file_disk.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "tests/support/sandbox.h"

namespace Ext2Testing {

class Ext2Image {
public:
    // An image file "disk.img" of `bytes`, made by `mkfs` (mkfs.ext2, mkfs.ext3) with the options;
    // the files of the sandbox folder "tree" go in when `withTree` is set (mke2fs -d).
    Ext2Image(const std::string& mkfs, const std::string& options, uint64_t bytes,
              bool withTree = false);
    // An image without a file system yet; Format makes one.
    Ext2Image() = default;

    [[nodiscard]] TestSupport::Sandbox& box() { return box_; }
    [[nodiscard]] std::string path() const { return box_.File("disk.img"); }
    // Runs mke2fs; fails the test when it fails.
    void Format(const std::string& mkfs, const std::string& options, uint64_t bytes, bool withTree);

    // A new device on the image (or on `devicePath`, a loop device), sector size as asked.
    [[nodiscard]] std::unique_ptr<Fdisk::ImageFileDisk> OpenDevice(uint32_t sectorSize = 512);
    // The driver for the whole device, or null when it declines the volume.
    [[nodiscard]] static std::unique_ptr<roziri_ext2::ext2Driver> Mount(Fdisk::SimpleDisk& disk);

    // debugfs -R "command" (read-only, or -w); stdout and stderr.
    [[nodiscard]] std::string Debugfs(const std::string& command, bool write = false) const;
    // A file of debugfs commands run in one go (on a writable volume with `write`).
    [[nodiscard]] std::string DebugfsScript(const std::string& commands, bool write = false) const;
    // e2fsck -fn: 0 when the volume is clean; its output in `output`.
    [[nodiscard]] int Fsck(std::string* output = nullptr) const;
    // dumpe2fs -h as field name -> value.
    [[nodiscard]] std::map<std::string, std::string> Header() const;
    // The names of a directory (an absolute path) with their inode numbers, as debugfs lists
    // them, without "." and "..".
    [[nodiscard]] std::map<std::string, uint32_t> Entries(const std::string& dir) const;
    // The inode number of a name in the root directory (0 when none).
    [[nodiscard]] uint32_t InodeOf(const std::string& name) const;
    // The image's bytes.
    [[nodiscard]] std::string Bytes() const;
    // debugfs cat of an inode.
    [[nodiscard]] std::string Cat(uint32_t inode) const;
    // Runs shell commands from the top of a read-only loop mount of the image by the kernel's
    // ext2, in a private mount namespace (the loop device clears itself at the unmount); their
    // output and errors. Fails the test when the mount fails.
    [[nodiscard]] std::string OnKernelMount(const std::string& commands);
    // The user attributes of the paths (relative to the root) as getfattr -d prints them on the
    // kernel's mount.
    [[nodiscard]] std::string KernelAttributes(const std::string& paths);

    // Overwrites bytes of the image at an offset.
    void Patch(uint64_t offset, const std::string& bytes) const;

    std::string devicePath;

private:
    TestSupport::Sandbox box_;
};

// Takes every free block of the mounted volume into a new file "filler" in the root directory
// (its preallocation given back), so that the next allocation finds the volume full.
void FillVolume(roziri_ext2::ext2Driver& driver);

// Fails the test, with e2fsck's report, unless e2fsck -fn finds the volume clean.
void ExpectClean(const Ext2Image& image);

// Letters drawn from a generator seeded with `seed`.
[[nodiscard]] std::string Pattern(size_t bytes, uint32_t seed);
// The code of the Common::Error that f raises; 0 when it raises none.
[[nodiscard]] uint32_t CodeOf(const std::function<void()>& f);

// The text as a test parameter's name: every character but letters and digits becomes '_'.
[[nodiscard]] std::string ParamName(std::string text);

// Little-endian bytes of a number.
[[nodiscard]] std::string Le(uint64_t value, int bytes);

}  // namespace Ext2Testing
