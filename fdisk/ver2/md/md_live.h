// The arrays that the running kernel has already assembled: read from "/proc/partitions", each
// md device (major 9) asked for its array and its members with the kernel's MD requests, each
// member's partition placed on its whole disk. Each live array becomes one portion of the MD
// driver, and the member partitions of live arrays are withheld from the head layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

class PSDriver;

// Finds whether a location is the live array major:minor.
class LivePortionTester : public LocationVisitor {
public:
    LivePortionTester(uint32_t major, uint32_t minor) : major_(major), minor_(minor) {}
    using LocationVisitor::Visit;
    void Visit(MDLiveLocation& location) override;
    bool IsFound() const { return found_; }

private:
    uint32_t major_;
    uint32_t minor_;
    bool found_ = false;
};

namespace MD {

// The kernel's request codes and their records.
inline constexpr unsigned long kGetArrayInfo = 0x80480911;
inline constexpr unsigned long kGetDiskInfo = 0x80140912;
inline constexpr unsigned long kQueryExtent = 0x40142A07;
inline constexpr uint32_t kMdMajor = 9;

struct MdArrayInfoRecord {
    int32_t majorVersion, minorVersion, patchVersion, creationTime;
    int32_t level, size, disks, raidDisks, mdMinor, notPersistent;
    int32_t updateTime, state, active, working, failed, spare;
    int32_t layout, chunkSize;
};
static_assert(sizeof(MdArrayInfoRecord) == 72);

struct MdDiskInfoRecord {
    int32_t number, major, minor, raidDisk, state;
};
static_assert(sizeof(MdDiskInfoRecord) == 20);

// A field of a "/proc/partitions" line that cannot be read.
class IoException {};

struct MDProcPartitionsLine {
    int major = 0;
    int minor = 0;
    int blocks = 0;
    std::string name;
};

struct MDLiveMember {
    uint64_t first = 0;   // first sector of the member partition on its whole disk
    uint64_t length = 0;  // sectors of the partition
    uint32_t major = 0;
    uint32_t diskMinor = 0;  // minor of the whole disk that holds the partition
    uint32_t number = 0;     // the member's disk number in the array
};

struct MDLiveArrayInfo {
    uint64_t size = 0;       // KiB
    uint32_t chunkSize = 0;  // bytes
    uint32_t disks = 0;
    uint32_t layout = 0;
    uint32_t level = 0;
    std::vector<MDLiveMember> members;
    uint32_t sectorSize = 512;
    uint32_t major = kMdMajor;
    uint32_t minor = 0;
};

struct MDLiveSkipEntry {
    uint64_t first = 0;
    uint64_t length = 0;
    uint32_t diskId = 0;
    bool operator==(const MDLiveSkipEntry&) const = default;
};

// Parses one line; throws IoException for the header, a blank line and any line whose numbers
// or name cannot be read.
MDProcPartitionsLine ParseLine(const std::string& text);

// Appends one record per md device of "/proc/partitions" that could be queried completely.
void ReadLiveMdDevices(std::vector<MDLiveArrayInfo>& out);
// Queries one md device; appends its record on success. Failures answer 0x102B5C with the
// system error.
[[nodiscard]] Error QueryMdDevice(std::vector<MDLiveArrayInfo>& out,
                                  const MDProcPartitionsLine& line);
// The extent of the partition major:minor on its whole disk: the control device's answer, else
// sysfs's "start" and "size"; false when neither knows it.
[[nodiscard]] bool PartitionExtent(uint32_t major, uint32_t minor, uint64_t& first,
                                   uint64_t& length);
// The minor number of the whole disk that holds the device: from sysfs where it knows the
// device (a partition's parent, a whole disk itself), else by the numbering of the IDE and SCSI
// disk majors.
uint32_t WholeDiskMinor(uint32_t major, uint32_t minor);

// The disk of the raw layer whose "Major" and "Minor" are these (a disk without them matches
// nothing). None: logs and throws MemberDiskMissing.
class MemberDiskMissing {};
uint32_t FindMemberDisk(const PSDriver& driver, const PortionMap& rawLayer, uint32_t major,
                        uint32_t minor);

bool HasLivePortion(const PortionMap& headLayer, uint32_t major, uint32_t minor);
bool HasLiveMember(const std::vector<MDLiveArrayInfo>& arrays, uint32_t major, uint32_t minor,
                   uint64_t first, uint64_t length);

// Adds the live arrays' portions to the driver's portions and passes on every portion of the
// head layer except the live arrays' member partitions. An array that cannot be made is left out
// with a log line; the others go on.
[[nodiscard]] Error ProcessLive(PSDriver& driver, PortionMap& portions, const PortionMap& rawLayer,
                                const PortionMap& headLayer);

}  // namespace MD

// Finds whether an MBR location is one of the live arrays' member partitions.
class SkipFromList : public LocationVisitor {
public:
    explicit SkipFromList(std::vector<MD::MDLiveSkipEntry> entries)
        : entries_(std::move(entries)) {}
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;
    bool IsFound() const { return found_; }
    void Reset() { found_ = false; }

private:
    std::vector<MD::MDLiveSkipEntry> entries_;
    bool found_ = false;
};

}  // namespace Fdisk
