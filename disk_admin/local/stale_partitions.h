// The report of a disk whose re-read the kernel refused while the disk was busy: the kernel keeps
// the disk's old partitions, so the drive letters may no longer match the table. The computer
// list installs the report; it answers whether a computer took it (false with none installed).
#pragma once

#include "platform/hook_slot.h"

using stale_partitions_report = bool (*)();

[[nodiscard]] Platform::HookSlot<stale_partitions_report>& stale_partitions_slot();
