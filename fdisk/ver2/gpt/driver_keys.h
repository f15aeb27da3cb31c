// The variables the GPT driver reads from the requests of its operations, beside "DiskID",
// "PortionID", "Start" and "Size" of the core and the MBR driver. Each source that includes this
// header gets its own key objects; keys join by name.
#pragma once

#include "common/ustring.h"
#include "common/util/guid.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::Gpt::Keys {

using NamedVars::Key;

static const Key<Common::Guid> PartitionType("PartitionType");
static const Key<UString> FriendlyName("FriendlyName");
// The partition's required attribute (bit 0).
static const Key<bool> FlagPartitionAsHardwarePart("FlagPartitionAsHardwarePart");

}  // namespace Fdisk::Gpt::Keys
