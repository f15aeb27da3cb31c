// Mapping pairs: decoding, encoding and the edits of a run list.
#include "file/filesys/ntfs/ntfs_run_list.h"

#include <algorithm>
#include <limits>

#include "file/filesys/ntfs/ntfs_errors.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460300000000ull;
}  // namespace

uint32_t RunList::EncodeValue(uint8_t* destination, uint32_t value, uint32_t base) noexcept {
    const uint32_t d = value - base;
    const bool negative = value < base;
    const uint32_t m = negative ? ~d : d;
    uint32_t count = 5;
    if (m <= 0x7F) {
        count = 1;
    } else if (m <= 0x7FFF) {
        count = 2;
    } else if (m <= 0x7FFFFF) {
        count = 3;
    } else if (m < 0x80000000u) {
        count = 4;
    }
    if (destination != nullptr) {
        for (uint32_t i = 0; i < count && i < 4; ++i) {
            destination[i] = static_cast<uint8_t>(d >> (8 * i));
        }
        if (count == 5) {
            destination[4] = negative ? 0xFF : 0x00;
        }
    }
    return count;
}

uint32_t RunList::ReadValue(const uint8_t* bytes, uint32_t count, uint64_t base,
                            uint64_t& value) noexcept {
    if (count < 1 || count > 5) {
        return 1;
    }
    bool negative = false;
    uint64_t magnitude = 0;
    if (count <= 4) {
        uint32_t raw = 0;
        for (uint32_t i = 0; i < count; ++i) {
            raw |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        }
        const uint32_t bits = 8 * count;
        negative = (raw >> (bits - 1)) & 1u;
        if (negative) {
            // Two's complement of a bits-wide value: 2^bits - raw.
            magnitude = (uint64_t{1} << bits) - raw;
        } else {
            magnitude = raw;
        }
    } else {
        const uint32_t low =
            static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        if (bytes[4] == 0x00) {
            magnitude = low;
        } else if (bytes[4] == 0xFF) {
            // 32 bits and a sign byte: 2^32 - low, so that 00 00 00 00 FF is -2^32.
            negative = true;
            magnitude = (uint64_t{1} << 32) - low;
        } else {
            return 2;
        }
    }
    if (negative) {
        if (magnitude > base) {
            return 3;
        }
        value = base - magnitude;
        return 0;
    }
    if (magnitude > std::numeric_limits<uint64_t>::max() - base) {
        return 4;
    }
    value = base + magnitude;
    return 0;
}

uint64_t RunList::DecodeValue(const uint8_t* bytes, uint32_t count, uint64_t base) {
    uint64_t value = 0;
    if (const uint32_t refusal = ReadValue(bytes, count, base, value); refusal != 0) {
        Raise(kTag | refusal, file_error::corrupted);
    }
    return value;
}

uint32_t RunList::EncodeRun(const Run& run, int64_t previousLcn, uint8_t* destination) noexcept {
    const uint32_t lengthBytes =
        EncodeValue(destination != nullptr ? destination + 1 : nullptr, run.length, 0);
    uint32_t lcnBytes = 0;
    if (!run.sparse()) {
        lcnBytes = EncodeValue(destination != nullptr ? destination + 1 + lengthBytes : nullptr,
                               static_cast<uint32_t>(run.lcn), static_cast<uint32_t>(previousLcn));
    }
    if (destination != nullptr) {
        destination[0] = static_cast<uint8_t>(lcnBytes << 4 | lengthBytes);
    }
    return 1 + lengthBytes + lcnBytes;
}

Run RunList::DecodeRun(const uint8_t* bytes, uint64_t vcn, int64_t previousLcn) {
    const uint8_t header = bytes[0];
    const uint32_t lengthBytes = header & 0x0F;
    Run run{};
    run.vcn = vcn;
    run.length = static_cast<uint32_t>(DecodeValue(bytes + 1, lengthBytes, 0));
    if (header >= 0x10) {
        const uint64_t lcn =
            DecodeValue(bytes + 1 + lengthBytes, header >> 4, static_cast<uint64_t>(previousLcn));
        // An LCN of 2^63 or more cannot be held, and -1 is the sparse mark.
        if (lcn > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            Raise(kTag | 5, file_error::corrupted);
        }
        run.lcn = static_cast<int64_t>(lcn);
    } else {
        run.lcn = -1;
    }
    return run;
}

RunList RunList::Decode(const uint8_t* pairs, uint32_t available, uint64_t firstVcn,
                        uint64_t lastVcn) {
    RunList list;
    list.runs_.reserve(available / 5);
    int64_t previousLcn = 0;
    uint64_t vcn = firstVcn;
    uint32_t used = 0;
    while (used < available && pairs[used] != 0) {
        const uint8_t header = pairs[used];
        const uint32_t step = 1u + (header & 0x0Fu) + (header >> 4);
        if (step > available - used) {
            Raise(kTag | 6, file_error::corrupted);
        }
        const Run run = DecodeRun(pairs + used, vcn, previousLcn);
        if (run.length > std::numeric_limits<uint64_t>::max() - vcn) {
            Raise(kTag | 7, file_error::corrupted);
        }
        list.runs_.push_back(run);
        used += step;
        if (!run.sparse()) {
            previousLcn = run.lcn;
        }
        vcn += run.length;
    }
    if (used >= available) {
        Raise(kTag | 8, file_error::corrupted);  // no terminator inside the data
    }
    if (vcn - 1 != lastVcn) {
        Raise(kTag | 9, file_error::corrupted);
    }
    // What this list encodes to, which for other systems' longer forms is less than it occupied.
    list.sizeValid_ = false;
    (void)list.EncodedSize();
    return list;
}

RunList RunList::FromExtents(const std::vector<Extent>& extents, uint64_t firstVcn) {
    RunList list;
    uint64_t vcn = firstVcn;
    for (const Extent& extent : extents) {
        list.runs_.push_back(Run{static_cast<int64_t>(extent.first), vcn, extent.count});
        vcn += extent.count;
    }
    return list;
}

uint32_t RunList::EncodedSize() {
    if (sizeValid_) {
        return encodedSize_;
    }
    int64_t previousLcn = 0;
    uint32_t size = 1;
    for (const Run& run : runs_) {
        size += EncodeRun(run, previousLcn, nullptr);
        if (!run.sparse()) {
            previousLcn = run.lcn;
        }
    }
    encodedSize_ = size;
    sizeValid_ = true;
    return size;
}

uint32_t RunList::Encode(uint8_t* destination) const {
    int64_t previousLcn = 0;
    uint32_t size = 0;
    for (const Run& run : runs_) {
        size += EncodeRun(run, previousLcn, destination + size);
        if (!run.sparse()) {
            previousLcn = run.lcn;
        }
    }
    destination[size] = 0;
    return size + 1;
}

bool RunList::Contains(uint64_t vcn) const noexcept {
    return !runs_.empty() && runs_.front().vcn <= vcn && vcn < runs_.back().end();
}

RunList::const_iterator RunList::Find(uint64_t vcn) const noexcept {
    if (!Contains(vcn)) {
        return runs_.end();
    }
    return std::find_if(runs_.begin(), runs_.end(), [vcn](const Run& r) { return r.end() > vcn; });
}

void RunList::Append(const Run& run) {
    sizeValid_ = false;
    if (runs_.empty()) {
        runs_.push_back(Run{run.lcn, 0, run.length});
        return;
    }
    Run& last = runs_.back();
    if ((!last.sparse() && !run.sparse() && last.lcn + int64_t{last.length} == run.lcn) ||
        (last.sparse() && run.sparse())) {
        last.length += run.length;
        return;
    }
    runs_.push_back(Run{run.lcn, last.end(), run.length});
}

void RunList::AppendRange(const_iterator first, const_iterator last) {
    if (first == last) {
        return;
    }
    Append(*first);
    for (++first; first != last; ++first) {
        runs_.push_back(Run{first->lcn, runs_.back().end(), first->length});
    }
    sizeValid_ = false;
}

RunList RunList::SplitAt(uint64_t vcn) {
    RunList tail;
    auto it =
        std::find_if(runs_.begin(), runs_.end(), [vcn](const Run& r) { return r.end() > vcn; });
    if (it == runs_.end()) {
        return tail;
    }
    if (it->vcn < vcn) {
        const uint32_t head = static_cast<uint32_t>(vcn - it->vcn);
        Run second{it->sparse() ? -1 : it->lcn + int64_t{head}, vcn, it->length - head};
        it->length = head;
        tail.runs_.push_back(second);
        ++it;
    }
    tail.runs_.insert(tail.runs_.end(), it, runs_.end());
    runs_.erase(it, runs_.end());
    sizeValid_ = false;
    return tail;
}

}  // namespace ntfs
