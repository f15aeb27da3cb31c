// A tree of about 1 GiB (16 directories of 15 files of 4 MiB and 60 of 16 KiB) moved between two
// ext2 images (4 KiB blocks) through the drivers, file by file with the move objects, against
// `cp -a` and `rm -r` between copies of the same images loop-mounted by the kernel, in the same
// run. Both sides include opening and closing the volumes (the kernel's unmount writes back what
// it holds, as our drivers do when they close). One round each; the ratio of the rates.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "common/file/dir.h"
#include "dirizu_zudivezed/mounter.h"
#include "dirizu_zudivezed/mover.h"
#include "dirizu_zudivezed/volume_root.h"
#include "file/open_file_system_driver.h"

namespace {

using namespace dirizu_zudivezed;

constexpr const char* kProgram = "bench_file_move";
constexpr int kDirectories = 16;
constexpr int kLargeFiles = 15;
constexpr int kSmallFiles = 60;
constexpr uint64_t kLarge = 4 << 20;
constexpr uint64_t kSmall = 16 << 10;

void Run(const std::string& command) {
    Bench::Check(std::system(command.c_str()) == 0, kProgram, command.c_str());
}

// File-level state, because OpenImage is passed as a plain function pointer and can't capture the
// paths. Both must be set before the first volume is opened.
std::string source_image;
std::string destination_image;
// Owns the opened devices until the program ends, so the raw pointers given to the drivers outlast
// the closing of the volumes.
std::vector<std::unique_ptr<Fdisk::ImageFileDisk>> devices;

// Volume 1 is the source and any other number the destination, matching the numbers main gives its
// two Mounters.
rio_dir* OpenImage(uint32_t volume, uint32_t) {
    Fdisk::Error error;
    auto device = Fdisk::ImageFileDisk::Open(volume == 1 ? source_image : destination_image, error);
    Bench::Check(device != nullptr, kProgram, "opening an image");
    FileSystemDriver* driver = OpenFileSystemDriver(device.get(), 0, device->GetLastSector() + 1);
    Bench::Check(driver != nullptr, kProgram, "mounting an image");
    // Moving the unique_ptr doesn't move the device itself, so the driver's pointer stays valid,
    // also when the vector grows.
    devices.push_back(std::move(device));
    return driver->OpenRoot();
}

// Steps the object until it reports kMoveDone. The bound of 100000 steps turns a move that makes
// no progress into a failure instead of an endless loop.
void Finish(MoverObjectBase& mover) {
    for (int i = 0; i < 100000; ++i) {
        (void)mover.step();
        if (mover.state() == kMoveDone) {
            return;
        }
        // Relies on the order of the state values: kMoveNoDestinationEntry and everything above it
        // counts as a failure, and so does running out of space.
        Bench::Check(mover.state() != kMoveOutOfSpace && mover.state() < kMoveNoDestinationEntry,
                     kProgram, "a move");
    }
    Bench::Check(false, kProgram, "a move that ends");
}

// Moves the entries of the directory (files first, then each subdirectory's content and the
// subdirectory itself).
void MoveTree(Mounter& from, Mounter& to, const UString& dir) {
    // Names are collected first because the moves change the directory being listed; the inner
    // block also destroys the iterator before the first move.
    std::vector<UString> files;
    std::vector<UString> subdirs;
    {
        std::unique_ptr<i_dir::iterator> it(from.entry(dir, UString()));
        Bench::Check(it != nullptr, kProgram, "listing");
        for (; it->ok(); it->next()) {
            const UString name = it->name();
            // Following "." or ".." would recurse without end, and mkfs gives each image a
            // lost+found of its own.
            if (name == u"." || name == u".." || name == u"lost+found") {
                continue;
            }
            (it->type() >= file_type_directory ? subdirs : files).push_back(name);
        }
    }
    for (const UString& name : files) {
        std::unique_ptr<MoverObjectBase> mover(
            create_move_object(&from, &to, dir, name, dir, name));
        Bench::Check(mover != nullptr, kProgram, "a move object");
        Finish(*mover);
    }
    // The content goes before the directory, so the source directory has been emptied of the
    // listed entries when its own move starts. Nothing here creates it on the destination
    // beforehand; that is left to the move objects.
    for (const UString& name : subdirs) {
        MoveTree(from, to, dir + name + u"/");
        std::unique_ptr<MoverObjectBase> mover(
            create_move_object(&from, &to, dir, name, dir, name));
        Bench::Check(mover != nullptr, kProgram, "a directory move object");
        Finish(*mover);
    }
}

}  // namespace

int main() {
    const std::string dir = Bench::Output(kProgram, "mktemp -d /tmp/bench-file-move-XXXXXX");
    // Cuts off the newline that mktemp prints after the path.
    const std::string base = dir.substr(0, dir.find('\n'));
    const std::string tree = base + "/tree";
    std::string make = "set -e; cd '" + base + "'; mkdir tree; cd tree; for d in $(seq -w 0 " +
                       std::to_string(kDirectories - 1) + "); do mkdir d$d; for f in $(seq " +
                       std::to_string(kLargeFiles) + "); do head -c " + std::to_string(kLarge) +
                       " /dev/urandom > d$d/large$f; done; for f in $(seq " +
                       std::to_string(kSmallFiles) + "); do head -c " + std::to_string(kSmall) +
                       " /dev/urandom > d$d/small$f; done; done";
    Run(make);
    // 16 * (15 * 4 MiB + 60 * 16 KiB) = 975 MiB, the amount both rates are based on.
    const uint64_t bytes =
        static_cast<uint64_t>(kDirectories) * (kLargeFiles * kLarge + kSmallFiles * kSmall);
    source_image = base + "/source.img";
    destination_image = base + "/destination.img";
    const std::string kernelSource = base + "/kernel-source.img";
    const std::string kernelDestination = base + "/kernel-destination.img";
    const std::string mkfs = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.ext2 -q -F -m 0 -b 4096 ";
    // The kernel's images are copied before anything is moved, so both sides start from identical
    // volumes.
    Run("cd '" + base + "' && truncate -s 1600M source.img destination.img && " + mkfs + "-d '" +
        tree + "' source.img && " + mkfs + "destination.img && rm -r '" + tree +
        "' && cp --sparse=always source.img kernel-source.img && "
        "cp --sparse=always destination.img kernel-destination.img");
    // Both pairs of images in the page cache.
    Run("cat '" + base + "'/*.img > /dev/null");

    double ours = 0;
    {
        ScopedVolumeRootOpener opener(&OpenImage);
        ours = Bench::Rate(bytes, [] {
            Mounter from(1);
            Mounter to(2);
            MoveTree(from, to, UString());
            // Closing inside the timed pass makes the drivers' write-back count, as the umount
            // does for the kernel.
            from.close();
            to.close();
        });
    }
    const double kernel = Bench::Rate(bytes, [&] {
        // unshare -m gives the shell a mount namespace of its own, so the loop mounts stay out of
        // the rest of the system. It needs the privilege to mount.
        Run("cd '" + base +
            "' && mkdir -p m1 m2 && unshare -m sh -c \"mount -o loop "
            "kernel-source.img m1 && mount -o loop kernel-destination.img m2 && cp -a m1/d* m2/ "
            "&& rm -r m1/d* && umount m1 m2\"");
    });
    // With -n nothing is repaired, and -f checks even a volume marked clean. An error ends the
    // program before the images are deleted and before a result is printed.
    Run("PATH=\"$PATH:/usr/sbin:/sbin\" e2fsck -fn '" + source_image +
        "' >/dev/null && "
        "PATH=\"$PATH:/usr/sbin:/sbin\" e2fsck -fn '" +
        destination_image + "' >/dev/null");
    Run("rm -rf '" + base + "'");
    std::printf(
        "file_move: %.0f MiB moved; drivers %.1f MiB/s, kernel cp -a + rm -r %.1f MiB/s, "
        "ratio %.2f\n",
        static_cast<double>(bytes) / (1 << 20), ours, kernel, ours / kernel);
    return 0;
}
