// Fuzz target: the MBR disk table (Load, GetLayout, Commit) over a disk in memory.
//
// Input: a header of 8 bytes, then 512-byte records, each the first 512 bytes of one sector (the
// rest of a larger sector is zero).
//   byte 0     bit 0: 4096-byte sectors (else 512); bit 1: a sparse list of sectors (else an image)
//   bytes 1-5  the disk's sectors, 40 bits little-endian (at least what the records need)
//   byte 6     sectors per track; byte 7: highest head
//   records    image: sectors 0, 1, 2, ...; sparse list: a 4-byte little-endian sector number
//              before each record
// The disk loads or refuses with an error and writes nothing; a loaded table's layout is sound,
// its commit does not fail, and the disk then loads again with nothing left to repair and the
// same partitions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/testing/layout_checks.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/fuzz_report.h"

namespace {

using Fdisk::Mbr::DiskTable;
using Fdisk::Mbr::Entry;
using Fdisk::Testing::SparseDisk;

constexpr size_t kHeader = 8;
constexpr size_t kRecord = 512;

[[noreturn]] void Fail(const std::string& what) {
    FuzzFail("mbr", what);
}

uint64_t Little(const uint8_t* bytes, size_t count) {
    return FuzzLittle(bytes, count);
}

struct Partition {
    uint64_t start;
    uint64_t count;
    uint32_t type;
    uint32_t mode;
    uint8_t byte;
    bool operator==(const Partition&) const = default;
};

std::vector<Partition> Partitions(const std::vector<Entry>& layout) {
    std::vector<Partition> partitions;
    for (const Entry& e : layout) {
        if (e.GetOwner() != nullptr)
            partitions.push_back({e.GetStart(), e.GetCount(), e.GetType(),
                                  static_cast<uint32_t>(e.GetHiddenMode()), e.GetRaw().Type()});
    }
    return partitions;
}

std::string Describe(const std::vector<Partition>& partitions) {
    std::string text;
    for (const Partition& p : partitions) {
        text += " {" + std::to_string(p.start) + " " + std::to_string(p.count) + " type " +
                std::to_string(p.type) + " mode " + std::to_string(p.mode) + " byte " +
                std::to_string(p.byte) + "}";
    }
    return text;
}

size_t Writes(const SparseDisk& disk) {
    size_t writes = 0;
    for (const auto& request : disk.Requests())
        writes += request.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return writes;
}

std::unique_ptr<SparseDisk> MakeDisk(const uint8_t* data, size_t size) {
    const bool large = (data[0] & 1) != 0;
    const bool sparse = (data[0] & 2) != 0;
    const size_t step = sparse ? kRecord + 4 : kRecord;
    const size_t records = (size - kHeader + step - 1) / step;
    uint64_t sectors = Little(data + 1, 5);
    if (!sparse && sectors < records)
        sectors = records;
    if (sectors == 0)
        sectors = 1;
    const uint8_t perTrack = data[6];
    const uint8_t maxHead = data[7];
    const uint64_t maxCylinder =
        perTrack == 0 ? 0 : ((sectors - 1) / (uint64_t{maxHead} + 1)) / perTrack;
    auto disk = std::make_unique<SparseDisk>(sectors, large ? 4096 : 512,
                                             Fdisk::Geometry{perTrack, maxHead, maxCylinder});
    const uint8_t* at = data + kHeader;
    const uint8_t* end = data + size;
    for (uint64_t index = 0; at < end; ++index) {
        uint64_t sector = index;
        if (sparse) {
            if (end - at < 4)
                break;
            sector = Little(at, 4);
            at += 4;
        }
        const size_t length = std::min<size_t>(kRecord, end - at);
        if (sector < sectors)
            disk->Put(sector, std::vector<uint8_t>(at, at + length));
        at += length;
    }
    return disk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader)
        return 0;
    auto disk = MakeDisk(data, size);
    DiskTable table(*disk);
    if (!table.Load().IsEmpty()) {
        if (!table.GetEntries().empty() || Writes(*disk) != 0)
            Fail("a failed load left entries or wrote");
        return 0;
    }
    const std::vector<Entry> layout = table.GetLayout();
    const std::string unsound = Fdisk::Mbr::Testing::CheckLayout(table, layout);
    if (!unsound.empty())
        Fail("layout: " + unsound);
    if (Writes(*disk) != 0)
        Fail("the load wrote");
    try {
        if (!table.Commit().IsEmpty())
            Fail("the commit returned an error");
    } catch (const Common::Error& error) {
        Fail("the commit failed with code " + std::to_string(error.GetCode()));
    }

    DiskTable again(*disk);
    const Fdisk::Error reloaded = again.Load();
    if (!reloaded.IsEmpty())
        Fail("what the commit wrote does not load: code " + std::to_string(reloaded.GetCode()));
    const std::vector<Entry> second = again.GetLayout();
    if (!Fdisk::Mbr::Testing::CheckLayout(again, second).empty())
        Fail("layout after the commit: " + Fdisk::Mbr::Testing::CheckLayout(again, second));
    if (Partitions(second) != Partitions(layout))
        Fail("the commit changed the partitions from" + Describe(Partitions(layout)) + " to" +
             Describe(Partitions(second)));
    for (const Entry& e : again.GetEntries()) {
        if (e.IsDirty())
            Fail("the committed table still needs repairs at " + std::to_string(e.GetStart()));
    }
    return 0;
}
