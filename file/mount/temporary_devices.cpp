/*
 * Makes partition devices over byte ranges of a disk by asking the kernel to add partitions, and
 * removes them again. A table shared by the whole process keeps a 64-bit set of used numbers for
 * each disk path, and one mutex is held through each public call that touches it. Bit n stands for
 * partition n + 1, since partition numbers start at 1. The path text is the key, so a disk must be
 * named the same way in each call.
 */
#include "file/mount/temporary_devices.h"

#include <fcntl.h>
#include <linux/blkpg.h>
#include <sys/ioctl.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/devices.h"

namespace TemporaryDevices {
namespace {

// One bit of the used set for each device, so it cannot grow beyond the 64 bits of the set.
constexpr uint32_t kMaxDevices = 64;
// The kernel's own partitions deleted before the first temporary device: 1 to 5 always, then
// on while deletions succeed, at most up to 63.
constexpr int kAlwaysDeleted = 5;
constexpr int kHighestDeleted = 63;
constexpr const char* kDeviceName = "quelmar temporary device";

// An entry matters even when its set is 0: it tells Create() that the kernel's own partitions were
// already deleted.
struct Table {
    std::mutex mutex;
    std::map<std::string, uint64_t> used;
};

Table& table() {
    static Table* instance = new Table();  // lives to the end of the run
    return *instance;
}

// Start and length are in bytes; a deletion goes by the number alone. The zeroed struct and the
// copy of one byte less than the field keep both names terminated.
bool partition_request(int handle, int op, uint32_t number, uint64_t start, uint64_t length) {
    blkpg_partition part{};
    part.start = static_cast<long long>(start);
    part.length = static_cast<long long>(length);
    part.pno = static_cast<int>(number);
    std::strncpy(part.devname, kDeviceName, sizeof(part.devname) - 1);
    std::strncpy(part.volname, kDeviceName, sizeof(part.volname) - 1);
    blkpg_ioctl_arg request{};
    request.op = op;
    request.datalen = sizeof(part);
    request.data = &part;
    return Platform::Devices::Ioctl(handle, BLKPG, &request) == 0;
}

bool delete_partition(const std::string& diskPath, uint32_t number) {
    const int handle = Platform::Devices::Open(diskPath, O_RDWR);
    if (handle < 0)
        return false;
    const bool done = partition_request(handle, BLKPG_DEL_PARTITION, number, 0, 0);
    Platform::Devices::Close(handle);
    return done;
}

// With partitions 1, 2, 5 and 6, the failures at 3 and 4 are passed over, 7 fails and the loop
// stops at 8.
void delete_kernel_partitions(const std::string& diskPath) {
    const int handle = Platform::Devices::Open(diskPath, O_RDWR);
    if (handle < 0)
        return;
    bool previous = true;
    for (int number = 1; number <= kHighestDeleted; ++number) {
        if (number > kAlwaysDeleted && !previous)
            break;
        previous =
            partition_request(handle, BLKPG_DEL_PARTITION, static_cast<uint32_t>(number), 0, 0);
    }
    Platform::Devices::Close(handle);
}

}  // namespace

// "/dev/sda" and 1 give "/dev/sda1", "/dev/nvme0n1" gives "/dev/nvme0n1p1", and a leaf "disc" is
// replaced by "part1".
std::string PartitionNode(const std::string& diskPath, uint32_t number) {
    const size_t slash = diskPath.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string() : diskPath.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? diskPath : diskPath.substr(slash + 1);
    if (leaf == "disc")
        return dir + "part" + std::to_string(number);
    // The kernel separates the number from a name that ends in a digit.
    if (!leaf.empty() && leaf.back() >= '0' && leaf.back() <= '9')
        leaf += 'p';
    return dir + leaf + std::to_string(number);
}

Device Create(const std::string& diskPath, uint64_t startBytes, uint64_t lengthBytes) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.used.find(diskPath);
    uint64_t set = 0;
    if (found == t.used.end())
        delete_kernel_partitions(diskPath);
    else
        set = found->second;
    if (set == UINT64_MAX)
        return {};
    // Takes the lowest free bit: a set of binary 1011 gives index 2, partition 3.
    uint32_t index = 0;
    while (index < kMaxDevices && (set & (uint64_t{1} << index)) != 0)
        ++index;
    const int handle = Platform::Devices::Open(diskPath, O_RDWR);
    if (handle < 0)
        return {};
    const bool added =
        partition_request(handle, BLKPG_ADD_PARTITION, index + 1, startBytes, lengthBytes);
    Platform::Devices::Close(handle);
    if (!added)
        return {};
    // Recorded only once the kernel accepted the partition; for a new disk this also creates the
    // entry.
    t.used[diskPath] |= uint64_t{1} << index;
    return {PartitionNode(diskPath, index + 1), index};
}

bool Remove(const std::string& diskPath, uint32_t index) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (!delete_partition(diskPath, index + 1))
        return false;
    // The bit is cleared only after the kernel deleted the partition, so a failed removal keeps
    // its number taken. The entry itself stays.
    auto found = t.used.find(diskPath);
    if (found != t.used.end())
        found->second &= ~(uint64_t{1} << index);
    return true;
}

uint64_t UsedSet(const std::string& diskPath) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.used.find(diskPath);
    return found == t.used.end() ? 0 : found->second;
}

// Only the table is forgotten; partitions in the kernel stay.
void ResetForTests() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.used.clear();
}

}  // namespace TemporaryDevices
