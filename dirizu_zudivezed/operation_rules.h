// Rules the file-relocation operations share that need nothing but numbers: the error code a
// check returns for the state it ended in, and the list options that the file-system types of
// the two partitions allow.
#pragma once

#include <cstdint>

namespace dirizu_zudivezed {

// The layer's file-system type codes the operations tell apart.
enum RelocationFsType : uint32_t {
    kFsExt3 = 4,
    kFsExt2 = 5,
    kFsNtfs = 7,
    kFsFat16 = 9,
    kFsFat32 = 10,
};

// The layer's error codes a check returns.
enum CheckResult : uint32_t {
    kCheckPassed = 0,
    kCheckBelowFloor = 32,
    kCheckShortOfSpace = 33,
    kCheckEncrypted = 36,
    kCheckRefused = 37,
};

// The code for a check that ended in `state`, `prepared` telling whether preparing succeeded.
// An encrypted file found by a content check refuses it whatever else was found.
[[nodiscard]] CheckResult check_result(int32_t state, bool prepared, bool content_check,
                                       uint32_t encrypted_files);

// One partition as the options see it.
struct RelocationSide {
    uint32_t fs_type = 0;
    uint64_t sectors_per_cluster = 0;
    bool driver_volume = false;
};

// Hard links are kept only between file systems that have them; security is copied only
// between two of the same type that carry it, alike in how they are reached, and never from
// ext2/ext3 into smaller clusters.
[[nodiscard]] bool keeps_hard_links(uint32_t fs_type);
[[nodiscard]] bool copies_security(const RelocationSide& first, const RelocationSide& second);

}  // namespace dirizu_zudivezed
