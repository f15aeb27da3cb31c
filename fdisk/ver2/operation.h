// The disk model's partition operations. Each does its whole work in its constructor and throws
// on failure: it locks the disks the portion lies on, has the partition-scheme manager change the
// portion through its driver, and unlocks them again.
#pragma once

#include <cstdint>

#include "fdisk/ver2/named_vars.h"

namespace Fdisk::Operation {

using Params = NamedVars::VarContainer;

// Creates a partition in the free space named by "PortionID".
class Create {
public:
    explicit Create(const Params& params);
    virtual ~Create() = default;
    // The portion the driver made.
    uint32_t GetPortionId() const { return portionId_; }

private:
    uint32_t portionId_ = 0;
};

// Deletes the partition named by "PortionID".
class Delete {
public:
    explicit Delete(const Params& params);
    virtual ~Delete() = default;
};

// Changes the partition named by "PortionID" (the keys of the change are the driver's).
class Change {
public:
    explicit Change(const Params& params);
    virtual ~Change() = default;
};

// Removes every scheme from the disk named by "DiskID" and rebuilds the layers.
class ClearDisk {
public:
    explicit ClearDisk(const Params& params);
    virtual ~ClearDisk() = default;
};

}  // namespace Fdisk::Operation
