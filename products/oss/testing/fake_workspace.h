// A computer held in plain records (disks, their partitions), reached through the workspace
// interfaces, for tests of the code above them: finders, texts, boot-entry references.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "products/oss/testing/fake_partition.h"

namespace oss_testing {

struct disk_record {
    uint32_t bios;
    uint32_t signature;
    std::vector<part_record> parts;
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
    std::unique_ptr<oss::partition_iterator> partitions() override {
        return std::make_unique<
            fake_iterator<fake_partition, part_record, oss::partition_iterator>>(r_.parts);
    }
    std::unique_ptr<oss::disk_info> clone() override {
        return std::make_unique<fake_disk>(r_, owner_);
    }
    Common::Error io(int, uint64_t, void*, uint64_t) override { return {}; }
    uint32_t sector_size() override { return 512; }
    void geometry(oss::disk_geometry&) override {}
    Common::Error take_identity(oss::disk_info&, uint32_t) override { return {}; }
    std::unique_ptr<oss::disk_identifier> identifier() override { return nullptr; }
    std::unique_ptr<oss::disk_identifier> source_identifier() override { return nullptr; }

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

}  // namespace oss_testing
