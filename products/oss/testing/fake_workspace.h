// A computer held in plain records (disks, their partitions), reached through the workspace
// interfaces, for tests of the code above them: finders, texts, boot-entry references. A disk
// given a sector device (an image file, a buffer) reads and writes its sectors there.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "fdisk/ver2/simple_disk.h"
#include "products/oss/testing/fake_partition.h"

namespace oss_testing {

struct disk_record {
    uint32_t bios;
    uint32_t signature;
    std::vector<part_record> parts;
    // The disk's sectors; without a device every transfer succeeds and moves nothing.
    Fdisk::SimpleDisk* device = nullptr;
    uint32_t sectorSize = 512;
    oss::disk_geometry geometry{};
    // The identifier's value (0: none) and that of the disk this one was copied from.
    uint32_t id = 0;
    uint32_t sourceId = 0;
};
struct computer_record {
    std::vector<disk_record> disks;
    bool local = true;
};

// Walks a vector of records; Info is made from the record (and the owner, when there is one).
template <typename Info, typename Record, typename Iface, typename Owner = void>
class fake_iterator : public Iface {
public:
    explicit fake_iterator(const std::vector<Record>& items, const Owner* owner = nullptr)
        : items_(items), owner_(owner) {}
    bool valid() override { return at_ < items_.size(); }
    void next() override {
        if (valid())
            ++at_;
    }
    auto current() -> decltype(std::declval<Iface>().current()) override {
        if (!valid())
            return nullptr;
        if constexpr (std::is_void_v<Owner>)
            return std::make_unique<Info>(items_[at_]);
        else
            return std::make_unique<Info>(items_[at_], *owner_);
    }

private:
    const std::vector<Record>& items_;
    const Owner* owner_;
    size_t at_ = 0;
};

class fake_disk : public oss::disk_info_base {
public:
    fake_disk(const disk_record& r, const computer_record& owner) : r_(r), owner_(owner) {}
    uint32_t bios_number() override { return r_.bios; }
    uint32_t nt_signature() override { return r_.signature; }
    std::unique_ptr<oss::computer_info> computer() override;
    std::unique_ptr<oss::partition_iterator> partitions() override;
    std::unique_ptr<oss::disk_info> clone() override {
        return std::make_unique<fake_disk>(r_, owner_);
    }
    Common::Error io(int operation, uint64_t first, void* buffer, uint64_t count) override {
        if (r_.device == nullptr)
            return {};
        return r_.device->IoOp(
            operation == oss::kIoWrite ? Fdisk::SimpleDisk::kWrite : Fdisk::SimpleDisk::kRead,
            first, buffer, count);
    }
    uint32_t sector_size() override { return r_.sectorSize; }
    void geometry(oss::disk_geometry& out) override { out = r_.geometry; }
    Common::Error take_identity(oss::disk_info&, uint32_t) override { return {}; }
    std::unique_ptr<oss::disk_identifier> identifier() override {
        return r_.id != 0 ? std::make_unique<fake_disk_identifier>(r_.id) : nullptr;
    }
    std::unique_ptr<oss::disk_identifier> source_identifier() override {
        return r_.sourceId != 0 ? std::make_unique<fake_disk_identifier>(r_.sourceId) : nullptr;
    }

    const disk_record& r_;
    const computer_record& owner_;
};

class fake_computer : public oss::computer_info_base {
public:
    explicit fake_computer(const computer_record& r) : r_(r) {}
    std::unique_ptr<oss::disk_iterator> disks() override {
        return std::make_unique<
            fake_iterator<fake_disk, disk_record, oss::disk_iterator, computer_record>>(r_.disks,
                                                                                        &r_);
    }
    std::unique_ptr<oss::computer_info> clone() override {
        return std::make_unique<fake_computer>(r_);
    }
    bool is_local() override { return r_.local; }
    std::unique_ptr<oss::partition_info> partition_of_holder(Processor::Interface*) override {
        return nullptr;
    }

    const computer_record& r_;
};

inline std::unique_ptr<oss::computer_info> fake_disk::computer() {
    return std::make_unique<fake_computer>(owner_);
}

// A disk's partitions, each knowing the disk it lies on.
class fake_disk_partitions : public oss::partition_iterator {
public:
    fake_disk_partitions(const disk_record& disk, const computer_record& owner)
        : disk_(disk), owner_(owner) {}
    bool valid() override { return at_ < disk_.parts.size(); }
    void next() override {
        if (valid())
            ++at_;
    }
    std::unique_ptr<oss::partition_info> current() override {
        if (!valid())
            return nullptr;
        auto partition = std::make_unique<fake_partition>(disk_.parts[at_]);
        const disk_record* disk = &disk_;
        const computer_record* owner = &owner_;
        partition->disk_ = [disk, owner] { return std::make_unique<fake_disk>(*disk, *owner); };
        return partition;
    }

private:
    const disk_record& disk_;
    const computer_record& owner_;
    size_t at_ = 0;
};

inline std::unique_ptr<oss::partition_iterator> fake_disk::partitions() {
    return std::make_unique<fake_disk_partitions>(r_, owner_);
}

}  // namespace oss_testing
