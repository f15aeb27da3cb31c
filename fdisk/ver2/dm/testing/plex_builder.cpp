/*
 * Shortens the set-up of plex tests: PlexVars makes the variables, AddPlex creates the plex and
 * fills it with extents, and IoOf fetches the object that carries out its requests. Pattern
 * supplies repeatable data to write and compare.
 */
#include "fdisk/ver2/dm/testing/plex_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Fdisk::DM::Testing {

NamedVars::VarContainer PlexVars(PlexType type, uint32_t chunk) {
    NamedVars::VarContainer vars;
    EXPECT_FALSE(vars.Set(Keys::PlexTypeName, type));
    if (chunk != 0) {
        EXPECT_FALSE(vars.Set(Keys::ChunkSize, chunk));
    }
    return vars;
}

uint32_t AddPlex(Plextor& plextor, const NamedVars::VarContainer& vars, const DiskMap* disks,
                 const std::vector<ExtentSpec>& extents, MessageSubject* receiver) {
    const uint32_t id = plextor.CreatePlex(vars, disks);
    // The reference cast throws std::bad_cast if the plex is not a SimplePlex, so no extent is
    // added to a wrong type.
    auto& plex = dynamic_cast<SimplePlex&>(plextor.GetPlex(id));
    for (const ExtentSpec& e : extents)
        plex.AddSubDisk(e.subDisk, e.start, e.length, e.diskId, receiver, e.present);
    return id;
}

PlexIO& IoOf(const Plextor& plextor, uint32_t plexId) {
    PlexIO* io = plextor.GetPlex(plexId).GetIO();
    if (io == nullptr)
        throw std::logic_error("plex without an I/O object");
    return *io;
}

std::vector<uint8_t> Pattern(uint64_t sectors, uint32_t seed) {
    std::vector<uint8_t> bytes(sectors * kSectorSize);
    // Unsigned wrap-around is intended here. Seed 0 starts from state 1, whose next state is
    // 1103527590, giving 198 as the first byte.
    uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

}  // namespace Fdisk::DM::Testing
