/*
 * Finds holders by running a small test over one of two walks and returning the first match, or
 * null. One walk follows the disks' holder lists through da_next_holder, the other goes through
 * each disk's current or original table tree. The public lookups mostly add the test and reject
 * keys that would match by accident. Lookups by location end in these same searches, by partition
 * id or by volume number.
 */
#include "disk_admin/holder/holder_lookups.h"

#include "common/file/dir.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_owner.h"
#include "disk_admin/holder/holder_volume.h"
#include "disk_admin/holder/tree_iteration.h"

namespace {

// The disk after the given one, within the computer when one is given.
stddisk* next_disk_of(const stddisk* disk, const holder_owner* computer) {
    // In both branches a null disk asks for the first one, which is how a walk starts.
    if (computer == nullptr)
        return da_next_disk(disk);
    return disk == nullptr ? computer->first_disk() : disk->next_disk();
}

template <typename Test>
holder* first_listed(const holder_owner* computer, Test test) {
    for (holder* h = da_next_holder(nullptr, computer); h != nullptr;
         h = da_next_holder(h, computer)) {
        if (test(*h))
            return h;
    }
    return nullptr;
}

template <typename Test>
holder* first_in_trees(bool original, Test test) {
    for (stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk)) {
        // Two levels can be null: the address of the root pointer, and the root itself on a disk
        // without a table.
        table_holder** root = original ? disk->original_table() : disk->current_table();
        holder* top = root != nullptr ? *root : nullptr;
        for (holder* h = top; h != nullptr; h = tree_next(h, top)) {
            if (test(*h))
                return h;
        }
    }
    return nullptr;
}

}  // namespace

// The walk keeps no state besides h, so h must still be in its list when its successor is asked
// for. A caller that removes holders has to fetch the next one first.
holder* da_next_holder(const holder* h, const holder_owner* computer) {
    const stddisk* disk = nullptr;
    if (h != nullptr) {
        if (h->next_holder != nullptr)
            return h->next_holder;
        // The walk goes on from the disk that lists the holder: an archive's partitions lie
        // on no disk of the model but are listed by their archive disk.
        disk = h->listing_disk();
        // Going on with a null disk would start again at the first disk, and the walk would never
        // end.
        if (disk == nullptr)
            return nullptr;
    }
    // Disks with an empty holder list are passed over.
    for (disk = next_disk_of(disk, computer); disk != nullptr;
         disk = next_disk_of(disk, computer)) {
        if (holder* first = disk->holders().first())
            return first;
    }
    return nullptr;
}

holder* da_find_holder(uint32_t id) {
    // 0 is the id that holder itself answers, so free spaces and plain copies would match it.
    if (id == 0)
        return nullptr;
    return first_listed(nullptr, [id](const holder& h) { return h.id() == id; });
}

bool da_holder_exists(const holder* wanted) {
    if (wanted == nullptr)
        return false;
    // Only addresses are compared and wanted is never dereferenced, so the question can be asked
    // of a pointer whose holder may be gone. A new holder at the same address would match.
    return first_listed(nullptr, [wanted](const holder& h) { return &h == wanted; }) != nullptr;
}

bool da_find_holder_in_tables(const holder* wanted) {
    if (wanted == nullptr)
        return false;
    return first_in_trees(false, [wanted](const holder& h) { return &h == wanted; }) != nullptr;
}

holder* da_find_holder_in_tables_by_id(uint32_t id) {
    if (id == 0)
        return nullptr;
    return first_in_trees(false, [id](const holder& h) { return h.id() == id; });
}

holder* da_find_original_holder(uint32_t id) {
    if (id == 0)
        return nullptr;
    return first_in_trees(true, [id](const holder& h) { return h.id() == id; });
}

// Number 0 also matches holders that keep no numbers, because holder::partition_number answers 0.
holder* find_holder_by_partition_number(const stddisk* disk, uint32_t number, uint32_t index) {
    if (disk == nullptr)
        return nullptr;
    for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
        if (h->partition_number(index) == number)
            return h;
    }
    return nullptr;
}

holder* find_holder_by_range(uint32_t disk_serial, uint64_t start, uint64_t size) {
    return first_listed(nullptr, [&](const holder& h) {
        // A size of 0 overlaps nothing and finds none. Where several holders overlap the range,
        // the one earliest in the disk's list wins.
        return da_disk_serial(h.disk()) == disk_serial &&
               ranges_overlap(h.start(), h.size(), start, size);
    });
}

holder* find_holder_by_range(const stddisk* disk, uint64_t start, uint64_t size) {
    if (disk == nullptr)
        return nullptr;
    for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
        if (ranges_overlap(h->start(), h->size(), start, size))
            return h;
    }
    return nullptr;
}

// Type 0 finds the first holder without a type, such as a free space.
holder* find_holder_by_type(uint32_t type) {
    return first_listed(nullptr, [type](const holder& h) { return h.type() == type; });
}

holder* find_holder_by_volume_number(const holder_owner* computer, uint32_t number) {
    if (number == 0)
        return nullptr;
    return first_listed(computer, [number](const holder& h) {
        // Holders without a volume are common, so the null test has to come first.
        return h.held_volume() != nullptr && h.held_volume()->disk_number() == number;
    });
}

holder* find_holder_by_letter(const holder_owner* computer, uint8_t letter,
                              da_letter_scheme scheme) {
    // A blank is what holder::letter answers, so asking for ' ' finds a holder that takes no
    // letter.
    return first_listed(computer, [&](const holder& h) { return h.letter(scheme) == letter; });
}

holder* holder_from_location(const dir_location& location) {
    // A partition id decides alone: when no holder has it, the result is null and the words are
    // not tried.
    if (location.partition_id != 0)
        return da_find_holder(location.partition_id);
    // A location with computer 0 means the local computer; any other value is searched in the
    // computer list.
    holder_owner* computer = find_holder_owner(location.computer, local_holder_owner());
    if (computer == nullptr)
        return nullptr;
    const uint32_t number =
        computer->volume_number_of(location.words[0], location.words[1], location.words[2]);
    // An owner without its own volume list answers 0 as the number, which this lookup turns into
    // null.
    return find_holder_by_volume_number(computer, number);
}

da_computer* holder_computer(const holder* h) {
    return h != nullptr && h->disk() != nullptr ? h->disk()->computer() : nullptr;
}

uint32_t holder_computer_id(const holder* h) {
    // A disk without an owner gives null here and so ends in id 0.
    const holder_owner* owner =
        h != nullptr && h->disk() != nullptr ? holder_owner_of(*h->disk()) : nullptr;
    return owner != nullptr ? owner->computer_id() : 0;
}

uint32_t holder_disk_serial(const holder* h) {
    return h != nullptr ? da_disk_serial(h->disk()) : 0;
}

holder* holder_from_source(rio_dir* directory) {
    if (directory == nullptr)
        return nullptr;
    dir_location location;
    // The location is used only when the directory reports that it filled it in.
    if (!directory->location(&location))
        return nullptr;
    return holder_from_location(location);
}
