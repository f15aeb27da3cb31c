// Error codes that every file object records as its last error, and the message-catalog entries
// that hold their user-visible texts.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/ustring.h"

namespace file_error {

inline constexpr uint32_t read = 0x40001;           // a read, status query or archive read failed
inline constexpr uint32_t end_of_file = 0x40002;    // short read; iterator moved past its end
inline constexpr uint32_t write = 0x40003;          // write, flush, set-size or set-times failed
inline constexpr uint32_t disk_full = 0x40004;      // short write; no space left
inline constexpr uint32_t seek = 0x40005;           // a seek failed
inline constexpr uint32_t out_of_memory = 0x40006;  // an allocation failed
inline constexpr uint32_t open = 0x40007;           // open failed; name or identifier missing
inline constexpr uint32_t remove = 0x40008;         // removing a file or directory failed
inline constexpr uint32_t rename = 0x40009;         // renaming failed
inline constexpr uint32_t create = 0x4000a;         // creating a file, directory, link or node
inline constexpr uint32_t not_ready = 0x4000b;      // device busy, absent or without medium
inline constexpr uint32_t read_only = 0x4000c;      // the file system is read-only
inline constexpr uint32_t corrupted = 0x4000d;      // a structure read from a file is inconsistent
inline constexpr uint32_t not_supported = 0x4000e;  // the object does not implement the operation
inline constexpr uint32_t cancelled = 0x4000f;      // the user cancelled
inline constexpr uint32_t device_busy = 0x40010;    //
inline constexpr uint32_t not_found = 0x40011;      // the file or directory does not exist
inline constexpr uint32_t not_last_volume = 0x40012;  // backup archive: not the last volume
inline constexpr uint32_t exists = 0x40013;           // the name already exists
inline constexpr uint32_t access_denied = 0x40014;    // changing owner or permissions failed
inline constexpr uint32_t network_lost = 0x40015;     //
inline constexpr uint32_t network_timeout = 0x40016;  //
inline constexpr uint32_t lock_failed = 0x40017;      // a range lock failed
inline constexpr uint32_t backup_failed = 0x40019;    //
inline constexpr uint32_t restore_failed = 0x4001a;   //

}  // namespace file_error

// The message-catalog entry holding the text of a file error code; 0 for a code of no text
// (0, and every code outside the table).
[[nodiscard]] uint32_t file_error_message_number(uint32_t code) noexcept;

// The text of a file error: the error's own message when it carries one, else the catalog text
// of its code (file_error_message_number), else the empty text.
[[nodiscard]] UString file_error_text(const Common::Error& error);
