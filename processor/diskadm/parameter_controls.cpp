#include "processor/diskadm/parameter_controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/util/little_endian.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/types/da_ids.h"
#include "processor/nls/converter.h"

namespace DaProcessor {

namespace {

// The label buffer the layer takes: room for every file system's label.
constexpr size_t kLabelBuffer = 64;

// The open edit's place: the free area it may occupy, the start and size the layer gives the
// partition now and the size limits in the same measure. The layer's numeric ids of these numbers
// answer the limits of the space before and after the partition instead, so the controls read the
// placement itself.
uint64_t Read(uint32_t id) {
    const da_edit_state& edit = da_current_edit();
    switch (id) {
        case da::DAV_LIMIT_FREE_BEFORE_MIN:
            return edit.placed ? edit.result.area_start : 0;
        case da::DAV_LIMIT_FREE_BEFORE_MAX:
            return edit.placed ? edit.result.area_size : 0;
        case da::DAV_LIMIT_FREE_AFTER_MIN:
            return edit.placed ? edit.result.start : 0;
        case da::DAV_LIMIT_FREE_AFTER_MAX:
            return edit.placed ? edit.result.size : 0;
        case da::DAV_PART_IS_PRIMARY:
            return edit.placed ? uint64_t{edit.result.primary}
                               : da_get_value(da::DAV_PART_IS_PRIMARY);
        case da::DAV_PP_FS_TYPE:
            // While a partition is being made its file system is the edit's.
            return da_get_value(edit.placed ? da::DAV_OP_PARAM_105 : da::DAV_PP_FS_TYPE);
        case da::DAV_LIMIT_SIZE_MIN:
        case da::DAV_LIMIT_SIZE_MAX: {
            // The layer's limits of a logical partition count the track of its boot record in
            // front of it; the partition's own size (the fit size) does not. The controls show
            // both side by side, so the limits are given in the partition's own measure.
            const uint64_t limit = da_get_value(id);
            if (!edit.placed || edit.result.primary)
                return limit;
            return limit > edit.result.shift ? limit - edit.result.shift : 0;
        }
        default:
            return da_get_value(id);
    }
}

// The raw label bytes of the current partition, or of the partition being made.
const uint8_t* RawLabel() {
    if (da_current_edit().placed)
        return reinterpret_cast<const uint8_t*>(da_manager().fs_options.VolumeLabel);
    return reinterpret_cast<const uint8_t*>(da_get_value(da::DAV_PP_LABEL));
}

uint64_t SectorSize() {
    const uint64_t size = da_get_value(da::DAV_DISK_SECTOR_SIZE);
    return size != 0 ? size : 512;
}

// The converter a file system's labels are written with: the ISO code page for Linux file
// systems, the DOS code page for FAT, the byte-for-unit mapping for the others.
std::unique_ptr<Processor::Converter> LabelConverter(uint32_t code) {
    Processor::Converter* converter = nullptr;
    if (da_is_linux_fs(code))
        converter = Processor::Converter::Create(Processor::Converter::kIso);
    else if (da_is_fat_fs(code))
        converter = Processor::Converter::Create(Processor::Converter::kDos);
    if (converter == nullptr)
        converter = Processor::ConverterFast::Create();
    return std::unique_ptr<Processor::Converter>(converter);
}

uint32_t LabelBytes(uint32_t code) {
    return std::min<uint32_t>(da_fs_label_size(code), kLabelBuffer);
}

}  // namespace

uint64_t ReadEditValue(uint32_t id) {
    return Read(id);
}

DaValueControl::DaValueControl(Processor::OperationContext* owner, uint32_t setId, uint32_t getId,
                               uint32_t flags)
    : SizeControl(owner, flags), setId_(setId), getId_(getId) {}

double DaValueControl::Shown(double sectors) const {
    if ((GetFlags() & kBytes) != 0)
        return sectors * static_cast<double>(SectorSize());
    return sectors;
}

uint64_t DaValueControl::ToSectors(double shown) const {
    if (!(shown > 0))
        return 0;
    if ((GetFlags() & kBytes) != 0)
        shown /= static_cast<double>(SectorSize());
    // 2^64 as a double: anything at or above it is the largest sector number.
    constexpr double kLimit = 18446744073709551616.0;
    return shown >= kLimit ? UINT64_MAX : static_cast<uint64_t>(shown);
}

double DaValueControl::GetValue() {
    return Shown(static_cast<double>(value_));
}

void DaValueControl::SetValue(double value) {
    (void)da_set_value(setId_, ToSectors(value));
}

void DaValueControl::Increase() {
    const auto step = static_cast<uint64_t>(std::max(GetStep(static_cast<double>(value_)), 0));
    (void)da_set_value(setId_, value_ + step);
    Changed(0);
}

void DaValueControl::Decrease() {
    const auto step = static_cast<uint64_t>(std::max(GetStep(static_cast<double>(value_)), 0));
    (void)da_set_value(setId_, std::max(value_, step) - step);
    Changed(0);
}

bool DaValueControl::IsAtMinimum() {
    return setId_ == da::DAC_OPT_SIZE && Read(da::DAV_LIMIT_SIZE_MIN) >= value_;
}

bool DaValueControl::IsAtMaximum() {
    return setId_ == da::DAC_OPT_SIZE && value_ >= Read(da::DAV_LIMIT_SIZE_MAX);
}

int32_t DaValueControl::GetFixedStep(double /*value*/) {
    if ((GetFlags() & kCylinderStep) == 0)
        return 1;
    // The layer answers the head count (the last head plus one), so a cylinder is sectors per
    // track times heads, the cylinder `sfdisk --show-geometry` reports.
    const uint64_t cylinder =
        da_get_value(da::DAV_DISK_SECTORS_PER_TRACK) * da_get_value(da::DAV_DISK_HEADS);
    return static_cast<int32_t>(std::clamp<uint64_t>(cylinder, 1, INT32_MAX));
}

bool DaValueControl::Refresh(Processor::Control* /*source*/) {
    const uint64_t value = Read(getId_);
    if (value == value_)
        return false;
    value_ = value;
    return true;
}

DaSpaceBefore::DaSpaceBefore(Processor::OperationContext* owner, uint32_t setId, uint32_t getId,
                             uint32_t flags)
    : DaValueControl(owner, setId, getId, flags) {}

void DaSpaceBefore::UpdateArea() {
    const uint64_t start = Read(da::DAV_LIMIT_FREE_BEFORE_MIN);
    const uint64_t primary = Read(da::DAV_PART_IS_PRIMARY);
    if (areaKnown_ && start == areaStart_ && primary == areaPrimary_)
        return;
    areaStart_ = start;
    const uint64_t desired = da_get_value(da::DAV_OP_PARAM_99);
    areaPrimary_ = primary;
    // The lowest start the layer gives a partition placed at the area start (a logical one
    // starts a track later, behind its table).
    (void)da_set_value(da::DAC_OPT_START, areaStart_);
    lowestStart_ = Read(getId_);
    areaEnd_ = areaStart_ + Read(da::DAV_LIMIT_FREE_BEFORE_MAX);
    (void)da_set_value(da::DAC_OPT_START, desired);
    areaKnown_ = true;
}

double DaSpaceBefore::GetValue() {
    const double before =
        static_cast<double>(value_) - static_cast<double>(Read(da::DAV_LIMIT_FREE_BEFORE_MIN));
    return Shown(before);
}

void DaSpaceBefore::SetValue(double value) {
    UpdateArea();
    const uint64_t x = ToSectors(value);
    const uint64_t size = Read(da::DAV_LIMIT_FREE_BEFORE_MAX);
    const uint64_t last = size != 0 ? areaStart_ + size - 1 : areaStart_;
    const uint64_t start = x > last - areaStart_ ? last : areaStart_ + x;
    (void)da_set_value(da::DAC_OPT_START, start);
}

bool DaSpaceBefore::IsAtMinimum() {
    UpdateArea();
    return lowestStart_ >= value_;
}

bool DaSpaceBefore::IsAtMaximum() {
    UpdateArea();
    const uint64_t full = Read(da::DAV_LIMIT_FREE_AFTER_MAX);
    return value_ >= (areaEnd_ > full ? areaEnd_ - full : 0);
}

double DaSpaceAfter::GetValue() {
    const double after = static_cast<double>(Read(da::DAV_LIMIT_FREE_BEFORE_MAX)) +
                         static_cast<double>(Read(da::DAV_LIMIT_FREE_BEFORE_MIN)) -
                         static_cast<double>(Read(da::DAV_LIMIT_FREE_AFTER_MAX)) -
                         static_cast<double>(value_);
    return Shown(after);
}

void DaSpaceAfter::SetValue(double value) {
    const uint64_t x = ToSectors(value);
    const uint64_t end = Read(da::DAV_LIMIT_FREE_BEFORE_MAX) + Read(da::DAV_LIMIT_FREE_BEFORE_MIN);
    const uint64_t full = Read(da::DAV_LIMIT_FREE_AFTER_MAX);
    // The highest start that keeps the partition inside the area.
    const uint64_t highest = end > full ? end - full : 0;
    (void)da_set_value(da::DAC_OPT_START, highest - std::min(x, highest));
}

DaLabel::DaLabel(Processor::OperationContext* owner) : Control(owner) {}

int32_t DaLabel::GetText(Processor::String& out) {
    out = labelText_;
    return out.length();
}

void DaLabel::SetText(const Processor::String& text) {
    if (text == labelText_)
        return;
    (void)WriteVolumeLabel(text.getBuffer(), text.length());
    Changed(0);
}

int32_t DaLabel::GetMaximum() {
    return maxLength_;
}

bool DaLabel::Refresh(Processor::Control* /*source*/) {
    const auto code = static_cast<uint32_t>(Read(da::DAV_PP_FS_TYPE));
    const auto bytes = static_cast<int32_t>(da_fs_label_size(code));
    maxLength_ = da_is_ntfs_fs(code) ? bytes / 2 : bytes;
    char16_t buffer[64];
    const int32_t length = ReadVolumeLabel(buffer, 64, nullptr, code);
    const Processor::String text(buffer, length);
    if (text == labelText_)
        return false;
    labelText_ = text;
    return true;
}

int32_t ReadVolumeLabel(char16_t* out, int32_t capacity, const uint8_t* raw, uint32_t fsCode) {
    if (raw == nullptr)
        raw = RawLabel();
    if (fsCode == 0)
        fsCode = static_cast<uint32_t>(Read(da::DAV_PP_FS_TYPE));
    if (out == nullptr || capacity < 0)
        return 0;
    const uint32_t size = LabelBytes(fsCode);
    if (raw == nullptr || size == 0) {
        if (capacity > 0)
            out[0] = 0;
        return 0;
    }
    if (da_is_ntfs_fs(fsCode)) {
        int32_t count = static_cast<int32_t>(size / 2);
        auto unit = [raw](int32_t i) {
            return static_cast<char16_t>(little_endian::GetLe16(raw + 2 * i));
        };
        while (count > 0 && unit(count - 1) <= 32)
            --count;
        // Only the units that fit are written, and that is the count the caller gets.
        const int32_t written = std::min(count, capacity);
        for (int32_t i = 0; i < written; ++i)
            out[i] = unit(i);
        if (written < capacity)
            out[written] = 0;
        return written;
    }
    auto count = static_cast<int32_t>(size);
    while (count > 0 && raw[count - 1] < 33)
        --count;
    // Converted whole, then cut to the capacity: the count is the characters written.
    char16_t text[kLabelBuffer];
    const int32_t converted = LabelConverter(fsCode)->ToUnicode(
        text, static_cast<int32_t>(kLabelBuffer), reinterpret_cast<const char*>(raw), count);
    const int32_t kept = std::clamp(converted, 0, capacity);
    std::copy(text, text + kept, out);
    if (kept < capacity)
        out[kept] = 0;
    return kept;
}

void VolumeLabelBytes(uint32_t fsCode, const char16_t* text, int32_t length, uint8_t* bytes) {
    std::memset(bytes, 0, kLabelBuffer);
    const uint32_t size = LabelBytes(fsCode);
    length = text != nullptr ? std::max(length, 0) : 0;
    if (da_is_ntfs_fs(fsCode)) {
        const int32_t units = std::min<int32_t>(length, static_cast<int32_t>(size / 2));
        for (int32_t i = 0; i < units; ++i) {
            bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
        return;
    }
    (void)LabelConverter(fsCode)->FromUnicode(reinterpret_cast<char*>(bytes),
                                              static_cast<int32_t>(size), text, length);
    // FAT keeps its label field filled with blanks, as the FAT tools write it.
    if (da_is_fat_fs(fsCode))
        for (uint32_t i = 0; i < size; ++i)
            if (bytes[i] == 0)
                bytes[i] = ' ';
}

uint64_t WriteVolumeLabel(const char16_t* text, int32_t length) {
    const auto code = static_cast<uint32_t>(Read(da::DAV_PP_FS_TYPE));
    if (LabelBytes(code) == 0)
        return 0;
    auto* buffer = static_cast<uint8_t*>(da_block_alloc(kLabelBuffer));
    VolumeLabelBytes(code, text, length, buffer);
    return da_set_value(da::DAC_SET_VOLUME_LABEL, reinterpret_cast<uintptr_t>(buffer));
}

}  // namespace DaProcessor
