/*
 * Stateless decisions shared by the operations: one turns an ending state into a check code, the
 * others derive from file-system types and cluster sizes what a move may preserve.
 */
#include "dirizu_zudivezed/operation_rules.h"

#include "dirizu_zudivezed/free_space.h"

namespace dirizu_zudivezed {

CheckResult check_result(int32_t state, bool prepared, bool content_check,
                         uint32_t encrypted_files) {
    if (content_check && encrypted_files != 0)
        return kCheckEncrypted;
    // Space states outrank the preparation result: state 13 gives 32 even when prepared is true.
    if (state == kFreeSpaceBelowFloor)
        return kCheckBelowFloor;
    if (state >= kFreeSpaceHalfShort && state <= kFreeSpaceShort)
        return kCheckShortOfSpace;
    return prepared ? kCheckPassed : kCheckRefused;
}

bool keeps_hard_links(uint32_t fs_type) {
    return fs_type == kFsExt3 || fs_type == kFsExt2 || fs_type == kFsNtfs;
}

bool copies_security(const RelocationSide& first, const RelocationSide& second) {
    if (first.fs_type != second.fs_type)
        return false;
    if (first.fs_type == kFsFat16 || first.fs_type == kFsFat32)
        return false;
    if (first.driver_volume != second.driver_volume)
        return false;
    const bool ext = first.fs_type == kFsExt3 || first.fs_type == kFsExt2;
    // Only strictly smaller clusters refuse: ext2 going from 2 to 8 sectors per cluster copies, 8
    // to 2 does not.
    return !(ext && second.sectors_per_cluster < first.sectors_per_cluster);
}

}  // namespace dirizu_zudivezed
