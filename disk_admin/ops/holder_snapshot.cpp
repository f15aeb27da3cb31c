/*
 * Copies a holder together with its state and file-system parameters, works out the partition type
 * to store with it, and later frees the copy. For an unused holder the type comes from the same
 * parameters that are stored.
 */
#include "disk_admin/ops/holder_snapshot.h"

#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/virt_fs.h"

namespace {
// Bit value 1 of the option word: a 12-bit FAT.
constexpr uint32_t kFat12Option = 1;
}  // namespace

uint32_t da_holder_partition_type(const holder& h, const PartitionParameters* params) {
    if (h.is_used())
        return h.type();
    // Codes of 0 and below count as no code; a negative one must not reach the unsigned cast
    // below.
    if (params == nullptr || params->fsType <= 0)
        return 0;
    return da_fs_partition_type(static_cast<uint32_t>(params->fsType), false, h.size(),
                                (params->FSOptions & kFat12Option) != 0);
}

std::unique_ptr<da_holder_snapshot> snapshot(const holder& h, const PartitionParameters* params) {
    auto result = std::make_unique<da_holder_snapshot>();
    result->copy = std::make_unique<partition_holder>(h);
    result->active = h.is_active() ? 1 : 0;
    result->hide_code = h.hide_code();
    result->is_used = h.is_used() ? 1 : 0;
    const virt_fs* fs = holder_fs(h);
    if (params != nullptr)
        result->params = *params;
    else if (fs != nullptr)
        result->params = fs->params;
    // Only the low byte of the type is kept. Without parameters from either source an unused
    // holder gets 0.
    result->partition_type = static_cast<uint8_t>(
        da_holder_partition_type(h, params != nullptr ? params : (fs ? &fs->params : nullptr)));
    return result;
}

void delete_snapshot(std::unique_ptr<da_holder_snapshot>& snapshot) {
    if (!snapshot)
        return;
    snapshot->params.error = Common::Error();
    snapshot.reset();
}
