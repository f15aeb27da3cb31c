// The variables the MBR driver reads from the requests of its operations. Each source that
// includes this header gets its own key objects; keys join by name.
#pragma once

#include "fdisk/ver2/mbr/hidden_mode.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::Mbr::Keys {

using NamedVars::Key;

// The first sector and the count of a partition, in sectors.
static const Key<unsigned long long> Start("Start");
static const Key<unsigned long long> Size("Size");
// An MBR partition-type byte.
static const Key<unsigned long> Type("Type");
// A primary partition (true) or a logical one.
static const Key<bool> PrimaryFlag("PrimaryFlag");
// Whether a new partition's first sector moves to the next track start (default true).
static const Key<bool> BeginAligned("BeginAligned");
static const Key<HiddenMode> HiddenFlag("HiddenFlag");

}  // namespace Fdisk::Mbr::Keys
