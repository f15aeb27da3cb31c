// Fdisk::DM::Plex: one complete copy of a volume's data, made of sub-disks numbered from 0 (the
// columns of a striped or parity layout), with the I/O object its type chose.
// Fdisk::DM::SimplePlex holds the sub-disks as extents on member disks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/plex_io.h"
#include "fdisk/ver2/dm/plex_visitor.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::DM {

class MessageSubject;

class Plex : public IdObject {
public:
    Plex() = default;  // takes a new id
    Plex(const Plex&) = delete;
    Plex& operator=(const Plex&) = delete;
    // Deletes every sub-disk I/O object, then the plex I/O object.
    ~Plex() override;

    virtual void Accept(PlexVisitor& visitor) = 0;

    // Null for a plex type without an I/O object; such a plex is never read or written.
    PlexIO* GetIO() const { return io_.get(); }
    const SubDiskMap& GetSubDisks() const { return subDisks_; }

protected:
    // Deletes the I/O object held before.
    void SetIO(std::unique_ptr<PlexIO> io) { io_ = std::move(io); }
    SubDiskMap& SubDisks() { return subDisks_; }

private:
    std::unique_ptr<PlexIO> io_;
    SubDiskMap subDisks_;
};

// The plexes of a volume by id, walked in id order.
using PlexMap = std::map<uint32_t, std::unique_ptr<Plex>>;

class SimplePlex : public Plex {
public:
    // Reads "PlexTypeName" (required: its absence throws the missing-variable error 0x101B61)
    // and builds the type's I/O object from vars. disks belongs to the device mapper.
    SimplePlex(const NamedVars::VarContainer& vars, const DiskMap* disks);

    void Accept(PlexVisitor& visitor) override { visitor.Visit(this); }

    // Adds an extent of length sectors from start on the member disk diskId (both in that
    // disk's own sectors) to sub-disk subDisk, behind the extents the sub-disk already has; an
    // extent that is not present is failed from the start. The first extent of a sub-disk
    // creates it, reporting to receiver. Throws Fdisk::DM::Error 0x11ADB9 when the member's
    // sector size is not a multiple of 512 bytes, and 0x11ADBB when the extent's length cannot
    // be counted in 512-byte sectors.
    void AddSubDisk(uint32_t subDisk, uint64_t start, uint64_t length, uint32_t diskId,
                    MessageSubject* receiver, bool present);

    const ExtentVector& GetExtents() const { return extents_; }
    const DiskMap* GetDisks() const { return disks_; }

private:
    ExtentVector extents_;
    const DiskMap* disks_;
};

}  // namespace Fdisk::DM
