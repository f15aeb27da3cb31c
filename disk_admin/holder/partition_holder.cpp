/*
 * Stores a partition's ids, extents, partition numbers and one letter with its value per letter
 * scheme. Constructors start from a clean state or copy another holder; lettering passes then
 * reset the computed letters and hand out new ones from counters that the caller carries from
 * holder to holder. Reads by scheme first go through resolve_letter_scheme().
 */
#include "disk_admin/holder/partition_holder.h"

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/holder_owner.h"

namespace {}  // namespace

partition_holder::partition_holder(stddisk* disk, uint64_t start, uint64_t size, uint8_t index,
                                   table_holder* parent, uint32_t id)
    : holder(disk, start, size, index, parent), id_(id) {
    start_fresh();
}

// A copy on the same disk keeps its id, so it can be matched with its source; on another disk it
// gets a new created id and no origin. Of the letters only the assigned one is carried over, and
// it must be set after start_fresh(), which wipes it.
partition_holder::partition_holder(stddisk* disk, const partition_holder& other,
                                   table_holder* parent)
    : holder(disk, other, parent),
      id_(other.disk() == disk ? other.id_ : da_next_created_id()),
      origin_id_(other.disk() == disk ? other.origin_id_ : 0) {
    start_fresh();
    letters_[kAssignedScheme] = other.assigned_letter();
}

partition_holder::partition_holder(const holder& other)
    : holder(plain_copy_t{}, other), id_(other.id()) {
    const holder_extent* records = nullptr;
    const uint32_t count = other.extents(&records);
    extents_.assign(records, records + count);
    // The arrays are copied directly because letter() and number() resolve the scheme first, and
    // letter() may answer with the override instead of the stored letter.
    if (const auto* partition = dynamic_cast<const partition_holder*>(&other)) {
        letters_ = partition->letters_;
        scheme_values_ = partition->scheme_values_;
        numbers_ = partition->numbers_;
        return;
    }
    // A holder of another kind tells its letters and numbers through its operations only.
    for (uint32_t n = 0; n < kLetterSchemes; ++n) {
        letters_[n] = other.letter(da_letter_scheme{n});
        scheme_values_[n] = other.number(da_letter_scheme{n});
    }
    for (uint32_t i = 0; i < kPartitionNumbers; ++i)
        numbers_[i] = other.partition_number(i);
}

partition_holder::~partition_holder() = default;

void partition_holder::start_fresh() {
    extents_.assign(1, {da_disk_serial(disk()), 0, start(), size()});
    // The reset spares the assigned scheme and sets every number to kNoNumber, so the assigned
    // slot and number 0 are set after it.
    reset_letters();
    letters_[kAssignedScheme] = kNoLetter;
    scheme_values_[kAssignedScheme] = 0;
    numbers_[0] = 0;
}

uint8_t partition_holder::letter(da_letter_scheme scheme) const {
    const da_letter_scheme resolved = resolve_letter_scheme(*this, scheme);
    // The override hides the stored assigned letter without replacing it: with 'Q' assigned and
    // 'R' as override the answer is 'R'. Computed schemes ignore it.
    if (resolved == da_letter_scheme::kAssigned && letter_override_ != 0)
        return letter_override_;
    return letters_[scheme_number(resolved)];
}

uint32_t partition_holder::number(da_letter_scheme scheme) const {
    return scheme_values_[scheme_number(resolve_letter_scheme(*this, scheme))];
}

uint32_t partition_holder::partition_number(uint32_t index) const {
    return index < kPartitionNumbers ? numbers_[index] : 0;
}

uint32_t partition_holder::extents(const holder_extent** array) const {
    if (array != nullptr)
        *array = extents_.empty() ? nullptr : extents_.data();
    return static_cast<uint32_t>(extents_.size());
}

void partition_holder::assign_next_letter(da_letter_scheme scheme, uint8_t& counter,
                                          uint32_t value) {
    const uint32_t n = scheme_number(scheme);
    if (n >= kLetterSchemes)
        return;
    const uint8_t limit = scheme == da_letter_scheme::kDosOrder ? kLastDosLetter : kLastLetter;
    // The counter moves only when a letter is given: at 'C' this holder gets 'C' and the next one
    // 'D'. Once past the limit it stays there, so later holders get no letter, though their value
    // is still stored.
    if (counter > limit) {
        letters_[n] = kNoLetter;
    } else {
        letters_[n] = counter;
        ++counter;
    }
    scheme_values_[n] = value;
}

void partition_holder::set_letter(da_letter_scheme scheme, uint8_t letter, uint32_t value) {
    const uint32_t n = scheme_number(scheme);
    if (n >= kLetterSchemes)
        return;
    letters_[n] = letter;
    scheme_values_[n] = value;
}

void partition_holder::set_assigned_letter(uint8_t letter) {
    letters_[kAssignedScheme] = letter;
    scheme_values_[kAssignedScheme] = 0;
}

void partition_holder::reset_letters() {
    // Stops short of the assigned scheme, so an assigned letter survives each new lettering.
    for (uint32_t n = 0; n < kAssignedScheme; ++n) {
        letters_[n] = kNoLetter;
        scheme_values_[n] = 0;
    }
    numbers_.fill(kNoNumber);
}

// The ids, extents and letter override stay this holder's own.
void partition_holder::keep_letters_of(const partition_holder& other) {
    letters_ = other.letters_;
    scheme_values_ = other.scheme_values_;
    numbers_ = other.numbers_;
}

void partition_holder::set_number(uint32_t index, uint32_t value) {
    if (index < kPartitionNumbers)
        numbers_[index] = value;
}

void partition_holder::take_number(uint32_t index, uint32_t counters[kPartitionNumbers]) {
    if (index >= kPartitionNumbers)
        return;
    // The holder gets the count before the increment: a counter at 5 gives 5 and is left at 6.
    numbers_[index] = counters[index]++;
}

da_letter_scheme resolve_letter_scheme(const holder& h, da_letter_scheme scheme) {
    // Computed schemes stand as given; anything from the assigned scheme up depends on the owner.
    // If the owner's scheme is 1, a request for 9 gives 1, or the assigned scheme when
    // kAssignedLetters is on.
    if (scheme_number(scheme) < kAssignedScheme)
        return scheme;
    const stddisk* disk = h.disk();
    const holder_owner* owner = disk != nullptr ? holder_owner_of(*disk) : nullptr;
    if (owner == nullptr || owner->has_option(da_computer_option::kAssignedLetters))
        return da_letter_scheme::kAssigned;
    const da_letter_scheme standard = owner->letter_scheme();
    // The range check keeps the result usable as an array index, which letter() and number() rely
    // on.
    return scheme_number(standard) < kLetterSchemes ? standard : da_letter_scheme::kAssigned;
}
