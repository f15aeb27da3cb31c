// The easy-volume step of the bridge: after the local computer's refresh, the model's GPT
// partitions (other than Microsoft Reserved ones) and its dynamic volumes that are healthy or
// have lost only their redundancy go back to the older layer as easy volumes: a new volume
// handler bound to the volume's single run of a disk, or, for a dynamic volume of several
// pieces, to a composite disk built from a composite volume table, handed to the easy-volume
// holder that already stands for the same volume (same id, same pieces) or to a new one.
#pragma once

#include <cstdint>

#include "common/util/guid.h"
#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/old_fdisk/easy_volume_records.h"
#include "fdisk/ver2/old_fdisk/older_layer.h"

namespace Fdisk {
class Volume;
}  // namespace Fdisk

namespace Fdisk::Old {

// The location visitor of the step: GPT and dynamic-volume locations become easy volumes of
// the easy-volume disk; the other kinds are passed over.
class PortionFillGuid : public LocationVisitor {
public:
    PortionFillGuid(EasyVolumeDisk* disk, uint32_t stageId, uint32_t computerId)
        : disk_(disk), stageId_(stageId), computerId_(computerId) {}

    void Visit(GptLocation& location) override;
    void Visit(LdmLocation& location) override;
    void Visit(MDLocation&) override {}

private:
    EasyVolumeDisk* disk_;
    uint32_t stageId_;
    uint32_t computerId_;
};

// The step for one volume of the local computer: finds its portion through "StageID",
// "ComputerID" and "PortionID" (required) and visits the portion's location. The lookups' errors
// and the refusals of AttachEasyVolume are thrown.
void FillVolumeGuid(Volume& volume, EasyVolumeDisk& disk);

// Hands a volume of count pieces (none: nothing happens) to the easy-volume disk, with a
// composite table when it has several. Pieces pass with their 64-bit first sector and length.
// A single piece whose disk the older layer does not know (0x101B5C), or that does not lie within
// its disk (0x101F40), is refused with an error and a log line before any handler is made.
void AttachEasyVolume(EasyVolumeDisk& disk, const Common::Guid& guid, uint32_t count,
                      const EasyVolumePiece* pieces, const CompositeVolumeTable* table);

}  // namespace Fdisk::Old
