#include "processor/diskadm/testing/image_computer.h"

#include "disk_admin/api/da_journal.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/testing/image_provider.h"
#include "disk_admin/testing/mbr_oracles.h"

namespace DaProcessorTesting {

namespace {

// A clock that steps 100 ms a reading, so that the disks' throughput measurement ends at once.
uint64_t stepping_ms = 0;
uint64_t SteppingClock() {
    return stepping_ms += 100;
}

}  // namespace

ImageComputer::ImageComputer(const std::vector<ImageDisk>& disks, uint32_t flags) {
    da_set_meter_clock(&SteppingClock);
    root_ = std::make_unique<TestSupport::ScopedRoot>(box.path());
    auto provider = std::make_unique<DaTesting::ImageProvider>();
    for (size_t i = 0; i < disks.size(); ++i) {
        const ImageDisk& d = disks[i];
        const std::string name = "disk" + std::to_string(i + 1) + ".img";
        const std::string image = box.MakeImage(name, d.bytes);
        images_.push_back(image);
        const emulated_disk_record record =
            DaTesting::MakeRecord(d.bios, d.bus, d.host, d.busNumber, d.target, name);
        if (d.loop) {
            // sfdisk writes the table through the device, in its sector size.
            loops_.push_back(std::make_unique<DaTesting::LoopDevice>(box, name, d.bytes,
                                                                     static_cast<int>(d.sectorSize)));
            DaTesting::SfdiskLabel(loops_.back()->device(), d.script);
            if (d.fill)
                d.fill(box, loops_.back()->device());
            provider->disks.push_back({loops_.back()->device(), true, record, d.sectorSize, false});
        } else {
            DaTesting::SfdiskLabel(image, d.script);
            if (d.fill)
                d.fill(box, image);
            loops_.push_back(nullptr);
            provider->disks.push_back({"/" + name, false, record, d.sectorSize, false});
        }
    }
    static std::unique_ptr<DaTesting::ImageProvider> pending;
    pending = std::move(provider);
    const da_local_computer_maker before = da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
    da_init(flags);
    (void)da_set_local_computer_maker(before);
    computer_ = da_local_computer();
    da_journal_clear();
}

ImageComputer::~ImageComputer() {
    da_shutdown();
    loops_.clear();
    da_set_meter_clock(nullptr);
}

stddisk* ImageComputer::Disk(uint32_t n) const {
    stddisk* disk = computer_ != nullptr ? computer_->first_disk() : nullptr;
    for (uint32_t i = 1; disk != nullptr && i < n; ++i)
        disk = disk->next_disk();
    return disk;
}

holder* ImageComputer::Partition(uint32_t disk, uint32_t number) const {
    return find_holder_by_partition_number(Disk(disk), number, 0);
}

uint32_t ImageComputer::PartitionId(uint32_t disk, uint32_t number) const {
    const holder* h = Partition(disk, number);
    return h != nullptr ? h->id() : 0;
}

}  // namespace DaProcessorTesting
