// LdmRecord: one record of a disk group's LDM database (a volume, a component or plex, a
// partition or subdisk, a disk, the disk group itself), unpacked from and packed into its VBLK
// fragments, with its links in the group's record list and record tree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/error.h"

namespace Fdisk {

enum LdmRecordType : uint8_t {
    kLdmVolumeRecord = 1,
    kLdmComponentRecord = 2,
    kLdmPartitionRecord = 3,
    kLdmDiskRecord = 4,
    kLdmDiskGroupRecord = 5,
};

// Record fields of each type, in their order on disk. The optional fields are named after the
// flag bit that marks them; the database layer copies them through.
struct LdmVolumeFields {
    std::string typeText;  // "gen" or "raid5"
    std::string text2;
    std::array<uint8_t, 14> state{};  // "ACTIVE", NUL-padded
    uint8_t typeByte = 0;
    uint32_t volumeNumber = 0;
    uint32_t flags = 0;
    uint32_t components = 0;
    uint64_t commitId = 0;
    uint64_t secondId = 0;
    uint64_t size = 0;
    uint64_t further = 0;
    uint32_t partitionType = 0;      // version 4 on
    std::array<uint8_t, 16> guid{};  // version 5 on
    uint64_t opt08 = 0, opt20 = 0, opt40 = 0, opt80 = 0;
    uint32_t opt10 = 0;
    std::string driveHint;            // flag 0x02
    std::array<uint8_t, 16> opt01{};  // flag 0x01
};

struct LdmPlexFields {
    std::string state;
    uint8_t layout = 0;  // 1 striped, 2 concatenated, 3 RAID-5
    uint32_t flags = 0;
    uint32_t subdisks = 0;
    uint64_t commitId = 0;
    uint64_t second = 0;
    uint64_t parentId = 0;
    uint64_t further = 0;
    uint64_t stripeSize = 0;  // flag 0x10
    uint32_t columns = 0;     // flag 0x10
    uint64_t opt20 = 0;
    std::array<uint8_t, 16> opt40{};
    uint64_t opt80 = 0;
};

struct LdmSubdiskFields {
    uint32_t flags = 0;
    uint64_t logCommitId = 0;
    uint64_t start = 0;  // relative to the public region's start
    uint64_t volumeOffset = 0;
    uint64_t size = 0;
    uint64_t parentId = 0;
    uint64_t diskId = 0;
    uint32_t column = 0;  // flag 0x08
    uint64_t opt10 = 0, opt20 = 0, opt40 = 0, opt02 = 0, opt80 = 0, opt80b = 0;
};

struct LdmDiskFields {
    std::string guidText;             // version 3, or derived from guid in version 4
    std::array<uint8_t, 16> guid{};   // version 4
    std::array<uint8_t, 16> guid2{};  // version 4
    std::string text2;
    uint32_t flags = 0;
    uint64_t commitId = 0;
};

struct LdmGroupFields {
    std::string guidText;
    std::array<uint8_t, 16> guid{};
    std::array<uint8_t, 16> guid2{};
    uint32_t field = 0;
    uint64_t commitId = 0;
    uint32_t configCopies = 0;  // flag 0x08
    uint32_t logCopies = 0;     // flag 0x08
    uint64_t opt20 = 0;         // flag 0x20
    uint64_t opt01 = 0;         // flag 0x01
};

class LdmRecord {
public:
    static constexpr uint32_t kFragmentSize = 128;
    static constexpr uint32_t kStreamStart = 0x18;
    // Characters kept of the texts, by field.
    static constexpr size_t kNameChars = 31;

    // Reads the record from its fragment buffer. Fails (and keeps nothing it read) when the
    // type is unknown, the version is not one the type accepts, or a field is malformed: a
    // number longer than 8 bytes, a value too large for its field, or any field that runs past
    // the data length or the fragments.
    [[nodiscard]] Error Unpack();
    // Sets the flag bits of the optional fields that are not zero and raises a volume's version
    // for its partition type and GUID; then the number of fragments the record takes.
    uint32_t Size();
    // Sizes the record, makes the buffer that many fragments (keeping their headers) and writes
    // offsets 0x10 to 0x17 and the fields from 0x18.
    void Pack();

    // The number after the first '-' of a plex's name (its digits; other characters skipped).
    uint32_t PlexNumber() const;

    // List and tree links; the group owns the records.
    LdmRecord* next = nullptr;
    LdmRecord* parent = nullptr;   // the volume of a plex, the plex of a subdisk
    LdmRecord* parent2 = nullptr;  // the disk record of a subdisk
    uint32_t childCount = 0;
    LdmRecord* firstChild = nullptr;
    LdmRecord* sibling = nullptr;   // under the parent
    LdmRecord* sibling2 = nullptr;  // under the second parent

    uint64_t objectId = 0;
    std::string displayName;
    uint8_t recordType = 0;

    // The unpacked record.
    uint8_t type = 0;
    uint8_t version = 0;
    uint32_t flags = 0;
    uint64_t id = 0;
    std::string name;
    LdmVolumeFields volume;
    LdmPlexFields plex;
    LdmSubdiskFields subdisk;
    LdmDiskFields disk;
    LdmGroupFields group;

    // The packed form: fragments × 128 bytes with their VBLK headers.
    std::vector<uint8_t> buffer;
    uint32_t fragments = 0;
    uint32_t position = 0;
    uint32_t dataLength = 0;

    uint64_t handle = 0;
    bool scratch = false;
    uint32_t importState = 0;  // 0 none, 1 disk being imported now, 2 placeholder disk record
    bool deletion = false;
};

}  // namespace Fdisk
