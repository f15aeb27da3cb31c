// Test support for the drive-letter namespace: FAT volumes made by mkfs.fat at offsets of image
// files in a sandbox, filled with mcopy -s from a small tree, and volume handlers of a
// VolumeMountManager bound to them with a letter each.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/image_file_disk.h"
#include "file/mount/volume_mount_manager.h"
#include "file/testing/counting_disk.h"
#include "file/testing/reporting_disk.h"
#include "tests/support/sandbox.h"

namespace MountTesting {

// One FAT volume: where it lies in its image and how mtools names it.
struct FatPlace {
    std::string image;  // host path of the image file
    uint32_t sectorSize = 512;
    uint64_t firstSector = 0;  // in sectors of sectorSize
    uint64_t sectors = 0;
    char letter = 0;
    // "IMG@@OFFSET" for mtools' -i.
    [[nodiscard]] std::string mtools() const;
};

// An image file with its disk and the handlers bound to volumes on it.
class FatDisk {
public:
    // The image file `name` of the sandbox.
    FatDisk(const TestSupport::Sandbox& box, const std::string& name, uint32_t sectorSize);
    ~FatDisk();
    // A new handler of the current manager bound to the place (the handler is the disk's).
    VolumeMountManager::VolHandler* Bind(const FatPlace& place);
    smart_op_disk& disk() { return *disk_; }
    // The device between the image and the disk, which can fail chosen transfers.
    FileTesting::CountingDisk& counting() { return *counting_; }

private:
    std::unique_ptr<Fdisk::ImageFileDisk> image_;
    std::unique_ptr<FileTesting::CountingDisk> counting_;
    FileTesting::ReportingDisk::Record record_;
    std::unique_ptr<FileTesting::ReportingDisk> disk_;
    std::vector<vol_handler*> handlers_;
};

// Formats a volume at the place (mkfs.fat with `options`, label `label`) and copies the test
// tree into it: top.txt, Data/readme.txt, Data/Sub/b.bin (70000 bytes of a pattern).
void MakeFatVolume(const TestSupport::Sandbox& box, const FatPlace& place,
                   const std::string& options, const std::string& label);

// The text of a name in the namespace, one byte a unit.
std::string Narrow(const char16_t* text);
// Every file below a namespace directory by its path from the drive root ("/Data/readme.txt"),
// with its bytes, read through the namespace; directories end with '/'.
void Walk(rio_dir& dir, const std::string& prefix, std::map<std::string, std::string>& out);
// The drive's walk through the namespace names what `mdir -/ -a -b` names, and every file holds
// the bytes `mtype` prints.
void ExpectSameAsMtools(rio_dir& drive, const FatPlace& place);
// One pass of a walker thread: lists a copy of the root and reads up to `chunks` blocks of 4096
// bytes of Data/Sub/b.bin on every drive listed, yielding between them (so that other threads
// change the namespace while files are open); answers how many blocks came whole.
int ReadEveryDrive(rio_dir* root, int chunks);
// What fatlabel says of the volume (a copy of its bytes, since fatlabel reads from the start).
std::string FatLabel(const TestSupport::Sandbox& box, const FatPlace& place);

// What a shell command prints (standard error joined); fails the test on a non-zero status.
std::string Run(const std::string& command);
// Exit status only.
int Status(const std::string& command);
// fsck.fat -n of a copy of the volume's bytes: whether it is clean, and what it said.
bool FsckClean(const TestSupport::Sandbox& box, const FatPlace& place, std::string* output);

}  // namespace MountTesting
