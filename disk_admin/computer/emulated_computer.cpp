#include "disk_admin/computer/emulated_computer.h"

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/disk/transfer_errors.h"

namespace {

constexpr uint64_t kTagNoDevice = 0x454D55444B000001ull;
constexpr uint64_t kTagNoBuffer = 0x454D55444B000002ull;
constexpr da_letter_scheme kEmulatedLetterScheme = da_letter_scheme::kFatNtfsActiveFirst;
constexpr uint32_t kEmulatedArchiveWord = 1;

}  // namespace

emulated_computer::emulated_computer(std::unique_ptr<da_disk_provider> provider)
    : provider_(std::move(provider)) {}

emulated_computer::~emulated_computer() {
    forget_program_wide_pointers(this);
    // The disks go first: they still name the computer.
    delete_disks();
    provider_.reset();
}

void emulated_computer::destroy() {
    forget_program_wide_pointers(this);
    plain_computer::destroy();
}

bool emulated_computer::discover_disks(uint32_t flags) {
    return add_new_disks(this, flags);
}

bool emulated_computer::probe(uint32_t /*flags*/) {
    if (probe_state() == 0)
        set_probe_state(kProbed);
    set_letter_scheme(kEmulatedLetterScheme);
    set_archive_word(kEmulatedArchiveWord);
    return true;
}

bool emulated_computer::disk_count(uint32_t* count) {
    *count = 0;
    if (!provider_)
        return false;
    *count = provider_->disk_count();
    return true;
}

stddisk* emulated_computer::create_disk(uint32_t number) {
    auto* disk = new emulated_disk(this, number);
    if (!disk->present()) {
        delete disk;
        return nullptr;
    }
    return disk;
}

emulated_disk::emulated_disk(emulated_computer* computer, uint32_t number) : number_(number) {
    if (computer == nullptr || computer->provider() == nullptr)
        return;
    da_disk_provider* provider = computer->provider();
    emulated_disk_record record;
    // A provider without a record leaves it zero: the device itself gives the size and geometry
    // checked below
    (void)provider->disk_info(number, &record);
    const std::shared_ptr<Fdisk::SimpleDisk> device = provider->open_disk(number);
    if (!device)
        return;
    // The provider's device is outside data: a size that is no sector size, or a geometry
    // without sectors per track, leaves the disk absent.
    if (!set_sector_size(device->GetSectorSize()))
        return;
    SetLastSector(device->GetLastSector());
    const Fdisk::Geometry& geometry = device->GetGeometry();
    if (!set_disk_geometry(*this, geometry.sectorsPerTrack, geometry.maxHead))
        return;
    set_detected_bios(record.bios_number(), true);
    set_device_address(record.bus_kind(), record.address_major(), record.address_minor(),
                       record.address_unit());
    set_display_name(record.name(), record.name_length());
    set_present(true);
}

Fdisk::Error emulated_disk::device_io(int32_t operation, uint64_t sector, void* buffer,
                                      uint64_t count) {
    const bool transfer =
        operation == Fdisk::SimpleDisk::kRead || operation == Fdisk::SimpleDisk::kWrite;
    if (transfer && buffer == nullptr)
        return Fdisk::Error(kTagNoBuffer, da_codes::kCancelled);
    auto* owner = static_cast<emulated_computer*>(computer());
    std::shared_ptr<Fdisk::SimpleDisk> device;
    if (owner != nullptr && owner->provider() != nullptr)
        device = owner->provider()->open_disk(number_);
    if (!device)
        return Fdisk::Error(kTagNoDevice, da_codes::kCancelled);
    return device->IoOp(operation, sector, buffer, count);
}

emulated_computer* da_get_emulated_computer(std::unique_ptr<da_disk_provider> provider,
                                            uint32_t flags) {
    if (da_computer* existing = da_emulated_computer())
        return static_cast<emulated_computer*>(existing);
    auto* computer = new emulated_computer(std::move(provider));
    set_emulated_computer_pointer(computer);
    register_computer(computer);
    computer->mark_disks_changed();
    computer->mark_volumes_changed();
    (void)update(computer, flags);
    return computer;
}

bool is_emulated_computer(const da_computer* computer) {
    return computer != nullptr && dynamic_cast<const emulated_computer*>(computer) != nullptr;
}

da_disk_provider* emulated_provider(const da_computer* computer) {
    const auto* emulated = dynamic_cast<const emulated_computer*>(computer);
    return emulated != nullptr ? emulated->provider() : nullptr;
}
