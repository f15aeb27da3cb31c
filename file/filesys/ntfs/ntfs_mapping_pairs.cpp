// The 32-bit mapping-pairs reader, its counting variant, the writer and the run table.
#include "file/filesys/ntfs/ntfs_mapping_pairs.h"

#include <algorithm>

#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_run_list.h"

namespace ntfs {

// The reader keeps a pointer into the attribute, which must outlive it. An offset equal to the
// length leaves nothing to read, and the first Next answers kCorrupt.
MappingPairsReader::MappingPairsReader(uint64_t clusterCount, const uint8_t* attribute) noexcept
    : clusterCount_(clusterCount) {
    const uint32_t length = Get<uint32_t>(attribute, attr::kLength);
    const uint32_t pairs = Get<uint16_t>(attribute, attr::kPairsOffset);
    if (pairs <= length) {
        cursor_ = attribute + pairs;
        remaining_ = length - pairs;
    }
}

PairsStep MappingPairsReader::Next(uint32_t& lcn, uint32_t& length) noexcept {
    if (remaining_ == 0) {
        return PairsStep::kCorrupt;
    }
    const uint8_t header = cursor_[0];
    // The cursor stays on the terminator, so further calls answer kEnd again.
    if (header == 0) {
        return PairsStep::kEnd;
    }
    // Header 0x21 means one length byte and two offset bytes, so runSize is 4 and at least 5 bytes
    // must remain.
    const uint32_t lengthSize = header & 0x0F;
    const uint32_t offsetSize = header >> 4;
    const uint32_t runSize = 1 + lengthSize + offsetSize;
    // The run and the byte after it (a terminator at least) lie inside the record.
    if (runSize >= remaining_) {
        return PairsStep::kCorrupt;
    }
    uint64_t clusters = 0;
    if (RunList::ReadValue(cursor_ + 1, lengthSize, 0, clusters) != 0 || clusters == 0 ||
        clusters > 0xFFFFFFFFu) {
        return PairsStep::kCorrupt;
    }
    length = static_cast<uint32_t>(clusters);
    lcn = kNoLcn;
    // No offset bytes means a hole: lcn stays kNoLcn and base_ is kept, so the next offset counts
    // from the last run that had one.
    if (offsetSize != 0) {
        uint64_t sum = 0;
        if (RunList::ReadValue(cursor_ + 1 + lengthSize, offsetSize, base_, sum) != 0 ||
            sum > 0xFFFFFFFFu) {
            return PairsStep::kCorrupt;
        }
        base_ = sum;
        // base_ holds the LCN plus one: 101 stands for cluster 100, and 0 reads as no LCN.
        if (base_ != 0) {
            const uint64_t first = base_ - 1;
            // Subtracting avoids overflow. With 1000 clusters and a run starting at 990, length 10
            // fits and 11 is corrupt.
            if (first >= clusterCount_ || clusterCount_ - first < length) {
                return PairsStep::kCorrupt;
            }
            lcn = static_cast<uint32_t>(first);
        }
    }
    cursor_ += runSize;
    remaining_ -= runSize;
    return PairsStep::kRun;
}

PairsStep CountingPairsReader::Next(uint32_t& lcn, uint32_t& length) noexcept {
    const PairsStep step = MappingPairsReader::Next(lcn, length);
    if (step != PairsStep::kRun) {
        return step;
    }
    const uint64_t end = vcn_ + length;
    // The end may be exactly 2^32, which still leaves the last VCN within 32 bits.
    if (end > (uint64_t{1} << 32)) {
        return PairsStep::kCorrupt;
    }
    if (lcn != kNoLcn) {
        // A cluster of 2^k times the size holds VCNs [c * 2^k, (c + 1) * 2^k): the clusters the
        // run touches at each size, less the one it shares with the previous allocated run.
        uint64_t s = vcn_;
        uint64_t p = previousEnd_;
        uint64_t e = end;
        // At each doubling, starts round down and ends round up. For a run [5, 9) after an
        // allocated run ending at 5, the first size adds 4; then s, p, e are 2, 3, 5 and the
        // doubled size adds 2, as cluster 2 was already counted. Since p never exceeds e, the
        // difference can't go negative.
        for (uint64_t& counter : counters_) {
            counter += e - std::max(s, p);
            s /= 2;
            p = (p + 1) / 2;
            e = (e + 1) / 2;
        }
        // Holes advance vcn_ but not previousEnd_, which marks the end of the last allocated run.
        previousEnd_ = end;
    }
    vcn_ = end;
    return PairsStep::kRun;
}

MappingPairsWriter::MappingPairsWriter(uint32_t limit) : limit_(limit) {
    Reset();
}

void MappingPairsWriter::Reset() {
    output_.assign(1, 0);
    used_ = 0;
    pendingLcn_ = kNoLcn;
    pendingLength_ = 0;
    previousLcn_ = 0;
}

// One run is held back so that neighbours can merge: (100, 5) then (105, 3) become one run of 8,
// and a hole joins a hole. A merged length past 32 bits starts a new run instead.
bool MappingPairsWriter::Add(uint32_t lcn, uint32_t length) {
    if (pendingLength_ != 0 && uint64_t{pendingLength_} + length <= 0xFFFFFFFFu) {
        const bool continues = (lcn == kNoLcn && pendingLcn_ == kNoLcn) ||
                               (lcn != kNoLcn && pendingLcn_ != kNoLcn &&
                                uint64_t{lcn} == uint64_t{pendingLcn_} + pendingLength_);
        if (continues) {
            pendingLength_ += length;
            return true;
        }
    }
    // On failure the held run stays pending and the new one is not taken.
    if (pendingLength_ != 0 && !Flush()) {
        return false;
    }
    pendingLcn_ = lcn;
    pendingLength_ = length;
    return true;
}

bool MappingPairsWriter::Flush() {
    const bool sparse = pendingLcn_ == kNoLcn;
    const Run run{sparse ? -1 : int64_t{pendingLcn_}, 0, pendingLength_};
    // The first EncodeRun call, without a buffer, just measures; the second writes the bytes.
    const uint32_t runBytes = RunList::EncodeRun(run, previousLcn_, nullptr);
    // The extra byte is the terminator. With limit 8 and 4 used, a 3-byte run fits and a 4-byte
    // one is refused before any state changes.
    if (limit_ - used_ < runBytes + 1) {
        return false;
    }
    output_.resize(uint64_t{used_} + runBytes + 1);
    RunList::EncodeRun(run, previousLcn_, output_.data() + used_);
    output_[used_ + runBytes] = 0;
    // Offsets are taken from the last allocated run, so a hole must leave previousLcn_ alone,
    // matching the reader's base_.
    if (!sparse) {
        previousLcn_ = pendingLcn_;
    }
    used_ += runBytes;
    pendingLength_ = 0;
    pendingLcn_ = kNoLcn;
    return true;
}

bool MappingPairsWriter::Finish(uint32_t& size) {
    if (pendingLength_ != 0 && !Flush()) {
        return false;
    }
    size = used_ + 1;
    return true;
}

RunTable::RunTable() {
    Clear();
}

// The table keeps count_ + 1 items: each run's first VCN and LCN, then an end item whose VCN
// closes the last run. Lengths are differences between neighbouring VCNs.
void RunTable::Clear() {
    items_.assign(1, Item{0, kNoLcn});
    items_.reserve(2);
    order_.clear();
    sorted_ = false;
    count_ = 0;
}

RunTable::AddRefusal RunTable::Add(uint32_t vcn, uint32_t lcn, uint32_t length) {
    // Runs must arrive in VCN order without gaps. After Sort the table is closed until Clear,
    // since order_ would no longer match the items.
    if (vcn != EndVcn() || length == 0 || sorted_) {
        return AddRefusal::kMisuse;
    }
    if (uint64_t{vcn} + length > 0xFFFFFFFFu || uint64_t{lcn} + length > 0xFFFFFFFFu) {
        return AddRefusal::kPast32Bits;
    }
    const Item& last = items_[count_ == 0 ? 0 : count_ - 1];
    // A run continues the last one when LCN minus VCN is unchanged: after {0, 100} ending at 5,
    // Add(5, 105, 3) just moves the end to 8.
    const bool continues = count_ != 0 && uint64_t{lcn} == uint64_t{vcn} + last.lcn - last.vcn;
    if (!continues) {
        // The old end item, whose VCN is already this run's start, becomes the run, and a new end
        // item follows.
        items_[count_].lcn = lcn;
        items_.push_back(Item{vcn, kNoLcn});
        ++count_;
    }
    items_[count_].vcn = vcn + length;
    return AddRefusal::kNone;
}

void RunTable::Lookup(uint32_t vcn, uint32_t& lcn, uint32_t& rest) const noexcept {
    // The last item whose VCN is at most vcn, the end item included.
    const auto it = std::upper_bound(items_.begin(), items_.begin() + count_ + 1, vcn,
                                     [](uint32_t v, const Item& item) { return v < item.vcn; });
    // The first item's VCN is 0, so the search never returns the beginning and the subtraction
    // can't wrap. With runs {0, 100}, {5, 200} and end 8, VCN 6 gives LCN 201 and rest 2.
    const uint32_t i = static_cast<uint32_t>(it - items_.begin()) - 1;
    if (i >= count_) {
        lcn = kNoLcn;
        rest = 0;
        return;
    }
    lcn = items_[i].lcn + (vcn - items_[i].vcn);
    rest = items_[i + 1].vcn - vcn;
}

bool RunTable::Sort() {
    if (sorted_) {
        return false;
    }
    // The end item is sorted too; ReverseLookup searches the first count_ entries, relying on
    // kNoLcn sorting after the runs.
    order_.resize(count_ + 1);
    for (uint32_t i = 0; i <= count_; ++i) {
        order_[i] = i;
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [this](uint32_t a, uint32_t b) { return items_[a].lcn < items_[b].lcn; });
    sorted_ = true;
    return true;
}

// On a table with runs, Sort must come first, as order_ is empty until then.
uint32_t RunTable::ReverseLookup(uint32_t lcn) const noexcept {
    if (count_ == 0 || lcn < items_[order_[0]].lcn) {
        return kNoLcn;
    }
    const auto it = std::upper_bound(order_.begin(), order_.begin() + count_, lcn,
                                     [this](uint32_t c, uint32_t i) { return c < items_[i].lcn; });
    const uint32_t i = *(it - 1);
    const uint64_t vcn = uint64_t{lcn} - items_[i].lcn + items_[i].vcn;
    // The end comes from the next item in VCN order, not in sorted order. With runs {0, 200}, {5,
    // 100} and end 8, LCN 102 gives VCN 7, while 103 gives 8 and so kNoLcn.
    return vcn < items_[i + 1].vcn ? static_cast<uint32_t>(vcn) : kNoLcn;
}

}  // namespace ntfs
