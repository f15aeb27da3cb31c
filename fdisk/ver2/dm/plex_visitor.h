// Fdisk::DM::PlexVisitor: tells the plex kinds apart. Simple plexes hold sub-disks of extents;
// a composite plex is made of other volumes and is not built by this layer (the mapper's builder
// makes no plex for a "Composite" description), so its visit exists for the visitors only.
#pragma once

namespace Fdisk::DM {

class SimplePlex;
class CompositePlex;

class PlexVisitor {
public:
    virtual ~PlexVisitor() = default;
    virtual void Visit(SimplePlex* plex) {}
    virtual void Visit(CompositePlex* plex) {}
};

}  // namespace Fdisk::DM
