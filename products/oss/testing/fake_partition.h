// fake_partition: a partition of the workspace held in a plain record, for tests of the code
// that reads partition values (finders, data-area start, file-sector lookup) and, given ids and
// a root opener, of the code that finds a partition's copies and opens its files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "products/oss/workspace/workspace_base.h"

namespace oss_testing {

struct part_record {
    uint64_t start;
    uint64_t size;
    uint32_t number;
    uint8_t schemeLetter;
    uint8_t letter;
    uint32_t fsType = 0;
    uint32_t reserved = 0;
    uint32_t fats = 0;
    uint32_t perFat = 0;
    uint32_t rootEntries = 0;
    // The identifier's value (0: none) and that of the partition this one was copied from.
    uint32_t id = 0;
    uint32_t sourceId = 0;
    // Opens the partition's root directory; none gives null.
    std::function<std::unique_ptr<rio_dir>()> root = nullptr;
};

// Identifiers of the fake records: equal values match.
template <typename Base, typename Iface>
class fake_identifier : public Base {
public:
    explicit fake_identifier(uint32_t value) : value_(value) {}
    std::unique_ptr<Iface> clone() override { return std::make_unique<fake_identifier>(value_); }
    bool matches(Iface& other) override {
        auto* same = dynamic_cast<fake_identifier*>(&other);
        return same != nullptr && same->value_ == value_;
    }

private:
    uint32_t value_;
};
using fake_disk_identifier = fake_identifier<oss::disk_identifier_base, oss::disk_identifier>;
using fake_partition_identifier =
    fake_identifier<oss::partition_identifier_base, oss::partition_identifier>;

class fake_partition : public oss::partition_info_base {
public:
    explicit fake_partition(const part_record& r) : r_(r) {}
    uint64_t start() override { return r_.start; }
    uint64_t size() override { return r_.size; }
    uint32_t number(uint32_t scheme) override { return scheme == 0 ? r_.number : 0xFFFF; }
    uint8_t scheme_letter(uint32_t scheme) override { return scheme == 1 ? r_.schemeLetter : 127; }
    uint8_t letter() override { return r_.letter; }
    std::unique_ptr<oss::disk_info> disk() override { return disk_ ? disk_() : nullptr; }
    std::unique_ptr<oss::partition_info> clone() override {
        auto copy = std::make_unique<fake_partition>(r_);
        copy->disk_ = disk_;
        return copy;
    }
    Common::Error io(int, uint64_t, void*, uint64_t) override { return {}; }
    uint32_t sectors_per_cluster() override { return 0; }
    uint32_t sectors_per_fat() override { return r_.perFat; }
    uint32_t fat_count() override { return r_.fats; }
    uint32_t root_entries() override { return r_.rootEntries; }
    uint32_t reserved_sectors() override { return r_.reserved; }
    uint32_t fs_type() override { return r_.fsType; }
    uint8_t partition_type() override { return 0; }
    std::unique_ptr<rio_dir> root_dir() override { return r_.root ? r_.root() : nullptr; }
    std::unique_ptr<oss::partition_identifier> identifier() override {
        return r_.id != 0 ? std::make_unique<fake_partition_identifier>(r_.id) : nullptr;
    }
    std::unique_ptr<oss::partition_identifier> source_identifier() override {
        return r_.sourceId != 0 ? std::make_unique<fake_partition_identifier>(r_.sourceId)
                                : nullptr;
    }

    part_record r_;
    // Makes the disk the partition lies on; set when a disk's iterator made the partition.
    std::function<std::unique_ptr<oss::disk_info>()> disk_;
};

}  // namespace oss_testing
