// The 32-bit forms of mapping pairs for tools that walk a volume's clusters as 32-bit numbers
// (the NTFS resizer): a streaming reader of one attribute record's pairs, its counting variant,
// a writer that merges runs, and a table of runs by VCN with a reverse index by LCN. Values go
// through ntfs::RunList's value codec. A runlist that needs more than 32 bits reads as corrupt.
// Nothing here raises: a damaged runlist is answered as such, and the caller raises its own
// error record for it.
#pragma once

#include <cstdint>
#include <vector>

namespace ntfs {

// The LCN of a sparse run, and "none" where a cluster number is answered.
inline constexpr uint32_t kNoLcn = 0xFFFFFFFFu;

enum class PairsStep : uint8_t { kRun, kEnd, kCorrupt };

// Reads the mapping pairs of one non-resident attribute record (the caller has checked that it
// is non-resident and that its length lies inside its FILE record). A run's offset is taken
// from the previous run's LCN + 1; one that lands on LCN -1 is a hole.
class MappingPairsReader {
public:
    // clusterCount bounds every run.
    MappingPairsReader(uint64_t clusterCount, const uint8_t* attribute) noexcept;
    // The pairs' offset lies past the record's length; Next answers kCorrupt.
    [[nodiscard]] bool Corrupt() const noexcept { return cursor_ == nullptr; }
    // The next run (lcn kNoLcn for a hole), the end, or kCorrupt for malformed pairs, a run
    // outside the volume or a missing terminator.
    [[nodiscard]] PairsStep Next(uint32_t& lcn, uint32_t& length) noexcept;

private:
    uint64_t clusterCount_;
    const uint8_t* cursor_ = nullptr;
    uint32_t remaining_ = 0;
    uint64_t base_ = 1;  // the last run's LCN + 1
};

// A reader that also counts, for the cluster sizes of 1 to 128 times the current one, the
// distinct clusters that the attribute's allocated VCN ranges touch.
class CountingPairsReader : public MappingPairsReader {
public:
    static constexpr uint32_t kScales = 8;
    using MappingPairsReader::MappingPairsReader;
    // As MappingPairsReader::Next; a VCN past 2^32 is kCorrupt.
    [[nodiscard]] PairsStep Next(uint32_t& lcn, uint32_t& length) noexcept;
    // Clusters of 2^scale times the current size; scale below kScales.
    [[nodiscard]] uint64_t Clusters(uint32_t scale) const noexcept { return counters_[scale]; }
    // VCNs read so far (holes included).
    [[nodiscard]] uint64_t Vcn() const noexcept { return vcn_; }

private:
    uint64_t vcn_ = 0;
    uint64_t previousEnd_ = 0;
    uint64_t counters_[kScales] = {};
};

// Encodes runs as mapping pairs, merging runs that continue one another, within a byte limit.
class MappingPairsWriter {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    explicit MappingPairsWriter(uint32_t limit = kNoLimit);
    void Reset();
    // lcn kNoLcn for a hole; length above 0. False when the pending run, flushed to make room
    // for this one, outgrows the limit (nothing changes then).
    [[nodiscard]] bool Add(uint32_t lcn, uint32_t length);
    // Flushes the pending run and answers the bytes of the encoding with its terminator; false
    // when the pending run outgrows the limit.
    [[nodiscard]] bool Finish(uint32_t& size);
    [[nodiscard]] const uint8_t* Data() const noexcept { return output_.data(); }

private:
    [[nodiscard]] bool Flush();

    std::vector<uint8_t> output_;
    uint32_t limit_;
    uint32_t used_ = 0;
    uint32_t pendingLcn_ = kNoLcn;
    uint32_t pendingLength_ = 0;
    uint32_t previousLcn_ = 0;
};

// The allocated runs of an attribute by VCN, with a reverse index by LCN once sorted.
class RunTable {
public:
    struct Item {
        uint32_t vcn;
        uint32_t lcn;
    };
    enum class AddRefusal : uint8_t { kNone, kMisuse, kPast32Bits };
    RunTable();
    // Appends the run at the end VCN; a run that continues the last one on disk extends it.
    // kMisuse: another VCN than the end, an empty run or a sorted table; kPast32Bits: the run's
    // VCN or LCN end needs more than 32 bits.
    [[nodiscard]] AddRefusal Add(uint32_t vcn, uint32_t lcn, uint32_t length);
    // The LCN of the VCN (kNoLcn past the end) and the clusters left in its run (0 past the
    // end).
    void Lookup(uint32_t vcn, uint32_t& lcn, uint32_t& rest) const noexcept;
    // Builds the LCN order; once only (false when it was built).
    [[nodiscard]] bool Sort();
    [[nodiscard]] bool Sorted() const noexcept { return sorted_; }
    // The VCN holding the cluster, or kNoLcn; needs Sort.
    [[nodiscard]] uint32_t ReverseLookup(uint32_t lcn) const noexcept;
    // Empties the table.
    void Clear();

    [[nodiscard]] uint32_t Count() const noexcept { return count_; }
    [[nodiscard]] uint32_t EndVcn() const noexcept { return items_[count_].vcn; }
    // The run i (the end item at Count()); a run's length is the next item's VCN less its own.
    [[nodiscard]] const Item& At(uint32_t i) const noexcept { return items_[i]; }

private:
    std::vector<Item> items_;
    std::vector<uint32_t> order_;
    bool sorted_ = false;
    uint32_t count_ = 0;
};

}  // namespace ntfs
