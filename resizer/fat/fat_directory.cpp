// Directory conversion (the entries of a directory rewritten for their new place, the root's
// label entry renewed) and the label change that uses it on the volume's own root.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fs_types.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

// Rewrites directories as arrays of 32-byte entries: ConvertDirectory packs the live ones
// together, renumbers their first clusters and, for a root, appends a fresh label entry and zeroes
// the rest. FAT16 keeps its root in rootBuffer, which ReadFixedRoot and WriteFixedRoot convert
// from and fill, while FAT32 refuses both calls because its root is an ordinary cluster chain.
// SetVolumeLabel loads the control structures, sets the new text and then has the type's
// WriteVolumeLabel convert the root in place, write it back and patch the boot sector last.
bool IsDirectoryEntry(const uint8_t* entry) {
    return (entry[11] & 0x18) == 0x10;
}

}  // namespace

// With a map, clusters get their numbers on the target; with a null map they keep their own.
// Source and destination may be the same buffer, since d never overtakes i. Any violated rule
// raises a fault, with the destination possibly half filled.
void FATProcessor::ConvertDirectory(const uint8_t* source, uint64_t sourceCount,
                                    uint8_t* destination, uint64_t destinationCount,
                                    const NumberArray* map, uint64_t mapOffset, bool root) {
    // A subdirectory must begin with the entries "." and "..", both marked as directories; a root
    // has neither.
    if (!root && (sourceCount < 2 || !IsDirectoryEntry(source) ||
                  std::memcmp(source, ".          ", 11) != 0 || !IsDirectoryEntry(source + 32) ||
                  std::memcmp(source + 32, "..         ", 11) != 0)) {
        RaiseFatFault(FatFault::kNonDirectoryAsDirectory);
    }
    const int32_t other = peerType != 0 ? peerType : GetType();
    // If either side is FAT32 the high half of the cluster number is rewritten too, so going to
    // FAT16 clears what FAT32 had stored there. Between two FAT16 volumes those bytes stay as they
    // are.
    const bool highWord = IsFat32() || other == kFsFAT32;
    const bool fat32Destination = map != nullptr ? other == kFsFAT32 : IsFat32();
    uint64_t d = 0;
    auto place = [&](uint64_t from, uint64_t n) {
        if (d + n > destinationCount) {
            RaiseFatFault(FatFault::kNotEnoughSpaceToConvert);
        }
        // The ranges can overlap when converting in place, which rules out memcpy.
        std::memmove(destination + d * 32, source + from * 32, n * 32);
        d += n;
    };
    uint64_t i = 0;
    while (i < sourceCount) {
        const uint8_t* entry = source + i * 32;
        if (entry[0] == 0) {
            break;
        }
        if (entry[0] == 0xE5) {
            ++i;
            continue;
        }
        uint64_t run = 0;
        // This test must precede the label test, as 0x0F contains the 0x08 bit.
        if (entry[11] == 0x0F) {
            run = LongNameEntryCount(entry, sourceCount - i);
            // No valid run starts here, so only this entry is dropped and the next one is examined
            // by itself.
            if (run == 0) {
                ++i;
                continue;
            }
        } else if ((entry[11] & 0x08) != 0) {
            // A root's old label is dropped because the current one is appended after the loop;
            // with a blank label the root ends up without any.
            if (!root) {
                place(i, 1);
            }
            ++i;
            continue;
        }
        place(i, run + 1);
        i += run + 1;
        // The last entry placed is the short one, the only one in a run that holds a cluster and a
        // size.
        uint8_t* out = destination + (d - 1) * 32;
        const uint32_t size = little_endian::GetLe32(out + 28);
        uint32_t value = 0;
        // An empty file gets cluster 0, but a directory records size 0 and still owns clusters.
        if (size != 0 || (out[11] & 0x10) != 0) {
            const int64_t c = GetEntryFirstCluster(out);
            // The ".." of a directory directly below the root refers to the root, which has its
            // own number on the target.
            if (c == -1 || c == rootCluster) {
                value = rootReference;
            } else {
                if (c < 0 || static_cast<uint64_t>(c) >= blockCount ||
                    !usedClusters.Test(static_cast<uint32_t>(c))) {
                    RaiseFatFault(FatFault::kDirectoryBecameCorrupted);
                }
                uint64_t target = static_cast<uint64_t>(c);
                if (map != nullptr) {
                    const int64_t block =
                        GetFirstBlockIndex(int64_t{Compacted(static_cast<uint32_t>(c))}) *
                        splitFactor;
                    const uint32_t stored = map->Get(static_cast<uint32_t>(block + mapOffset));
                    // Map values carry a bias of 3: a stored 10 is index 7 and goes into the entry
                    // as cluster 9. Values below 3 name no target and become UINT32_MAX, which the
                    // range check below refuses together with numbers too large for the FAT type.
                    target = stored >= 3 ? stored - 3 : UINT32_MAX;
                    if (target > (fat32Destination ? 0x0FFFFFEEu : 0xFFF5u)) {
                        RaiseFatFault(FatFault::kInvalidBlockMapValue);
                    }
                }
                // Indexes count from 0, cluster numbers on disk from 2.
                value = static_cast<uint32_t>(target + 2);
            }
        }
        little_endian::PutLe16(out + 26, static_cast<uint16_t>(value));
        if (highWord) {
            little_endian::PutLe16(out + 20, static_cast<uint16_t>(value >> 16));
        }
    }
    if (root && !LabelIsBlank()) {
        // The label needs one place of its own, even after the old label and deleted entries have
        // been squeezed out.
        if (d >= destinationCount) {
            RaiseFatFault(FatFault::kNotEnoughSpaceForLabel);
        }
        uint8_t* label = destination + d * 32;
        std::memset(label, 0, 32);
        std::memcpy(label, volumeLabel, 11);
        for (size_t k = 0; k < 11; ++k) {
            label[k] = label[k] == 0 ? ' ' : label[k];
        }
        label[11] = 0x08;
        const uint32_t stamp = EntryTimestamp();
        const auto date = static_cast<uint16_t>(stamp >> 16);
        const auto time = static_cast<uint16_t>(stamp);
        little_endian::PutLe16(label + 14, time);
        little_endian::PutLe16(label + 16, date);
        little_endian::PutLe16(label + 18, date);
        little_endian::PutLe16(label + 22, time);
        little_endian::PutLe16(label + 24, date);
        ++d;
    }
    if (d < destinationCount) {
        // Zeroes end the directory; after packing in place, the old tail would otherwise be read
        // as duplicate entries.
        std::memset(destination + d * 32, 0, (destinationCount - d) * 32);
    }
}

void FAT16Processor::ReadFixedRoot(uint8_t* buffer, uint64_t entries, const NumberArray* map,
                                   uint64_t mapOffset) {
    ConvertDirectory(rootBuffer.Data(), uint64_t{rootSectors} * 16, buffer, entries, map, mapOffset,
                     true);
}

void FAT16Processor::WriteFixedRoot(const uint8_t* buffer, uint64_t entries) {
    // One sector holds 16 entries, so 512 entries fill 32 sectors. Only rootBuffer is changed
    // here, and its remaining sectors are cleared.
    const uint64_t sectors = std::min<uint64_t>(rootSectors, entries / 16);
    if (rootBuffer.Size() < uint64_t{rootSectors} * 512) {
        ZeroedBuffer(rootBuffer, uint64_t{rootSectors} * 512);
    }
    std::memcpy(rootBuffer.Data(), buffer, sectors * 512);
    std::memset(rootBuffer.Data() + sectors * 512, 0, (rootSectors - sectors) * 512);
}

void FAT32Processor::ReadFixedRoot(uint8_t*, uint64_t, const NumberArray*, uint64_t) {
    RaiseFatFault(FatFault::kRootNotSpecialRead);
}

void FAT32Processor::WriteFixedRoot(const uint8_t*, uint64_t) {
    RaiseFatFault(FatFault::kRootNotSpecialWrite);
}

void FATProcessor::SetVolumeLabel(const FsOptions& options) {
    if (!options.SetVolumeLabel) {
        return;
    }
    ReadControlStructures(1, nullptr);
    uint8_t text[11];
    LabelFromOptions(options, text);
    // The text must be set before WriteVolumeLabel, whose conversion builds the label entry from
    // it.
    SetLabelText(text);
    ResetCancelFlag();
    WriteVolumeLabel(options);
}

void FAT16Processor::WriteVolumeLabel(const FsOptions&) {
    // Refused before the first write, so the volume is untouched when the root has too few places.
    if (uint64_t{rootSectors} * 16 < rootEntryCount) {
        RaiseResizeRequired(kUnableToSetVolumeLabelRecord);
    }
    SectorBuffer root(uint64_t{rootSectors} * 512, sectorSize);
    // The fixed root lies directly before the first data sector.
    const uint64_t first = firstDataSector - rootSectors;
    Read(first, rootSectors, root.Data());
    ConvertDirectory(root.Data(), uint64_t{rootSectors} * 16, root.Data(),
                     uint64_t{rootSectors} * 16, nullptr, 0, true);
    Write(first, rootSectors, root.Data());
    SectorBuffer sector(512, sectorSize);
    Read(0, 1, sector.Data());
    PutLabelInBootSector(sector.Data());
    Write(0, 1, sector.Data());
}

void FAT32Processor::WriteVolumeLabel(const FsOptions&) {
    std::vector<uint32_t> chain;
    for (int64_t c = rootIndex; c >= 0; c = Next(static_cast<uint32_t>(c))) {
        // The bound ends the walk on a chain that loops back into itself.
        if (chain.size() >= LongestChain()) {
            RaiseNotEnoughMemory();
        }
        chain.push_back(static_cast<uint32_t>(c));
    }
    // Three clusters of 4096 bytes give 12288 / 32 = 384 places.
    const uint64_t places = chain.size() * ClusterBytes() / 32;
    if (places < rootEntryCount) {
        RaiseResizeRequired(kUnableToSetVolumeLabelRecord);
    }
    SectorBuffer root(chain.size() * ClusterBytes(), sectorSize);
    ReadChain(chain, root.Data());
    ConvertDirectory(root.Data(), places, root.Data(), places, nullptr, 0, true);
    size_t i = 0;
    while (i < chain.size()) {
        const uint32_t first = ClusterOf(chain[i]);
        size_t k = 1;
        // Neighbouring clusters go out in one write: for 5, 6, 9 the first write covers two
        // clusters, the second takes cluster 9 from the buffer's third cluster.
        while (i + k < chain.size() && ClusterOf(chain[i + k]) == first + k) {
            ++k;
        }
        Write(ClusterSector(first), uint64_t{k} * blockSize, root.Data() + i * ClusterBytes());
        i += k;
    }
    SectorBuffer sector(512, sectorSize);
    Read(0, 1, sector.Data());
    PutLabelInBootSector(sector.Data());
    Write(0, 1, sector.Data());
}

}  // namespace resizer
