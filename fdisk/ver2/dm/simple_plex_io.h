// Fdisk::DM::SimplePlexIO: a simple or spanned plex. The volume's sector space is that of its
// one sub-disk (which may span several extents on several disks).
#pragma once

#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/plex_io.h"

namespace Fdisk::DM {

class SimplePlexIO : public PlexIO {
public:
    SimplePlexIO(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks, uint32_t plexId);

    // The request goes unchanged to the sub-disk with the lowest index. Its failure fails the
    // plex (status 2, 0x11ADB8); a plex without sub-disks refuses every request (0x11ADB8).
    [[nodiscard]] Error Io(int32_t operation, uint64_t first, void* buffer,
                           uint64_t count) override;
    void Accept(PlexIoVisitor& visitor) override { visitor.Visit(this); }

    const SubDiskMap& GetSubDisks() const { return *subDisks_; }

private:
    const SubDiskMap* subDisks_;  // the plex's
};

}  // namespace Fdisk::DM
