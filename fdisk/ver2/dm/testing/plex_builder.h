// Test support: plextors and plexes built from short descriptions, as the mapper's builder will
// build them from a driver's records.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/dm/plextor.h"

namespace Fdisk::DM::Testing {

struct ExtentSpec {
    uint32_t subDisk;
    uint64_t start;
    uint64_t length;
    uint32_t diskId;
    bool present = true;
};

// The variables of a plex of this type; a chunk size of 0 leaves "ChunkSize" out.
NamedVars::VarContainer PlexVars(PlexType type, uint32_t chunk = 0);

// Creates a plex of the plextor from vars and adds the extents in order; returns its id.
uint32_t AddPlex(Plextor& plextor, const NamedVars::VarContainer& vars, const DiskMap* disks,
                 const std::vector<ExtentSpec>& extents, MessageSubject* receiver = nullptr);

// The plex's I/O object, failing the test when it has none.
PlexIO& IoOf(const Plextor& plextor, uint32_t plexId);

// A buffer of count sectors, each filled with its own byte pattern from seed.
std::vector<uint8_t> Pattern(uint64_t sectors, uint32_t seed);

}  // namespace Fdisk::DM::Testing
