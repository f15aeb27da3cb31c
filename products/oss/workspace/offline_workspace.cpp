#include "products/oss/workspace/offline_workspace.h"

namespace oss {

namespace {

constexpr uint64_t kSiteDiskIo = 0x6F73732D6F666601ull;
constexpr uint64_t kSiteDiskIdentity = 0x6F73732D6F666602ull;
constexpr uint64_t kSitePartitionIo = 0x6F73732D6F666603ull;

// The program's one snapshot; emptied at exit.
std::unique_ptr<offline_snapshot>& held_snapshot() {
    static std::unique_ptr<offline_snapshot> snapshot;
    return snapshot;
}

Common::Error unsupported(uint64_t tag) {
    return Common::Error(tag, kErrorUnsupported, "Unsupported");
}

}  // namespace

std::unique_ptr<computers_workspace> offline_computers_workspace::clone() {
    return std::make_unique<offline_computers_workspace>(snapshot_);
}

std::unique_ptr<computer_iterator> offline_computers_workspace::computers() {
    return std::make_unique<offline_computer_iterator>(snapshot_.computers);
}

std::unique_ptr<disk_iterator> offline_computer_info::disks() {
    return std::make_unique<offline_disk_iterator>(record_.disks);
}

std::unique_ptr<computer_info> offline_computer_info::clone() {
    return std::make_unique<offline_computer_info>(record_);
}

std::unique_ptr<computer_info> offline_disk_info::computer() {
    return std::make_unique<offline_computer_info>(*record_.computer);
}

std::unique_ptr<partition_iterator> offline_disk_info::partitions() {
    return std::make_unique<offline_partition_iterator>(record_.partitions);
}

std::unique_ptr<disk_info> offline_disk_info::clone() {
    return std::make_unique<offline_disk_info>(record_);
}

Common::Error offline_disk_info::io(int, uint64_t, void*, uint64_t) {
    return unsupported(kSiteDiskIo);
}

Common::Error offline_disk_info::take_identity(disk_info&, uint32_t) {
    return unsupported(kSiteDiskIdentity);
}

std::unique_ptr<disk_identifier> offline_disk_info::identifier() {
    return record_.identifier ? record_.identifier->clone() : nullptr;
}

std::unique_ptr<disk_info> offline_partition_info::disk() {
    return std::make_unique<offline_disk_info>(*record_.disk);
}

std::unique_ptr<partition_info> offline_partition_info::clone() {
    return std::make_unique<offline_partition_info>(record_);
}

Common::Error offline_partition_info::io(int, uint64_t, void*, uint64_t) {
    return unsupported(kSitePartitionIo);
}

std::unique_ptr<partition_identifier> offline_partition_info::identifier() {
    return record_.identifier ? record_.identifier->clone() : nullptr;
}

void fill_offline_partition(offline_partition& record, offline_disk& disk,
                            partition_info& partition) {
    record.start = partition.start();
    record.size = partition.size();
    for (uint32_t scheme = 0; scheme < 3; ++scheme)
        record.numbers[scheme] = partition.number(scheme);
    record.identifier = partition.identifier();
    record.disk = &disk;
}

std::unique_ptr<offline_computers_workspace> oss_offline_workspace(computers_workspace& source) {
    // Built whole before it replaces the held one: the source may be a workspace over the
    // snapshot held now.
    auto fresh = std::make_unique<offline_snapshot>();
    offline_snapshot& snapshot = *fresh;
    for (std::unique_ptr<computer_iterator> computers = source.computers();
         computers && computers->valid(); computers->next()) {
        std::unique_ptr<computer_info> computer = computers->current();
        if (!computer)
            continue;
        offline_computer& c = snapshot.computers.emplace_back();
        c.local = computer->is_local();
        c.snapshot = &snapshot;
        for (std::unique_ptr<disk_iterator> disks = computer->disks(); disks && disks->valid();
             disks->next()) {
            std::unique_ptr<disk_info> disk = disks->current();
            if (!disk)
                continue;
            offline_disk& d = c.disks.emplace_back();
            d.bios_number = disk->bios_number();
            d.signature = disk->nt_signature();
            d.sector_size = disk->sector_size();
            d.computer = &c;
            for (std::unique_ptr<partition_iterator> parts = disk->partitions();
                 parts && parts->valid(); parts->next()) {
                std::unique_ptr<partition_info> partition = parts->current();
                if (partition)
                    fill_offline_partition(d.partitions.emplace_back(), d, *partition);
            }
        }
    }
    held_snapshot() = std::move(fresh);
    return std::make_unique<offline_computers_workspace>(snapshot);
}

void oss_reset_offline_snapshot() {
    held_snapshot().reset();
}

}  // namespace oss
