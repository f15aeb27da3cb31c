// The opener of a partition's root directory: the operation interfaces install it, the file
// replacements and the file-system records' refusals use it.
#pragma once

#include <cstdint>

#include "common/error.h"

class rio_dir;

// The root directory of the partition with the DA id, opened by the operation interfaces for a
// replacement run (a directory whose remove_file and rename act on the volume), or null. The
// caller deletes it. No opener is installed at start: every root then fails to open. With a
// null answer the opener puts why into *reason when reason is not null (empty when it has no
// reason to give, as when no driver knows the file system).
// Flag of the opener: the volume is opened through a file-system driver of the program's own even
// when the mount manager has mounted it.
inline constexpr uint32_t kDaVolumeRootOwnDriver = 1;
using da_volume_root_opener = rio_dir* (*)(uint32_t partition_id, uint32_t flags,
                                           Common::Error* reason);
da_volume_root_opener da_set_volume_root_opener(da_volume_root_opener opener);
[[nodiscard]] rio_dir* da_open_volume_root(uint32_t partition_id, uint32_t flags);
[[nodiscard]] rio_dir* da_open_volume_root(uint32_t partition_id, uint32_t flags,
                                           Common::Error* reason);
