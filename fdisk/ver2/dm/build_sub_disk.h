// Fdisk::DM::BuildSubDisk: carries the description of one sub-disk to the plex that is to hold
// it. A simple plex adds it; the other plex kind is made of volumes, not of sub-disks, and takes
// nothing.
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/plex_visitor.h"

namespace Fdisk::DM {

class MessageSubject;

// One run of sectors on a member disk, as the volume's records describe it.
struct SubDiskDescription {
    uint32_t column = 0;  // the sub-disk's index within its plex
    uint64_t start = 0;   // first sector on the member disk, in the member's own sectors
    uint64_t length = 0;  // in the member's own sectors
    uint32_t diskId = 0;  // the member disk's key in the mapper's member disks
    bool usable = true;   // false for a member that is absent or marked: the run is not read
};

class BuildSubDisk : public PlexVisitor {
public:
    // observers: the observer list of the mapper that holds the plex (not owned), to which the
    // sub-disk reports its failures.
    BuildSubDisk(const SubDiskDescription& description, MessageSubject* observers)
        : description_(description), observers_(observers) {}

    void Visit(SimplePlex* plex) override;

private:
    SubDiskDescription description_;
    MessageSubject* observers_;
};

}  // namespace Fdisk::DM
