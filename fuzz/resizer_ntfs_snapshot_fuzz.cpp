// Fuzz target: the NTFS check through a volume snapshot. The input is the leading part of a
// 2 MiB volume (the rest reads as zeros) followed by five bytes that choose the snapshot's
// delivery order: an order byte (as asked, seeded random, reversed, nothing) and a 32-bit seed.
// Whatever the order, the outcome must be the one of the check that reads every unit directly:
// the same figures, or an error of the same code (of a damaged volume's codes, where the volume
// holds more than one fault, any: see DamageCode). Where that check and the direct analysis
// both pass, they must agree too. Nothing is ever written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/delivering_snapshot.h"

namespace {

using resizer::Testing::DeliveringSnapshot;

constexpr uint64_t kSectors = 4096;
constexpr size_t kOrderBytes = 5;

struct Outcome {
    uint32_t code = 0;  // 0: passed
    PartitionParameters figures;
};

Outcome Analyse(Fdisk::Testing::MemoryDisk& disk, DeliveringSnapshot* snapshot) {
    Outcome outcome;
    resizer::NTFSProcessor processor;
    Fdisk::SimpleDisk* device = snapshot != nullptr ? static_cast<Fdisk::SimpleDisk*>(snapshot)
                                                    : static_cast<Fdisk::SimpleDisk*>(&disk);
    processor.SetPlacement(device, 512, 0, kSectors, nullptr, nullptr, nullptr);
    try {
        processor.ReadSuperblock();
        if (snapshot != nullptr) {
            processor.PrepareSnapshot();
        } else {
            processor.ReadControlStructures(0, nullptr);
        }
        processor.GetParameters(outcome.figures);
    } catch (const Common::Error& error) {
        outcome.code = error.GetCode();
    }
    return outcome;
}

// The codes of a damaged volume. A volume with two faults may show either of them first, as
// the order in which its units come decides which fault the check meets first; any other code
// (an internal error above all) must not depend on the order.
bool DamageCode(uint32_t code) {
    switch (code) {
        case 0x70016:  // Block bitmap corrupted
        case 0x70018:  // MFT bitmap corrupted
        case 0x70019:  // File record corrupted
        case 0x7001a:  // Invalid file reference
        case 0x7001b:  // Attribute list corrupted
        case 0x7001c:  // Runlist corrupted
        case 0x70025:  // Index corrupted
            return true;
        default:
            return false;
    }
}

// The figures both analyses report.
bool SameFigures(const PartitionParameters& a, const PartitionParameters& b) {
    return a.fsFlags == b.fsFlags && a.fsSize == b.fsSize && a.blockCount == b.blockCount &&
           a.freeBlocks == b.freeBlocks && a.badBlocks == b.badBlocks &&
           a.fileCount == b.fileCount && a.directoryCount == b.directoryCount &&
           a.fileBytes == b.fileBytes && a.HardLinkCount == b.HardLinkCount &&
           a.FreeInodeCount == b.FreeInodeCount && a.JournalSize == b.JournalSize &&
           a.midBackupBoot == b.midBackupBoot &&
           std::equal(std::begin(a.clustersNeeded), std::end(a.clustersNeeded),
                      std::begin(b.clustersNeeded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kOrderBytes) {
        return 0;
    }
    const size_t imageBytes = std::min<size_t>(size - kOrderBytes, kSectors * 512);
    const uint8_t* order = data + size - kOrderBytes;
    uint32_t seed = 0;
    std::memcpy(&seed, order + 1, 4);
    Fdisk::Testing::MemoryDisk disk(kSectors);
    std::memcpy(disk.Bytes().data(), data, imageBytes);

    DeliveringSnapshot none(&disk, DeliveringSnapshot::Order::kNothing);
    const Outcome reference = Analyse(disk, &none);
    DeliveringSnapshot ordered(&disk, static_cast<DeliveringSnapshot::Order>(order[0] % 4), seed);
    const Outcome delivered = Analyse(disk, &ordered);
    if (delivered.code != reference.code &&
        !(DamageCode(delivered.code) && DamageCode(reference.code))) {
        std::fprintf(stderr, "order %u: code %x, read directly: %x\n", order[0] % 4u,
                     delivered.code, reference.code);
        abort();  // the delivery order changed the outcome
    }
    if (reference.code == 0 && !SameFigures(reference.figures, delivered.figures)) {
        abort();
    }
    if (reference.code == 0) {
        const Outcome direct = Analyse(disk, nullptr);
        if (direct.code == 0 && !SameFigures(reference.figures, direct.figures)) {
            abort();  // both analyses passed with different figures
        }
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // the analysis never writes
        }
    }
    return 0;
}
