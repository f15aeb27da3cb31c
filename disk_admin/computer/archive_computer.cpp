#include "disk_admin/computer/archive_computer.h"

#include <algorithm>

#include "common/text/utf.h"
#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/transfer_errors.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/walker/partition_walker.h"

namespace {

constexpr uint64_t kTagNoReader = 0x4152434844000001ull;
constexpr uint64_t kTagNoView = 0x4152434844000002ull;
// The slot of a partition that stands in no table.
constexpr uint8_t kNoSlot = 4;
constexpr uint32_t kNoItem = UINT32_MAX;

// The largest sector size of an archived disk.
constexpr uint32_t kMaxSectorSize = 4096;
// The largest head and sector numbers a geometry can hold.
constexpr uint32_t kMaxGeometryValue = 255;

std::string utf8_of(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text)
        append_utf8(out, unit);
    return out;
}

}  // namespace

archive_computer::archive_computer(archive_facet* facet) : facet_(facet) {}

archive_computer::~archive_computer() {
    // The disks go first: their holders may still ask the facet.
    delete_disks();
    release_facet();
}

void archive_computer::release_facet() {
    if (facet_ != nullptr)
        facet_->release();
    facet_ = nullptr;
}

void archive_computer::destroy() {
    // The partitions ask the facet no more once it is gone.
    delete_disks();
    release_facet();
    da_computer::destroy();
}

arc_pln_disk::arc_pln_disk(std::shared_ptr<Fdisk::SimpleDisk> reader) : reader_(std::move(reader)) {
    if (!reader_)
        return;
    // The reader is outside data: a size that is no sector size leaves the view without sectors.
    if (!set_sector_size(reader_->GetSectorSize()))
        return;
    SetLastSector(reader_->GetLastSector());
    const Fdisk::Geometry& geometry = reader_->GetGeometry();
    // A reader without sectors per track gives no geometry: the disk keeps its synthesised one
    (void)set_disk_geometry(*this, geometry.sectorsPerTrack, geometry.maxHead);
    set_present(true);
}

Fdisk::Error arc_pln_disk::device_io(int32_t operation, uint64_t sector, void* buffer,
                                     uint64_t count) {
    if (!reader_)
        return Fdisk::Error(kTagNoReader, da_codes::kNotSupported);
    return reader_->IoOp(operation, sector, buffer, count);
}

archive_disk::archive_disk(archive_computer* computer, uint32_t item, uint32_t group,
                           bool placeholder, uint32_t number)
    : is_placeholder_(placeholder), item_(item), number_(number), group_(group) {
    if (computer == nullptr)
        return;
    if (placeholder) {
        uint32_t value = 0;
        if (computer->facet() != nullptr && !computer->facet()->item_attribute(item, &value))
            computer->set_archive_word(value);
        return;
    }
    if (item == kNoItem)
        return;
    readable_ = true;
    fill_from_record(computer);
}

archive_disk::~archive_disk() {
    // The holders go before the view and the disk: each leaves this disk's list itself.
    holders().delete_all();
}

void archive_disk::fill_from_record(archive_computer* computer) {
    archive_facet* facet = computer->facet();
    if (facet == nullptr)
        return;
    archive_disk_record record;
    if (facet->item_info(item_, &record))
        return;
    // The record is outside data: a sector size that is none, or one larger than any disk's
    // (the layer's shared sector buffer would grow to it), leaves the disk unreadable with
    // nothing taken.
    if (record.sector_size() > kMaxSectorSize || !set_sector_size(record.sector_size())) {
        readable_ = false;
        return;
    }
    record_read_ = true;
    number_ = record.number();
    SetLastSector(record.last_sector());
    // A geometry without sectors per track, or with values no geometry holds, is not taken.
    if (record.sectors_per_track() <= kMaxGeometryValue && record.heads() <= kMaxGeometryValue)
        // A record without sectors per track gives no geometry: the disk keeps its synthesised one
        (void)set_disk_geometry(*this, static_cast<uint8_t>(record.sectors_per_track()),
                                static_cast<uint8_t>(record.heads()));
    if (record.bios_valid())
        set_detected_bios(record.bios_number(), true);
    set_device_address(record.address(0), record.address(1), record.address(2), record.address(3));
    set_display_name(record.name(), record.name_length());
    root_table_flag_ = record.table_flag();
    has_table_ = record.table_flag() && !record.table_flag2();
    computer->set_archive_word(record.archive_word());
    if (name_text() == nullptr)
        set_name_text(utf8_of(record.disk_name()));
}

const uint8_t* archive_disk::archive_name() {
    if (!archive_name_) {
        archive_facet* facet = archive_facet_of(computer());
        if (facet == nullptr)
            return nullptr;
        archive_name_ = facet->group_name(group_);
    }
    return archive_name_->data();
}

arc_pln_disk* archive_disk::plain_view() {
    if (plain_view_)
        return plain_view_.get();
    auto* owner = dynamic_cast<archive_computer*>(computer());
    if (!readable_ || view_unavailable_ || owner == nullptr || owner->facet() == nullptr)
        return nullptr;
    std::shared_ptr<Fdisk::SimpleDisk> reader = owner->facet()->open_item(item_);
    if (!reader) {
        view_unavailable_ = true;
        return nullptr;
    }
    // The disk's transfers count sectors of the size its record gives: a reader of another
    // sector size (or of none) would read past the caller's buffer.
    auto view = std::make_unique<arc_pln_disk>(std::move(reader));
    if (!view->present() || view->GetSectorSize() != GetSectorSize()) {
        view_unavailable_ = true;
        return nullptr;
    }
    plain_view_ = std::move(view);
    if (has_table_) {
        partition_walker walk(plain_view_.get(),
                              partition_walker::kScratch | partition_walker::kNoIds);
        do {
            walk.visit();
        } while (walk.next());
    } else {
        // A view whose sector 0 cannot be read keeps no signature; its reads report their own
        // errors
        (void)plain_view_->read_nt_signature();
    }
    return plain_view_.get();
}

Fdisk::Error archive_disk::device_io(int32_t operation, uint64_t sector, void* buffer,
                                     uint64_t count) {
    if (arc_pln_disk* view = plain_view())
        return view->device_io(operation, sector, buffer, count);
    if (operation == Fdisk::SimpleDisk::kRereadPartitionTable)
        return {};
    return Fdisk::Error(kTagNoView, da_codes::kNotSupported);
}

uint32_t archive_disk::nt_disk_signature() const {
    return plain_view_ ? plain_view_->nt_disk_signature() : 0;
}

archive_partition_holder::archive_partition_holder(archive_disk* disk, archive_facet* facet,
                                                   uint32_t item, void* context)
    : partition_holder(disk, 0, 0, kNoSlot, nullptr, da_next_read_id()),
      owner_(disk),
      facet_(facet),
      item_(item) {
    if (facet == nullptr)
        return;
    read_error_ = facet->read_partition(item, &record_, &info_);
    record_.from_archive = true;
    record_.context = context;
    if (read_error_)
        return;
    set_start(record_.start);
    set_size(record_.size);
    for (uint32_t scheme = 0; scheme < archive_partition_info::kLetterCount; ++scheme) {
        uint8_t letter = info_.letter(scheme);
        if (scheme == kAssignedScheme && letter == 0)
            letter = info_.letter(kAssignedScheme - 1);
        if (scheme == kAssignedScheme)
            set_assigned_letter(letter);
        else
            set_letter(da_letter_scheme{scheme}, letter, 0);
    }
    for (uint32_t index = 0; index < kPartitionNumbers; ++index)
        set_number(index, info_.number(index));
    // The label is the archive's text, kept in the form holders answer.
    label_ = utf8_of(info_.label());
    // The single extent follows the range read.
    std::vector<holder_extent>& extents = extent_records();
    if (!extents.empty()) {
        extents.front().first = start();
        extents.front().count = size();
    }
}

stddisk* archive_partition_holder::listing_disk() const {
    return owner_;
}

archive_partition_holder::~archive_partition_holder() {
    if (owner_ != nullptr && owner_->holders().contains(this))
        owner_->holders().unlink(this);
}

namespace {

// A device of an archived partition: the facet's reader, kept alive as long as the device is.
class archived_partition_device : public Fdisk::SimpleDiskRestricted {
public:
    explicit archived_partition_device(std::shared_ptr<Fdisk::SimpleDisk> reader)
        : SimpleDiskRestricted(reader.get(), Fdisk::kViewFull), reader_(std::move(reader)) {}

private:
    std::shared_ptr<Fdisk::SimpleDisk> reader_;
};

}  // namespace

std::unique_ptr<Fdisk::SimpleDisk> archive_partition_holder::open_own_device() const {
    if (facet_ == nullptr || read_error_)
        return nullptr;
    std::shared_ptr<Fdisk::SimpleDisk> reader = facet_->open_item(item_);
    if (!reader)
        return nullptr;
    return std::make_unique<archived_partition_device>(std::move(reader));
}

uint8_t archive_partition_holder::letter(da_letter_scheme scheme) const {
    if (stored_letter_ != 0)
        return stored_letter_;
    return partition_holder::letter(scheme);
}

const char* archive_partition_holder::label_text() const {
    return label_.empty() ? nullptr : label_.c_str();
}

uint32_t archive_partition_holder::archive_state() const {
    return facet_ != nullptr ? facet_->item_state(item_) : 0;
}

archive_computer* da_create_archive_computer(archive_facet* facet, void* context) {
    auto* computer = new archive_computer(facet);
    register_computer(computer);
    if (facet == nullptr)
        return computer;
    uint32_t group = 0;
    uint32_t disk_number = 0;
    archive_disk* current = nullptr;
    const uint32_t count = facet->item_count();
    for (uint32_t item = 0; item < count; ++item) {
        switch (facet->item_kind(item)) {
            case archive_facet::kGroup:
                group = item;
                disk_number = 0;
                break;
            case archive_facet::kDisk: {
                auto* disk = new archive_disk(computer, item, group, false, 0);
                disk_number = std::max(disk_number, disk->number());
                // Behind the last disk of the group whose number is not above the new one's.
                stddisk* after = computer->last_disk();
                while (after != nullptr) {
                    auto* other = static_cast<archive_disk*>(after);
                    if (other->group() != group || other->number() <= disk->number())
                        break;
                    after = after->prev_disk();
                }
                computer->insert_disk_after(disk, after);
                // A disk whose record sets the table flag shows its root table first.
                if (disk->root_table_flag())
                    disk->holders().prepend(new table_holder(disk, 0, 0, nullptr));
                current = disk;
                break;
            }
            case archive_facet::kDiskWithoutInfo: {
                ++disk_number;
                auto* disk = new archive_disk(computer, item, group, true, disk_number);
                computer->append_disk(disk);
                current = disk;
                break;
            }
            case archive_facet::kPartition: {
                if (current == nullptr) {
                    current = new archive_disk(computer, kNoItem, group, false, 0);
                    computer->append_disk(current);
                }
                current->holders().insert_sorted(
                    new archive_partition_holder(current, facet, item, context));
                break;
            }
            default:
                break;
        }
    }
    computer->set_last_group(group);
    computer->set_option(da_computer_option::kAssignedLetters, true);
    return computer;
}

bool is_archive_computer(const da_computer* computer) {
    return dynamic_cast<const archive_computer*>(computer) != nullptr;
}

archive_facet* archive_facet_of(const da_computer* computer) {
    const auto* archive = dynamic_cast<const archive_computer*>(computer);
    return archive != nullptr ? archive->facet() : nullptr;
}

uint32_t archive_last_group(const da_computer* computer) {
    const auto* archive = dynamic_cast<const archive_computer*>(computer);
    return archive != nullptr ? archive->last_group() : UINT32_MAX;
}

bool is_archive_disk(const stddisk* disk) {
    return dynamic_cast<const archive_disk*>(disk) != nullptr;
}

arc_pln_disk* archive_plain_view(stddisk* disk) {
    auto* archive = dynamic_cast<archive_disk*>(disk);
    return archive != nullptr ? archive->plain_view() : nullptr;
}

uint32_t archive_disk_group(const stddisk* disk) {
    const auto* archive = dynamic_cast<const archive_disk*>(disk);
    return archive != nullptr ? archive->group() : 0;
}

uint32_t archive_disk_item(const stddisk* disk) {
    const auto* archive = dynamic_cast<const archive_disk*>(disk);
    return archive != nullptr ? archive->item() : 0;
}

bool archive_disk_readable(const stddisk* disk) {
    const auto* archive = dynamic_cast<const archive_disk*>(disk);
    return archive != nullptr && archive->readable();
}

bool is_archive_partition(const holder* h) {
    return dynamic_cast<const archive_partition_holder*>(h) != nullptr;
}

uint32_t archive_partition_item(const holder* h) {
    const auto* archive = dynamic_cast<const archive_partition_holder*>(h);
    return archive != nullptr ? archive->item() : 0;
}

bool archive_info_flag_clear(const holder* h) {
    const auto* archive = dynamic_cast<const archive_partition_holder*>(h);
    return archive != nullptr && archive->info().bytes[0] == 0;
}
