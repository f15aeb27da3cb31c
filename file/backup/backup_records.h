// The byte layouts of entry backup streams, declared once for their writers and readers. All
// numbers are little-endian.
//
// Stream kinds: 1 attributes (one u32 of Windows attribute bits, 0x10 a directory), 2 a Windows
// backup stream, 3 data only a driver can apply, 4 the unnamed data byte for byte, 5 times (u64
// modification, u64 creation, milliseconds since 1970), 6 the POSIX record.
#pragma once

#include <cstdint>

namespace backup_kind {
inline constexpr uint8_t attributes = 1;
inline constexpr uint8_t windows_stream = 2;
inline constexpr uint8_t driver_data = 3;
inline constexpr uint8_t data = 4;
inline constexpr uint8_t times = 5;
inline constexpr uint8_t posix = 6;
}  // namespace backup_kind

inline constexpr uint32_t kDirectoryAttribute = 0x10;

// The POSIX record (kind 6): the head, then for character and block devices the device numbers,
// for a symbolic link a u16 unit count n, n UTF-16 units and a terminating 0 unit (24 + 2n
// bytes). The ext2 driver writes its links with a count of 0 and four zero bytes after the
// terminator (28 + 2n); readers take the target up to its terminator and accept both.
struct posix_record_head {
    uint8_t size[4];  // of the whole record: 28 for devices, 24 + 2n for a link, 20 otherwise
    uint8_t type[4];  // file_type
    uint8_t owner[4];
    uint8_t group[4];
    uint8_t mode[4];  // all ones when unknown
};
static_assert(sizeof(posix_record_head) == 20);

struct posix_record_device {
    uint8_t major[4];
    uint8_t minor[4];
};
static_assert(sizeof(posix_record_device) == 8);

inline constexpr uint32_t kPosixRecordHeadSize = 20;
inline constexpr uint32_t kPosixRecordDeviceSize = 28;
inline constexpr uint32_t kPosixRecordLinkBase = 24;  // + 2 bytes a unit of the target
inline constexpr uint32_t kPosixLinkTargetAt = 22;
inline constexpr uint32_t kPosixLinkMaxUnits = 0xFFFF;
// The largest link record a reader takes: the longest target in either form.
inline constexpr uint32_t kPosixLinkMaxSize = kPosixRecordLinkBase + 2 * kPosixLinkMaxUnits + 4;

// Whether a record size fits the layout of its type (the link's unit count and terminator are
// checked when they have been read).
[[nodiscard]] constexpr bool posix_record_size_fits(uint32_t type, uint32_t size) {
    if (type == 1 || type == 2) {
        return size == kPosixRecordDeviceSize;
    }
    if (type == 5) {
        return size >= kPosixRecordLinkBase && size % 2 == 0 && size <= kPosixLinkMaxSize;
    }
    return size == kPosixRecordHeadSize;
}

// The header of one record of a Windows backup stream (kind 2), followed by the UTF-16 name of
// name_size bytes and size bytes of data. Id 1 is data, id 9 a sparse block whose data starts with
// the u64 offset where the rest belongs; only unnamed records count as data.
struct windows_stream_header {
    uint8_t id[4];
    uint8_t attributes[4];
    uint8_t size[8];
    uint8_t name_size[4];
};
static_assert(sizeof(windows_stream_header) == 20);

inline constexpr uint32_t kWindowsStreamHeaderSize = 20;
inline constexpr uint32_t kWindowsStreamData = 1;
inline constexpr uint32_t kWindowsStreamSecurity = 3;
inline constexpr uint32_t kWindowsStreamAlternateData = 4;
inline constexpr uint32_t kWindowsStreamObjectId = 7;
inline constexpr uint32_t kWindowsStreamReparseData = 8;
inline constexpr uint32_t kWindowsStreamSparse = 9;
// Stream attributes.
inline constexpr uint32_t kWindowsStreamNormal = 0;
inline constexpr uint32_t kWindowsStreamHasSecurity = 2;
inline constexpr uint32_t kWindowsStreamIsSparse = 8;
