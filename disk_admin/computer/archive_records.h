// The two records in which an archive facet describes what it holds: the 632-byte disk record and
// the 564-byte partition info record, with the fields the layer reads. Both come from outside the
// layer: texts are read within their record and need not end in a zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/util/little_endian.h"

namespace da_archive_text {
// The 16-bit little-endian text at the offset, up to its zero or the end of the bytes.
inline std::u16string read(const uint8_t* bytes, size_t size, size_t at) {
    std::u16string text;
    for (size_t i = at; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(little_endian::GetLe16(&bytes[i]));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}
}  // namespace da_archive_text

struct archive_disk_record {
    static constexpr size_t kSize = 632;
    static constexpr size_t kNumberAt = 0;
    static constexpr size_t kLastSectorAt = 4;
    static constexpr size_t kGeometryAt = 8;  // 12 bytes: cylinders (32), heads (32), sectors (32)
    static constexpr size_t kSectorSizeAt = 20;
    static constexpr size_t kBiosValidAt = 24;
    static constexpr size_t kBiosNumberAt = 25;
    static constexpr size_t kAddressAt = 28;  // bus kind, major, minor, unit
    static constexpr size_t kNameAt = 44;
    static constexpr size_t kNameLength = 64;
    static constexpr size_t kArchiveWordAt = 108;
    static constexpr size_t kDiskNameAt = 112;
    static constexpr size_t kTableFlagAt = 624;
    static constexpr size_t kTableFlag2At = 628;

    std::array<uint8_t, kSize> bytes{};

    [[nodiscard]] uint32_t word(size_t at) const { return little_endian::GetLe32(&bytes[at]); }
    void set_word(size_t at, uint32_t value) { little_endian::PutLe32(&bytes[at], value); }

    [[nodiscard]] uint32_t number() const { return word(kNumberAt); }
    [[nodiscard]] uint32_t last_sector() const { return word(kLastSectorAt); }
    [[nodiscard]] uint32_t cylinders() const { return word(kGeometryAt); }
    [[nodiscard]] uint32_t heads() const { return word(kGeometryAt + 4); }
    [[nodiscard]] uint32_t sectors_per_track() const { return word(kGeometryAt + 8); }
    [[nodiscard]] uint32_t sector_size() const { return word(kSectorSizeAt); }
    [[nodiscard]] bool bios_valid() const { return bytes[kBiosValidAt] != 0; }
    [[nodiscard]] uint8_t bios_number() const { return bytes[kBiosNumberAt]; }
    [[nodiscard]] uint32_t address(size_t index) const { return word(kAddressAt + 4 * index); }
    [[nodiscard]] const char* name() const {
        return reinterpret_cast<const char*>(&bytes[kNameAt]);
    }
    [[nodiscard]] size_t name_length() const {
        size_t length = 0;
        while (length < kNameLength && bytes[kNameAt + length] != 0)
            ++length;
        return length;
    }
    [[nodiscard]] uint32_t archive_word() const { return word(kArchiveWordAt); }
    // The disk's 16-bit name, read within the record.
    [[nodiscard]] std::u16string disk_name() const {
        return da_archive_text::read(bytes.data(), kTableFlagAt, kDiskNameAt);
    }
    // The archived disk has a partition table of its own to show.
    [[nodiscard]] bool table_flag() const { return word(kTableFlagAt) != 0; }
    [[nodiscard]] bool table_flag2() const { return word(kTableFlag2At) != 0; }

    // The writing side, for the records the layer hands to a backup target.
    void set_number(uint32_t value) { set_word(kNumberAt, value); }
    void set_last_sector(uint32_t value) { set_word(kLastSectorAt, value); }
    void set_geometry(uint32_t cylinders, uint32_t heads, uint32_t sectors) {
        set_word(kGeometryAt, cylinders);
        set_word(kGeometryAt + 4, heads);
        set_word(kGeometryAt + 8, sectors);
    }
    void set_sector_size(uint32_t value) { set_word(kSectorSizeAt, value); }
    void set_bios(bool valid, uint8_t number) {
        bytes[kBiosValidAt] = valid ? 1 : 0;
        bytes[kBiosNumberAt] = number;
    }
    void set_address(size_t index, uint32_t value) { set_word(kAddressAt + 4 * index, value); }
    // At most 63 bytes, so that the field stays terminated.
    void set_name(const char* text) {
        for (size_t i = 0; text != nullptr && i + 1 < kNameLength && text[i] != 0; ++i)
            bytes[kNameAt + i] = static_cast<uint8_t>(text[i]);
    }
    void set_archive_word(uint32_t value) { set_word(kArchiveWordAt, value); }
    // At most 255 units of 16 bits.
    void set_disk_name(const char* text) {
        for (size_t i = 0; text != nullptr && i < 255 && text[i] != 0; ++i)
            little_endian::PutLe16(&bytes[kDiskNameAt + 2 * i], static_cast<uint8_t>(text[i]));
    }
};
static_assert(sizeof(archive_disk_record) == archive_disk_record::kSize);

struct archive_partition_info {
    static constexpr size_t kSize = 564;
    static constexpr size_t kWholeSectorsAt = 0;
    static constexpr size_t kPrimaryAt = 1;
    static constexpr size_t kActiveAt = 2;
    static constexpr size_t kHideCodeAt = 4;
    static constexpr size_t kTypeAt = 8;
    static constexpr size_t kLettersAt = 9;  // schemes 0 to 8
    static constexpr size_t kLetterCount = 9;
    static constexpr size_t kNumbersAt = 20;  // three 32-bit numbers
    static constexpr size_t kVolumeIdAt = 32;
    static constexpr size_t kVolumeIdLength = 16;
    static constexpr size_t kLabelAt = 48;
    static constexpr size_t kLabelUnits = 255;

    std::array<uint8_t, kSize> bytes{};

    [[nodiscard]] bool primary() const { return bytes[kPrimaryAt] != 0; }
    [[nodiscard]] bool active() const { return bytes[kActiveAt] != 0; }
    [[nodiscard]] uint32_t hide_code() const { return little_endian::GetLe32(&bytes[kHideCodeAt]); }
    [[nodiscard]] uint8_t type() const { return bytes[kTypeAt]; }
    [[nodiscard]] uint8_t letter(size_t scheme) const {
        return scheme < kLetterCount ? bytes[kLettersAt + scheme] : 0;
    }
    [[nodiscard]] uint32_t number(size_t index) const {
        return index < 3 ? little_endian::GetLe32(&bytes[kNumbersAt + 4 * index]) : 0;
    }
    [[nodiscard]] const uint8_t* volume_id() const { return &bytes[kVolumeIdAt]; }
    // The label, read within the record.
    [[nodiscard]] std::u16string label() const {
        return da_archive_text::read(bytes.data(), kSize, kLabelAt);
    }
    [[nodiscard]] bool whole_sectors() const { return bytes[kWholeSectorsAt] != 0; }

    // The writing side, for the records the layer hands to a backup target.
    void set_whole_sectors(bool on) { bytes[kWholeSectorsAt] = on ? 1 : 0; }
    void set_primary(bool on) { bytes[kPrimaryAt] = on ? 1 : 0; }
    void set_active(bool on) { bytes[kActiveAt] = on ? 1 : 0; }
    void set_hide_code(uint32_t value) { little_endian::PutLe32(&bytes[kHideCodeAt], value); }
    void set_type(uint8_t value) { bytes[kTypeAt] = value; }
    void set_letter(size_t scheme, uint8_t letter) {
        if (scheme < kLetterCount)
            bytes[kLettersAt + scheme] = letter;
    }
    void set_number(size_t index, uint32_t value) {
        if (index < 3)
            little_endian::PutLe32(&bytes[kNumbersAt + 4 * index], value);
    }
    void set_volume_id(const uint8_t* id) {
        for (size_t i = 0; id != nullptr && i < kVolumeIdLength; ++i)
            bytes[kVolumeIdAt + i] = id[i];
    }
    // At most 255 units, unterminated when full; 8-bit text is widened byte by byte.
    void set_label(const char* text) {
        for (size_t i = 0; text != nullptr && i < kLabelUnits && text[i] != 0; ++i)
            little_endian::PutLe16(&bytes[kLabelAt + 2 * i], static_cast<uint8_t>(text[i]));
    }
    void set_label(const char16_t* text) {
        for (size_t i = 0; text != nullptr && i < kLabelUnits && text[i] != 0; ++i)
            little_endian::PutLe16(&bytes[kLabelAt + 2 * i], text[i]);
    }
};
static_assert(sizeof(archive_partition_info) == archive_partition_info::kSize);
