// The partition-scheme drivers of the program: how the driver factory makes each scheme's driver.
// The program's start-up installs them once, before it builds its first computer; a scheme that
// has no driver yet has no maker and is not run.
#pragma once

#include "fdisk/ver2/driver_factory.h"

namespace Fdisk {

PSDriverMakers SchemeDriverMakers();
// SetDriverMakers(SchemeDriverMakers()).
void InstallSchemeDrivers();

}  // namespace Fdisk
