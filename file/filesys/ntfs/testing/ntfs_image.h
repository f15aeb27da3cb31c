// Test support: NTFS images made by mkntfs in a sandbox, filled through an ntfs-3g FUSE mount
// (unmounted on every path), mounted through the NTFS driver, and the ntfs-3g tools (ntfsinfo,
// ntfscat, ntfslabel, ntfsfix, ntfsresize) run on them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/image_file_disk.h"
#include "file/driver_hold.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "tests/support/sandbox.h"

namespace NtfsTesting {

// One attribute as `ntfsinfo -i N -v` dumps it (the fields of its attribute record).
struct DumpedAttribute {
    uint32_t type = 0;
    bool resident = true;
    uint32_t flags = 0;
    uint32_t instance = 0;
    uint64_t dataSize = 0;
    uint64_t allocatedSize = 0;
    uint64_t initializedSize = 0;
    uint64_t lowestVcn = 0;
    uint64_t highestVcn = 0;
    std::string name;  // as ntfsinfo prints it, empty when unnamed
    std::vector<ntfs::Run> runs;
    bool operator==(const DumpedAttribute&) const = default;
};
std::string Describe(const DumpedAttribute& a);

class NtfsImage {
public:
    // "disk.img" of `bytes`, formatted by mkntfs -F -Q with the options.
    NtfsImage(uint64_t bytes, const std::string& options);

    [[nodiscard]] TestSupport::Sandbox& box() { return box_; }
    [[nodiscard]] std::string path() const { return box_.File("disk.img"); }

    // Mounts the image with ntfs-3g at the sandbox's "mnt", runs the shell script there
    // (the mount point is the working directory), and unmounts, also when the script fails.
    // Answers the script's exit status and output. `options` go to ntfs-3g's -o.
    int Fill(const std::string& script, std::string* output = nullptr,
             const std::string& options = {});
    // df -B1 of the ntfs-3g mount: the free bytes.
    [[nodiscard]] uint64_t DfFree();

    [[nodiscard]] std::unique_ptr<Fdisk::ImageFileDisk> OpenDevice(uint32_t sectorSize = 512,
                                                                   bool readOnly = false) const;
    // The driver for the whole device, or null (the refusal in *refusal).
    [[nodiscard]] static std::unique_ptr<ntfs::NTFSDriver> Mount(Fdisk::SimpleDisk& disk,
                                                                 Common::Error* refusal = nullptr);

    // ntfsinfo -m as "field" -> value.
    [[nodiscard]] std::map<std::string, std::string> MftInfo() const;
    // The attributes of a record as ntfsinfo -i N -v dumps them; empty when it fails.
    [[nodiscard]] std::vector<DumpedAttribute> Attributes(uint64_t record) const;
    // ntfscat -i N -a TYPE [-n NAME]; false when it fails.
    [[nodiscard]] bool Cat(uint64_t record, uint32_t type, const std::string& name,
                           std::string& bytes) const;
    // ntfslabel's label.
    [[nodiscard]] std::string Label() const;
    // ntfsfix -n: 0 when the volume, $MFTMirr included, is consistent; output in *out.
    [[nodiscard]] int Fix(std::string* out = nullptr) const;
    // ntfsresize -i -f -n: 0 when its cluster accounting check passes.
    [[nodiscard]] int ResizeCheck(std::string* out = nullptr) const;
    [[nodiscard]] std::string Bytes() const;
    void Patch(uint64_t offset, const std::string& bytes) const;

private:
    TestSupport::Sandbox box_;
};

// The image mounted through the driver, held by the references' count; null driver (and a test
// failure) when the mount is refused.
struct Driver {
    explicit Driver(NtfsImage& image);
    [[nodiscard]] ntfs::NTFSDirectory& Root() const;
    [[nodiscard]] ntfs::NTFSDirectory& Directory(const UString& name) const;

    std::unique_ptr<Fdisk::ImageFileDisk> device;
    std::unique_ptr<DriverHold> hold;
    ntfs::NTFSDriver* ntfs = nullptr;
};

// The code of the Common::Error the action raises; 0 when it raises none.
[[nodiscard]] uint32_t CodeOf(const std::function<void()>& action);
// ntfsfix -n (which compares $MFTMirr with the MFT) and ntfsresize's cluster accounting accept
// the image.
void ExpectConsistent(const NtfsImage& image);

// Describe of each attribute, sorted.
[[nodiscard]] std::vector<std::string> DescribeAll(const std::vector<DumpedAttribute>& attributes);
// The driver, mounting the image afresh, sees the record's attributes as ntfsinfo does.
void ExpectDriverSeesWhatNtfsinfoSees(const NtfsImage& image, uint64_t record);
// Fragmented free space: a file "data" of `dataBytes` random bytes, `files` files of
// `fileBytes` zeros, the rest of the volume filled ("filler"), then every other small file
// deleted. Answers the record of "data" (0 when the fill failed).
[[nodiscard]] uint64_t FillFragmented(NtfsImage& image, uint32_t dataBytes, uint32_t files,
                                      uint32_t fileBytes);

// The record's attributes as the driver sees them, in the same form.
[[nodiscard]] std::vector<DumpedAttribute> DriverAttributes(ntfs::NTFSDriver& driver,
                                                            uint64_t record);

}  // namespace NtfsTesting
