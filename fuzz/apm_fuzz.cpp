// Fuzz target: the Apple partition map (Load, GetLayout, edits on a clone, Write, Load again)
// over a disk in memory.
//
// Input: the disk's first bytes. The disk holds as many 512-byte sectors as block 0's block
// count says, at least the input's and at most 8192 (4 MiB), so that a map cut after its entries
// still describes the disk it lies on.
// The map loads or refuses with one of its codes and writes nothing; a loaded map tiles no block
// twice and stays within the disk and its capacity; an add, a delete, a move and a reorder on a
// clone either succeed or are refused with a map code, leaving the same guarantees; the clone's
// Write touches only the map's own sectors, and only when an edit changed the map, and the disk
// then loads with the clone's entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/applept/apple_partitions.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fuzz_report.h"

namespace {

using Fdisk::ApplePT::ApplePartitionsBase;
using Fdisk::ApplePT::ApplePartitionsSafe;
using Fdisk::ApplePT::MapEntry;
using Fdisk::Testing::MemoryDisk;
namespace Codes = Fdisk::ApplePT::Codes;

constexpr uint64_t kMaxSectors = 8192;

[[noreturn]] void Fail(const std::string& what) {
    FuzzFail("apm", what);
}

bool IsMapCode(uint32_t code) {
    switch (code) {
        case Codes::kNoBlock0:
        case Codes::kMapFull:
        case Codes::kBadBlockSize:
        case Codes::kNoEntrySignature:
        case Codes::kOverlap:
        case Codes::kFirstPosition:
        case Codes::kNoRoom:
        case Codes::kTooLarge:
        case Codes::kNoEntry:
            return true;
        default:
            return false;
    }
}

void CheckLayout(const ApplePartitionsBase& map, uint64_t sectors) {
    std::vector<MapEntry> layout = map.GetLayout();
    if (layout.size() > map.GetCapacity())
        Fail("more entries than the capacity");
    if (map.GetCapacity() >= sectors)
        Fail("the capacity leaves the disk");
    std::sort(layout.begin(), layout.end(),
              [](const MapEntry& a, const MapEntry& b) { return a.GetFirst() < b.GetFirst(); });
    uint64_t cursor = 0;
    for (const MapEntry& e : layout) {
        if (e.GetEnd() > sectors || e.GetEnd() > map.GetBlockCount())
            Fail("an entry leaves the disk");
        if (e.GetFirst() < cursor)
            Fail("entries overlap");
        cursor = std::max<uint64_t>(cursor, e.GetEnd());
    }
}

// Runs an edit; a refusal must carry a map code.
template <typename Edit>
void Try(Edit edit, const char* what) {
    try {
        edit();
    } catch (const Fdisk::ApplePT::Error& error) {
        if (!IsMapCode(error.GetCode()))
            Fail(std::string(what) + " failed with code " + std::to_string(error.GetCode()));
    }
}

size_t Writes(const MemoryDisk& disk, size_t from = 0) {
    size_t writes = 0;
    for (size_t i = from; i < disk.Requests().size(); ++i)
        writes += disk.Requests()[i].operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return writes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > kMaxSectors * 512)
        return 0;
    const uint64_t count =
        uint64_t{data[4]} << 24 | uint64_t{data[5]} << 16 | uint64_t{data[6]} << 8 | data[7];
    const uint64_t inputSectors = (size + 511) / 512;
    const uint64_t sectors =
        std::clamp<uint64_t>(count, std::max<uint64_t>(inputSectors, 2), kMaxSectors);
    MemoryDisk disk(sectors);
    std::copy_n(data, size, disk.Bytes().begin());

    ApplePartitionsSafe map(disk);
    const Fdisk::Error loaded = map.Load();
    if (Writes(disk) != 0)
        Fail("the load wrote");
    if (loaded) {
        if (!IsMapCode(loaded.GetCode()))
            Fail("the load failed with code " + std::to_string(loaded.GetCode()));
        return 0;
    }
    CheckLayout(map, sectors);

    std::unique_ptr<ApplePartitionsBase> clone = map.Clone();
    const std::vector<MapEntry> layout = clone->GetLayout();
    // Add into the largest free entry, delete and move the first partition, reorder the last.
    const MapEntry* largest = nullptr;
    const MapEntry* partition = nullptr;
    for (size_t i = 1; i < layout.size(); ++i) {
        if (Fdisk::ApplePT::IsFree(layout[i])) {
            if (largest == nullptr || layout[i].GetLength() > largest->GetLength())
                largest = &layout[i];
        } else if (partition == nullptr) {
            partition = &layout[i];
        }
    }
    if (largest != nullptr && largest->GetLength() > 2)
        Try(
            [&] {
                clone->AddEntry(Fdisk::ApplePT::MakeEntry(largest->GetFirst() + 1,
                                                          largest->GetLength() / 2, 0x7F,
                                                          Fdisk::ApplePT::kHFS, "fuzz"));
            },
            "the add");
    CheckLayout(*clone, sectors);
    if (partition != nullptr) {
        const uint64_t first = partition->GetFirst();
        const uint64_t length = partition->GetLength();
        Try([&] { clone->Move(first, first + 1, length); }, "the move");
        CheckLayout(*clone, sectors);
        Try([&] { clone->SetNumber(first + 1, clone->GetLayout().size() - 1); }, "the reorder");
        Try([&] { clone->DeleteEntry(first); }, "the delete");
        CheckLayout(*clone, sectors);
    }
    Try([&] { clone->SetNumber(layout.back().GetFirst(), 1); }, "the reorder");
    CheckLayout(*clone, sectors);

    // A clone that every edit left unchanged writes nothing, and its entries stay on the disk as
    // they were, entry counts included; a changed one rewrites every entry with the new count.
    const bool modified = clone->IsModified();
    const size_t before = disk.Requests().size();
    try {
        clone->Write();
    } catch (const Common::Error& error) {
        Fail("the write failed with code " + std::to_string(error.GetCode()));
    }
    const bool rewritten = Writes(disk, before) != 0;
    if (rewritten != modified)
        Fail(modified ? "a changed map wrote nothing" : "an unchanged map wrote");
    for (size_t i = before; i < disk.Requests().size(); ++i) {
        const auto& request = disk.Requests()[i];
        if (request.operation == Fdisk::SimpleDisk::kWrite &&
            (request.first == 0 || request.first + request.count > clone->GetCapacity() + 1))
            Fail("the write left the map's sectors");
    }

    ApplePartitionsSafe again(disk);
    const Fdisk::Error reloaded = again.Load();
    if (reloaded)
        Fail("what the write wrote does not load: code " + std::to_string(reloaded.GetCode()));
    const std::vector<MapEntry> written = clone->GetLayout();
    const std::vector<MapEntry> read = again.GetLayout();
    if (read.size() != written.size())
        Fail("the entries changed in number");
    for (size_t i = 0; i < read.size(); ++i) {
        MapEntry expected = written[i];
        if (rewritten)
            expected.SetMapEntries(static_cast<uint32_t>(written.size()));
        if (read[i].Bytes() != expected.Bytes())
            Fail("entry " + std::to_string(i) + " changed");
    }
    return 0;
}
