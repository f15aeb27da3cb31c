// ntfs::RunList: the runs of one non-resident attribute record, decoded from and encoded to its
// mapping pairs. A run maps consecutive virtual clusters (VCNs, from the attribute's start) onto
// consecutive logical clusters (LCNs, from the volume's start) or onto nothing (a sparse run,
// lcn -1). Each value of the mapping pairs is a little-endian two's-complement number of 1 to 5
// bytes, written in the fewest bytes that hold it; LCNs are deltas from the previous non-sparse
// run. Values are limited to 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ntfs {

class NTFSDriver;

struct Run {
    int64_t lcn;  // -1: sparse
    uint64_t vcn;
    uint32_t length;

    [[nodiscard]] bool sparse() const noexcept { return lcn == -1; }
    [[nodiscard]] uint64_t end() const noexcept { return vcn + length; }
    bool operator==(const Run&) const = default;
};

// A range of bits of a bitmap (clusters, for the cluster allocator).
struct Extent {
    uint64_t first;
    uint32_t count;
    bool operator==(const Extent&) const = default;
};

class RunList {
public:
    using iterator = std::vector<Run>::iterator;
    using const_iterator = std::vector<Run>::const_iterator;

    RunList() = default;

    // Decodes `available` bytes of mapping pairs whose first run starts at `firstVcn` and whose
    // last cluster must be `lastVcn` (2^64 - 1 for an empty list at VCN 0). Every field is read
    // inside the available bytes; the cursor advances by each run's header (1 + L + O bytes).
    // Raises 0x4000d on any inconsistency.
    static RunList Decode(const uint8_t* pairs, uint32_t available, uint64_t firstVcn,
                          uint64_t lastVcn);
    // One run per extent, in order and unmerged, from `firstVcn` on.
    static RunList FromExtents(const std::vector<Extent>& extents, uint64_t firstVcn);

    // The bytes Encode writes, terminator included (cached until the runs change).
    [[nodiscard]] uint32_t EncodedSize();
    // Writes the mapping pairs and their terminating zero; answers the byte count.
    uint32_t Encode(uint8_t* destination) const;

    [[nodiscard]] bool Contains(uint64_t vcn) const noexcept;
    // The run holding the VCN, or end().
    [[nodiscard]] const_iterator Find(uint64_t vcn) const noexcept;
    [[nodiscard]] const Run& Last() const noexcept { return runs_.back(); }
    // Adds a run after the last one (its vcn is ignored), merged with the last one when both are
    // sparse or the new one continues the last one's clusters.
    void Append(const Run& run);
    // Append of the first run, then the others unmerged.
    void AppendRange(const_iterator first, const_iterator last);
    // Cuts the list at the VCN and answers the part from it on.
    RunList SplitAt(uint64_t vcn);
    // Gives every non-sparse run's clusters back to the driver's cluster allocator; a run that
    // cannot be freed is skipped. The list is empty afterwards.
    void FreeClusters(NTFSDriver& driver) noexcept;

    [[nodiscard]] const std::vector<Run>& runs() const noexcept { return runs_; }
    [[nodiscard]] bool empty() const noexcept { return runs_.empty(); }
    [[nodiscard]] size_t size() const noexcept { return runs_.size(); }
    [[nodiscard]] const_iterator begin() const noexcept { return runs_.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return runs_.end(); }

    // The value codec. EncodeValue writes value - base (32-bit) in its shortest signed form and
    // answers the byte count (nothing is written when destination is null). DecodeValue answers
    // base plus the signed `count`-byte value, 0x4000d when it leaves 0 .. 2^64 - 1 or the width
    // is not 1 to 5.
    static uint32_t EncodeValue(uint8_t* destination, uint32_t value, uint32_t base) noexcept;
    static uint64_t DecodeValue(const uint8_t* bytes, uint32_t count, uint64_t base);
    // DecodeValue without raising: 0 with the value, or the refusal (1: width, 2: sign byte,
    // 3: below 0, 4: past 2^64 - 1).
    [[nodiscard]] static uint32_t ReadValue(const uint8_t* bytes, uint32_t count, uint64_t base,
                                            uint64_t& value) noexcept;
    static uint32_t EncodeRun(const Run& run, int64_t previousLcn, uint8_t* destination) noexcept;
    // The run whose header is at bytes[0]; the caller has checked that its fields lie inside the
    // data.
    static Run DecodeRun(const uint8_t* bytes, uint64_t vcn, int64_t previousLcn);

private:
    std::vector<Run> runs_;
    uint32_t encodedSize_ = 0;
    bool sizeValid_ = false;
};

}  // namespace ntfs
