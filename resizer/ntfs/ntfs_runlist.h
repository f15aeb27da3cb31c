// The runlists of the NTFS processor over the file layer's 32-bit mapping-pairs codec: the
// reader (RunlistReader), its counting variant (CountingRunlist), the writer (RunlistWriter) and
// the in-memory run table (StoredRunlist) that holds the MFT's own runs. They raise the
// processor's error records where the codec answers a damaged runlist or a misuse.
#pragma once

#include <cstdint>

#include "file/filesys/ntfs/ntfs_mapping_pairs.h"
#include "resizer/base/bitmap.h"

namespace resizer {

inline constexpr uint32_t kSparseLcn = ntfs::kNoLcn;

// Reads the mapping pairs of one non-resident attribute record. The record must have passed
// the record reader's header check (its mapping pairs lie inside its length).
class RunlistReader {
public:
    // clusterCount bounds every run. A resident attribute is an internal error; pairs past the
    // record's length are "Runlist corrupted".
    RunlistReader(uint64_t clusterCount, const uint8_t* attribute);
    // False at the end; otherwise the next run (lcn kSparseLcn for a sparse one). Malformed
    // pairs and runs outside the volume raise "Runlist corrupted".
    [[nodiscard]] bool Next(uint32_t& lcn, uint32_t& length);

private:
    ntfs::MappingPairsReader reader_;
};

// A reader that also counts, for the cluster sizes of 1 to 128 times the current one, the
// distinct clusters that the attribute's allocated VCN ranges touch.
class CountingRunlist {
public:
    CountingRunlist(uint64_t clusterCount, const uint8_t* attribute);
    // As RunlistReader::Next; a VCN past 2^32 is "Runlist corrupted".
    [[nodiscard]] bool Next(uint32_t& lcn, uint32_t& length);
    // Clusters of 2^index times the current size; an index of 8 or more is an internal error.
    [[nodiscard]] uint32_t ReqBlocks(uint32_t index) const;
    // VCNs read so far (sparse runs included).
    [[nodiscard]] uint64_t Vcn() const { return reader_.Vcn(); }

private:
    ntfs::CountingPairsReader reader_;
};

// Encodes runs as mapping pairs, merging runs that continue one another.
class RunlistWriter {
public:
    static constexpr uint32_t kNoLimit = ntfs::MappingPairsWriter::kNoLimit;
    explicit RunlistWriter(uint32_t limit = kNoLimit) : writer_(limit) {}
    void Reset() { writer_.Reset(); }
    // lcn kSparseLcn for a sparse run; length 0 is an internal error.
    void Add(uint32_t lcn, uint32_t length);
    // Flushes the pending run: bytes of the encoding with its terminator. A runlist that
    // outgrows the limit raises NTFSProcessor::FullCopyingRequired.
    uint32_t Size();
    [[nodiscard]] const uint8_t* Data() const { return writer_.Data(); }

private:
    ntfs::MappingPairsWriter writer_;
};

// The allocated runs of an attribute by VCN, with a reverse index by LCN once sorted.
class StoredRunlist {
public:
    using Item = ntfs::RunTable::Item;
    // Appends the run at the end VCN; a run that continues the last one on disk extends it.
    void Add(uint32_t vcn, uint32_t lcn, uint32_t length);
    // The LCN of the VCN (kSparseLcn past the end) and the clusters left in its run (0 past
    // the end).
    void Lookup(uint32_t vcn, uint32_t& lcn, uint32_t& rest) const {
        table_.Lookup(vcn, lcn, rest);
    }
    // Builds the LCN order; once only.
    void Sort();
    // The VCN holding the cluster, or kSparseLcn; needs Sort.
    [[nodiscard]] uint32_t ReverseLookup(uint32_t lcn) const;
    // Sets the blocks [factor * lcn, factor * (lcn + length)) of every run; a block already set
    // is "Runlist corrupted".
    void Mark(Bitmap& bitmap, uint32_t factor) const;
    // Empties the table.
    void Clear() { table_.Clear(); }

    [[nodiscard]] uint32_t Count() const { return table_.Count(); }
    [[nodiscard]] uint32_t EndVcn() const { return table_.EndVcn(); }
    [[nodiscard]] const Item& At(uint32_t i) const { return table_.At(i); }

private:
    ntfs::RunTable table_;
};

}  // namespace resizer
