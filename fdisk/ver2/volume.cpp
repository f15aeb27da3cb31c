#include "fdisk/ver2/volume.h"

#include "fdisk/ver2/volume_keys.h"

namespace Fdisk {

Volume::Volume(int32_t kind) : kind_(kind) {
    (void)GetVars().Set(Keys::Size, 0ull);
}

Volume::Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId, int32_t kind)
    : kind_(kind) {
    // A fresh container cannot refuse a write; the results carry nothing to act on.
    NamedVars::VarContainer& vars = GetVars();
    (void)vars.Set(Keys::StageID, static_cast<unsigned long>(stageId));
    (void)vars.Set(Keys::ComputerID, static_cast<unsigned long>(computerId));
    (void)vars.Set(Keys::PortionID, static_cast<unsigned long>(portionId));
    (void)vars.Set(Keys::Size, 0ull);
}

Error Volume::SetKind(int32_t kind) {
    kind_ = kind;
    return Error();
}

Error Volume::SetStatus(int32_t status) {
    status_ = status;
    return Error();
}

}  // namespace Fdisk
