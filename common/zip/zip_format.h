// The records of the published ZIP file format that the archive reader and the build's archive
// writer use. All fields are little-endian; the records are byte images (little_endian::Record),
// decoded and encoded through the accessors. Shared by the reader and the build-time packer, so it
// stays header-only.
#pragma once

#include <cstdint>

#include "common/util/little_endian.h"

namespace zip_format {

inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint32_t kLocalSignature = 0x04034b50;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// Version 2.0 of the format: stored and deflated members, no extensions.
inline constexpr uint16_t kVersion20 = 20;
// The high byte of "version made by": the host system of the attributes (3: Unix).
inline constexpr uint16_t kMadeByUnix = 3u << 8;

// General-purpose flag: CRC-32 and sizes follow the data in a descriptor.
inline constexpr uint16_t kFlagDataDescriptor = 1u << 3;

// End of central directory.
struct end_record : little_endian::Record<22> {
    uint32_t signature() const { return U32(0); }
    uint16_t this_disk() const { return U16(4); }
    uint16_t directory_disk() const { return U16(6); }
    uint16_t entries_on_disk() const { return U16(8); }
    uint16_t total_entries() const { return U16(10); }
    uint32_t directory_size() const { return U32(12); }
    uint32_t directory_offset() const { return U32(16); }

    void set_signature(uint32_t v) { SetU32(0, v); }
    void set_this_disk(uint16_t v) { SetU16(4, v); }
    void set_directory_disk(uint16_t v) { SetU16(6, v); }
    void set_entries_on_disk(uint16_t v) { SetU16(8, v); }
    void set_total_entries(uint16_t v) { SetU16(10, v); }
    void set_directory_size(uint32_t v) { SetU32(12, v); }
    void set_directory_offset(uint32_t v) { SetU32(16, v); }
    void set_comment_length(uint16_t v) { SetU16(20, v); }
};
static_assert(sizeof(end_record) == 22);

// Fixed part of a central-directory entry; the name, extra field and comment follow.
struct central_entry : little_endian::Record<46> {
    uint32_t signature() const { return U32(0); }
    uint16_t method() const { return U16(10); }
    uint32_t crc32() const { return U32(16); }
    uint32_t compressed_size() const { return U32(20); }
    uint32_t uncompressed_size() const { return U32(24); }
    uint16_t name_length() const { return U16(28); }
    uint16_t extra_length() const { return U16(30); }
    uint16_t comment_length() const { return U16(32); }
    uint32_t local_header_offset() const { return U32(42); }
    const uint8_t* name() const { return bytes.data() + 46; }
    // The whole entry with its variable parts.
    uint32_t total_length() const {
        return 46u + name_length() + extra_length() + comment_length();
    }

    void set_signature(uint32_t v) { SetU32(0, v); }
    void set_version_made_by(uint16_t v) { SetU16(4, v); }
    void set_version_needed(uint16_t v) { SetU16(6, v); }
    void set_flags(uint16_t v) { SetU16(8, v); }
    void set_method(uint16_t v) { SetU16(10, v); }
    void set_time(uint16_t v) { SetU16(12, v); }
    void set_date(uint16_t v) { SetU16(14, v); }
    void set_crc32(uint32_t v) { SetU32(16, v); }
    void set_compressed_size(uint32_t v) { SetU32(20, v); }
    void set_uncompressed_size(uint32_t v) { SetU32(24, v); }
    void set_name_length(uint16_t v) { SetU16(28, v); }
    void set_extra_length(uint16_t v) { SetU16(30, v); }
    void set_comment_length(uint16_t v) { SetU16(32, v); }
    void set_start_disk(uint16_t v) { SetU16(34, v); }
    void set_internal_attributes(uint16_t v) { SetU16(36, v); }
    void set_external_attributes(uint32_t v) { SetU32(38, v); }
    void set_local_header_offset(uint32_t v) { SetU32(42, v); }
};
static_assert(sizeof(central_entry) == 46);

// Fixed part of a local header; the name and extra field follow, then the data.
struct local_header : little_endian::Record<30> {
    uint32_t signature() const { return U32(0); }
    uint16_t flags() const { return U16(6); }
    uint16_t method() const { return U16(8); }
    uint32_t crc32() const { return U32(14); }
    uint32_t compressed_size() const { return U32(18); }
    uint32_t uncompressed_size() const { return U32(22); }
    uint16_t name_length() const { return U16(26); }
    uint16_t extra_length() const { return U16(28); }

    void set_signature(uint32_t v) { SetU32(0, v); }
    void set_version_needed(uint16_t v) { SetU16(4, v); }
    void set_flags(uint16_t v) { SetU16(6, v); }
    void set_method(uint16_t v) { SetU16(8, v); }
    void set_time(uint16_t v) { SetU16(10, v); }
    void set_date(uint16_t v) { SetU16(12, v); }
    void set_crc32(uint32_t v) { SetU32(14, v); }
    void set_compressed_size(uint32_t v) { SetU32(18, v); }
    void set_uncompressed_size(uint32_t v) { SetU32(22, v); }
    void set_name_length(uint16_t v) { SetU16(26, v); }
    void set_extra_length(uint16_t v) { SetU16(28, v); }
};
static_assert(sizeof(local_header) == 30);

}  // namespace zip_format
