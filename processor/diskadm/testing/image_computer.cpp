#include "processor/diskadm/testing/image_computer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/testing/image_provider.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/mbr_oracles.h"

namespace DaProcessorTesting {

namespace {

// A clock that steps 100 ms a reading, so that the disks' throughput measurement ends at once.
uint64_t stepping_ms = 0;
uint64_t SteppingClock() {
    return stepping_ms += 100;
}

}  // namespace

ImageComputer::ImageComputer(const std::vector<ImageDisk>& disks, uint32_t flags, ComputerKind kind)
    : kind_(kind) {
    da_set_meter_clock(&SteppingClock);
    root_ = std::make_unique<TestSupport::ScopedRoot>(box.path());
    if (kind_ == ComputerKind::kLocal) {
        StartLocal(disks);
        return;
    }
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
            loops_.push_back(std::make_unique<DaTesting::LoopDevice>(
                box, name, d.bytes, static_cast<int>(d.sectorSize)));
            DaTesting::SfdiskLabel(loops_.back()->device(), d.script);
            if (d.fill)
                d.fill(box, loops_.back()->device());
            // The tools wrote through the device: the test reads the image as the disk is.
            EXPECT_TRUE(loops_.back()->Flush()) << loops_.back()->error();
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

void ImageComputer::StartLocal(const std::vector<ImageDisk>& disks) {
    // The scan's own settings and device environment, made before the sandbox holds a command
    // line (so no BIOS order), as the local computer's tests have them.
    settings_ = device_scan_settings();
    environment_ = std::make_unique<device_environment>();
    previousEnvironment_ = device_environment::replace_instance(environment_.get());
    // The scan lists the disks in the order of their device paths ("/dev/loop10" before
    // "/dev/loop9"): the devices are attached first, over files of their own, and disk n is
    // given the n-th path (its file renamed to the disk's image and grown to its size).
    for (size_t i = 0; i < disks.size(); ++i) {
        loops_.push_back(std::make_unique<DaTesting::LoopDevice>(
            box, "slot" + std::to_string(i) + ".img", 1ull << 20,
            static_cast<int>(disks[i].sectorSize)));
    }
    std::vector<size_t> order(disks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const bool sameSectors = std::all_of(disks.begin(), disks.end(), [&](const ImageDisk& d) {
        return d.sectorSize == disks.front().sectorSize;
    });
    if (sameSectors) {
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return loops_[a]->device() < loops_[b]->device(); });
    }
    std::vector<std::unique_ptr<DaTesting::LoopDevice>> sorted;
    std::string partitions = DaTesting::kPartitionsHeader;
    for (size_t i = 0; i < disks.size(); ++i) {
        const ImageDisk& d = disks[i];
        const std::string image = box.File("disk" + std::to_string(i + 1) + ".img");
        DaTesting::Run("mv " + box.File("slot" + std::to_string(order[i]) + ".img") + " " + image +
                       " && truncate -s " + std::to_string(d.bytes) + " " + image +
                       " && losetup -c " + loops_[order[i]]->device());
        images_.push_back(image);
        sorted.push_back(std::move(loops_[order[i]]));
        DaTesting::SfdiskLabel(sorted.back()->device(), d.script);
        if (d.fill)
            d.fill(box, sorted.back()->device());
        // The label and the fill wait in the kernel's cache of the device (our descriptor holds
        // it open) until something writes them back: an unflushed page would reach the image
        // file in the middle of the test, when a direct read of the layer asks for its range,
        // and the image would seem to change under the test.
        EXPECT_TRUE(sorted.back()->Flush()) << sorted.back()->error();
        partitions += DaTesting::ShowLoop(box, *sorted.back());
    }
    loops_ = std::move(sorted);
    box.WriteFile("proc/partitions", partitions);
    da_init(kDaInitReal);
    (void)DaTesting::Settled();
    computer_ = da_local_computer();
    da_journal_clear();
}

ImageComputer::~ImageComputer() {
    if (kind_ == ComputerKind::kLocal) {
        // Nothing may still read the sandbox when the layer and the root go.
        (void)DaTesting::Settled();
        da_shutdown();
        if (da_computer* local = da_local_computer())
            local->destroy();
        device_environment::replace_instance(previousEnvironment_);
        device_scan_settings() = settings_;
    } else {
        da_shutdown();
    }
    loops_.clear();
    da_set_meter_clock(nullptr);
}

stddisk* ImageComputer::Disk(uint32_t n) const {
    if (kind_ == ComputerKind::kLocal) {
        if (computer_ == nullptr || n == 0 || n > loops_.size())
            return nullptr;
        const auto disks = DaTesting::DisksByPath(*computer_);
        const auto it = disks.find(loops_[n - 1]->node());
        return it != disks.end() ? it->second : nullptr;
    }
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
