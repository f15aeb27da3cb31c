// Test support: an archive facet over a list of items that a test writes, each with its kind, its
// record bytes, a reader and the answers of its operations. It counts its calls and says when it
// was released.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "disk_admin/computer/archive_facet.h"

namespace DaTesting {

class TestFacet : public archive_facet {
public:
    struct Item {
        uint32_t kind = 0;
        archive_disk_record disk;
        archive_partition_info partition;
        archive_fs_record range;
        bool fails = false;  // item_info, item_attribute and read_partition fail
        uint32_t attribute = 0;
        uint32_t state = 0;
        std::shared_ptr<Fdisk::SimpleDisk> reader;
    };

    // Where the facet says it was released; may be null.
    explicit TestFacet(bool* released = nullptr) : released_(released) {}

    void release() override;
    [[nodiscard]] Fdisk::Error read_partition(uint32_t item, archive_fs_record* record,
                                              archive_partition_info* info) override;
    [[nodiscard]] uint32_t item_state(uint32_t item) override;
    [[nodiscard]] uint32_t item_count() override { return static_cast<uint32_t>(items.size()); }
    [[nodiscard]] uint32_t item_kind(uint32_t item) override;
    [[nodiscard]] uint32_t group_first_value(uint32_t group) override { return 0; }
    [[nodiscard]] uint32_t group_second_value(uint32_t group) override { return 0; }
    [[nodiscard]] uint32_t group_third_value(uint32_t group) override { return 0; }
    // The name a test gave the group, zeros for others; every call is counted.
    [[nodiscard]] std::array<uint8_t, 16> group_name(uint32_t group) override;
    [[nodiscard]] Fdisk::Error item_info(uint32_t item, archive_disk_record* record) override;
    [[nodiscard]] Fdisk::Error item_attribute(uint32_t item, uint32_t* value) override;
    [[nodiscard]] Fdisk::Error read_file_system_info(uint32_t item,
                                                     archive_fs_record* record) override;
    [[nodiscard]] std::shared_ptr<Fdisk::SimpleDisk> open_item(uint32_t item) override;
    [[nodiscard]] Fdisk::Error restore_disk_areas(uint32_t item, stddisk* target, uint32_t flags,
                                                  step_callback step, void* argument) override;
    [[nodiscard]] Fdisk::Error restore_partition(uint32_t item, uint32_t word,
                                                 void* target) override;
    [[nodiscard]] Fdisk::Error run_archive(const bool* stop, step_callback step,
                                           void* argument) override;
    [[nodiscard]] uint64_t total_size() override { return 0; }
    void finish() override {}

    // Each restore_partition call: the item, the word and the target record's range; the call
    // answers what `restore` gives when set, else restoreResult (a failure unless a test sets
    // it).
    struct Restore {
        uint32_t item = 0;
        uint32_t word = 0;
        uint64_t start = 0;
        uint64_t size = 0;
    };
    std::vector<Restore> restores;
    Fdisk::Error restoreResult = Fdisk::Error(0x5445535446430001ull, 0x1003E9);

    // Item builders.
    void AddGroup();
    // A disk item with its number, size, sector size and table flags.
    Item& AddDisk(uint32_t number, uint32_t lastSector, uint32_t sectorSize = 512,
                  bool table = false, bool table2 = false);
    Item& AddDiskWithoutInfo(uint32_t attribute = 0);
    Item& AddPartition(uint64_t start, uint64_t size, uint8_t type);

    std::vector<Item> items;
    uint32_t opens = 0;
    std::map<uint32_t, std::array<uint8_t, 16>> groupNames;
    uint32_t groupNameCalls = 0;
    // What restore_disk_areas and restore_partition do; restore_disk_areas fails without one,
    // restore_partition then answers restoreResult.
    std::function<Fdisk::Error(uint32_t item, stddisk* target, step_callback step, void* argument)>
        restore_areas;
    std::function<Fdisk::Error(uint32_t item, uint32_t word, void* target)> restore;

private:
    ~TestFacet() override = default;
    [[nodiscard]] const Item* find(uint32_t item) const;

    bool* released_;
};

}  // namespace DaTesting
