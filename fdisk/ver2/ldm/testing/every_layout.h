// Test support: one disk group over four 32 MiB images (three MBR disks, one GPT disk) holding a
// volume of every layout and a record of three fragments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/ldm/testing/ldm_builder.h"

namespace Fdisk::Ldm::Testing {

inline constexpr uint64_t kEveryLayoutSectors = 65536;

// Volume1 simple, Volume2 spanned, Stripe1 striped, Volume3 mirrored, Raid1 RAID-5 and Volume4
// simple with a long drive hint (three fragments); written at once.
void MakeEveryLayout(DynamicDiskSet& set, const std::vector<std::string>& paths);

}  // namespace Fdisk::Ldm::Testing
