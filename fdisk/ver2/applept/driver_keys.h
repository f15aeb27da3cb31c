// The variables the Apple partition-map driver reads from the requests of its operations,
// beside "DiskID" and "PortionID" of the core. Each source that includes this header gets its
// own key objects; keys join by name.
#pragma once

#include <string>

#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/scheme_constants.h"

namespace Fdisk::ApplePT::Keys {

using NamedVars::Key;

// The first block and the count of a partition, in blocks.
static const Key<unsigned long long> Start("Start");
static const Key<unsigned long long> Size("Size");
static const Key<ApplePartitionType> PartitionType("PartitionType");
// The entry's name, 8-bit text of at most 32 bytes.
static const Key<std::string> FriendlyName("FriendlyName");
// The entry's status field.
static const Key<unsigned long> Attributes("Attributes");
// The entry's place in the map order (the map's own entry is at 0).
static const Key<unsigned int> NumberInOrder("NumberInOrder");

}  // namespace Fdisk::ApplePT::Keys
