/*
 * Turns the md arrays the kernel is running into portions of the MD driver. ProcessLive drives it:
 * ReadLiveMdDevices filters the partition list, QueryMdDevice asks each md device for its array
 * and members, and PartitionExtent with WholeDiskMinor places each member on its whole disk.
 * FindMemberDisk then turns those device numbers into disk ids, which form the skip list that
 * SkipFromList matches against the head layer. The queries share one installed LiveDevices
 * pointer, so SetLiveDevices has to run before them if they are to use it.
 */
#include "fdisk/ver2/md/md_live.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_live_devices.h"
#include "fdisk/ver2/md/md_log.h"
#include "fdisk/ver2/proc_partitions.h"
#include "fdisk/ver2/ps_driver.h"
#include "fdisk/ver2/raw_location_visitor.h"
#include "platform/devices.h"
#include "platform/path_root.h"

namespace Fdisk {

// Overwrites the previous answer, and the class has no reset, so HasLivePortion builds a new
// tester for each portion.
void LivePortionTester::Visit(MDLiveLocation& location) {
    found_ = location.GetMajor() == major_ && location.GetMinor() == minor_;
}

void SkipFromList::Visit(MbrLocation& location) {
    // Start, size and disk id must all match, so a partition with the same start and size on
    // another disk is kept. The start counts from the beginning of the whole disk, in sectors, as
    // in the skip entries.
    const MD::MDLiveSkipEntry entry{location.GetStart(), location.GetSize(), location.GetDiskId()};
    found_ = std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

namespace MD {

namespace {

// All these tags go out with the same error code, so the tag alone tells which step of
// QueryMdDevice failed.
constexpr uint64_t kTagOpen = 0x4D444C6976000001ull;
constexpr uint64_t kTagArrayInfo = 0x4D444C6976000002ull;
constexpr uint64_t kTagDiskInfo = 0x4D444C6976000003ull;
constexpr uint64_t kTagExtent = 0x4D444C6976000004ull;
constexpr uint64_t kTagBadName = 0x4D444C6976000005ull;
constexpr uint64_t kTagBadAnswer = 0x4D444C6976000006ull;

// The most members an answer is taken to have: beyond it the answer is not believed.
constexpr int32_t kMostDisks = 4096;

// Returns a reference to the static pointer so that SetLiveDevices can assign through it; null
// means none is installed and the system's own paths are used.
LiveDevices*& InstalledDevices() {
    static LiveDevices* devices = nullptr;
    return devices;
}

// Takes the error number by value: callers read errno while building the result, before
// DeviceHandle's destructor closes the handle and can change it.
Error SystemError(uint64_t tag, int errorNumber) {
    Error error(tag, Codes::kMdDeviceQuery);
    error.SetSystemCause(errorNumber);
    return error;
}

// Closes the handle when the query ends, whichever way.
class DeviceHandle {
public:
    // Takes ownership of the handle. A negative value stands for a failed open and is never
    // closed; copying is deleted because two owners would close the same handle twice.
    explicit DeviceHandle(int handle) : handle_(handle) {}
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    ~DeviceHandle() {
        if (handle_ >= 0)
            Platform::Devices::Close(handle_);
    }
    int Get() const { return handle_; }

private:
    int handle_;
};

// A sysfs number file; false when it is not there or holds no number.
bool ReadNumber(const std::filesystem::path& path, uint64_t& out) {
    std::ifstream in(path);
    unsigned long long value = 0;
    if (!(in >> value))
        return false;
    // Reached only after a successful read, so a failure leaves the caller's value as it was.
    out = value;
    return true;
}

// The sysfs directory of the block device, with its links followed; empty when there is none.
std::filesystem::path SysfsDevice(uint32_t major, uint32_t minor) {
    std::error_code error;
    const std::filesystem::path link = Platform::ResolvePath(
        "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
    // Following the link matters: 8:17 resolves to a directory such as ".../block/sdb/sdb1", whose
    // parent is the whole disk, while the parent of the link itself is just "/sys/dev/block".
    std::filesystem::path resolved = std::filesystem::canonical(link, error);
    if (error)
        return {};
    return resolved;
}

// Sysfs gives a "partition" file to partitions only. An error while looking counts as no, so the
// device is then treated as a whole disk.
bool IsPartition(const std::filesystem::path& device) {
    std::error_code error;
    return std::filesystem::exists(device / "partition", error);
}

}  // namespace

// Hands back the previous pointer so a caller can restore it. Ownership stays with the caller, and
// the object must outlive its installation.
LiveDevices* SetLiveDevices(LiveDevices* devices) {
    LiveDevices* before = InstalledDevices();
    InstalledDevices() = devices;
    return before;
}

LiveDevices* GetLiveDevices() {
    return InstalledDevices();
}

MDProcPartitionsLine ParseLine(const std::string& text) {
    // The line as far as 511 characters.
    std::istringstream in(text.substr(0, 511));
    MDProcPartitionsLine line;
    // The header line fails at the first field, because "major" is not a number.
    if (!(in >> line.major >> line.minor >> line.blocks >> line.name))
        throw IoException();
    return line;
}

bool PartitionExtent(uint32_t major, uint32_t minor, uint64_t& first, uint64_t& length) {
    if (LiveDevices* devices = GetLiveDevices()) {
        if (devices->QueryExtent(major, minor, first, length))
            return true;
    }
    const std::filesystem::path device = SysfsDevice(major, minor);
    // The length is written before "start" is tried, so the outputs mean something only when the
    // result is true.
    if (device.empty() || !ReadNumber(device / "size", length))
        return false;
    // A whole disk that is a member lies on itself from its sector 0.
    first = 0;
    return !IsPartition(device) || ReadNumber(device / "start", first);
}

uint32_t WholeDiskMinor(uint32_t major, uint32_t minor) {
    const std::filesystem::path device = SysfsDevice(major, minor);
    if (!device.empty()) {
        const std::filesystem::path disk = IsPartition(device) ? device.parent_path() : device;
        std::ifstream in(disk / "dev");
        unsigned diskMajor = 0, diskMinor = 0;
        char colon = 0;
        // Only a minor is returned and the caller pairs it with the member's own major, so a
        // parent disk under another major is not accepted. For 8:17 the parent's "dev" holds
        // "8:16" and the answer is 16.
        if (in >> diskMajor >> colon >> diskMinor && colon == ':' && diskMajor == major)
            return diskMinor;
    }
    return numbered_disk_minor(major, minor);
}

Error QueryMdDevice(std::vector<MDLiveArrayInfo>& out, const MDProcPartitionsLine& line) {
    LiveDevices* devices = GetLiveDevices();
    const bool devfs = devices != nullptr && devices->DevfsNames();
    // The name becomes a path: nothing that leaves the device directory.
    if (!safe_device_name(line.name, devfs))
        return Error(kTagBadName, Codes::kMdDeviceQuery,
                     "a name in /proc/partitions is not a device name");
    const std::string directory = devices != nullptr ? devices->DeviceDirectory() : "/dev/";
    const DeviceHandle handle(Platform::Devices::Open(directory + line.name, O_RDWR));
    if (handle.Get() < 0)
        return SystemError(kTagOpen, errno);
    MdArrayInfoRecord array{};
    if (Platform::Devices::Ioctl(handle.Get(), kGetArrayInfo, &array) != 0)
        return SystemError(kTagArrayInfo, errno);
    // Checked before the cast and the loop: -1 would turn into 4294967295 members, and the upper
    // bound limits the number of requests. 4096 passes, 4097 is refused.
    if (array.disks < 0 || array.disks > kMostDisks)
        return Error(kTagBadAnswer, Codes::kMdDeviceQuery,
                     "an md device reports a number of disks it cannot have");
    MDLiveArrayInfo record;
    record.disks = static_cast<uint32_t>(array.disks);
    // A negative level wraps in the cast: the kernel's -1 for a linear array is stored as
    // 4294967295.
    record.level = static_cast<uint32_t>(array.level);
    record.layout = static_cast<uint32_t>(array.layout);
    record.minor = static_cast<uint32_t>(array.mdMinor);
    record.size = static_cast<uint32_t>(array.size);
    record.chunkSize = static_cast<uint32_t>(array.chunkSize);
    for (int32_t i = 0; i < array.disks; ++i) {
        MdDiskInfoRecord disk{};
        // The number is input to the request: it selects which disk the kernel describes, so it
        // must be set before the call.
        disk.number = i;
        if (Platform::Devices::Ioctl(handle.Get(), kGetDiskInfo, &disk) != 0)
            return SystemError(kTagDiskInfo, errno);
        const auto major = static_cast<uint32_t>(disk.major);
        const auto minor = static_cast<uint32_t>(disk.minor);
        MDLiveMember member;
        // One member that cannot be placed fails the whole query. The record is appended only
        // after the loop, so the list never holds an array with part of its members.
        if (!PartitionExtent(major, minor, member.first, member.length))
            return SystemError(kTagExtent, ENODEV);
        member.major = major;
        member.diskMinor = WholeDiskMinor(major, minor);
        member.number = static_cast<uint32_t>(i);
        record.members.push_back(member);
    }
    out.push_back(std::move(record));
    return Error();
}

void ReadLiveMdDevices(std::vector<MDLiveArrayInfo>& out) {
    std::ifstream in(Platform::ResolvePath("/proc/partitions"));
    std::string text;
    while (std::getline(in, text)) {
        try {
            const MDProcPartitionsLine line = ParseLine(text);
            // Other majors are dropped here, before any device is opened.
            if (line.major == static_cast<int>(kMdMajor))
                // An md device that cannot be queried is left out of the list, as a stopped one
                // would be
                (void)QueryMdDevice(out, line);
        } catch (const IoException&) {
        }
    }
}

uint32_t FindMemberDisk(const PSDriver& driver, const PortionMap& rawLayer, uint32_t major,
                        uint32_t minor) {
    const auto stageId = static_cast<uint32_t>(driver.GetVars().Get(Keys::StageID));
    const auto computerId = static_cast<uint32_t>(driver.GetVars().Get(Keys::ComputerID));
    // The first disk that matches wins; portions without a raw location are passed over.
    for (const auto& [id, portion] : rawLayer) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        if (!raw.IsFound())
            continue;
        const Disk& disk = GetDisk(stageId, computerId, raw.GetDiskId());
        const NamedVars::VarContainer& vars = disk.GetVars();
        // A disk that does not know its device numbers is no member's disk.
        if (!vars.Has(Keys::Major) || !vars.Has(Keys::Minor))
            continue;
        if (vars.Get(Keys::Major) == static_cast<int>(major) &&
            vars.Get(Keys::Minor) == static_cast<int>(minor))
            return raw.GetDiskId();
    }
    Log("Portion has relation to disk but Disk not exists !!!");
    throw MemberDiskMissing();
}

bool HasLivePortion(const PortionMap& headLayer, uint32_t major, uint32_t minor) {
    for (const auto& [id, portion] : headLayer) {
        LivePortionTester tester(major, minor);
        portion.GetLocation().Accept(tester);
        if (tester.IsFound())
            return true;
    }
    return false;
}

bool HasLiveMember(const std::vector<MDLiveArrayInfo>& arrays, uint32_t major, uint32_t minor,
                   uint64_t first, uint64_t length) {
    for (const MDLiveArrayInfo& array : arrays) {
        for (const MDLiveMember& m : array.members) {
            // The minor compared is the whole disk's, not the partition's: a member on 8:17 is
            // found by asking for 8:16 with its first sector and length.
            if (m.major == major && m.diskMinor == minor && m.first == first && m.length == length)
                return true;
        }
    }
    return false;
}

Error ProcessLive(PSDriver& driver, PortionMap& portions, const PortionMap& rawLayer,
                  const PortionMap& headLayer) {
    std::vector<MDLiveArrayInfo> live;
    ReadLiveMdDevices(live);
    std::vector<MDLiveSkipEntry> skip;
    for (const MDLiveArrayInfo& array : live) {
        // The head layer's own portion for this array is handed on by the last loop, so making
        // another would list the array twice.
        if (HasLivePortion(headLayer, array.major, array.minor)) {
            Log("Repeat find live md device (major = %d, minor = %d). skip it.",
                static_cast<int>(array.major), static_cast<int>(array.minor));
            continue;
        }
        try {
            auto location = std::make_unique<MDLiveLocation>(
                array.disks, array.size, array.chunkSize, array.level, array.layout, array.minor);
            Log("Add System md device (major = %d minor =  %d)", static_cast<int>(array.major),
                static_cast<int>(array.minor));
            std::vector<MDLiveSkipEntry> members;
            for (const MDLiveMember& m : array.members) {
                // A member whose disk is unknown only goes without a skip entry; the array still
                // gets its portion.
                try {
                    const uint32_t diskId = FindMemberDisk(driver, rawLayer, m.major, m.diskMinor);
                    members.push_back({m.first, m.length, diskId});
                } catch (const MemberDiskMissing&) {
                }
            }
            PSPortion portion(driver.GetId(), std::move(location), false, kViewFull);
            // The id is taken first because the next line moves the portion away.
            const uint32_t id = portion.GetId();
            portions.emplace(id, std::move(portion));
            // Members join the skip list only once the array's portion is stored. If making it
            // throws, its partitions stay visible instead of vanishing along with the array.
            skip.insert(skip.end(), members.begin(), members.end());
        } catch (const Common::Error& error) {
            // One array that cannot be made does not end the refresh: it is left out.
            Log("Live md device (major = %d, minor = %d) left out: error 0x%08X",
                static_cast<int>(array.major), static_cast<int>(array.minor), error.GetCode());
        }
    }
    // Built after all arrays are handled, since a head layer partition may belong to any of them.
    SkipFromList skipper(skip);
    for (const auto& [id, portion] : headLayer) {
        // Only an MBR location sets the answer, so without the reset a different kind of location
        // after a skipped partition would be withheld too.
        skipper.Reset();
        portion.GetLocation().Accept(skipper);
        if (!skipper.IsFound())
            portions.emplace(id, portion);
    }
    return Error();
}

}  // namespace MD
}  // namespace Fdisk
