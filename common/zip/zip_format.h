// The records of the published ZIP file format that the archive reader uses. All fields are
// little-endian; the records are read into these byte images and decoded through the
// accessors.
#pragma once

#include <cstdint>

namespace zip_format {

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (static_cast<uint16_t>(p[1]) << 8));
}

inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint32_t kLocalSignature = 0x04034b50;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// General-purpose flag: CRC-32 and sizes follow the data in a descriptor.
inline constexpr uint16_t kFlagDataDescriptor = 1u << 3;

// End of central directory.
struct end_record {
    uint8_t bytes[22];

    uint32_t signature() const { return le32(bytes + 0); }
    uint16_t this_disk() const { return le16(bytes + 4); }
    uint16_t directory_disk() const { return le16(bytes + 6); }
    uint16_t entries_on_disk() const { return le16(bytes + 8); }
    uint16_t total_entries() const { return le16(bytes + 10); }
    uint32_t directory_size() const { return le32(bytes + 12); }
    uint32_t directory_offset() const { return le32(bytes + 16); }
};
static_assert(sizeof(end_record) == 22);

// Fixed part of a central-directory entry; the name, extra field and comment follow.
struct central_entry {
    uint8_t bytes[46];

    uint32_t signature() const { return le32(bytes + 0); }
    uint16_t method() const { return le16(bytes + 10); }
    uint32_t crc32() const { return le32(bytes + 16); }
    uint32_t compressed_size() const { return le32(bytes + 20); }
    uint32_t uncompressed_size() const { return le32(bytes + 24); }
    uint16_t name_length() const { return le16(bytes + 28); }
    uint16_t extra_length() const { return le16(bytes + 30); }
    uint16_t comment_length() const { return le16(bytes + 32); }
    uint32_t local_header_offset() const { return le32(bytes + 42); }
    const uint8_t* name() const { return bytes + 46; }
    // The whole entry with its variable parts.
    uint32_t total_length() const {
        return 46u + name_length() + extra_length() + comment_length();
    }
};
static_assert(sizeof(central_entry) == 46);

// Fixed part of a local header; the name and extra field follow, then the data.
struct local_header {
    uint8_t bytes[30];

    uint32_t signature() const { return le32(bytes + 0); }
    uint16_t flags() const { return le16(bytes + 6); }
    uint16_t method() const { return le16(bytes + 8); }
    uint32_t crc32() const { return le32(bytes + 14); }
    uint32_t compressed_size() const { return le32(bytes + 18); }
    uint32_t uncompressed_size() const { return le32(bytes + 22); }
    uint16_t name_length() const { return le16(bytes + 26); }
    uint16_t extra_length() const { return le16(bytes + 28); }
};
static_assert(sizeof(local_header) == 30);

}  // namespace zip_format
