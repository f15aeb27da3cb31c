// Writing a FAT volume's system area: the reserved sectors prepared from the templates, the boot
// sector's fields, FSInfo and the backup, the FAT copies from the chain model and a new root.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_boot_templates.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"

namespace resizer {
namespace {

using little_endian::PutLe16;
using little_endian::PutLe32;

constexpr uint32_t kPiece16 = 126;
constexpr uint32_t kPiece32 = 127;

}  // namespace

// Lays down code only; FillBootSector later writes the volume's fields over the template, so this
// has to run first.
void FATProcessor::PrepareBootArea() {
    usedClusters.Resize(static_cast<uint32_t>(blockCount));
    ZeroedBuffer(bootArea, uint64_t{reservedSectors} * 512);
    uint8_t* sector = bootArea.Data();
    if (bootLoaderType >= 1 && bootLoaderType <= 7) {
        GetBootTemplate(sector, bootLoaderType);
        if (bootLoaderType == kLoaderShortManager) {
            std::memcpy(sector + 440, loaderFileName, sizeof loaderFileName);
        } else if (bootLoaderType == kLoaderLongManager) {
            std::memcpy(sector + 477, loaderFileName, sizeof loaderFileName);
        }
        return;
    }
    // Reached for any loader type outside 1 to 7.
    std::memcpy(sector, BootTemplate(IsFat32(), kLoaderNone), 512);
}

void FAT16Processor::PrepareBootArea() {
    FATProcessor::PrepareBootArea();
    ZeroedBuffer(rootBuffer, uint64_t{rootSectors} * 512);
    // A sector holds 16 entries of 32 bytes, so 32 root sectors make 512 entries.
    FillEmptyRoot(rootBuffer.Data(), uint64_t{rootSectors} * 16);
}

void FAT32Processor::PrepareBootArea() {
    FATProcessor::PrepareBootArea();
    // The caller must make sure that sector at lies inside the reserved area; hence the tests with
    // > before each call.
    auto put = [this](uint32_t at, const uint8_t* code) {
        std::memcpy(bootArea.Data() + uint64_t{at} * 512, code, 512);
    };
    if (reservedSectors > 2) {
        put(2, kFat32SecondStageSector.data());
    }
    // Sector 8 stands to the backup boot sector at 6 as sector 2 stands to sector 0.
    if (reservedSectors > 8) {
        put(8, kFat32SecondStageSector.data());
    }
    if (reservedSectors > 12) {
        // The boot manager's boot sector goes on in its own code sector; every other kind gets
        // the program's.
        put(12, bootLoaderType == kLoaderBootManager ? kFat32BootManagerCodeSector.data()
                                                     : kFat32CodeSector.data());
    }
    // Without a peer the root is the sole used cluster. Its link is stored with 3 added, so 2
    // means -1, the end of the chain, and the limit 3 is usedCount + 2 for one cluster. The base
    // call above must have sized the bitmap already.
    if (peerType == 0) {
        usedClusters.Set(static_cast<uint32_t>(rootCluster), true);
        nextCluster.Resize(1, 3);
        nextCluster.Put(0, 2);  // -1
    }
}

void FATProcessor::Format() {
    PrepareBootArea();
    // Rank and count are taken only now because PrepareBootArea may have set the root cluster's
    // bit, which they would otherwise miss.
    usedRank.Build(usedClusters);
    usedRankBuilt = true;
    usedCount = usedClusters.CountSet(0, Bitmap::kNone);
    WriteFileSystem();
}

void FATProcessor::PutLabelInBootSector(uint8_t* sector) const {
    // Readers take "NO NAME" for a volume without a label; blanks are no valid label there.
    if (LabelIsBlank()) {
        std::memcpy(sector + LabelOffset(), "NO NAME    ", 11);
        return;
    }
    for (size_t i = 0; i < 11; ++i) {
        // Zero bytes in the label become blanks, as the field has a fixed width of 11 and no
        // terminator.
        sector[LabelOffset() + i] = volumeLabel[i] == 0 ? ' ' : volumeLabel[i];
    }
}

// Changes only the fields, leaving the jump and the code of the template as they are. The area
// must have been prepared before.
void FATProcessor::FillBootSector(uint8_t* sector) {
    const bool fat32 = IsFat32();
    little_endian::PutLe16(sector + 11, 512);
    sector[13] = static_cast<uint8_t>(blockSize);
    little_endian::PutLe16(sector + 14, static_cast<uint16_t>(reservedSectors));
    sector[16] = fatCount;
    sector[21] = 0xF8;
    // Without a disk there is no geometry to report, so the word is zero.
    little_endian::PutLe32(sector + 24, disk != nullptr ? GeometryWord() : 0);
    little_endian::PutLe32(sector + 28, hiddenSectors);
    little_endian::PutLe32(sector + 32, static_cast<uint32_t>(size));
    // FAT32 inserts 28 bytes of its own fields, which moves the common tail from offset 36 to 64.
    const uint32_t extended = fat32 ? 64 : 36;
    if (fat32) {
        // Readers recognise FAT32 by these zeros and then take the sizes from the 32-bit fields.
        little_endian::PutLe16(sector + 17, 0);
        little_endian::PutLe16(sector + 19, 0);
        little_endian::PutLe16(sector + 22, 0);
        little_endian::PutLe32(sector + 36, fatSectors);
        little_endian::PutLe16(sector + 40, 0);
        little_endian::PutLe16(sector + 42, 0);
        // rootCluster counts from zero while numbers on disk start at 2, so index 0 is written as
        // 2.
        little_endian::PutLe32(sector + 44, static_cast<uint32_t>(rootCluster + 2));
        little_endian::PutLe16(sector + 48, 1);
        // The backup is announced only if sectors 6 to 8 all exist.
        little_endian::PutLe16(sector + 50, reservedSectors >= 9 ? 6 : 0);
    } else {
        const auto& self = static_cast<const FAT16Processor&>(*this);
        little_endian::PutLe16(sector + 17, static_cast<uint16_t>(self.rootSectors * 16));
        // 65535 sectors still fit here; from 65536 on the field is zero and readers use the 32-bit
        // size at offset 32.
        little_endian::PutLe16(sector + 19, size <= 0xFFFF ? static_cast<uint16_t>(size) : 0);
        little_endian::PutLe16(sector + 22, static_cast<uint16_t>(fatSectors));
    }
    sector[extended] = 0x80;
    sector[extended + 1] = 0;
    sector[extended + 2] = 0x29;
    std::memcpy(sector + extended + 3, volumeId, 4);
    if (labelPresent != 0) {
        PutLabelInBootSector(sector);
    }
    // The limit of 4085 has to agree with GetFATSectorCount, which picks the entry width by the
    // same number.
    const char* type = fat32 ? "FAT32   " : blockCount <= 4085 ? "FAT12   " : "FAT16   ";
    std::memcpy(sector + extended + 18, type, 8);
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

// Builds the empty root through the ordinary directory conversion, given no source entries.
void FATProcessor::FillEmptyRoot(uint8_t* buffer, uint64_t entries) {
    ConvertDirectory(nullptr, 0, buffer, entries, nullptr, 0, true);
}

// Walks the clusters in ascending order and advances through nextCluster in step with the used
// ones. Every sector of the copy is written, including the zero sectors behind the last entry.
void FATProcessor::WriteFATCopy(uint32_t copy, uint32_t bits) {
    const uint32_t piece = bits == 32 ? kPiece32 : kPiece16;
    const uint64_t perPiece = uint64_t{piece} * 512 * 8 / bits;
    const uint32_t endOfChain = bits == 12 ? 0xFFF : bits == 16 ? 0xFFFF : 0x0FFFFFFF;
    const uint32_t bad = bits == 12 ? 0xFF7 : bits == 16 ? 0xFFF7 : 0x0FFFFFF7;
    // The low byte repeats the media byte 0xF8 that FillBootSector puts at offset 21.
    const uint32_t first0 = bits == 12 ? 0xFF8 : bits == 16 ? 0xFFF8 : 0xFFFFFFF8;
    const uint32_t first1 = bits == 12 ? 0xFFF : bits == 16 ? 0xFFFF : 0xFFFFFFFF;
    const uint64_t firstSector = reservedSectors + uint64_t{copy} * fatSectors;
    SectorBuffer buffer(uint64_t{piece} * 512, sectorSize);
    uint8_t* bytes = buffer.Data();
    auto put = [&](uint64_t local, uint32_t value) {
        if (bits == 32) {
            little_endian::PutLe32(bytes + local * 4, value);
        } else if (bits == 16) {
            little_endian::PutLe16(bytes + local * 2, static_cast<uint16_t>(value));
        } else if ((local & 1) == 0) {
            // A 12-bit entry shares a byte with its neighbour, whose four bits must survive. Entry
            // 0 as 0xFF8 gives F8 0F; entry 1 as 0xFFF then turns this into F8 FF FF.
            uint8_t* at = bytes + local * 3 / 2;
            const uint16_t word = little_endian::GetLe16(at);
            little_endian::PutLe16(at, static_cast<uint16_t>((word & 0xF000) | (value & 0x0FFF)));
        } else {
            uint8_t* at = bytes + (local * 3 - 1) / 2;
            const uint16_t word = little_endian::GetLe16(at);
            little_endian::PutLe16(at,
                                   static_cast<uint16_t>((word & 0x000F) | (value & 0x0FFF) << 4));
        }
    };
    // Declared outside the loop because the compacted index runs on from one piece to the next.
    uint32_t compacted = 0;
    uint64_t entry = 0;
    for (uint64_t done = 0; done < fatSectors; done += piece, entry += perPiece) {
        const uint64_t n = std::min<uint64_t>(piece, fatSectors - done);
        // Clears what the previous piece left behind. Free clusters are skipped below and rely on
        // this zero, as does the merging of 12-bit entries.
        std::memset(bytes, 0, n * 512);
        if (done == 0) {
            put(0, first0);
            put(1, first1);
        }
        const uint64_t end = std::min<uint64_t>(entry + perPiece, blockCount + 2);
        for (uint64_t i = std::max<uint64_t>(entry, 2); i < end; ++i) {
            const auto cluster = static_cast<uint32_t>(i - 2);
            if (!usedClusters.Test(cluster)) {
                continue;
            }
            const int64_t next = compacted < nextCluster.Count() ? Next(compacted) : kFree;
            ++compacted;
            uint32_t value;
            if (next >= 0) {
                // Links are compacted indexes and must be turned back into real clusters. With
                // clusters 0, 1 and 5 in use, link 2 becomes cluster 5 and is written as 7.
                const uint32_t target = ClusterOf(static_cast<uint32_t>(next));
                // Stops before a link beyond the volume reaches the disk; pieces finished earlier
                // have already been written.
                if (target >= blockCount) {
                    RaiseFatFault(bits == 32 ? FatFault::kInvalidFat32ClusterValue
                                             : FatFault::kInvalidFat16ClusterValue);
                }
                value = target + 2;
            } else if (next == kEndOfChain) {
                value = endOfChain;
            } else {
                value = bad;
            }
            put(i - entry, value);
        }
        Write(firstSector + done, n, bytes);
        // A 32-bit FAT can take many pieces, so progress is reported for each; the narrower ones
        // report once per copy.
        if (bits == 32) {
            ReportProgress();
        }
    }
    if (bits != 32) {
        ReportProgress();
    }
}

void FAT16Processor::WriteFileSystem() {
    ReportProgress();
    FillBootSector(bootArea.Data());
    Write(0, reservedSectors, bootArea.Data());
    for (uint32_t copy = 0; copy < fatCount; ++copy) {
        WriteFAT16Copy(copy);
    }
    // The fixed root ends where the data area begins, so its start is found by counting back from
    // there.
    Write(firstDataSector - rootSectors, rootSectors, rootBuffer.Data());
    ReportProgress();
    VerifyCopiedCount();
}

void FAT32Processor::WriteFileSystem() {
    ReportProgress();
    uint8_t* area = bootArea.Data();
    FillBootSector(area);
    // FSInfo occupies sector 1 and is left out if only the boot sector is reserved. It is cleared
    // first so that no stale bytes remain between its fields.
    if (reservedSectors >= 2) {
        uint8_t* info = area + 512;
        std::memset(info, 0, 512);
        little_endian::PutLe32(info, 0x41615252);
        little_endian::PutLe32(info + 484, 0x61417272);
        little_endian::PutLe32(info + 488, static_cast<uint32_t>(freeBlocks));
        little_endian::PutLe32(info + 492, 0);
        info[510] = 0x55;
        info[511] = 0xAA;
    }
    // The backups are copied only after the boot sector and FSInfo are complete; taken earlier
    // they would hold the bare template.
    if (reservedSectors >= 7) {
        std::memcpy(area + 6 * 512, area, 512);
    }
    if (reservedSectors >= 8) {
        std::memcpy(area + 7 * 512, area + 512, 512);
    }
    Write(0, reservedSectors, area);
    for (uint32_t copy = 0; copy < fatCount; ++copy) {
        WriteFAT32Copy(copy);
    }
    // Writes the contents of the one cluster that PrepareBootArea marked under the same condition.
    // A cluster of 4096 bytes takes 128 entries.
    if (peerType == 0) {
        SectorBuffer root;
        ZeroedBuffer(root, ClusterBytes());
        uint8_t* data = root.Data();
        FillEmptyRoot(data, ClusterBytes() / 32);
        Write(ClusterSector(static_cast<uint32_t>(rootCluster)), blockSize, data);
    }
    ReportProgress();
    VerifyCopiedCount();
}

// Does nothing when sector 6 is not reserved, as the write would land in the first FAT. The sector
// goes through a buffer of its own built for the disk's sector size.
void FAT32Processor::WriteBackupBootSector(const uint8_t* sector) {
    if (reservedSectors < 7) {
        return;
    }
    SectorBuffer copy(512, sectorSize);
    std::memcpy(copy.Data(), sector, 512);
    Write(6, 1, copy.Data());
}

}  // namespace resizer
