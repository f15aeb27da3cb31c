// Fdisk::Volume: a volume found on the disks; owned by its computer.
#pragma once

#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/property_object.h"

namespace Fdisk {

class Volume : public IdObject, public PropertyObject {
public:
    Volume() = default;
    ~Volume() override = default;
};

}  // namespace Fdisk
