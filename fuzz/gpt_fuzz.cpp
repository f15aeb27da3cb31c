// Fuzz target: the GPT table (Load, GetLayout, edits on a copy, Write, Load again) over a disk in
// memory.
//
// Input: a header of 4 bytes, then records of a 3-byte little-endian block number and up to 512
// bytes: the disk's bytes in blocks of 512, whatever its sector size.
//   byte 0     bit 0: 4096-byte sectors (else 512); bit 1: seal both headers first (their
//              checksums and their arrays' checksums are put right, so that changed fields reach
//              the checks behind the checksums)
//   bytes 1-3  the disk's sectors (at least 64, at most 2 MiB of them)
// The table loads or refuses with kNoTable and writes nothing; a loaded table's layout is sound;
// a move and a create on a copy either succeed or are refused, the copy's Write does not fail and
// touches neither a partition nor sector 0 (the protective MBR), and the disk then loads with the
// copy's entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fuzz_report.h"

namespace {

using Fdisk::Gpt::GptEntry;
using Fdisk::Gpt::GptHeader;
using Fdisk::Gpt::GptPartitions;
using Fdisk::Testing::MemoryDisk;

constexpr size_t kHeader = 4;
constexpr size_t kBlock = 512;
constexpr uint64_t kMaxBytes = 2u << 20;

[[noreturn]] void Fail(const std::string& what) {
    FuzzFail("gpt", what);
}

uint64_t Little(const uint8_t* bytes, size_t count) {
    return FuzzLittle(bytes, count);
}

// Recomputes the checksums of the header at lba and of the array it names, where they can be.
void Seal(MemoryDisk& disk, uint64_t lba) {
    const uint32_t size = disk.GetSectorSize();
    if (lba > disk.GetLastSector())
        return;
    uint8_t* sector = disk.Bytes().data() + lba * size;
    GptHeader header;
    std::copy_n(sector, GptHeader::kSize, header.Bytes().begin());
    const uint64_t bytes = header.GetArrayBytes();
    const uint64_t entry = header.GetEntryLba();
    if (bytes > 0 && bytes <= kMaxBytes && entry <= disk.GetLastSector() &&
        bytes <= (disk.GetLastSector() - entry + 1) * size)
        header.SetArrayCrc(Fdisk::Gpt::Crc32(disk.Bytes().data() + entry * size, bytes));
    std::copy(header.Bytes().begin(), header.Bytes().end(), sector);
    const uint32_t headerSize =
        std::clamp<uint32_t>(header.GetHeaderSize(), GptHeader::kSize, size);
    header.SetHeaderCrc(Fdisk::Gpt::HeaderCrc(sector, headerSize));
    std::copy(header.Bytes().begin(), header.Bytes().end(), sector);
}

size_t Writes(const MemoryDisk& disk) {
    size_t writes = 0;
    for (const auto& request : disk.Requests())
        writes += request.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return writes;
}

void CheckLayout(const GptPartitions& table, const std::vector<GptEntry>& layout) {
    uint64_t cursor = table.GetFirstUsable();
    size_t partitions = 0;
    for (const GptEntry& e : layout) {
        if (e.GetFirstLba() > e.GetLastLba())
            Fail("a record runs backwards");
        if (e.GetFirstLba() < table.GetFirstUsable() || e.GetLastLba() > table.GetLastUsable())
            Fail("a record leaves the usable range");
        if (e.GetFirstLba() < cursor)
            Fail("records overlap");
        cursor = e.GetLastLba() + 1;
        partitions += GptPartitions::IsFreeRecord(e) ? 0 : 1;
    }
    if (partitions != table.GetEntries().size())
        Fail("the layout lost or added partitions");
}

// Whether a request wrote over a partition.
bool WroteOverPartition(const MemoryDisk& disk, size_t from, const std::vector<GptEntry>& entries) {
    for (size_t i = from; i < disk.Requests().size(); ++i) {
        const auto& request = disk.Requests()[i];
        if (request.operation != Fdisk::SimpleDisk::kWrite)
            continue;
        for (const GptEntry& e : entries) {
            if (request.first <= e.GetLastLba() && request.first + request.count > e.GetFirstLba())
                return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader)
        return 0;
    const uint32_t sectorSize = (data[0] & 1) != 0 ? 4096 : 512;
    const uint64_t sectors = std::clamp<uint64_t>(Little(data + 1, 3), 64, kMaxBytes / sectorSize);
    MemoryDisk disk(sectors, sectorSize);
    for (const uint8_t* at = data + kHeader; data + size - at >= 3;) {
        const uint64_t block = Little(at, 3);
        at += 3;
        const size_t length = std::min<size_t>(kBlock, data + size - at);
        if (block < sectors * (sectorSize / kBlock))
            std::copy_n(at, length, disk.Bytes().data() + block * kBlock);
        at += length;
    }
    if ((data[0] & 2) != 0) {
        Seal(disk, 1);
        Seal(disk, sectors - 1);
    }

    GptPartitions table(disk, 1, 0xFFFFFFFF);
    const Fdisk::Error loaded = table.Load();
    if (Writes(disk) != 0)
        Fail("the load wrote");
    if (!loaded.IsEmpty()) {
        if (loaded.GetCode() != Fdisk::Gpt::Codes::kNoTable)
            Fail("the load failed with code " + std::to_string(loaded.GetCode()));
        return 0;
    }
    const std::vector<GptEntry> layout = table.GetLayout();
    CheckLayout(table, layout);

    GptPartitions copy(table);
    try {
        if (!table.GetEntries().empty()) {
            const GptEntry& first = table.GetEntries().front();
            copy.MoveEntry(first.GetUniqueGuid(), first.GetFirstLba() + 1,
                           first.GetLastLba() - first.GetFirstLba() + 1);
        }
    } catch (const Fdisk::Gpt::Error& error) {
        const uint32_t code = error.GetCode();
        if (code != Fdisk::Gpt::Codes::kBadPlace && code != Fdisk::Gpt::Codes::kRequired)
            Fail("the move failed with code " + std::to_string(code));
    }
    try {
        uint64_t start = 0;
        uint64_t length = 0;
        for (const GptEntry& e : copy.GetLayout()) {
            if (GptPartitions::IsFreeRecord(e) && e.GetLastLba() - e.GetFirstLba() + 1 > length) {
                start = e.GetFirstLba();
                length = e.GetLastLba() - e.GetFirstLba() + 1;
            }
        }
        if (length > 0)
            (void)copy.CreateEntry(start, length, Fdisk::Gpt::kBasicDataType, u"fuzz");
    } catch (const Fdisk::Gpt::Error& error) {
        if (error.GetCode() != Fdisk::Gpt::Codes::kArrayFull)
            Fail("the create failed with code " + std::to_string(error.GetCode()));
    }
    CheckLayout(copy, copy.GetLayout());

    const size_t before = disk.Requests().size();
    try {
        copy.Write();
    } catch (const Common::Error& error) {
        Fail("the write failed with code " + std::to_string(error.GetCode()));
    }
    if (WroteOverPartition(disk, before, copy.GetEntries()) ||
        WroteOverPartition(disk, before, table.GetEntries()))
        Fail("the write touched a partition");
    GptEntry sectorZero;
    sectorZero.SetFirstLba(0);
    sectorZero.SetLastLba(0);
    if (WroteOverPartition(disk, before, {sectorZero}))
        Fail("the write touched sector 0");

    GptPartitions again(disk, 1, 0xFFFFFFFF);
    const Fdisk::Error reloaded = again.Load();
    if (!reloaded.IsEmpty())
        Fail("what the write wrote does not load: code " + std::to_string(reloaded.GetCode()));
    if (again.GetEntries().size() != copy.GetEntries().size())
        Fail("the entries changed in number");
    for (size_t i = 0; i < copy.GetEntries().size(); ++i) {
        if (again.GetEntries()[i].Bytes() != copy.GetEntries()[i].Bytes())
            Fail("entry " + std::to_string(i) + " changed");
    }
    if (again.GetFirstUsable() != copy.GetFirstUsable() ||
        again.GetLastUsable() != copy.GetLastUsable())
        Fail("the usable range changed");
    if (copy.IsModified() && again.GetHeader().Bytes() != copy.GetHeader().Bytes())
        Fail("the header read back is not the one written");
    return 0;
}
