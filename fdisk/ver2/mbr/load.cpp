// Loading a disk's table: sector 0, the walk of the chain, the order of the list and the repairs.
#include <algorithm>

#include "common/platform_services.h"
#include "fdisk/ver2/mbr/chain_walker.h"
#include "fdisk/ver2/mbr/disk_table.h"

namespace Fdisk::Mbr {

namespace {
// The runtime's trace of the errors of this driver: error level, no category of its own.
constexpr int kErrorTraceLevel = 4;
constexpr uint32_t kErrorTraceCategory = 0;
}  // namespace

Error DiskTable::Load() {
    try {
        ReadSectorZero();
        entries_.clear();
        std::vector<std::pair<uint64_t, int32_t>> loopLinks;
        {
            ChainWalker walker(*this);
            for (; !walker.AtEnd(); walker.Advance())
                entries_.push_back(walker.Current());
            loopLinks = walker.GetLoopLinks();
        }
        // Sector 0 is reached first, so the holder stays in front; no two entries share a
        // first sector.
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.GetStart() < b.GetStart();
        });
        ClearLoopLinks(loopLinks);
        Repair();
        return Error();
    } catch (const Error& error) {
        entries_.clear();
        return error;
    } catch (const Common::Error& error) {
        entries_.clear();
        trace_text_basic(kErrorTraceLevel, kErrorTraceCategory, error.GetCode(),
                         "Error while working mbr driver");
        return error;
    }
}

void DiskTable::ClearLoopLinks(const std::vector<std::pair<uint64_t, int32_t>>& links) {
    // A link to an EBR that the chain already reached makes the chain a loop (or joins two of
    // its branches) for every other reader of the disk; the chain ends where it looped.
    for (const auto& [ebr, slot] : links) {
        for (size_t i = 1; i < entries_.size(); ++i) {
            if (entries_[i].IsExtended() && entries_[i].GetStart() == ebr) {
                entries_[i].ClearSlot(slot);
                break;
            }
        }
    }
}

}  // namespace Fdisk::Mbr
