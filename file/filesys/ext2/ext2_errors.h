// The site tags of the ext2 driver's errors: the high half names the source file, the low half
// the place in it.
#pragma once

#include <cstdint>

#include "common/file/file_object.h"

namespace roziri_ext2 {

inline constexpr uint32_t kDriverModule = 0x45583201;
inline constexpr uint32_t kSuperModule = 0x45583202;
inline constexpr uint32_t kInodeModule = 0x45583203;
inline constexpr uint32_t kBlockMapModule = 0x45583204;
inline constexpr uint32_t kFileModule = 0x45583205;
inline constexpr uint32_t kGroupModule = 0x45583206;
inline constexpr uint32_t kAllocatorModule = 0x45583207;
inline constexpr uint32_t kDirectoryModule = 0x45583208;
inline constexpr uint32_t kDirectoryObjModule = 0x45583209;
inline constexpr uint32_t kFileObjModule = 0x4558320a;
inline constexpr uint32_t kXattrModule = 0x4558320b;
inline constexpr uint32_t kBackupModule = 0x4558320c;

// Mount refusals a caller can tell apart by the tag of the error (code file_error::corrupted):
// an incompatible feature the driver does not know, and an ext3 journal that needs recovery.
inline constexpr uint64_t kUnsupportedFeatureTag = file_site(kSuperModule, 3);
inline constexpr uint64_t kNeedsRecoveryTag = file_site(kSuperModule, 21);

[[noreturn]] inline void Raise(uint64_t tag, uint32_t code) {
    throw Common::Error(tag, code);
}

}  // namespace roziri_ext2
