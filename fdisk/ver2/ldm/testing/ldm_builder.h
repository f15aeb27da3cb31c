// Test support: lays out dynamic disks (one disk group over one to four image files) from the
// declared LDM structures and the record codec. MBR disks get their 0x42 partition from sfdisk,
// GPT disks their LDM metadata and data partitions from sgdisk; then each disk's private region
// is written: PRIVHEAD copies, TOCBLOCKs, VMDB, the VBLK slots of every record and KLOG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/ldm/ldm_record.h"

namespace Fdisk::Ldm::Testing {

struct SubdiskSpec {
    size_t disk;     // index of the disk in the set
    uint64_t start;  // relative to the disk's public region
    uint64_t size;
    uint64_t volumeOffset = 0;
    uint32_t column = 0;
};

struct PlexSpec {
    uint8_t layout = 2;  // 1 striped, 2 concatenated, 3 RAID-5
    uint64_t stripeSize = 0;
    uint32_t columns = 0;
    std::vector<SubdiskSpec> subdisks;
};

struct VolumeSpec {
    std::string name;
    bool raid5 = false;
    uint64_t size = 0;
    std::vector<PlexSpec> plexes;
    std::string driveHint;  // long hints make multi-fragment records
};

struct BuiltDisk {
    std::string path;
    uint64_t sectors = 0;
    bool gpt = false;
    std::string diskGuid;
    std::string recordName;
    uint64_t recordId = 0;
    uint64_t privateStart = 0, privateSize = 0, publicStart = 0, publicSize = 0;
};

class DynamicDiskSet {
public:
    // GUIDs are numbered from guidBase + 1, so that sets of one test can be told apart.
    explicit DynamicDiskSet(std::string groupName = "TESTPC-Dg0", uint32_t guidBase = 0);

    // Labels a new image (which must exist with its size) and adds it to the group.
    size_t AddMbrDisk(const std::string& path, uint64_t sectors);
    size_t AddGptDisk(const std::string& path, uint64_t sectors);
    void AddVolume(const VolumeSpec& volume);
    // Writes every disk's database.
    void Write();

    std::string groupName;
    std::string groupGuid;
    std::string hostGuid;
    std::vector<BuiltDisk> disks;
    std::vector<VolumeSpec> volumes;
    // The records as written (packed, with their fragment headers), and their first slots.
    std::vector<LdmRecord> records;
    std::vector<uint32_t> firstSlots;
    uint64_t sequence = 1;
    uint16_t vmdbState = 1;

private:
    void MakeRecords();
    void WriteDisk(const BuiltDisk& disk);
    uint32_t guidCounter_ = 0;
    std::string NextGuid();
};

// The input of the fuzz target "ldm" for a disk image: the disk's size, then each sector that
// holds something (sectors of empty VBLK slots left out), sectors from the private region's start
// on addressed from the disk's end.
std::string FuzzSeed(const std::string& path, uint64_t sectors, uint64_t privateStart);

// A few bytes at a byte offset of a file.
void PatchFile(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);

}  // namespace Fdisk::Ldm::Testing
