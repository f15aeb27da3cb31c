// Fdisk::DM::DeviceMapper: what a multi-disk volume (a spanned, striped, mirrored or parity
// dynamic volume, an MD array) is read through: the observers of its messages, its plextor (the
// plexes and the volume I/O object over them) and its own copy of the map of member disks, which
// its plexes and sub-disks read. The mapper is built with the operations of plex_building.h and
// handed on in an owning pointer; the sector device of the volume holds it from then on.
#pragma once

#include <memory>

#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::DM {

class DeviceMapper {
public:
    // Builds, in this order, the empty observer list, the plextor from the volume's variables
    // and the copy of the member disks. A failure on the way undoes what was built and passes on.
    // Destruction goes the other way: member disks, plextor, observers.
    DeviceMapper(const NamedVars::VarContainer& vars, const DiskMap& memberDisks);
    DeviceMapper(const DeviceMapper&) = delete;
    DeviceMapper& operator=(const DeviceMapper&) = delete;

    Plextor& GetPlextor() { return plextor_; }
    const DiskMap& GetMemberDisks() const { return memberDisks_; }
    // Observers register here; sub-disks report their failures to it.
    MessageSubject& GetObservers() { return observers_; }

private:
    MessageSubject observers_;
    Plextor plextor_;
    // Plexes and sub-disks keep its address: it lives, unchanged, as long as they do.
    const DiskMap memberDisks_;
};

// The owning pointer through which a mapper is handed on.
using DeviceMapperPtr = std::unique_ptr<DeviceMapper>;

}  // namespace Fdisk::DM
