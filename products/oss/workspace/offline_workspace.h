// The offline computers workspace: a snapshot of another workspace (in practice the one over the
// disk-administration layer) copied into plain records once and then read without touching the
// layer, so that the repair can walk the layout from before the pending operations beside the
// new one. Partition records keep the source's identifiers, so an offline partition matches the
// live partition it was copied from.
//
// One snapshot exists at a time, held program-wide: a new snapshot or a reset destroys the
// previous one, and every offline object made from it must be gone by then.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "products/oss/workspace/workspace_base.h"

namespace oss {

// The error of the operations that a snapshot cannot carry out.
inline constexpr uint32_t kErrorUnsupported = 0x600000;

struct offline_computer;
struct offline_disk;
struct offline_snapshot;

struct offline_partition {
    uint64_t start = 0;
    uint64_t size = 0;
    uint32_t numbers[3] = {0, 0, 0};
    std::unique_ptr<partition_identifier> identifier;
    offline_disk* disk = nullptr;
};

struct offline_disk {
    uint32_t bios_number = 0;
    uint32_t signature = 0;
    uint32_t sector_size = 0;
    std::unique_ptr<disk_identifier> identifier;  // a snapshot keeps none
    offline_computer* computer = nullptr;
    std::list<offline_partition> partitions;
};

struct offline_computer {
    bool local = false;
    offline_snapshot* snapshot = nullptr;
    std::list<offline_disk> disks;
};

struct offline_snapshot {
    std::list<offline_computer> computers;
};

class offline_computers_workspace : public computers_workspace_base {
public:
    explicit offline_computers_workspace(offline_snapshot& snapshot) : snapshot_(snapshot) {}
    [[nodiscard]] std::unique_ptr<computers_workspace> clone() override;
    [[nodiscard]] std::unique_ptr<computer_iterator> computers() override;

private:
    offline_snapshot& snapshot_;
};

class offline_computer_info : public computer_info_base {
public:
    explicit offline_computer_info(offline_computer& record) : record_(record) {}
    [[nodiscard]] std::unique_ptr<disk_iterator> disks() override;
    [[nodiscard]] std::unique_ptr<computer_info> clone() override;
    [[nodiscard]] bool is_local() override { return record_.local; }
    [[nodiscard]] std::unique_ptr<partition_info> partition_of_holder(
        Processor::Interface*) override {
        return nullptr;
    }

private:
    offline_computer& record_;
};

class offline_disk_info : public disk_info_base {
public:
    explicit offline_disk_info(offline_disk& record) : record_(record) {}
    [[nodiscard]] uint32_t bios_number() override { return record_.bios_number; }
    [[nodiscard]] uint32_t nt_signature() override { return record_.signature; }
    [[nodiscard]] std::unique_ptr<computer_info> computer() override;
    [[nodiscard]] std::unique_ptr<partition_iterator> partitions() override;
    [[nodiscard]] std::unique_ptr<disk_info> clone() override;
    // A snapshot has no sectors: "Unsupported".
    [[nodiscard]] Common::Error io(int operation, uint64_t firstSector, void* buffer,
                                   uint64_t sectorCount) override;
    [[nodiscard]] uint32_t sector_size() override { return record_.sector_size; }
    // Leaves the record as it is.
    void geometry(disk_geometry&) override {}
    [[nodiscard]] Common::Error take_identity(disk_info& other, uint32_t value) override;
    [[nodiscard]] std::unique_ptr<disk_identifier> identifier() override;
    [[nodiscard]] std::unique_ptr<disk_identifier> source_identifier() override { return nullptr; }

private:
    offline_disk& record_;
};

class offline_partition_info : public partition_info_base {
public:
    explicit offline_partition_info(offline_partition& record) : record_(record) {}
    [[nodiscard]] uint64_t start() override { return record_.start; }
    [[nodiscard]] uint64_t size() override { return record_.size; }
    // The number at snapshot time for schemes 0 to 2; 0 for any other scheme.
    [[nodiscard]] uint32_t number(uint32_t scheme) override {
        return scheme < 3 ? record_.numbers[scheme] : 0;
    }
    [[nodiscard]] uint8_t scheme_letter(uint32_t) override { return 0; }
    [[nodiscard]] uint8_t letter() override { return 0; }
    [[nodiscard]] std::unique_ptr<disk_info> disk() override;
    [[nodiscard]] std::unique_ptr<partition_info> clone() override;
    [[nodiscard]] Common::Error io(int operation, uint64_t firstSector, void* buffer,
                                   uint64_t sectorCount) override;
    [[nodiscard]] uint32_t sectors_per_cluster() override { return 0; }
    [[nodiscard]] uint32_t sectors_per_fat() override { return 0; }
    [[nodiscard]] uint32_t fat_count() override { return 0; }
    [[nodiscard]] uint32_t root_entries() override { return 0; }
    [[nodiscard]] uint32_t reserved_sectors() override { return 0; }
    [[nodiscard]] uint32_t fs_type() override { return 0; }
    [[nodiscard]] uint8_t partition_type() override { return 0; }
    [[nodiscard]] std::unique_ptr<rio_dir> root_dir() override { return nullptr; }
    [[nodiscard]] std::unique_ptr<partition_identifier> identifier() override;
    [[nodiscard]] std::unique_ptr<partition_identifier> source_identifier() override {
        return nullptr;
    }

private:
    offline_partition& record_;
};

// Walks a list of records; the iterators hold the owning record's list and a position in it.
// Moving past the end stays at the end.
template <typename Info, typename Record, typename Out>
class offline_iterator : public info_iterator<Out> {
public:
    explicit offline_iterator(std::list<Record>& records)
        : records_(records), at_(records.begin()) {}
    [[nodiscard]] bool valid() override { return at_ != records_.end(); }
    void next() override {
        if (valid())
            ++at_;
    }
    [[nodiscard]] std::unique_ptr<Out> current() override {
        return valid() ? std::make_unique<Info>(*at_) : nullptr;
    }

private:
    std::list<Record>& records_;
    typename std::list<Record>::iterator at_;
};

using offline_computer_iterator =
    offline_iterator<offline_computer_info, offline_computer, computer_info>;
using offline_disk_iterator = offline_iterator<offline_disk_info, offline_disk, disk_info>;
using offline_partition_iterator =
    offline_iterator<offline_partition_info, offline_partition, partition_info>;

// Copies the source partition's values into the record, and its identifier.
void fill_offline_partition(offline_partition& record, offline_disk& disk,
                            partition_info& partition);

// Makes a snapshot of the source, puts it in place of the previous one and answers a workspace
// over it.
[[nodiscard]] std::unique_ptr<offline_computers_workspace> oss_offline_workspace(
    computers_workspace& source);
// Destroys the current snapshot.
void oss_reset_offline_snapshot();

}  // namespace oss
