// The runlists of the NTFS processor: the mapping-pairs reader (RunlistReader), its counting
// variant (CountingRunlist), the mapping-pairs writer (RunlistWriter) and the in-memory run table
// (StoredRunlist) that holds the MFT's own runs. Cluster numbers and VCNs are 32-bit here: a
// runlist that needs more bits reads as corrupt.
#pragma once

#include <cstdint>
#include <vector>

#include "resizer/base/bitmap.h"

namespace resizer {

inline constexpr uint32_t kSparseLcn = 0xFFFFFFFFu;

// Reads the mapping pairs of one non-resident attribute record. The record must have passed
// the record reader's header check (its mapping pairs lie inside its length).
class RunlistReader {
public:
    // clusterCount bounds every run. A resident attribute is an internal error.
    RunlistReader(uint64_t clusterCount, const uint8_t* attribute);
    // False at the end; otherwise the next run (lcn kSparseLcn for a sparse one). Malformed
    // pairs and runs outside the volume raise "Runlist corrupted".
    [[nodiscard]] bool Next(uint32_t& lcn, uint32_t& length);

protected:
    uint64_t clusterCount_;
    const uint8_t* attribute_;
    const uint8_t* cursor_;
    uint32_t remaining_;
    uint64_t base_ = 1;  // the last run's LCN + 1
};

// A reader that also counts, for the cluster sizes of 1 to 128 times the current one, the
// distinct clusters that the attribute's allocated VCN ranges touch.
class CountingRunlist : public RunlistReader {
public:
    CountingRunlist(uint64_t clusterCount, const uint8_t* attribute);
    // As RunlistReader::Next; a VCN past 2^32 is "Runlist corrupted".
    [[nodiscard]] bool Next(uint32_t& lcn, uint32_t& length);
    // Clusters of 2^index times the current size; an index of 8 or more is an internal error.
    [[nodiscard]] uint32_t ReqBlocks(uint32_t index) const;
    // VCNs read so far (sparse runs included).
    [[nodiscard]] uint64_t Vcn() const { return vcn_; }

private:
    uint64_t vcn_ = 0;
    uint64_t previousEnd_ = 0;
    uint64_t counters_[8] = {};
};

// Encodes runs as mapping pairs, merging runs that continue one another.
class RunlistWriter {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    explicit RunlistWriter(uint32_t limit = kNoLimit);
    void Reset();
    // lcn kSparseLcn for a sparse run; length 0 is an internal error.
    void Add(uint32_t lcn, uint32_t length);
    // Flushes the pending run: bytes of the encoding with its terminator. A runlist that
    // outgrows the limit raises NTFSProcessor::FullCopyingRequired.
    uint32_t Size();
    [[nodiscard]] const uint8_t* Data() const { return output_.data(); }

private:
    void Flush();

    std::vector<uint8_t> output_;
    uint32_t limit_;
    uint32_t used_ = 0;
    uint32_t pendingLcn_ = kSparseLcn;
    uint32_t pendingLength_ = 0;
    uint32_t previousLcn_ = 0;
};

// The allocated runs of an attribute by VCN, with a reverse index by LCN once sorted.
class StoredRunlist {
public:
    struct Item {
        uint32_t vcn;
        uint32_t lcn;
    };
    StoredRunlist();
    // Appends the run at the end VCN; a run that continues the last one on disk extends it.
    void Add(uint32_t vcn, uint32_t lcn, uint32_t length);
    // The LCN of the VCN (kSparseLcn past the end) and the clusters left in its run (0 past
    // the end).
    void Lookup(uint32_t vcn, uint32_t& lcn, uint32_t& rest) const;
    // Builds the LCN order; once only.
    void Sort();
    // The VCN holding the cluster, or kSparseLcn; needs Sort.
    [[nodiscard]] uint32_t ReverseLookup(uint32_t lcn) const;
    // Sets the blocks [factor * lcn, factor * (lcn + length)) of every run; a block already set
    // is "Runlist corrupted".
    void Mark(Bitmap& bitmap, uint32_t factor) const;
    // Empties the table.
    void Clear();

    [[nodiscard]] uint32_t Count() const { return count_; }
    [[nodiscard]] uint32_t EndVcn() const { return items_[count_].vcn; }
    [[nodiscard]] const Item& At(uint32_t i) const { return items_[i]; }

private:
    std::vector<Item> items_;
    std::vector<uint32_t> order_;
    bool sorted_ = false;
    uint32_t count_ = 0;
};

}  // namespace resizer
