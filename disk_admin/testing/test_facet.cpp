/*
 * Plays an archive whose contents are the `items` vector, an item's number being its index there.
 * The Add methods append entries, and the per-item queries look them up through find, so a bad
 * number gives a failure, a zero or a null reader instead of a bad access. Restores are handed to
 * the test's hooks, and counters and the `restores` list keep what was asked. The object lives on
 * the heap and ends with release.
 */
#include "disk_admin/testing/test_facet.h"

#include "fdisk/ver2/partition_parameters.h"

namespace DaTesting {

namespace {
constexpr uint64_t kTagFacet = 0x5445535446430001ull;
constexpr uint32_t kFacetFailure = 0x1003E9;
}  // namespace

// The destructor is private, so outside code can't delete the facet or keep one on the stack. The
// flag is set before the delete because released_ is itself a member, and the bool it points to
// must outlive the facet.
void TestFacet::release() {
    if (released_ != nullptr)
        *released_ = true;
    delete this;
}

// With two items, 0 and 1 are found and 2 gives null. The pointer goes stale once another item is
// added.
const TestFacet::Item* TestFacet::find(uint32_t item) const {
    return item < items.size() ? &items[item] : nullptr;
}

// Both records are written only on success; a failure leaves the caller's bytes as they were.
Fdisk::Error TestFacet::read_partition(uint32_t item, archive_fs_record* record,
                                       archive_partition_info* info) {
    const Item* found = find(item);
    if (found == nullptr || found->fails)
        return Fdisk::Error(kTagFacet, kFacetFailure);
    *record = found->range;
    *info = found->partition;
    return {};
}

uint32_t TestFacet::item_state(uint32_t item) {
    const Item* found = find(item);
    return found != nullptr ? found->state : 0;
}

uint32_t TestFacet::item_kind(uint32_t item) {
    const Item* found = find(item);
    return found != nullptr ? found->kind : 0;
}

// Calls for unnamed groups are counted as well.
std::array<uint8_t, 16> TestFacet::group_name(uint32_t group) {
    ++groupNameCalls;
    const auto found = groupNames.find(group);
    return found != groupNames.end() ? found->second : std::array<uint8_t, 16>{};
}

Fdisk::Error TestFacet::item_info(uint32_t item, archive_disk_record* record) {
    const Item* found = find(item);
    if (found == nullptr || found->fails)
        return Fdisk::Error(kTagFacet, kFacetFailure);
    *record = found->disk;
    return {};
}

Fdisk::Error TestFacet::item_attribute(uint32_t item, uint32_t* value) {
    const Item* found = find(item);
    if (found == nullptr || found->fails)
        return Fdisk::Error(kTagFacet, kFacetFailure);
    *value = found->attribute;
    return {};
}

// Only start and size are filled in, unlike read_partition, which overwrites the whole record.
Fdisk::Error TestFacet::read_file_system_info(uint32_t item, archive_fs_record* record) {
    const Item* found = find(item);
    if (found == nullptr || found->fails)
        return Fdisk::Error(kTagFacet, kFacetFailure);
    record->start = found->range.start;
    record->size = found->range.size;
    return {};
}

// Each open of an item shares the same reader object, so state kept in it carries over between
// opens.
std::shared_ptr<Fdisk::SimpleDisk> TestFacet::open_item(uint32_t item) {
    ++opens;
    const Item* found = find(item);
    return found != nullptr ? found->reader : nullptr;
}

Fdisk::Error TestFacet::restore_disk_areas(uint32_t item, stddisk* target, uint32_t,
                                           step_callback step, void* argument) {
    if (!restore_areas)
        return Fdisk::Error(kTagFacet, kFacetFailure);
    return restore_areas(item, target, step, argument);
}

Fdisk::Error TestFacet::restore_partition(uint32_t item, uint32_t word, void* target) {
    const auto* record = static_cast<const PartitionParameters*>(target);
    // Logged before the hook runs, so failed restores appear too; a null target is logged with
    // start and size 0.
    restores.push_back({item, word, record != nullptr ? record->start : 0,
                        record != nullptr ? record->sectorCount : 0});
    if (restore)
        return restore(item, word, target);
    return restoreResult;
}

Fdisk::Error TestFacet::run_archive(const bool*, step_callback, void*) {
    return Fdisk::Error(kTagFacet, kFacetFailure);
}

void TestFacet::AddGroup() {
    Item item;
    item.kind = kGroup;
    items.push_back(item);
}

// The reference is to the stored copy, so a test can adjust it further, but only until the next
// Add call, which may move the vector.
TestFacet::Item& TestFacet::AddDisk(uint32_t number, uint32_t lastSector, uint32_t sectorSize,
                                    bool table, bool table2) {
    Item item;
    item.kind = kDisk;
    item.disk.set_word(archive_disk_record::kNumberAt, number);
    item.disk.set_word(archive_disk_record::kLastSectorAt, lastSector);
    item.disk.set_word(archive_disk_record::kGeometryAt + 4, 254);
    item.disk.set_word(archive_disk_record::kGeometryAt + 8, 63);
    item.disk.set_word(archive_disk_record::kSectorSizeAt, sectorSize);
    item.disk.set_word(archive_disk_record::kTableFlagAt, table ? 1 : 0);
    item.disk.set_word(archive_disk_record::kTableFlag2At, table2 ? 1 : 0);
    items.push_back(item);
    return items.back();
}

TestFacet::Item& TestFacet::AddDiskWithoutInfo(uint32_t attribute) {
    Item item;
    item.kind = kDiskWithoutInfo;
    item.attribute = attribute;
    items.push_back(item);
    return items.back();
}

TestFacet::Item& TestFacet::AddPartition(uint64_t start, uint64_t size, uint8_t type) {
    Item item;
    item.kind = kPartition;
    item.range.start = start;
    item.range.size = size;
    item.partition.bytes[archive_partition_info::kTypeAt] = type;
    items.push_back(item);
    return items.back();
}

}  // namespace DaTesting
