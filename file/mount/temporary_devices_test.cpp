// The temporary partition devices over scripted partition requests (BLKPG) on a sandbox node.
#include "file/mount/temporary_devices.h"

#include <gtest/gtest.h>
#include <linux/blkpg.h>
#include <linux/fs.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

// One partition request as the scripted node received it. Start and length are in bytes: a device
// made at 1048576 is recorded with start 1048576.
struct Request {
    int op;
    int number;
    long long start;
    long long length;
};

// A disk node whose partition requests are recorded; deletions of numbers above `partitions`
// fail (the kernel has no such partition), adds fail while `refuseAdds` is set.
class ScriptedDisk {
public:
    // The table of used numbers outlives a test, so it is emptied here; bits left over would keep
    // the first Create from deleting the kernel's partitions.
    ScriptedDisk() : root_(box_.path()) {
        box_.MakeDir("dev");
        box_.WriteFile("dev/sdz", std::string(4096, '\0'));
        devices_.Script("/dev/sdz").ReportAs(S_IFBLK).Handle(BLKPG, [this](void* argument) {
            const auto* request = static_cast<blkpg_ioctl_arg*>(argument);
            const auto* part = static_cast<const blkpg_partition*>(request->data);
            // Create is called from several threads in one test, so the list is filled under a
            // lock.
            std::lock_guard lock(mutex_);
            // Recorded before the refusals below, so a request that fails still counts in Taken().
            requests.push_back({request->op, part->pno, part->start, part->length});
            if (request->op == BLKPG_DEL_PARTITION && part->pno > partitions) {
                errno = ENXIO;
                return -1;
            }
            if (request->op == BLKPG_ADD_PARTITION && refuseAdds) {
                errno = EBUSY;
                return -1;
            }
            return 0;
        });
        TemporaryDevices::ResetForTests();
    }
    ~ScriptedDisk() { TemporaryDevices::ResetForTests(); }

    // Empties the record as well, so a second call answers just the requests made since the first.
    std::vector<Request> Taken() {
        std::lock_guard lock(mutex_);
        std::vector<Request> out;
        out.swap(requests);
        return out;
    }

    // The highest number whose deletion succeeds. Deletions do not lower it; at 0 each deletion
    // fails with ENXIO.
    int partitions = 0;
    bool refuseAdds = false;

private:
    TestSupport::Sandbox box_;
    TestSupport::ScopedRoot root_;
    Platform::ScriptedDevices devices_;
    // Takes devices_, as root_ takes the path of box_, so the order of these declarations matters.
    Platform::ScopedDeviceSeam seam_{devices_};
    std::mutex mutex_;
    std::vector<Request> requests;
};

// The last character of the node decides: "loop12" ends in a digit and gets a "p", "sdb" does not.
// For "disc" the whole last component is replaced.
TEST(TemporaryDevices, PartitionNodesAreNamedAsTheKernelNamesThem) {
    const struct {
        const char* disk;
        uint32_t number;
        const char* node;
    } cases[] = {
        {"/dev/hda", 1, "/dev/hda1"},
        {"/dev/sdb", 12, "/dev/sdb12"},
        {"/dev/loop0", 1, "/dev/loop0p1"},
        {"/dev/loop12", 3, "/dev/loop12p3"},
        {"/dev/nvme0n1", 2, "/dev/nvme0n1p2"},
        {"/dev/mmcblk0", 1, "/dev/mmcblk0p1"},
        {"/dev/ide/host0/bus0/target0/lun0/disc", 4, "/dev/ide/host0/bus0/target0/lun0/part4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryDevices::PartitionNode(c.disk, c.number), c.node) << c.disk;
}

TEST(TemporaryDevices, TheFirstDeviceOfADiskDeletesTheKernelsPartitionsFirst) {
    ScriptedDisk disk;
    disk.partitions = 7;
    const TemporaryDevices::Device device = TemporaryDevices::Create("/dev/sdz", 1048576, 4194304);
    EXPECT_EQ(device.path, "/dev/sdz1");
    EXPECT_EQ(device.index, 0u);
    const std::vector<Request> requests = disk.Taken();
    // 1 to 5 always, then on while deletions succeed: 6, 7 and the failing 8; then the add.
    ASSERT_EQ(requests.size(), 9u);
    // Request i carries number i + 1, so the eight deletions run from 1 to 8 in order.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(requests[i].op, BLKPG_DEL_PARTITION);
        EXPECT_EQ(requests[i].number, i + 1);
    }
    EXPECT_EQ(requests[8].op, BLKPG_ADD_PARTITION);
    EXPECT_EQ(requests[8].number, 1);
    EXPECT_EQ(requests[8].start, 1048576);
    EXPECT_EQ(requests[8].length, 4194304);
    // The second device reuses nothing and deletes nothing.
    EXPECT_EQ(TemporaryDevices::Create("/dev/sdz", 0, 512).path, "/dev/sdz2");
    // The nine requests of the first device were taken above; what is left is the second add
    // alone.
    ASSERT_EQ(disk.Taken().size(), 1u);
    EXPECT_EQ(TemporaryDevices::UsedSet("/dev/sdz"), 0x3u);
}

TEST(TemporaryDevices, SixtyFourDevicesFillADiskUntilOneIsRemoved) {
    ScriptedDisk disk;
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(TemporaryDevices::Create("/dev/sdz", i * 512, 512).index, i);
    (void)disk.Taken();
    // Bits 0 to 63 are set by now, so the sixty-fifth device finds no number.
    EXPECT_TRUE(TemporaryDevices::Create("/dev/sdz", 0, 512).path.empty());
    EXPECT_TRUE(disk.Taken().empty()) << "a full disk makes no request";
    disk.partitions = 64;  // the kernel has the partitions the program added
    // Index 17 is partition number 18, which the scripted kernel deletes because 18 is not above
    // 64.
    EXPECT_TRUE(TemporaryDevices::Remove("/dev/sdz", 17));
    const TemporaryDevices::Device again = TemporaryDevices::Create("/dev/sdz", 0, 512);
    // Bit 17 is the one free bit, so the next device gets that index again and the node of number
    // 18.
    EXPECT_EQ(again.index, 17u);
    EXPECT_EQ(again.path, "/dev/sdz18");
}

TEST(TemporaryDevices, ARefusedAddOrDeletionLeavesTheNumbersAsTheyWere) {
    ScriptedDisk disk;
    disk.refuseAdds = true;
    EXPECT_TRUE(TemporaryDevices::Create("/dev/sdz", 0, 512).path.empty());
    EXPECT_EQ(TemporaryDevices::UsedSet("/dev/sdz"), 0u);
    disk.refuseAdds = false;
    (void)disk.Taken();
    // No device was made on the disk yet: its partitions are deleted again before the add.
    EXPECT_EQ(TemporaryDevices::Create("/dev/sdz", 0, 512).index, 0u);
    // Five deletions and one add. With partitions at 0 the fifth deletion fails, so no sixth is
    // tried.
    EXPECT_EQ(disk.Taken().size(), 6u);
    // A deletion the kernel refuses keeps the number in use.
    disk.partitions = 0;
    // Number 1 is above 0, so the deletion fails and bit 0 has to stay set.
    EXPECT_FALSE(TemporaryDevices::Remove("/dev/sdz", 0));
    EXPECT_EQ(TemporaryDevices::UsedSet("/dev/sdz"), 0x1u);
}

// Eight threads make six devices each, 48 in all, which stays below the 64 a disk can have.
TEST(TemporaryDevices, HandlersOnOneDiskAtOnceGetDifferentNumbers) {
    ScriptedDisk disk;
    constexpr int kThreads = 8;
    constexpr int kEach = 6;
    std::mutex mutex;
    std::vector<uint32_t> indexes;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                const TemporaryDevices::Device device =
                    TemporaryDevices::Create("/dev/sdz", 0, 512);
                // Taken after Create has returned, so the test's own lock does not put the Create
                // calls in a row.
                std::lock_guard lock(mutex);
                indexes.push_back(device.index);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::set<uint32_t> distinct(indexes.begin(), indexes.end());
    // A number given to two threads would appear once in the set and leave fewer than 48.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
    // The lowest free numbers are used, so exactly bits 0 to 47 are set.
    EXPECT_EQ(TemporaryDevices::UsedSet("/dev/sdz"), (uint64_t{1} << (kThreads * kEach)) - 1);
}
}  // namespace CORVALEN_UNIT
}  // namespace
