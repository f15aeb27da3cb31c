#include "disk_admin/testing/command_images.h"

#include <cstdlib>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/testing/image_provider.h"
#include "disk_admin/testing/mbr_oracles.h"

namespace DaTesting {

namespace {

// A clock that steps 100 ms a reading, so that the disks' throughput measurement ends at once.
uint64_t stepping_ms = 0;
uint64_t SteppingClock() {
    return stepping_ms += 100;
}

}  // namespace

CommandImages::CommandImages(uint32_t flags, bool loop, uint64_t second_bytes,
                             const std::string& second_device, const std::string& second_layout) {
    da_set_meter_clock(&SteppingClock);
    root_ = std::make_unique<TestSupport::ScopedRoot>(box.path());
    auto provider = std::make_unique<ImageProvider>();
    const std::string a = box.MakeImage("a.img", kImageBytes);
    SfdiskLabel(a,
                "label-id: 0x1a2b3c4d\n"
                "start=2048, size=2048, type=6, bootable\n"
                "start=4096, size=2048, type=7\n"
                "start=6144, size=8192, type=5\n"
                "start=8192, size=2048, type=83\n"
                "start=12288, size=2048, type=c\n");
    const std::string b =
        second_device.empty() ? box.MakeImage("b.img", second_bytes) : second_device;
    SfdiskLabel(b, second_layout.empty() ? "label-id: 0x55667788\nstart=2048, size=4096, type=b\n"
                                         : second_layout);
    images_ = {a, b};
    if (loop) {
        loop_ = std::make_unique<LoopDevice>(box, "a.img", kImageBytes, 512);
        provider->disks.push_back(
            {loop_->device(), true, MakeRecord(0x80, 3, 0, 0, 0, "first"), 512, false});
    } else {
        provider->disks.push_back(
            {"/a.img", false, MakeRecord(0x80, 3, 0, 0, 0, "first"), 512, false});
    }
    provider->disks.push_back({second_device.empty() ? "/b.img" : second_device,
                               !second_device.empty(), MakeRecord(0x81, 3, 0, 1, 0, "second"), 512,
                               false});
    // The images' computer is the local one, so that object paths name it.
    static std::unique_ptr<ImageProvider> pending;
    pending = std::move(provider);
    const da_local_computer_maker before = da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
    da_init(flags);
    (void)da_set_local_computer_maker(before);
    computer_ = da_local_computer();
    da_journal_clear();
}

CommandImages::~CommandImages() {
    da_shutdown();
    loop_.reset();
    da_set_meter_clock(nullptr);
}

uint32_t CommandImages::ComputerId() const {
    return da_computer_id(computer_);
}

stddisk* CommandImages::Disk(uint32_t n) const {
    stddisk* disk = computer_ != nullptr ? computer_->first_disk() : nullptr;
    for (uint32_t i = 1; disk != nullptr && i < n; ++i)
        disk = disk->next_disk();
    return disk;
}

uint32_t CommandImages::DiskId(uint32_t n) const {
    return da_disk_serial(Disk(n));
}

holder* CommandImages::Partition(uint32_t disk, uint32_t number) const {
    return find_holder_by_partition_number(Disk(disk), number, 0);
}

uint32_t CommandImages::PartitionId(uint32_t disk, uint32_t number) const {
    const holder* h = Partition(disk, number);
    return h != nullptr ? h->id() : 0;
}

void CommandImages::KeepCopies() const {
    for (const std::string& path : images_)
        (void)Run("cp " + path + " " + path + ".kept");
}

bool CommandImages::SameAsCopies() const {
    for (const std::string& path : images_) {
        if (std::system(("cmp -s " + path + " " + path + ".kept").c_str()) != 0)
            return false;
    }
    return true;
}

std::vector<std::pair<uint32_t, uint64_t>> JournalEntries() {
    std::vector<std::pair<uint32_t, uint64_t>> entries;
    for (const da_journal_entry* e = da_journal_first(); e != nullptr; e = e->next)
        entries.emplace_back(e->command, e->argument);
    return entries;
}

}  // namespace DaTesting
