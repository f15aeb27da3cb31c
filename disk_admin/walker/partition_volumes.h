// The handlers that the walker gives the partitions it finds without one: a plain handler, or a
// stub handler on a dynamic or GPT disk whose computer asks for stubs. The volumes make them; the
// computers install the maker when they are set up (install_partition_volumes), so that the
// walker does not depend on the volume kinds.
#pragma once

#include "platform/hook_slot.h"

class holder_volume;

// A new handler with one reference (the caller's): a stub one when stub is set.
using partition_volume_maker = holder_volume* (*)(bool stub);

// The maker in force; none until a computer was set up.
[[nodiscard]] Platform::HookSlot<partition_volume_maker>& partition_volume_slot();
