// Fuzz target: the MBR disk table (Load, GetLayout, Commit) over a disk in memory.
//
// Input: a disk as mbr_input.h describes it.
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
#include "fuzz/mbr_input.h"

namespace {

using Fdisk::Mbr::DiskTable;
using Fdisk::Mbr::Entry;
using Fdisk::Testing::SparseDisk;
using MbrFuzzInput::kHeader;
using MbrFuzzInput::MakeDisk;

[[noreturn]] void Fail(const std::string& what) {
    FuzzFail("mbr", what);
}

// The facts about a partition that a commit must keep. The defaulted comparison covers every
// field, so a changed raw type byte is caught even when type and hidden mode still agree.
struct Partition {
    uint64_t start;
    uint64_t count;
    uint32_t type;
    uint32_t mode;
    uint8_t byte;
    bool operator==(const Partition&) const = default;
};

// Keeps the layout's order, so comparing two results also catches a reordering. Entries without an
// owner are dropped, and a commit may change those freely.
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

// Counts over the disk's whole request log, so a zero is only meaningful before Commit has run on
// that disk.
size_t Writes(const SparseDisk& disk) {
    size_t writes = 0;
    for (const auto& request : disk.Requests())
        writes += request.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return writes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // MakeDisk reads the header bytes unchecked and subtracts kHeader from size, which would wrap
    // for 7 bytes. Exactly 8 zero bytes pass and give a disk of one 512-byte sector with no
    // records.
    if (size < kHeader)
        return 0;
    auto disk = MakeDisk(data, size);
    DiskTable table(*disk);
    // An empty error means success. A refused disk is a valid outcome, provided the table holds no
    // entries and nothing was written.
    if (!table.Load().IsEmpty()) {
        if (!table.GetEntries().empty() || Writes(*disk) != 0)
            Fail("a failed load left entries or wrote");
        return 0;
    }
    // Taken before the commit, as the baseline for the comparison after the reload.
    const std::vector<Entry> layout = table.GetLayout();
    const std::string unsound = Fdisk::Mbr::Testing::CheckLayout(table, layout);
    if (!unsound.empty())
        Fail("layout: " + unsound);
    if (Writes(*disk) != 0)
        Fail("the load wrote");
    // Commit can report failure by a returned error or by a thrown Common::Error; both count as
    // findings.
    try {
        if (!table.Commit().IsEmpty())
            Fail("the commit returned an error");
    } catch (const Common::Error& error) {
        Fail("the commit failed with code " + std::to_string(error.GetCode()));
    }

    // A fresh table sees only what reached the disk, not state left in the first one.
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
    // An entry still dirty straight after loading means the commit did not settle every repair.
    for (const Entry& e : again.GetEntries()) {
        if (e.IsDirty())
            Fail("the committed table still needs repairs at " + std::to_string(e.GetStart()));
    }
    return 0;
}
