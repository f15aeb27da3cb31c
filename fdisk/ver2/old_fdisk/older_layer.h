// What the bridge uses of the older disk layer when it hands the model's volumes back to it as
// easy volumes. The older layer is built on top of the model, so it implements these interfaces:
// its disks are Fdisk::Old::OlderDisk, its volume handlers OlderVolHandler and its easy-volume
// disk (the computer's volume pseudo-disk) EasyVolumeDisk.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/old_fdisk/easy_volume_records.h"

namespace Fdisk::Old {

class OlderDisk;

// The older layer's disks over all its computers.
class OlderDisks {
public:
    virtual ~OlderDisks() = default;
    // The disk with the serial id, or null.
    virtual OlderDisk* find_disk(uint32_t serialId) = 0;
    // The disk after the given one over all computers (the first for null); null at the end.
    virtual OlderDisk* next_disk(OlderDisk* disk) = 0;
};

// A volume handler of the older layer: a sector device over one volume that the file layer
// opens. It is counted: whoever holds it holds one reference.
class OlderVolHandler {
public:
    virtual ~OlderVolHandler() = default;
    // Binds the handler to length sectors from first of the disk (both 64-bit); false when it
    // cannot.
    [[nodiscard]] virtual bool attach_range(OlderDisk& disk, uint64_t first, uint64_t length) = 0;
    // Stores the 16-byte volume id.
    virtual void set_volume_id(const uint8_t* id) = 0;
    // Clears bits of the handler's flags.
    virtual void clear_flags(uint32_t bits) = 0;
    // Drops the caller's reference.
    virtual void release_reference() = 0;
};

// The easy-volume disk of the older layer's local computer, with its list of easy-volume
// holders. Holders are named by their holder number.
class EasyVolumeDisk : public virtual OlderDisks {
public:
    // A new volume handler from the computer's mount manager (one reference, the caller's), or
    // null when none is registered.
    virtual OlderVolHandler* new_vol_handler() = 0;
    // Lets the handler bind itself to a composite disk built from the table (a device mapper
    // over the member disks and a disk over it, kept in the computer's list of composite disks)
    // and take the table's volume id. Errors of the plex layer pass on.
    virtual void bind_composite_volume(OlderVolHandler& handler, const uint8_t* guid,
                                       const CompositeVolumeTable& table) = 0;
    // The number of the first easy-volume holder whose id is the 16 bytes and whose pieces are
    // the count pieces given, byte for byte; 0 for none.
    virtual uint32_t find_easy_volume(const uint8_t* id, uint32_t count,
                                      const EasyVolumePiece* pieces) = 0;
    // Gives the holder the handler (taking over the caller's reference; the holder's previous
    // handler is released).
    virtual void set_vol_handler(uint32_t holderNumber, OlderVolHandler* handler) = 0;
    // A new easy-volume holder of the pieces (taken over) and the handler (the caller's
    // reference taken over), whose id is the handler's volume id; answers its number.
    virtual uint32_t add_easy_volume(uint32_t count, std::unique_ptr<EasyVolumePiece[]> pieces,
                                     OlderVolHandler* handler) = 0;
};

}  // namespace Fdisk::Old
