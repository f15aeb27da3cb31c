#include "disk_admin/holder/partition_holder.h"

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_ids.h"

namespace {
constexpr uint32_t kDosScheme = scheme_number(da_letter_scheme::kDosOrder);
}  // namespace

partition_holder::partition_holder(stddisk* disk, uint64_t start, uint64_t size, uint8_t index,
                                   table_holder* parent, uint32_t id)
    : holder(disk, start, size, index, parent), id_(id) {
    start_fresh();
}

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
    if (const auto* partition = dynamic_cast<const partition_holder*>(&other)) {
        letters_ = partition->letters_;
        scheme_values_ = partition->scheme_values_;
        numbers_ = partition->numbers_;
        return;
    }
    // A holder of another kind tells its letters and numbers through its operations only.
    for (uint32_t scheme = 0; scheme < kLetterSchemes; ++scheme) {
        letters_[scheme] = other.letter(scheme);
        scheme_values_[scheme] = other.number(scheme);
    }
    for (uint32_t i = 0; i < kPartitionNumbers; ++i)
        numbers_[i] = other.partition_number(i);
}

partition_holder::~partition_holder() = default;

void partition_holder::start_fresh() {
    extents_.assign(1, {da_disk_serial(disk()), 0, start(), size()});
    reset_letters();
    letters_[kAssignedScheme] = kNoLetter;
    scheme_values_[kAssignedScheme] = 0;
    numbers_[0] = 0;
}

uint8_t partition_holder::letter(uint32_t scheme) const {
    const uint32_t resolved = resolve_letter_scheme(*this, scheme);
    if (resolved == kAssignedScheme && letter_override_ != 0)
        return letter_override_;
    return letters_[resolved];
}

uint32_t partition_holder::number(uint32_t scheme) const {
    return scheme_values_[resolve_letter_scheme(*this, scheme)];
}

uint32_t partition_holder::partition_number(uint32_t index) const {
    return index < kPartitionNumbers ? numbers_[index] : 0;
}

uint32_t partition_holder::extents(const holder_extent** array) const {
    if (array != nullptr)
        *array = extents_.empty() ? nullptr : extents_.data();
    return static_cast<uint32_t>(extents_.size());
}

void partition_holder::assign_next_letter(uint32_t scheme, uint8_t& counter, uint32_t value) {
    if (scheme >= kLetterSchemes)
        return;
    const uint8_t limit = scheme == kDosScheme ? kLastDosLetter : kLastLetter;
    if (counter > limit) {
        letters_[scheme] = kNoLetter;
    } else {
        letters_[scheme] = counter;
        ++counter;
    }
    scheme_values_[scheme] = value;
}

void partition_holder::set_letter(uint32_t scheme, uint8_t letter, uint32_t value) {
    if (scheme >= kLetterSchemes)
        return;
    letters_[scheme] = letter;
    scheme_values_[scheme] = value;
}

void partition_holder::set_assigned_letter(uint8_t letter) {
    letters_[kAssignedScheme] = letter;
    scheme_values_[kAssignedScheme] = 0;
}

void partition_holder::reset_letters() {
    for (uint32_t scheme = 0; scheme < kAssignedScheme; ++scheme) {
        letters_[scheme] = kNoLetter;
        scheme_values_[scheme] = 0;
    }
    numbers_.fill(kNoNumber);
}

void partition_holder::set_number(uint32_t index, uint32_t value) {
    if (index < kPartitionNumbers)
        numbers_[index] = value;
}

void partition_holder::take_number(uint32_t index, uint32_t counters[kPartitionNumbers]) {
    if (index >= kPartitionNumbers)
        return;
    numbers_[index] = counters[index]++;
}

uint32_t resolve_letter_scheme(const holder& h, uint32_t scheme) {
    if (scheme < kAssignedScheme)
        return scheme;
    const stddisk* disk = h.disk();
    const da_computer* computer = disk != nullptr ? disk->computer() : nullptr;
    if (computer == nullptr || computer->has_option(da_computer_option::kAssignedLetters))
        return kAssignedScheme;
    const uint32_t standard = computer->letter_scheme();
    return standard < kLetterSchemes ? standard : kAssignedScheme;
}
