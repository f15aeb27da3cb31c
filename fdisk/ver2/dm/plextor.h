// Fdisk::DM::Plextor: a volume of the plex layer, a set of plexes that each hold a complete copy
// of its data, and the volume I/O object over them.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/fast_plextor_io.h"
#include "fdisk/ver2/dm/plex.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::DM {

class Plextor : public IdObject {
public:
    // Takes a new id and reads "VolumeStatus" (0 when absent); starts without plexes.
    explicit Plextor(const NamedVars::VarContainer& vars);
    Plextor(const Plextor&) = delete;
    Plextor& operator=(const Plextor&) = delete;
    // Deletes every plex, then the I/O object.
    ~Plextor() override;

    // Builds a simple plex from vars over the disks (which belong to the device mapper) and
    // returns its id. Errors of the plex's construction pass through; no plex is stored then.
    uint32_t CreatePlex(const NamedVars::VarContainer& vars, const DiskMap* disks);
    // Throws Fdisk::DM::Error 0x11ADBA for an unknown id.
    Plex& GetPlex(uint32_t plexId) const;

    const PlexMap& GetPlexes() const { return plexes_; }
    FastPlextorIO& GetIO() const { return *io_; }

private:
    PlexMap plexes_;
    std::unique_ptr<FastPlextorIO> io_;
};

}  // namespace Fdisk::DM
