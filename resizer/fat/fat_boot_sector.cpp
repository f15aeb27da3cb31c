// The FAT boot sector: reading and checking it as each kind does, recognising the boot code it
// carries, and the templates a new boot sector starts from.
#include <cstring>

#include "common/util/little_endian.h"
#include "file/filesys/fat/fat_format.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_boot_templates.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using FatFormat::BootSector;

// Byte strings that name a loader in the boot code, in the order they are searched.
struct LoaderMark {
    uint32_t type;
    const char* text;
};
// The first name found wins, so the order decides when a sector holds several. Names are in
// directory form, eight characters and three of extension padded with spaces, so "NTLDR" takes six
// spaces to reach 11 bytes.
constexpr LoaderMark kLoaderMarks[] = {
    {1, "IO      SYSMSDOS   SYS"},
    {2, "CMLDR      "},
    {3, "NTLDR      "},
    {4, "BOOTMGR    "},
    {5, "PTSDOS  SYS"},
};

// Bytes of the code area compared with the program's boot-manager templates, and searched.
struct CodeArea {
    uint32_t at;
    uint32_t longManager;
    uint32_t shortManager;
    uint32_t searched;
};
// The offsets differ but end at the same sector bytes for both kinds: 62 + 415 = 90 + 387 = 477
// and 62 + 378 = 90 + 350 = 440, where the manager's file name starts, and 62 + 448 = 90 + 420 =
// 510, where the signature starts. Changing one number means changing its partners and the offsets
// in FinishSuperblock.
constexpr CodeArea kCode16 = {62, 415, 378, 448};
constexpr CodeArea kCode32 = {90, 387, 350, 420};

// The two manager templates are compared first and exactly, leaving out the file name that follows
// the code, so a sector that loads another file is still recognised. Only then are the loader
// names searched for, at any position in the code area.
uint32_t DetectLoader(const uint8_t* sector, bool fat32) {
    const CodeArea& area = fat32 ? kCode32 : kCode16;
    const uint8_t* code = sector + area.at;
    // The program's boot manager: its code up to the loader name it carries.
    if (std::memcmp(code, BootTemplate(fat32, kLoaderLongManager) + area.at, area.longManager) ==
        0) {
        return kLoaderLongManager;
    }
    if (std::memcmp(code, BootTemplate(fat32, kLoaderShortManager) + area.at, area.shortManager) ==
        0) {
        return kLoaderShortManager;
    }
    for (const LoaderMark& mark : kLoaderMarks) {
        if (FindBytes(code, area.searched, reinterpret_cast<const uint8_t*>(mark.text),
                      std::strlen(mark.text)) != nullptr) {
            return mark.type;
        }
    }
    return kLoaderNone;
}

void CopyTemplate(uint8_t* sector, bool fat32, uint32_t type) {
    // Type 0 is refused here although BootTemplate has a sector for it. With 1 to 7 let through
    // and 2 turned into 3, the lookup below cannot give null.
    if (type < 1 || type > 7) {
        RaiseFatFault(fat32 ? FatFault::kUnknownOsFat32 : FatFault::kUnknownOsFat16);
    }
    // Type 2 is the NT loader's sector loading "CMLDR" instead.
    std::memcpy(sector, BootTemplate(fat32, type == 2 ? 3 : type), 512);
    if (type != 2) {
        return;
    }
    // Both names have five letters, so each occurrence is replaced in place and no code moves. The
    // last start tried is 507, which ends at the sector's last byte.
    for (size_t i = 0; i + 5 <= 512; ++i) {
        if (std::memcmp(sector + i, "NTLDR", 5) == 0) {
            std::memcpy(sector + i, "CMLDR", 5);
        }
    }
}

bool JumpAndSignatureValid(const uint8_t* sector) {
    const BootSector boot{sector};
    // The mask drops bit 1, so both x86 jumps pass: 0xE9 stays as it is and 0xEB becomes 0xE9.
    return (boot.Jump() & 0xFD) == 0xE9 && boot.Signature() == FatFormat::kSectorSignature;
}

bool ValidClusterSize(uint32_t sectors) {
    // Zero needs its own test, because 0 & (0 - 1) is 0 and would pass as a power of two.
    return sectors != 0 && sectors <= 128 && (sectors & (sectors - 1)) == 0;
}

}  // namespace

const uint8_t* BootTemplate(bool fat32, uint32_t type) {
    static const std::array<uint8_t, 512>* const kTemplates[2][8] = {
        {&kFat16BootSector, &kFat16LoaderSector1, nullptr, &kFat16LoaderSector3,
         &kFat16LoaderSector4, &kFat16LoaderSector5, &kFat16LoaderSector6, &kFat16LoaderSector7},
        {&kFat32BootSector, &kFat32LoaderSector1, nullptr, &kFat32LoaderSector3,
         &kFat32LoaderSector4, &kFat32LoaderSector5, &kFat32LoaderSector6, &kFat32LoaderSector7},
    };
    // The range test must come first, since type indexes the table. Type 2 has a null slot because
    // CopyTemplate derives it from type 3.
    if (type >= 8 || kTemplates[fat32 ? 1 : 0][type] == nullptr) {
        return nullptr;
    }
    return kTemplates[fat32 ? 1 : 0][type]->data();
}

uint32_t FAT16Processor::DetectBootLoader(const uint8_t* sector) const {
    return DetectLoader(sector, false);
}

uint32_t FAT32Processor::DetectBootLoader(const uint8_t* sector) const {
    return DetectLoader(sector, true);
}

void FAT16Processor::GetBootTemplate(uint8_t* sector, uint32_t type) const {
    CopyTemplate(sector, false, type);
}

void FAT32Processor::GetBootTemplate(uint8_t* sector, uint32_t type) const {
    CopyTemplate(sector, true, type);
}

// Runs after the kind's own checks, because it compares the size they computed with the sectors of
// the partition.
void FATProcessor::FinishSuperblock(const uint8_t* sector) {
    if (size > sectorCount) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    std::memset(volumeId, 0, sizeof volumeId);
    // The volume serial number lies at byte 67 in a FAT32 boot sector and at 39 in the older
    // layout, whose parameter block is 28 bytes shorter.
    std::memcpy(volumeId, sector + (IsFat32() ? 67 : 39), 4);
    bootLoaderType = DetectBootLoader(sector);
    // The file name begins right after the bytes DetectLoader compared. For other loaders
    // loaderFileName is left untouched.
    if (bootLoaderType == kLoaderLongManager) {
        std::memcpy(loaderFileName, sector + 477, sizeof loaderFileName);
    } else if (bootLoaderType == kLoaderShortManager) {
        std::memcpy(loaderFileName, sector + 440, sizeof loaderFileName);
    }
}

// The pointer returned points into the caller's buffer and is good only as long as that buffer is.
// The fields are set only after all checks common to both kinds.
const uint8_t* FATProcessor::ReadBootSector(SectorBuffer& buffer) {
    if (sectorSize != 512) {
        RaiseInvalidFileSystem();
    }
    buffer.Allocate(512, sectorSize);
    Read(0, 1, buffer.Data());
    const uint8_t* sector = buffer.Data();
    const BootSector boot{sector};
    if (!JumpAndSignatureValid(sector) || !ValidClusterSize(boot.SectorsPerCluster())) {
        RaiseInvalidFileSystem();
    }
    const uint8_t count = sector[BootSector::kFatCountAt];
    if (boot.ReservedSectors() == 0 || count == 0 || count > 127) {
        RaiseInvalidFileSystem();
    }
    blockSize = boot.SectorsPerCluster();
    reservedSectors = boot.ReservedSectors();
    fatCount = count;
    return sector;
}

void FAT16Processor::ReadSuperblock() {
    SectorBuffer buffer;
    const uint8_t* sector = ReadBootSector(buffer);
    const BootSector boot{sector};
    const uint64_t total =
        boot.TotalSectors16() != 0 ? boot.TotalSectors16() : boot.TotalSectors32();
    // A directory entry has 32 bytes, 16 to a sector, so a multiple of 16 makes the division below
    // exact: 512 entries give 32 sectors.
    if (boot.SectorsPerFat16() == 0 || boot.RootEntries() == 0 || boot.RootEntries() % 16 != 0) {
        RaiseInvalidFileSystem();
    }
    activeFat = 0;
    rootSectors = boot.RootEntries() / 16;
    fatSectors = boot.SectorsPerFat16();
    firstDataSector = GetFirstDataSector();
    // Also keeps the unsigned subtraction below from wrapping.
    if (firstDataSector >= total) {
        RaiseInvalidFileSystem();
    }
    uint64_t clusters = (total - firstDataSector) / blockSize;
    if (clusters < 1 || clusters > 65525) {
        RaiseInvalidFileSystem();
    }
    blockCount = clusters;
    if (GetFATSectorCount() > fatSectors) {
        // The FAT describes fewer clusters than the area holds: only those are used.
        const bool fat12 = IsFat12();
        // A FAT sector holds 1024 / 3 entries of 12 bits or 256 of 16 bits, and the first two
        // entries stand for no cluster. Three sectors give 1022 clusters of FAT12, 20 sectors give
        // 5118 of FAT16.
        blockCount = fat12 ? uint64_t{fatSectors} * 1024 / 3 - 2 : uint64_t{fatSectors} * 256 - 2;
        flags |= 0x40;
        // A 16-bit table cut down this far would have a cluster count in the FAT12 range. 16
        // sectors leave 4094 clusters and pass, 15 leave 3838 and are refused.
        if (!fat12 && blockCount <= 4085) {
            RaiseInvalidFileSystem();
        }
    }
    // Sectors at the end that fill no whole cluster, or that the FAT does not describe, are not
    // part of the size.
    size = firstDataSector + blockCount * blockSize;
    FinishSuperblock(sector);
}

void FAT32Processor::ReadSuperblock() {
    SectorBuffer buffer;
    const uint8_t* sector = ReadBootSector(buffer);
    const BootSector boot{sector};
    const uint64_t total =
        boot.TotalSectors32() != 0 ? boot.TotalSectors32() : boot.TotalSectors16();
    // A zero 16-bit FAT length together with a 32-bit one marks the FAT32 layout.
    if (boot.SectorsPerFat16() != 0 || boot.SectorsPerFat32() == 0) {
        RaiseInvalidFileSystem();
    }
    fatSectors = boot.SectorsPerFat32();
    firstDataSector = GetFirstDataSector();
    if (firstDataSector >= (uint64_t{1} << 32) || firstDataSector >= total) {
        RaiseInvalidFileSystem();
    }
    const uint64_t clusters = (total - firstDataSector) / blockSize;
    // Cluster numbers start at 2, so the highest one allowed is 0x0FFFFFEF, below the bad-cluster
    // mark 0x0FFFFFF7 and the end-of-chain marks.
    if (clusters < 1 || clusters > 0x0FFFFFEE) {
        RaiseInvalidFileSystem();
    }
    blockCount = clusters;
    if (GetFATSectorCount() > fatSectors) {
        // 128 entries of four bytes to a sector, less the two reserved ones: 100 sectors describe
        // 12798 clusters.
        blockCount = uint64_t{fatSectors} * 128 - 2;
        flags |= 0x40;
    }
    size = firstDataSector + blockCount * blockSize;
    const uint32_t root = boot.RootCluster();
    // Tested against the count after it was cut, so a root the FAT does not describe is refused.
    // The test for less than 2 comes first because root - 2 would wrap.
    if (root < 2 || root - 2 >= blockCount) {
        RaiseInvalidFileSystem();
    }
    // Clusters are counted from 0 in memory and from 2 on disk, so the usual root cluster 2
    // becomes 0.
    rootCluster = static_cast<int32_t>(root - 2);
    const uint16_t extended = boot.ExtendedFlags();
    activeFat = extended & 0x0F;
    if (activeFat >= fatCount) {
        RaiseInvalidFileSystem();
    }
    // Bit 7 set means that only the active FAT is kept up to date, so the copies may differ.
    mirrorFats = (extended & 0x80) != 0 ? 0 : 1;
    FinishSuperblock(sector);
    if (boot.Version() != 0) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
}

}  // namespace resizer
