// Fdisk::Disk: a disk of the model. It names itself by its id, describes itself through its
// properties and is read and written through its sector device. The disk kinds (the bridged disk
// of the disk administration layer, placeholders for missing members, volumes built by drivers)
// implement it; code that must tell kinds apart visits the disk.
#pragma once

#include <cstdint>
#include <map>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/property_object.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class DiskMissing;

// Visitor over disk kinds; every visit does nothing unless a visitor overrides it.
class DiskVisitor {
public:
    virtual ~DiskVisitor() = default;
    virtual void Visit(DiskMissing& disk) {}
};

class Disk : public IdObject, public PropertyObject {
public:
    // Takes a new id and sets the default disk properties ("SectorSize" 0, "BIOS_NUMBER" 0, an
    // unknown geometry, controller 0/0/0/0, empty names, "NtSerial" and "Ordinal" 0). A kind
    // that knows better overwrites them after construction.
    Disk();
    ~Disk() override = default;

    // Calls the visitor's visit for the disk's own kind.
    virtual void Accept(DiskVisitor& visitor) = 0;
    // The disk's sector device, owned by the disk.
    virtual SimpleDisk* GetSimpleDisk() = 0;
    // Claim and release the disk around an operation that writes to it.
    [[nodiscard]] virtual Error Lock() = 0;
    [[nodiscard]] virtual Error Unlock() = 0;
    // The partitions of the disk were changed underneath it.
    [[nodiscard]] virtual Error Invalidate() { return Error(); }
};

// Disk id to disk; whether the disks are owned depends on the holder.
using DiskMap = std::map<uint32_t, Disk*>;

}  // namespace Fdisk
