/*
 * Builds two partitioned images with three FAT volumes, shows them to the disk-administration
 * layer as loop devices and lets its scan make the handlers. Tables, file systems, loop devices
 * and the partition listing are prepared once, in that order; after that the layer can be started
 * and shut down repeatedly over the same bytes. Each start looks the partitions up again by disk
 * node and first sector and takes over the letters the layer gave them.
 */
#include "file/mount/testing/local_drives.h"

#include <gtest/gtest.h>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/local/local_disk.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace MountTesting {

namespace {

// Room for the one partition of the second disk, which ends at sector 16640 of 4096 bytes, that is
// at 65 MiB.
constexpr uint64_t kSecondBytes = 80ull << 20;

// The partition holder of the disk at the first sector, or null.
holder* PartitionAt(stddisk* disk, uint64_t start) {
    // Null is accepted so that a disk the scan did not find ends as a null holder.
    if (disk == nullptr)
        return nullptr;
    for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
        if (h->is_volume() && h->start() == start)
            return h;
    return nullptr;
}

}  // namespace

LocalDrives::LocalDrives(uint64_t firstBytes) {
    const TestSupport::Sandbox& sandbox = machine_.box();
    const std::string a = sandbox.MakeImage("a.img", firstBytes);
    const std::string b = sandbox.MakeImage("b.img", kSecondBytes);
    // Each line is start, size and type. The starts and sizes must agree with places_ below and
    // with the starts that Start() looks for.
    Run("printf 'label: dos\\nlabel-id: 0x4c455454\\n2048,32768,6\\n34816,81920,c\\n' | "
        "sfdisk -q '" +
        a + "'");
    // The table's numbers count the 4096-byte sectors the loop device will have.
    Run("printf 'label: dos\\nlabel-id: 0x4c455455\\n256,16384,6\\n' | "
        "sfdisk -q '" +
        b + "'");
    places_ = {FatPlace{a, 512, 2048, 32768, 0}, FatPlace{a, 512, 34816, 81920, 0},
               FatPlace{b, 4096, 256, 16384, 0}};
    MakeFatVolume(sandbox, places_[0], "-F 16", "SIXTEEN");
    // FAT32 needs at least 65525 clusters; one sector a cluster gives nearly 81920 here, while
    // eight would give about 10240.
    MakeFatVolume(sandbox, places_[1], "-F 32 -s 1", "THIRTYTWO");
    MakeFatVolume(sandbox, places_[2], "-F 16 -s 1", "BIGSECTOR");
    first_ = std::make_unique<DaTesting::LoopDevice>(sandbox, "a.img", firstBytes, 512);
    second_ = std::make_unique<DaTesting::LoopDevice>(sandbox, "b.img", kSecondBytes, 4096);
    // Written before Start(), so that both loop devices are listed when the layer scans.
    sandbox.WriteFile("proc/partitions", DaTesting::kPartitionsHeader +
                                             DaTesting::ShowLoop(sandbox, *first_) +
                                             DaTesting::ShowLoop(sandbox, *second_));
    Start();
}

void LocalDrives::Start() {
    Shutdown();
    da_init(kDaInitReal);
    // Set before the checks below, so that a start that fails half-way is still shut down.
    running_ = true;
    (void)DaTesting::Settled();
    da_computer* local = da_local_computer();
    if (local == nullptr) {
        ADD_FAILURE() << "no local computer";
        return;
    }
    const auto disks = DaTesting::DisksByPath(*local);
    const auto find = [&](const DaTesting::LoopDevice& loop) -> stddisk* {
        const auto it = disks.find(loop.node());
        return it != disks.end() ? it->second : nullptr;
    };
    // Same order as places_, since index i means the same volume in both arrays.
    holders_ = {PartitionAt(find(*first_), 2048), PartitionAt(find(*first_), 34816),
                PartitionAt(find(*second_), 256)};
    for (int i = 0; i < kVolumes; ++i) {
        VolumeMountManager::VolHandler* handler = Handler(i);
        if (handler == nullptr) {
            ADD_FAILURE() << "volume " << i << " has no handler of the manager";
            return;
        }
        places_[i].letter = static_cast<char>(handler->letter());
    }
    ready_ = true;
}

// Runs before the members are destroyed, so the layer stops while the loop devices and the manager
// still exist.
LocalDrives::~LocalDrives() {
    Shutdown();
}

void LocalDrives::Shutdown() {
    // Makes a second call harmless, and also the first Start(), which begins with a shutdown.
    if (!running_)
        return;
    running_ = false;
    ready_ = false;
    (void)DaTesting::Settled();
    da_shutdown();
}

// Asks the holder each time, because a new start makes new handlers. Null means no holder, no
// volume, or a handler of another class; an index out of range throws.
VolumeMountManager::VolHandler* LocalDrives::Handler(int i) const {
    holder* h = holders_.at(i);
    return h != nullptr ? dynamic_cast<VolumeMountManager::VolHandler*>(h->volume()) : nullptr;
}

}  // namespace MountTesting
