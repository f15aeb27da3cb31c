// The processor's runlists: the file layer's codec, with the processor's error records raised
// for what the codec refuses.
#include "resizer/ntfs/ntfs_runlist.h"

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

// The attribute, when it is non-resident: only those have mapping pairs.
const uint8_t* NonResident(const uint8_t* attribute) {
    // The constructors below call this in their initializer lists, so a resident attribute is
    // refused before the codec's reader is built on it.
    if (attribute[ntfs::attr::kNonResident] == 0) {
        RaiseNtfsFault(NtfsFault::kOnlyNonResidentHasRunlist);
    }
    return attribute;
}

// Folds the codec's step into a loop condition: true for a run, false at the end of the pairs.
// Corruption raises, so a caller can't mistake a damaged list for a short one.
bool Ran(ntfs::PairsStep step) {
    if (step == ntfs::PairsStep::kCorrupt) {
        RaiseRunlistCorrupted();
    }
    return step == ntfs::PairsStep::kRun;
}

}  // namespace

RunlistReader::RunlistReader(uint64_t clusterCount, const uint8_t* attribute)
    : reader_(clusterCount, NonResident(attribute)) {
    if (reader_.Corrupt()) {
        RaiseRunlistCorrupted();
    }
}

bool RunlistReader::Next(uint32_t& lcn, uint32_t& length) {
    return Ran(reader_.Next(lcn, length));
}

CountingRunlist::CountingRunlist(uint64_t clusterCount, const uint8_t* attribute)
    : reader_(clusterCount, NonResident(attribute)) {
    if (reader_.Corrupt()) {
        RaiseRunlistCorrupted();
    }
}

bool CountingRunlist::Next(uint32_t& lcn, uint32_t& length) {
    return Ran(reader_.Next(lcn, length));
}

// The index picks one of the reader's kScales cluster scales; the count is narrowed to 32 bits.
uint32_t CountingRunlist::ReqBlocks(uint32_t index) const {
    if (index >= ntfs::CountingPairsReader::kScales) {
        RaiseNtfsFault(NtfsFault::kInvalidReqBlocksIndex);
    }
    return static_cast<uint32_t>(reader_.Clusters(index));
}

void RunlistWriter::Add(uint32_t lcn, uint32_t length) {
    if (length == 0) {
        RaiseNtfsFault(NtfsFault::kAddEmptyRun);
    }
    // A refusal here is reported as a layout that can't be written in place, not as a damaged
    // volume.
    if (!writer_.Add(lcn, length)) {
        throw NTFSProcessor::FullCopyingRequired();
    }
}

// Not a plain getter: it finishes the codec's writer to learn the size, hence not const.
uint32_t RunlistWriter::Size() {
    uint32_t size = 0;
    if (!writer_.Finish(size)) {
        throw NTFSProcessor::FullCopyingRequired();
    }
    return size;
}

void StoredRunlist::Add(uint32_t vcn, uint32_t lcn, uint32_t length) {
    // The misuse case has no break and relies on its raise not returning; otherwise it would fall
    // into the corruption case.
    switch (table_.Add(vcn, lcn, length)) {
        case ntfs::RunTable::AddRefusal::kNone:
            return;
        case ntfs::RunTable::AddRefusal::kMisuse:
            RaiseNtfsFault(NtfsFault::kInvalidStoredRunlistAdd);
        case ntfs::RunTable::AddRefusal::kPast32Bits:
            // Runs come from checked mapping pairs; an end past 32 bits is a damaged attribute.
            RaiseRunlistCorrupted();
    }
}

void StoredRunlist::Sort() {
    if (!table_.Sort()) {
        RaiseNtfsFault(NtfsFault::kRunlistAlreadySorting);
    }
}

// Sort must have run first; an unsorted table is refused rather than searched.
uint32_t StoredRunlist::ReverseLookup(uint32_t lcn) const {
    if (!table_.Sorted()) {
        RaiseNtfsFault(NtfsFault::kRunlistNotSorting);
    }
    return table_.ReverseLookup(lcn);
}

// Claims factor bits per cluster and raises corruption if a bit is already set, so overlapping
// runs are caught, even within one list. Bits of earlier runs stay set when a later one raises.
void StoredRunlist::Mark(Bitmap& bitmap, uint32_t factor) const {
    for (uint32_t i = 0; i < Count(); ++i) {
        const Item& run = At(i);
        const uint64_t from = uint64_t{factor} * run.lcn;
        // A run's length is the next entry's VCN minus its own, so the last run needs the entry at
        // Count(). With factor 8, LCN 100 and VCNs 0 and 4, the bits are 800 up to but excluding
        // 832.
        const uint64_t to = uint64_t{factor} * (uint64_t{run.lcn} + At(i + 1).vcn - run.vcn);
        // The bound is tested in 64 bits first, so the narrowing casts see only positions within
        // the bitmap.
        if (to > bitmap.Count() || bitmap.FindSet(static_cast<uint32_t>(from), 0,
                                                  static_cast<uint32_t>(to)) != Bitmap::kNone) {
            RaiseRunlistCorrupted();
        }
        bitmap.SetRange(static_cast<uint32_t>(from), static_cast<uint32_t>(to), true);
    }
}

}  // namespace resizer
