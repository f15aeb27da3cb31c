// Decoding an entry, its logical type and hidden mode, its CHS fields and the CHS-limit variants
// of its type, and its place in the chain.
#include "fdisk/ver2/mbr/entry.h"

#include "fdisk/ver2/chs_entry.h"
#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/mbr_type_classes.h"

namespace Fdisk::Mbr {

namespace {

constexpr uint64_t kTagBadType = 0x6D627245E0000001ull;
constexpr uint64_t kTagHiddenRefused = 0x6D627245E0000002ull;
constexpr uint64_t kTagNoSuchMode = 0x6D627245E0000003ull;
constexpr uint64_t kTagCountDoesNotFit = 0x6D627245E0000004ull;
constexpr uint64_t kTagFieldDoesNotFit = 0x6D627245E0000005ull;
constexpr uint64_t kTagBehindBase = 0x6D627245E0000006ull;

constexpr uint32_t kHiddenBit = 0x10;
// The type byte of a partition hidden without a hidden variant.
constexpr uint8_t kHiddenWithoutVariant = 0xBB;
constexpr uint32_t kMaxType = 0xFF;
constexpr uint64_t kMaxField = 0xFFFFFFFFu;

uint32_t Checked32(uint64_t value, uint64_t tag) {
    if (value > kMaxField)
        throw Error(tag, Codes::kDoesNotFit);
    return static_cast<uint32_t>(value);
}

// The CHS and LBA variants of the types that have both.
uint32_t LbaVariant(uint32_t type) {
    switch (type) {
        case 0x05:
            return 0x0F;
        case 0x0B:
            return 0x0C;
        case 0x04:
            return 0x0E;
        default:
            return type;
    }
}

uint32_t ChsVariant(uint32_t type) {
    switch (type) {
        case 0x0E:
            return 0x04;
        case 0x0F:
            return 0x05;
        case 0x0C:
            return 0x0B;
        default:
            return type;
    }
}

}  // namespace

bool HasHiddenVariant(uint32_t type) {
    return IsFatOrNtfsType(type);
}

Entry Entry::FromRaw(DiskTable* owner, const RawEntry& raw, uint8_t recorded) {
    Entry e;
    e.owner_ = owner;
    e.raw_ = raw;
    const uint8_t byte = raw.Type();
    e.type_ = byte;
    if (recorded != 0) {
        if (byte == 0x00) {
            e.hiddenMode_ = HiddenMode::kByZeroType;
            e.type_ = recorded;
        } else if (byte == kHiddenWithoutVariant) {
            e.hiddenMode_ = HiddenMode::kByType;
            e.type_ = recorded;
        }
        return e;
    }
    if ((byte & kHiddenBit) != 0 && HasHiddenVariant(byte & ~kHiddenBit)) {
        e.hiddenMode_ = HiddenMode::kByType;
        e.type_ = byte & ~kHiddenBit;
    }
    return e;
}

Entry Entry::Init(DiskTable* owner, uint64_t first, uint64_t count) {
    Entry e;
    e.owner_ = owner;
    e.start_ = first;
    e.raw_.SetCount(Checked32(count, kTagCountDoesNotFit));
    e.UpdateChs();
    return e;
}

bool Entry::IsExtended() const {
    return IsExtendedType(type_);
}

bool Entry::IsLink() const {
    return IsExtended() && start_ != 0;
}

uint64_t Entry::LastSector() const {
    return GetCount() == 0 ? start_ : start_ + GetCount() - 1;
}

void Entry::SetType(uint32_t type) {
    type_ = type;
    if (type > kMaxType)
        throw Error(kTagBadType, Codes::kBadType);
    ApplyHiddenMode();
    AdjustTypeForChs();
}

void Entry::SetHiddenMode(HiddenMode mode) {
    if (mode != HiddenMode::kVisible && mode != HiddenMode::kByType &&
        mode != HiddenMode::kByZeroType)
        throw Error(kTagNoSuchMode, Codes::kNotSupported);
    // The MBR's own hidden-type block decides for its entries: one that was valid when read says
    // the MBR is one this system may record real types in.
    if (tableSector_ == 0 && (owner_ == nullptr || !owner_->MbrHadValidBlock()))
        throw Error(kTagHiddenRefused, Codes::kHiddenRefused);
    hiddenMode_ = mode;
    ApplyHiddenMode();
}

void Entry::ApplyHiddenMode() {
    // A refused type (kBadType) leaves the byte as it was.
    if (type_ > kMaxType)
        return;
    switch (hiddenMode_) {
        case HiddenMode::kVisible:
            raw_.SetType(static_cast<uint8_t>(type_));
            break;
        case HiddenMode::kByType:
            raw_.SetType(HasHiddenVariant(type_) ? static_cast<uint8_t>(type_ | kHiddenBit)
                                                 : kHiddenWithoutVariant);
            break;
        case HiddenMode::kByZeroType:
            raw_.SetType(0);
            break;
    }
}

void Entry::SetStart(uint64_t first) {
    start_ = first;
    UpdateChs();
}

void Entry::SetCount(uint64_t count) {
    raw_.SetCount(Checked32(count, kTagCountDoesNotFit));
    UpdateChs();
}

void Entry::SetMbrLevel(bool mbrLevel) {
    mbrLevel_ = mbrLevel;
    AdjustTypeForChs();
}

void Entry::SetStartField(uint64_t field) {
    raw_.SetStart(Checked32(field, kTagFieldDoesNotFit));
}

void Entry::Rebase(uint64_t newBase) {
    const uint64_t oldBase = base_;
    base_ = newBase;
    if (!IsExtended())
        return;
    SetMbrLevel(newBase == start_);
    if (!mbrLevel_ && start_ < newBase)
        throw Error(kTagBehindBase, Codes::kDoesNotFit);
    SetStartField(mbrLevel_ ? newBase : start_ - newBase);
    if (!table_)
        return;
    const bool valid = table_->hidden.IsValid();
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        RawEntry& slot = table_->entries[i];
        // A link as the chain reads it, hidden types included.
        if (!FromRaw(nullptr, slot, valid ? table_->hidden.RecordedType(i) : 0).IsExtended())
            continue;
        // The link's sector as the chain reads it: in 32 bits.
        const uint64_t absolute = static_cast<uint32_t>(oldBase + slot.Start());
        if (absolute < newBase)
            throw Error(kTagBehindBase, Codes::kDoesNotFit);
        slot.SetStart(Checked32(absolute - newBase, kTagFieldDoesNotFit));
    }
    dirty_ = true;
}

void Entry::UpdateChs() {
    if (owner_ == nullptr)
        return;
    const SimpleDisk& device = owner_->GetDevice();
    (void)UpdateChsForDevice(raw_.FirstChsGroup(), start_, device);
    (void)UpdateChsForDevice(raw_.LastChsGroup(), LastSector(), device);
    AdjustTypeForChs();
}

void Entry::AdjustTypeForChs() {
    if (owner_ == nullptr)
        return;
    const bool aboveLimit = mbrLevel_ && LastSector() > owner_->GetChsLimit();
    const uint32_t variant = aboveLimit ? LbaVariant(type_) : ChsVariant(type_);
    if (variant != type_)
        SetType(variant);
}

}  // namespace Fdisk::Mbr
