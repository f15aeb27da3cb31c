// The variables the dynamic-disk driver reads from its driver properties and from the requests of
// its operations, beside "PortionID", "ComputerID" and "StageID" of the core. Each source that
// includes this header gets its own key objects; keys join by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/util/guid.h"
#include "fdisk/ver2/ldm_vol_type.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk {

// One disk's share of a volume request.
struct LdmOpRequest {
    uint32_t diskId = 0;  // a dynamic disk of the driver's context
    uint64_t amount = 0;  // sectors to use on it
    uint32_t plex = 0;    // handed on to the database unchanged
};

}  // namespace Fdisk

namespace Fdisk::Ldm::Keys {

using NamedVars::Key;

// Deploy and Remove.
static const Key<bool> ImportForeign("ImportForeign");
static const Key<Common::Guid> GroupGuid("GroupGuid");
static const Key<bool> RealOperation("RealOperation");
static const Key<bool> RemoveCleanup("RemoveCleanup");

// The volume requests.
static const Key<bool> BreakMirror("BreakMirror");
static const Key<LdmVolType> VolumeType("VolumeType");
static const Key<unsigned long long> VolumeSize("VolumeSize");
static const Key<unsigned long> StripeSize("StripeSize");
// The partition type recorded in a new volume.
static const Key<unsigned long> Type("Type");
static const Key<std::vector<LdmOpRequest>> OpRequest("OpRequest");
static const Key<std::string> DriveHint("DriveHint");
// The volume a BreakMirror or ChangePortion request is about.
static const Key<unsigned long> Portion("portion");
static const Key<unsigned long> PlexIndex("PlexIndex");
static const Key<unsigned long> StripeIndex("StripeIndex");
static const Key<bool> RemoveMirror("RemoveMirror");
static const Key<bool> AddMirror("AddMirror");
static const Key<bool> ReplaceColumn("ReplaceColumn");
static const Key<bool> ReactivateVolume("ReactivateVolume");
static const Key<bool> ModifyVolumeType("ModifyVolumeType");
static const Key<bool> WindowsLdm("WindowsLdm");

}  // namespace Fdisk::Ldm::Keys
