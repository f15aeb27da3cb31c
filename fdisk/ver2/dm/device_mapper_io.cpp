/*
 * Serves a piece list through the object's own Io; pieces already transferred stay so when a later
 * one fails.
 */
#include "fdisk/ver2/dm/device_mapper_io.h"

namespace Fdisk::DM {

Error DeviceMapperIO::IoVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                               size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (Error failure = Io(operation, first, pieces[i].buffer, pieces[i].count))
            return failure;
        first += pieces[i].count;
    }
    return Error();
}

}  // namespace Fdisk::DM
