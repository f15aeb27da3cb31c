// Test support: small scripted partition-scheme drivers.
//
// The table driver stands in for the MBR driver. It reads a tiny scheme of its own from sector 0
// of every whole disk of the raw layer: "TST1", a 32-bit entry count, then entries of start and
// length (64-bit) and type (32-bit) plus 4 spare bytes, all little-endian. It replaces such a
// disk's raw portion by its partitions and free spaces, edits its tables in memory and writes
// them in Commit. The other drivers pass the layer below them through; the MD and dynamic-disk
// ones add one array or volume when their script says so, and the restless one never settles.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::Testing {

inline constexpr uint32_t kDamagedTable = 0x7E1001;
inline constexpr uint32_t kScriptedRefusal = 0x7E1002;

static const NamedVars::Key<unsigned long long> kStartKey("Start");
static const NamedVars::Key<unsigned long long> kSizeKey("Size");
static const NamedVars::Key<unsigned int> kTypeKey("Type");

struct TableEntry {
    uint64_t start = 0;
    uint64_t length = 0;
    uint32_t type = 0;
};

// Sector 0 of a disk that holds the given table.
std::vector<uint8_t> EncodeTable(const std::vector<TableEntry>& entries, uint32_t sectorSize);

struct DriverScript {
    // Table driver.
    bool damagedAsFree = false;   // a damaged table shows its disk as one free space
    bool nameDamagedDisk = true;  // the driver records which disk it could not read
    Error commitError;            // returned by Commit instead of writing
    Error createError;            // returned by CreatePortion
    Error removeError;            // returned by Remove before it writes anything
    Error setDisksError;          // returned by SetDisks, which otherwise is not implemented
    bool throwPlainOnChange = false;
    bool throwPlainOnDelete = false;
    std::vector<uint32_t> commits;  // ids of the drivers that committed
    // The GPT driver takes the id of the MBR driver of its pass, so that two layers collide.
    bool gptTakesMbrId = false;
    uint32_t lastMbrId = 0;
    // Restless driver in place of the Apple driver.
    bool restless = false;
    // MD driver: one array over members on these disks, when not empty: disk id and role each.
    std::vector<std::pair<uint32_t, uint32_t>> mdMembers;
    // Dynamic-disk driver: its groups, and one volume over these disks when not empty.
    std::vector<std::set<uint32_t>> ldmGroups;
    std::vector<uint32_t> ldmVolumeDisks;
    // Every dynamic-disk driver builds one disk of its own when it runs.
    bool ldmBuildsDisk = false;
    // Every driver made, in order: "mbr", "gpt", "apple", "md", "ldm".
    std::vector<std::string> made;
    // The removals the MD and dynamic-disk drivers were asked for, in order: the driver's kind,
    // the ids of the portions given and the two flags of a clear.
    struct Removal {
        std::string driver;
        std::vector<uint32_t> portions;
        bool realOperation = false;
        bool removeCleanup = false;
    };
    std::vector<Removal> removals;
};

// Installs makers of the scripted drivers (and a raw driver) as the program-wide makers.
void InstallScriptedDrivers(DriverScript& script);

// Gives every scheme of the makers that has no maker yet one of the scripted drivers that pass
// the layer below them through unchanged (the MBR slot gets none): the real raw and MBR drivers
// can then run under a manager without the other schemes.
void AddPassThroughDrivers(PSDriverMakers& makers);

}  // namespace Fdisk::Testing
