// Mapping pairs: a header byte (low nibble: bytes of the length, high nibble: bytes of the
// offset), the length and the offset as signed little-endian fields, a 0 byte at the end. The
// offset is relative to the LCN of the previous run that had one.
#include "resizer/ntfs/ntfs_runlist.h"

#include <algorithm>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

// A signed field of 1 to 5 bytes; a 5-byte field is a 32-bit value and a sign byte that must
// be 0x00 or 0xFF. False for any other size or sign byte.
bool ReadField(const uint8_t* p, uint32_t size, int64_t& value) {
    if (size == 0 || size > 5) {
        return false;
    }
    if (size == 5) {
        const uint32_t low = ntfs::Get<uint32_t>(p, 0);
        if (p[4] == 0x00) {
            value = low;
        } else if (p[4] == 0xFF) {
            value = static_cast<int64_t>(low) - (int64_t{1} << 32);
        } else {
            return false;
        }
        return true;
    }
    uint64_t raw = 0;
    for (uint32_t i = 0; i < size; ++i) {
        raw |= uint64_t{p[i]} << (8 * i);
    }
    const uint32_t bits = 8 * size;
    if ((raw >> (bits - 1) & 1) != 0) {
        raw |= ~uint64_t{0} << bits;
    }
    value = static_cast<int64_t>(raw);
    return true;
}

// The smallest field that holds the value as a signed number (5 bytes: 32 bits and a sign
// byte).
uint32_t FieldSize(int64_t value) {
    const int64_t magnitude = value < 0 ? ~value : value;
    if (magnitude < 0x80) {
        return 1;
    }
    if (magnitude < 0x8000) {
        return 2;
    }
    if (magnitude < 0x800000) {
        return 3;
    }
    if (magnitude < 0x80000000LL) {
        return 4;
    }
    return 5;
}

void PutField(std::vector<uint8_t>& out, int64_t value, uint32_t size) {
    const uint64_t raw = static_cast<uint64_t>(value);
    for (uint32_t i = 0; i < std::min<uint32_t>(size, 4); ++i) {
        out.push_back(static_cast<uint8_t>(raw >> (8 * i)));
    }
    if (size == 5) {
        out.push_back(value < 0 ? 0xFF : 0x00);
    }
}

}  // namespace

RunlistReader::RunlistReader(uint64_t clusterCount, const uint8_t* attribute)
    : clusterCount_(clusterCount), attribute_(attribute) {
    if (attribute[ntfs::attr::kNonResident] == 0) {
        RaiseNtfsFault(NtfsFault::kOnlyNonResidentHasRunlist);
    }
    const uint32_t length = ntfs::Get<uint32_t>(attribute, ntfs::attr::kLength);
    const uint32_t pairs = ntfs::Get<uint16_t>(attribute, ntfs::attr::kPairsOffset);
    if (pairs > length) {
        RaiseRunlistCorrupted();
    }
    cursor_ = attribute + pairs;
    remaining_ = length - pairs;
}

bool RunlistReader::Next(uint32_t& lcn, uint32_t& length) {
    if (remaining_ == 0) {
        RaiseRunlistCorrupted();
    }
    const uint8_t header = cursor_[0];
    if (header == 0) {
        return false;
    }
    const uint32_t lengthSize = header & 0x0F;
    const uint32_t offsetSize = header >> 4;
    const uint32_t runSize = 1 + lengthSize + offsetSize;
    if (runSize >= remaining_) {
        RaiseRunlistCorrupted();
    }
    int64_t clusters = 0;
    if (!ReadField(cursor_ + 1, lengthSize, clusters) || clusters <= 0 ||
        clusters > int64_t{0xFFFFFFFF}) {
        RaiseRunlistCorrupted();
    }
    length = static_cast<uint32_t>(clusters);
    lcn = kSparseLcn;
    if (offsetSize != 0) {
        int64_t offset = 0;
        if (!ReadField(cursor_ + 1 + lengthSize, offsetSize, offset)) {
            RaiseRunlistCorrupted();
        }
        const int64_t sum = static_cast<int64_t>(base_) + offset;
        if (sum < 0 || sum > int64_t{0xFFFFFFFF}) {
            RaiseRunlistCorrupted();
        }
        base_ = static_cast<uint64_t>(sum);
        if (base_ != 0) {
            const uint64_t first = base_ - 1;
            if (first >= clusterCount_ || clusterCount_ - first < length) {
                RaiseRunlistCorrupted();
            }
            lcn = static_cast<uint32_t>(first);
        }
    }
    cursor_ += runSize;
    remaining_ -= runSize;
    return true;
}

CountingRunlist::CountingRunlist(uint64_t clusterCount, const uint8_t* attribute)
    : RunlistReader(clusterCount, attribute) {}

bool CountingRunlist::Next(uint32_t& lcn, uint32_t& length) {
    if (!RunlistReader::Next(lcn, length)) {
        return false;
    }
    const uint64_t end = vcn_ + length;
    if (end > (uint64_t{1} << 32)) {
        RaiseRunlistCorrupted();
    }
    if (lcn != kSparseLcn) {
        uint64_t s = vcn_;
        uint64_t p = previousEnd_;
        uint64_t e = end;
        for (uint64_t& counter : counters_) {
            counter += e - std::max(s, p);
            s /= 2;
            p = (p + 1) / 2;
            e = (e + 1) / 2;
        }
        previousEnd_ = end;
    }
    vcn_ = end;
    return true;
}

uint32_t CountingRunlist::ReqBlocks(uint32_t index) const {
    if (index >= 8) {
        RaiseNtfsFault(NtfsFault::kInvalidReqBlocksIndex);
    }
    return static_cast<uint32_t>(counters_[index]);
}

RunlistWriter::RunlistWriter(uint32_t limit) : limit_(limit) {
    Reset();
}

void RunlistWriter::Reset() {
    output_.assign(1, 0);
    used_ = 0;
    pendingLcn_ = kSparseLcn;
    pendingLength_ = 0;
    previousLcn_ = 0;
}

void RunlistWriter::Add(uint32_t lcn, uint32_t length) {
    if (length == 0) {
        RaiseNtfsFault(NtfsFault::kAddEmptyRun);
    }
    if (pendingLength_ != 0 && uint64_t{pendingLength_} + length <= 0xFFFFFFFFu) {
        const bool continues = (lcn == kSparseLcn && pendingLcn_ == kSparseLcn) ||
                               (lcn != kSparseLcn && pendingLcn_ != kSparseLcn &&
                                uint64_t{lcn} == uint64_t{pendingLcn_} + pendingLength_);
        if (continues) {
            pendingLength_ += length;
            return;
        }
    }
    if (pendingLength_ != 0) {
        Flush();
    }
    pendingLcn_ = lcn;
    pendingLength_ = length;
}

void RunlistWriter::Flush() {
    const uint32_t lengthSize = FieldSize(pendingLength_);
    const bool sparse = pendingLcn_ == kSparseLcn;
    // The difference is taken in 64 bits so that a jump of 2^31 clusters or more still gets the
    // 5-byte field it needs.
    const int64_t delta = sparse ? 0 : int64_t{pendingLcn_} - int64_t{previousLcn_};
    const uint32_t offsetSize = sparse ? 0 : FieldSize(delta);
    const uint32_t runBytes = 1 + lengthSize + offsetSize;
    if (limit_ - used_ < runBytes + 1) {
        throw NTFSProcessor::FullCopyingRequired();
    }
    output_.resize(used_);
    output_.push_back(static_cast<uint8_t>(lengthSize | offsetSize << 4));
    PutField(output_, pendingLength_, lengthSize);
    if (!sparse) {
        PutField(output_, delta, offsetSize);
        previousLcn_ = pendingLcn_;
    }
    output_.push_back(0);
    used_ += runBytes;
    pendingLength_ = 0;
    pendingLcn_ = kSparseLcn;
}

uint32_t RunlistWriter::Size() {
    if (pendingLength_ != 0) {
        Flush();
    }
    return used_ + 1;
}

StoredRunlist::StoredRunlist() {
    Clear();
}

void StoredRunlist::Clear() {
    items_.assign(1, Item{0, kSparseLcn});
    items_.reserve(2);
    order_.clear();
    sorted_ = false;
    count_ = 0;
}

void StoredRunlist::Add(uint32_t vcn, uint32_t lcn, uint32_t length) {
    if (vcn != EndVcn() || length == 0 || sorted_) {
        RaiseNtfsFault(NtfsFault::kInvalidStoredRunlistAdd);
    }
    // Runs come from checked mapping pairs; an end past 32 bits is a damaged attribute.
    if (uint64_t{vcn} + length > 0xFFFFFFFFu || uint64_t{lcn} + length > 0xFFFFFFFFu) {
        RaiseRunlistCorrupted();
    }
    const Item& last = items_[count_ == 0 ? 0 : count_ - 1];
    const bool continues = count_ != 0 && uint64_t{lcn} == uint64_t{vcn} + last.lcn - last.vcn;
    if (!continues) {
        items_[count_].lcn = lcn;
        items_.push_back(Item{vcn, kSparseLcn});
        ++count_;
    }
    items_[count_].vcn = vcn + length;
}

void StoredRunlist::Lookup(uint32_t vcn, uint32_t& lcn, uint32_t& rest) const {
    // The last item whose VCN is at most vcn, the end item included.
    const auto it = std::upper_bound(items_.begin(), items_.begin() + count_ + 1, vcn,
                                     [](uint32_t v, const Item& item) { return v < item.vcn; });
    const uint32_t i = static_cast<uint32_t>(it - items_.begin()) - 1;
    if (i >= count_) {
        lcn = kSparseLcn;
        rest = 0;
        return;
    }
    lcn = items_[i].lcn + (vcn - items_[i].vcn);
    rest = items_[i + 1].vcn - vcn;
}

void StoredRunlist::Sort() {
    if (sorted_) {
        RaiseNtfsFault(NtfsFault::kRunlistAlreadySorting);
    }
    order_.resize(count_ + 1);
    for (uint32_t i = 0; i <= count_; ++i) {
        order_[i] = i;
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [this](uint32_t a, uint32_t b) { return items_[a].lcn < items_[b].lcn; });
    sorted_ = true;
}

uint32_t StoredRunlist::ReverseLookup(uint32_t lcn) const {
    if (!sorted_) {
        RaiseNtfsFault(NtfsFault::kRunlistNotSorting);
    }
    if (count_ == 0 || lcn < items_[order_[0]].lcn) {
        return kSparseLcn;
    }
    const auto it = std::upper_bound(order_.begin(), order_.begin() + count_, lcn,
                                     [this](uint32_t c, uint32_t i) { return c < items_[i].lcn; });
    const uint32_t i = *(it - 1);
    const uint64_t vcn = uint64_t{lcn} - items_[i].lcn + items_[i].vcn;
    return vcn < items_[i + 1].vcn ? static_cast<uint32_t>(vcn) : kSparseLcn;
}

void StoredRunlist::Mark(Bitmap& bitmap, uint32_t factor) const {
    for (uint32_t i = 0; i < count_; ++i) {
        const uint64_t from = uint64_t{factor} * items_[i].lcn;
        const uint64_t to =
            uint64_t{factor} * (uint64_t{items_[i].lcn} + items_[i + 1].vcn - items_[i].vcn);
        if (to > bitmap.Count() || bitmap.FindSet(static_cast<uint32_t>(from), 0,
                                                  static_cast<uint32_t>(to)) != Bitmap::kNone) {
            RaiseRunlistCorrupted();
        }
        bitmap.SetRange(static_cast<uint32_t>(from), static_cast<uint32_t>(to), true);
    }
}

}  // namespace resizer
