/*
 * Keeps the volumes of a pseudo disk that has no sectors of its own, as holders in two lists: the
 * live one and a snapshot. Commit rebuilds the snapshot from the live list and revert does the
 * opposite, both through the copying constructor, so holder pointers do not survive a rebuild.
 * Each holder also saves its letter and user data, which sync_state stores or restores. Copies
 * share one volume handler by reference count, while GUIDs and user data are duplicated. The free
 * functions at the end copy and search such lists.
 */
#include "disk_admin/volume/easy_volumes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "disk_admin/disk/transfer_errors.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_owner.h"

namespace {

constexpr uint64_t kTagNoSectors = 0x45415359564F0001ull;
constexpr size_t kGuidLength = 16;
// The slot of a holder that stands in no table.
constexpr uint8_t kNoSlot = 4;

std::unique_ptr<uint8_t[]> copy_guid(const uint8_t* guid) {
    if (guid == nullptr)
        return nullptr;
    auto copy = std::make_unique<uint8_t[]>(kGuidLength);
    std::memcpy(copy.get(), guid, kGuidLength);
    return copy;
}

}  // namespace

disk_easy_vol::disk_easy_vol(volume_owner* computer) {
    set_present(true);
    if (computer != nullptr)
        computer->append_disk(this);
}

// Rereading the partition table succeeds with nothing to do, so a rescan can include this disk;
// other operations are refused, and the sector, buffer and count are ignored.
Fdisk::Error disk_easy_vol::IoOp(int32_t operation, uint64_t, void*, uint64_t) {
    if (operation == Fdisk::SimpleDisk::kRereadPartitionTable)
        return {};
    return Fdisk::Error(kTagNoSectors, da_codes::kNotSupported);
}

void disk_easy_vol::commit_pending_state() {
    // The kept state goes into the snapshot's copies too.
    for (holder* h = holders().first(); h != nullptr; h = h->next_holder)
        h->sync_state(false);
    // Must follow the loop: the copies take over the saved letter and user data, and would
    // otherwise carry the previous ones.
    copy_volume_holders(holder_snapshot(), holders());
}

// The list is rebuilt first, so the loop restores the new holders and not the ones being dropped.
void disk_easy_vol::revert_pending_state() {
    copy_volume_holders(holders(), holder_snapshot());
    for (holder* h = holders().first(); h != nullptr; h = h->next_holder)
        h->sync_state(true);
}

namespace {

std::vector<holder_extent> extents_of(uint32_t count, const Fdisk::Old::EasyVolumePiece* pieces) {
    std::vector<holder_extent> extents(count);
    for (uint32_t i = 0; i < count; ++i)
        extents[i] = {pieces[i].diskId, pieces[i].diskNumber, pieces[i].first, pieces[i].length};
    return extents;
}

// Gives null for a null handler as well as for one of another class, so callers need a single
// check.
vol_handler* as_vol_handler(Fdisk::Old::OlderVolHandler* handler) {
    return dynamic_cast<vol_handler*>(handler);
}

}  // namespace

Fdisk::Old::OlderVolHandler* disk_easy_vol::new_vol_handler() {
    volume_owner* owner = volume_owner_of(*this);
    return owner != nullptr ? owner->create_volume_handler() : nullptr;
}

void disk_easy_vol::bind_composite_volume(Fdisk::Old::OlderVolHandler& handler, const uint8_t* guid,
                                          const Fdisk::Old::CompositeVolumeTable& table) {
    vol_handler* own = as_vol_handler(&handler);
    volume_owner* owner = volume_owner_of(*this);
    if (own == nullptr || owner == nullptr)
        return;
    // An easy volume that cannot be bound is left out of the list; the plex layer's own errors have
    // been raised
    (void)own->bind_composite_volume(*owner, guid, table);
}

// Returns the id of the first match in the live list, or 0 when there is none.
uint32_t disk_easy_vol::find_easy_volume(const uint8_t* id, uint32_t count,
                                         const Fdisk::Old::EasyVolumePiece* pieces) {
    const std::vector<holder_extent> extents = extents_of(count, pieces);
    const holder* found = find_volume_holder(holders(), id, count, extents.data());
    return found != nullptr ? found->id() : 0;
}

void disk_easy_vol::set_vol_handler(uint32_t holder_number, Fdisk::Old::OlderVolHandler* handler) {
    vol_handler* own = as_vol_handler(handler);
    holder* listed = find_holder_by_id(holders(), holder_number);
    if (listed == nullptr || own == nullptr) {
        // No holder will take the handler, so its reference is given back here.
        if (own != nullptr)
            own->release();
        return;
    }
    // The handler learns the letter the volume kept.
    const uint8_t letter = listed->assigned_letter();
    if (letter >= kFirstLetter && letter <= kLastLetter)
        own->set_letter(letter);
    attach_volume_handler(*listed, own);
    // Copied after the attach, so that the snapshot's holder shares the handler and holds its own
    // reference to it.
    holder_snapshot().append(copy_volume_holder(*listed));
}

uint32_t disk_easy_vol::add_easy_volume(uint32_t count,
                                        std::unique_ptr<Fdisk::Old::EasyVolumePiece[]> pieces,
                                        Fdisk::Old::OlderVolHandler* handler) {
    const std::vector<holder_extent> extents = extents_of(count, pieces.get());
    auto records = std::make_unique<holder_extent[]>(count);
    std::copy(extents.begin(), extents.end(), records.get());
    auto* volume = new holder_easy_vol(this, count, std::move(records), as_vol_handler(handler));
    // The new volume joins the snapshot alone; revert_pending_state is what brings it into the
    // live list.
    holder_snapshot().append(volume);
    return volume->id();
}

// The length comes from the handler: last sector 4095 gives 4096 sectors. Without a handler the
// length is 0 and no GUID is set.
holder_easy_vol::holder_easy_vol(stddisk* pseudo_disk, uint32_t extent_count,
                                 std::unique_ptr<holder_extent[]> extents, vol_handler* handler)
    : partition_holder(pseudo_disk, 0, handler != nullptr ? handler->GetLastSector() + 1 : 0,
                       kNoSlot, nullptr, da_next_read_id()) {
    std::vector<holder_extent>& records = extent_records();
    records.clear();
    if (extents)
        records.assign(extents.get(), extents.get() + extent_count);
    if (handler != nullptr) {
        guid_ = handler->get_volume_id();
        set_assigned_letter(handler->letter());
        // No add_ref here, unlike in the copying constructor: the holder uses the reference that
        // came with the handler.
        attach_volume(false, handler, 0);
    }
}

holder_easy_vol::holder_easy_vol(const holder& other) : partition_holder(other) {
    set_place(kNoSlot, nullptr);
    guid_ = copy_guid(other.volume_guid());
    set_assigned_letter(other.assigned_letter());
    if (vol_handler* volume = other.volume()) {
        volume->add_ref();
        attach_volume(false, volume, other.volume_word());
    }
    if (const user_holder_data* data = other.user_data())
        partition_holder::set_user_data(data->clone());
    if (const auto* easy = dynamic_cast<const holder_easy_vol*>(&other)) {
        saved_letter_ = easy->saved_letter_;
        if (easy->saved_user_data_)
            saved_user_data_.reset(easy->saved_user_data_->clone());
    }
}

// Restoring clones the saved user data instead of moving it, so the same state can be restored
// again.
void holder_easy_vol::sync_state(bool restore) {
    if (restore) {
        set_assigned_letter(saved_letter_);
        partition_holder::set_user_data(saved_user_data_ ? saved_user_data_->clone() : nullptr);
        return;
    }
    saved_letter_ = assigned_letter();
    saved_user_data_.reset(user_data() != nullptr ? user_data()->clone() : nullptr);
}

void holder_easy_vol::set_user_data(user_holder_data* object) {
    partition_holder::set_user_data(object);
    // Only the first object seeds the saved copy; later ones leave it alone, so a restore returns
    // to the first until the state is saved again.
    if (!saved_user_data_ && object != nullptr)
        saved_user_data_.reset(object->clone());
}

void holder_easy_vol::change_letter(uint8_t letter) {
    partition_holder::change_letter(letter);
    // Saved at once, so a later restore keeps this letter, whereas set_assigned_letter alone would
    // be undone.
    saved_letter_ = letter;
}

holder_easy_vol* copy_volume_holder(const holder& other) {
    return new holder_easy_vol(other);
}

void copy_volume_holders(holder_list& target, const holder_list& source) {
    // Target and source must be different lists, or the source would be emptied before it is read.
    target.delete_all();
    for (const holder* h = source.first(); h != nullptr; h = h->next_holder)
        target.append(copy_volume_holder(*h));
}

holder* find_holder_by_id(const holder_list& list, uint32_t id) {
    for (holder* h = list.first(); h != nullptr; h = h->next_holder) {
        if (h->id() == id)
            return h;
    }
    return nullptr;
}

// A null GUID skips that test and leaves the extents to decide. They must agree in number and
// order: pieces A, B do not match B, A.
holder* find_volume_holder(const holder_list& list, const uint8_t* guid, uint32_t count,
                           const holder_extent* extents) {
    for (holder* h = list.first(); h != nullptr; h = h->next_holder) {
        if (guid != nullptr) {
            const uint8_t* own = h->volume_guid();
            if (own == nullptr || std::memcmp(own, guid, kGuidLength) != 0)
                continue;
        }
        const holder_extent* records = nullptr;
        if (h->extents(&records) != count)
            continue;
        bool same = true;
        for (uint32_t i = 0; i < count && same; ++i)
            same = records[i] == extents[i];
        if (same)
            return h;
    }
    return nullptr;
}

// A set bit marks a free letter: mask 0x0C gives kFirstLetter + 2, the lowest one. Bits past
// kLastLetter are ignored, and 0 means none is free.
uint8_t first_free_letter(uint32_t mask) {
    for (uint32_t bit = 0; bit <= static_cast<uint32_t>(kLastLetter - kFirstLetter); ++bit) {
        if ((mask & (1u << bit)) != 0)
            return static_cast<uint8_t>(kFirstLetter + bit);
    }
    return 0;
}
