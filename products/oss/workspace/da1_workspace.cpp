#include "products/oss/workspace/da1_workspace.h"

#include <cstdio>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/disk_identity.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/volume_root.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/disk_identity_assignment.h"
#include "processor/diskadm/holder_interfaces.h"

namespace oss {

namespace {

// Tags of the error sites.
constexpr uint64_t kSitePartitionNoDevice = 0x6F73732D64613101ull;
constexpr uint64_t kSitePartitionRange = 0x6F73732D64613102ull;
constexpr uint64_t kSiteDiskNoDevice = 0x6F73732D64613103ull;
constexpr uint64_t kSiteOtherNoDevice = 0x6F73732D64613104ull;
constexpr uint64_t kSiteSmartLock = 0x6F73732D64613105ull;
constexpr uint64_t kSiteOwnNoDevice = 0x6F73732D64613106ull;
constexpr uint64_t kSiteIdentity = 0x6F73732D64613107ull;

uint64_t get(uint32_t id) {
    return da_get_value(id);
}

void set(uint32_t id, uint64_t value) {
    (void)da_set_value(id, value);
}

// The ids save_selection pushes, in order; restore_selection pops them in reverse.
constexpr uint32_t kSavedIds[] = {da::DAV_COMPUTER_ID, da::DAV_DISK_ID, da::DAV_PART_ID,
                                  da::DAV_OPTION_INDEX_2, da::DAV_OPTION_INDEX};

Common::Error no_disk_object(uint64_t tag) {
    const std::string text =
        "Disk " + std::to_string(get(da::DAV_DISK_CHAIN_LENGTH)) + " is not contain disk object";
    return Common::Error(tag, kErrorNoDiskObject, text.c_str());
}

Common::Error partition_io_error(uint64_t tag, int operation, uint64_t sector) {
    char text[160];
    std::snprintf(text, sizeof(text), "%s error: disk %llu (%s), partition %llu, sector %llu",
                  operation == kIoRead ? "Read" : "Write",
                  static_cast<unsigned long long>(get(da::DAV_DISK_CHAIN_LENGTH)),
                  get(da::DAV_COMPUTER_IS_LOCAL) != 0 ? "local" : "archive",
                  static_cast<unsigned long long>(get(da::DAV_PART_SCHEME_NUMBER)),
                  static_cast<unsigned long long>(sector));
    return Common::Error(tag, kErrorPartitionIo, text);
}

// The sector device of the selected disk: the layer's disk with the selected id.
stddisk* selected_device() {
    return da_find_disk(static_cast<uint32_t>(get(da::DAV_DISK_ID)));
}

Common::Error io_result(const Fdisk::Error& error) {
    return Common::Error(error);
}

}  // namespace

// The workspace.

std::unique_ptr<computers_workspace> da1_computers_workspace::clone() {
    return creator_.workspace();
}

std::unique_ptr<computer_iterator> da1_computers_workspace::computers() {
    return creator_.computers();
}

void da1_computers_workspace::save_selection() {
    set(da::DAC_SAVE, da::DAV_MODEL_ONLY);
    set(da::DAC_MODEL_ONLY, 1);
    for (uint32_t id : kSavedIds)
        set(da::DAC_SAVE, id);
}

void da1_computers_workspace::restore_selection() {
    set(da::DAC_MODEL_ONLY, 1);
    // The partition comes back by its id: the layer's own ids survive where a sector would
    // name another partition after a change.
    for (auto it = std::rbegin(kSavedIds); it != std::rend(kSavedIds); ++it)
        set(da::DAC_RESTORE, *it);
    set(da::DAC_RESTORE, da::DAC_MODEL_ONLY);
}

void da1_computers_workspace::suspend_recording() {
    set(da::DAC_MODEL_ONLY, 1);
}

// The iterators.

da1_computer_iterator::da1_computer_iterator(const da1_object_creator& creator)
    : creator_(creator), computer_(da_computer_id(da_next_computer(nullptr))) {}

void da1_computer_iterator::next() {
    if (computer_ == 0)
        return;
    da_computer* current = da_find_computer(computer_);
    computer_ = current != nullptr ? da_computer_id(da_next_computer(current)) : 0;
}

std::unique_ptr<computer_info> da1_computer_iterator::current() {
    return computer_ != 0 ? creator_.computer(computer_) : nullptr;
}

da1_disk_iterator::da1_disk_iterator(const da1_object_creator& creator, uint32_t computer)
    : creator_(creator), computer_(computer) {
    step();
}

void da1_disk_iterator::step() {
    if (ended_)
        return;
    if (disk_ == 0)
        set(da::DAC_SELECT_COMPUTER, computer_);
    set(da::DAC_SELECT_DISK, disk_);
    set(da::DAC_SELECT_NEXT_DISK, 0);
    disk_ = static_cast<uint32_t>(get(da::DAV_DISK_ID));
    // The walk stays on the computer.
    if (disk_ != 0 && get(da::DAV_COMPUTER_ID) != computer_)
        disk_ = 0;
    ended_ = disk_ == 0;
}

void da1_disk_iterator::next() {
    if (valid())
        step();
}

std::unique_ptr<disk_info> da1_disk_iterator::current() {
    return valid() ? creator_.disk(disk_) : nullptr;
}

da1_partition_iterator::da1_partition_iterator(const da1_object_creator& creator, uint32_t disk)
    : creator_(creator), disk_(disk) {
    step();
}

void da1_partition_iterator::step() {
    if (ended_)
        return;
    set(da::DAC_SELECT_DISK, disk_);
    set(da::DAC_SELECT_PARTITION_CURSOR, handle_);
    for (;;) {
        set(da::DAC_NEXT_PARTITION, 0);
        handle_ = get(da::DAV_PART_CURSOR);
        if (handle_ == 0) {
            id_ = 0;
            ended_ = true;
            return;
        }
        // Free spaces and the layer's placeholders have no id.
        id_ = static_cast<uint32_t>(get(da::DAV_PART_ID));
        if (id_ != 0)
            return;
    }
}

void da1_partition_iterator::next() {
    if (valid())
        step();
}

std::unique_ptr<partition_info> da1_partition_iterator::current() {
    return valid() ? creator_.partition(id_) : nullptr;
}

// The computer.

void da1_computer_info::select() const {
    set(da::DAC_SELECT_COMPUTER, id_);
}

std::unique_ptr<disk_iterator> da1_computer_info::disks() {
    return creator_.disks(id_);
}

std::unique_ptr<computer_info> da1_computer_info::clone() {
    return creator_.computer(id_);
}

bool da1_computer_info::is_local() {
    select();
    return get(da::DAV_COMPUTER_IS_LOCAL) != 0;
}

std::unique_ptr<partition_info> da1_computer_info::partition_of_holder(
    Processor::Interface* holder) {
    select();
    auto* node = dynamic_cast<DaProcessor::Holder*>(holder);
    if (node == nullptr || !node->Select())
        return nullptr;
    const auto id = static_cast<uint32_t>(get(da::DAV_PART_ID));
    return id != 0 ? creator_.partition(id) : nullptr;
}

std::unique_ptr<disk_info> da1_computer_info::disk_by_bios_number(uint32_t number) {
    select();
    set(da::DAC_SELECT_DISK_BY_BIOS, number);
    const auto id = static_cast<uint32_t>(get(da::DAV_DISK_ID));
    return id != 0 ? creator_.disk(id) : nullptr;
}

// The disk.

void da1_disk_info::select() const {
    set(da::DAC_SELECT_DISK, id_);
}

uint32_t da1_disk_info::bios_number() {
    select();
    return get(da::DAV_DISK_BIOS_VISIBLE) != 0
               ? static_cast<uint32_t>(get(da::DAV_DISK_BIOS_NUMBER))
               : 0;
}

uint32_t da1_disk_info::nt_signature() {
    select();
    stddisk* device = selected_device();
    if (device == nullptr)
        return 0;
    const uint32_t bytes = device->GetSectorSize();
    if (bytes < 512)
        return 0;
    std::vector<uint8_t> sector(bytes);
    if (device->IoOp(kIoRead, 0, sector.data(), 1))
        return 0;
    return uint32_t{sector[440]} | uint32_t{sector[441]} << 8 | uint32_t{sector[442]} << 16 |
           uint32_t{sector[443]} << 24;
}

uint32_t da1_disk_info::make_signature_unique() {
    select();
    (void)get(da::DAV_DISK_SIGNATURE);
    return nt_signature();
}

std::unique_ptr<computer_info> da1_disk_info::computer() {
    select();
    const auto id = static_cast<uint32_t>(get(da::DAV_COMPUTER_ID));
    return id != 0 ? creator_.computer(id) : nullptr;
}

std::unique_ptr<partition_iterator> da1_disk_info::partitions() {
    return creator_.partitions(id_);
}

std::unique_ptr<disk_info> da1_disk_info::clone() {
    return creator_.disk(id_);
}

Common::Error da1_disk_info::io(int operation, uint64_t firstSector, void* buffer,
                                uint64_t sectorCount) {
    select();
    stddisk* device = selected_device();
    if (device == nullptr)
        return no_disk_object(kSiteDiskNoDevice);
    return io_result(device->IoOp(operation, firstSector, buffer, sectorCount));
}

uint32_t da1_disk_info::sector_size() {
    select();
    return static_cast<uint32_t>(get(da::DAV_DISK_SECTOR_SIZE));
}

void da1_disk_info::geometry(disk_geometry& out) {
    select();
    out.sectors_per_track = static_cast<uint8_t>(get(da::DAV_DISK_SECTORS_PER_TRACK));
    // The layer's head value is the count of heads; the record keeps the last head's number.
    stddisk* device = selected_device();
    out.last_head = device != nullptr ? static_cast<uint8_t>(device->GetGeometry().maxHead) : 0;
    out.cylinders = get(da::DAV_DISK_CYLINDERS);
}

Common::Error da1_disk_info::take_identity(disk_info& other, uint32_t value) {
    auto* source = dynamic_cast<da1_disk_info*>(&other);
    set(da::DAC_SELECT_DISK, source != nullptr ? source->id_ : 0);
    stddisk* otherDevice = source != nullptr ? selected_device() : nullptr;
    if (otherDevice == nullptr)
        return no_disk_object(kSiteOtherNoDevice);
    if (!da_lock_disk(otherDevice, kLockExclusive)) {
        const std::string text =
            "Smart lock disk " + std::to_string(get(da::DAV_DISK_CHAIN_LENGTH)) + " error";
        return Common::Error(kSiteSmartLock, kErrorSmartLock, text.c_str());
    }
    da_disk_identity identity;
    identity.signature = value;
    identity.bios_number = otherDevice->effective_bios_number();
    Common::Error error;
    select();
    identity.target = selected_device();
    if (identity.target == nullptr) {
        error = no_disk_object(kSiteOwnNoDevice);
    } else if (!da_assign_disk_identity(identity)) {
        const std::string text = "Disk " + std::to_string(get(da::DAV_DISK_CHAIN_LENGTH)) +
                                 " did not take the new identity";
        error = Common::Error(kSiteIdentity, kErrorIdentityNotApplied, text.c_str());
    }
    da_unlock_disk(otherDevice);
    return error;
}

std::unique_ptr<disk_identifier> da1_disk_info::identifier() {
    return creator_.disk_identifier_of(id_);
}

std::unique_ptr<disk_identifier> da1_disk_info::source_identifier() {
    select();
    const auto id = static_cast<uint32_t>(get(da::DAV_DISK_AUX_WORD));
    return id != 0 ? creator_.disk_identifier_of(id) : nullptr;
}

// The partition.

void da1_partition_info::select() const {
    set(da::DAC_SELECT_PARTITION, id_);
}

uint32_t da1_partition_info::value(uint32_t property) const {
    select();
    return static_cast<uint32_t>(get(property));
}

uint64_t da1_partition_info::start() {
    select();
    return get(da::DAV_PART_START);
}

uint64_t da1_partition_info::size() {
    select();
    return get(da::DAV_PART_SIZE);
}

uint32_t da1_partition_info::number(uint32_t scheme) {
    select();
    set(da::DAC_SET_OPTION_INDEX_2, scheme);
    return static_cast<uint32_t>(get(da::DAV_PART_SCHEME_NUMBER));
}

uint8_t da1_partition_info::scheme_letter(uint32_t scheme) {
    select();
    set(da::DAC_SET_OPTION_INDEX, scheme);
    return static_cast<uint8_t>(get(da::DAV_PART_LETTER));
}

uint8_t da1_partition_info::letter() {
    select();
    const auto* h =
        reinterpret_cast<const holder*>(static_cast<uintptr_t>(get(da::DAV_PART_CURSOR)));
    return h != nullptr ? h->assigned_letter() : 0;
}

std::unique_ptr<disk_info> da1_partition_info::disk() {
    select();
    const auto id = static_cast<uint32_t>(get(da::DAV_DISK_ID));
    return id != 0 ? creator_.disk(id) : nullptr;
}

std::unique_ptr<partition_info> da1_partition_info::clone() {
    return creator_.partition(id_);
}

Common::Error da1_partition_info::io(int operation, uint64_t firstSector, void* buffer,
                                     uint64_t sectorCount) {
    select();
    const auto* h =
        reinterpret_cast<const holder*>(static_cast<uintptr_t>(get(da::DAV_PART_CURSOR)));
    if (h == nullptr)
        return partition_io_error(kSitePartitionNoDevice, operation, firstSector);
    // Nothing outside the partition is read or written through it.
    if (firstSector > h->size() || sectorCount > h->size() - firstSector)
        return partition_io_error(kSitePartitionRange, operation, firstSector);
    if (std::unique_ptr<Fdisk::SimpleDisk> own = h->open_own_device())
        return io_result(own->IoOp(operation, firstSector, buffer, sectorCount));
    stddisk* device = h->disk();
    if (device == nullptr)
        return partition_io_error(kSitePartitionNoDevice, operation, firstSector);
    return io_result(device->IoOp(operation, h->start() + firstSector, buffer, sectorCount));
}

uint32_t da1_partition_info::sectors_per_cluster() {
    return value(da::DAV_PP_CLUSTER_SECTORS);
}

uint32_t da1_partition_info::sectors_per_fat() {
    return value(da::DAV_PP_FAT_SECTORS);
}

uint32_t da1_partition_info::fat_count() {
    return value(da::DAV_PP_FAT_COUNT);
}

uint32_t da1_partition_info::root_entries() {
    return value(da::DAV_PP_ROOT_ENTRIES);
}

uint32_t da1_partition_info::reserved_sectors() {
    return value(da::DAV_PP_RESERVED_SECTORS);
}

uint32_t da1_partition_info::fs_type() {
    return value(da::DAV_PP_FS_TYPE);
}

uint8_t da1_partition_info::partition_type() {
    return static_cast<uint8_t>(value(da::DAV_PART_TYPE_FOR_OPERATION));
}

std::unique_ptr<rio_dir> da1_partition_info::root_dir() {
    return std::unique_ptr<rio_dir>(da_open_volume_root(id_, 0));
}

std::unique_ptr<partition_identifier> da1_partition_info::identifier() {
    return creator_.partition_identifier_of(id_);
}

std::unique_ptr<partition_identifier> da1_partition_info::source_identifier() {
    const uint32_t id = value(da::DAV_PART_ORIGIN_ID);
    return id != 0 ? creator_.partition_identifier_of(id) : nullptr;
}

// The identifiers.

std::unique_ptr<disk_identifier> da1_disk_identifier::clone() {
    return creator_.disk_identifier_of(id_);
}

std::unique_ptr<partition_identifier> da1_partition_identifier::clone() {
    return creator_.partition_identifier_of(id_);
}

// The creator.

std::unique_ptr<partition_identifier> da1_object_creator::partition_identifier_of(
    uint32_t id) const {
    return std::make_unique<da1_partition_identifier>(*this, id);
}

std::unique_ptr<disk_identifier> da1_object_creator::disk_identifier_of(uint32_t id) const {
    return std::make_unique<da1_disk_identifier>(*this, id);
}

std::unique_ptr<partition_info> da1_object_creator::partition(uint32_t id) const {
    return std::make_unique<da1_partition_info>(*this, id);
}

std::unique_ptr<partition_iterator> da1_object_creator::partitions(uint32_t disk) const {
    return std::make_unique<da1_partition_iterator>(*this, disk);
}

std::unique_ptr<disk_info> da1_object_creator::disk(uint32_t id) const {
    return std::make_unique<da1_disk_info>(*this, id);
}

std::unique_ptr<disk_iterator> da1_object_creator::disks(uint32_t computer) const {
    return std::make_unique<da1_disk_iterator>(*this, computer);
}

std::unique_ptr<computer_info> da1_object_creator::computer(uint32_t id) const {
    return std::make_unique<da1_computer_info>(*this, id);
}

std::unique_ptr<computer_iterator> da1_object_creator::computers() const {
    return std::make_unique<da1_computer_iterator>(*this);
}

std::unique_ptr<computers_workspace> da1_object_creator::workspace() const {
    return std::make_unique<da1_computers_workspace>(*this);
}

const da1_object_creator& da1_creator() {
    static const da1_object_creator creator;
    return creator;
}

std::unique_ptr<computers_workspace> oss_da1_workspace() {
    return da1_creator().workspace();
}

}  // namespace oss
