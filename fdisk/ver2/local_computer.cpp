#include "fdisk/ver2/local_computer.h"

#include "fdisk/ver2/ps_manager.h"

namespace Fdisk {

void LocalComputer::Refresh() {
    ClearVolumes();
    GetManager().Refresh(PSManager::kRefreshFull);
}

}  // namespace Fdisk
