// The site tags of the ext2 driver's errors: the high half names the source file, the low half
// the place in it. The files: 0x45583201 ext2_driver, 0x45583202 ext2_super, 0x45583203
// ext2_inode, 0x45583204 ext2_block_map, 0x45583205 ext2_file_data, 0x45583206 ext2_group,
// 0x45583207 ext2_allocators, 0x45583208 ext2_directory, 0x45583209 ext2_directory_obj,
// 0x4558320B ext2_xattr, 0x4558320C ext2_backup_obj.
#pragma once

#include <cstdint>

#include "common/file/file_object.h"

namespace roziri_ext2 {

// Mount refusals a caller can tell apart by the tag of the error (code file_error::corrupted):
// an incompatible feature the driver does not know, and an ext3 journal that needs recovery.
inline constexpr uint64_t kUnsupportedFeatureTag = 0x4558320200000003ull;
inline constexpr uint64_t kNeedsRecoveryTag = 0x4558320200000015ull;
// No ext2 superblock magic: the volume is not an ext2-family file system.
inline constexpr uint64_t kMagicTag = 0x4558320200000001ull;

[[noreturn]] inline void Raise(uint64_t tag, uint32_t code) {
    throw Common::Error(tag, code);
}

}  // namespace roziri_ext2
