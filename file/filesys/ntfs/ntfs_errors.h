// The site tags of the NTFS driver's errors: the high half names the source file, the low half
// the place in it. The files: 0x4E544601 ntfs_driver, 0x4E544602 ntfs_record, 0x4E544603
// ntfs_run_list, 0x4E544604 ntfs_attribute, 0x4E544605 ntfs_mft, 0x4E544606 ntfs_upcase,
// 0x4E544607 ntfs_bitmap, 0x4E544608 ntfs_attribute_list, 0x4E544609 ntfs_log_file,
// 0x4E54460A ntfs_index, 0x4E54460B ntfs_security.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/file/file_errors.h"

namespace ntfs {

[[noreturn]] inline void Raise(uint64_t tag, uint32_t code) {
    throw Common::Error(tag, code);
}

}  // namespace ntfs
