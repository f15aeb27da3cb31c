// Property keys of volumes besides the identifiers of keys.h: the volume's length.
#pragma once

#include "fdisk/ver2/keys.h"

namespace Fdisk::Keys {

// The volume's length in sectors.
static const Key<unsigned long long> Size("Size");

}  // namespace Fdisk::Keys
