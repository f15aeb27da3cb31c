// The disk table: copies, the sector I/O of its tables (one device sector at a time, the table in
// its first 512 bytes), the empty table of a blank disk, the commit and the searches of the list.
#include "fdisk/ver2/mbr/disk_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "fdisk/ver2/aligned_buffer.h"

namespace Fdisk::Mbr {

namespace {

// The tags tell apart failures that share a code: kSectorZeroIo, for one, is raised for reading
// sector 0, for writing it and for fetching its tail.
constexpr uint64_t kTagSectorZeroRead = 0x6D62724454000001ull;
constexpr uint64_t kTagNoSignature = 0x6D62724454000002ull;
constexpr uint64_t kTagSectorZeroWrite = 0x6D62724454000003ull;
constexpr uint64_t kTagTableRead = 0x6D62724454000004ull;
constexpr uint64_t kTagTableNoSignature = 0x6D62724454000005ull;
constexpr uint64_t kTagTableWrite = 0x6D62724454000006ull;
constexpr uint64_t kTagSmallSectorRead = 0x6D62724454000007ull;
constexpr uint64_t kTagSmallSectorWrite = 0x6D62724454000008ull;
constexpr uint64_t kTagTailRead = 0x6D62724454000009ull;

constexpr uint32_t kExtendedType = 0x05;
constexpr uint64_t kMaxCount = 0xFFFFFFFFu;
// The cylinder field of a CHS address has ten bits, so 1023 is its highest value.
constexpr uint64_t kMaxChsCylinder = 1023;

// A failed transfer: the MBR code first, the device's error as its cause.
[[noreturn]] void ThrowIoFailure(uint64_t tag, uint32_t code, const Common::Error& cause) {
    Common::Error error = Error(tag, code);
    error.SetCause(cause);
    throw error;
}

}  // namespace

DiskTable::DiskTable(SimpleDisk& device) : device_(&device) {}

DiskTable::DiskTable(const DiskTable& other)
    : device_(other.device_),
      image_(other.image_),
      imageTail_(other.imageTail_),
      tailKnown_(other.tailKnown_),
      entries_(other.entries_),
      imageDirty_(other.imageDirty_) {
    // The copied entries still name the source table as their owner, and would point at freed
    // memory once it is gone.
    Adopt();
}

DiskTable& DiskTable::operator=(const DiskTable& other) {
    // All copying that can fail happens before the swap, so a throw leaves this table as it was;
    // self-assignment works too.
    DiskTable copy(other);
    swap(copy);
    return *this;
}

void DiskTable::swap(DiskTable& other) noexcept {
    using std::swap;
    swap(device_, other.device_);
    swap(image_, other.image_);
    swap(imageTail_, other.imageTail_);
    swap(tailKnown_, other.tailKnown_);
    swap(entries_, other.entries_);
    swap(imageDirty_, other.imageDirty_);
    // The lists have changed places but their entries still name the old owners, so both sides
    // must adopt.
    Adopt();
    other.Adopt();
}

void DiskTable::Adopt() {
    for (Entry& e : entries_) {
        // An entry without an owner stays without one.
        if (e.owner_ != nullptr)
            e.owner_ = this;
    }
}

uint32_t DiskTable::SectorBytes(uint64_t tag) const {
    const uint32_t size = device_->GetSectorSize();
    // Later code subtracts kTableSectorSize from this size in unsigned arithmetic, which would
    // wrap on a smaller sector.
    if (size < kTableSectorSize)
        throw Error(tag, Codes::kNotSupported);
    return size;
}

// A device failure is returned with sector left untouched, so that callers can wrap it under their
// own tag; a sector size that is too small is thrown.
Error DiskTable::ReadWholeSectorZero(std::vector<uint8_t>& sector) {
    const uint32_t size = SectorBytes(kTagSmallSectorRead);
    AlignedBuffer buffer(size, SectorAlignment(size));
    const Error failure = device_->IoOp(SimpleDisk::kRead, 0, buffer.GetData(), 1);
    if (!failure.IsEmpty())
        return failure;
    sector.assign(buffer.GetData(), buffer.GetData() + size);
    return Error();
}

void DiskTable::ReadSectorZero() {
    // Cleared before the read, so a pending image write is forgotten even when the read fails.
    imageDirty_ = false;
    std::vector<uint8_t> sector;
    const Error failure = ReadWholeSectorZero(sector);
    if (!failure.IsEmpty())
        ThrowIoFailure(kTagSectorZeroRead, Codes::kSectorZeroIo, failure);
    image_ = TableSector::FromBytes(sector.data());
    imageTail_.assign(sector.begin() + kTableSectorSize, sector.end());
    tailKnown_ = true;
    // Image and tail are already stored here, so after kNoMbr they hold what sector 0 contains.
    if (!image_.table.HasSignature())
        throw Error(kTagNoSignature, Codes::kNoMbr);
}

std::vector<uint8_t> DiskTable::SectorZeroBytes(const TableSector& image) {
    const uint32_t size = SectorBytes(kTagSmallSectorWrite);
    // With 512-byte sectors there is no tail and the extra read is skipped.
    if (!tailKnown_ && size > kTableSectorSize) {
        // A table made for a blank disk has not read sector 0; what lies beyond the table in a
        // large sector is not this table's to overwrite.
        std::vector<uint8_t> sector;
        const Error failure = ReadWholeSectorZero(sector);
        if (!failure.IsEmpty())
            ThrowIoFailure(kTagTailRead, Codes::kSectorZeroIo, failure);
        imageTail_.assign(sector.begin() + kTableSectorSize, sector.end());
        tailKnown_ = true;
    }
    std::vector<uint8_t> bytes(size, 0);
    image.ToBytes(bytes.data());
    // On a 4096-byte sector up to 3584 tail bytes follow the table. A shorter or empty tail leaves
    // zeros behind it.
    const size_t tail = std::min<size_t>(imageTail_.size(), size - kTableSectorSize);
    std::copy_n(imageTail_.begin(), tail, bytes.begin() + kTableSectorSize);
    return bytes;
}

void DiskTable::WriteSector(uint64_t sector, const std::vector<uint8_t>& bytes, uint64_t tag,
                            uint32_t code) {
    // The size of bytes sets the buffer while the device is asked for one sector, so callers must
    // pass exactly one device sector.
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    AlignedBuffer buffer(size, SectorAlignment(size));
    // A vector does not promise the alignment requested for device transfers, hence the copy.
    std::memcpy(buffer.GetData(), bytes.data(), size);
    const Error failure = device_->IoOp(SimpleDisk::kWrite, sector, buffer.GetData(), 1);
    if (!failure.IsEmpty())
        ThrowIoFailure(tag, code, failure);
}

void DiskTable::WriteSectorZero() {
    WriteSector(0, SectorZeroBytes(image_), kTagSectorZeroWrite, Codes::kSectorZeroIo);
    // Reached only after a successful write; a failed one throws and leaves the image marked for
    // another commit.
    imageDirty_ = false;
}

// Both codes raised here, kTableIo and kNoTableSignature, are the ones that the ChainWalker
// constructor turns into kNoMbr.
TableSector DiskTable::ReadTableSector(uint64_t sector) {
    const uint32_t size = SectorBytes(kTagSmallSectorRead);
    AlignedBuffer buffer(size, SectorAlignment(size));
    const Error failure = device_->IoOp(SimpleDisk::kRead, sector, buffer.GetData(), 1);
    if (!failure.IsEmpty())
        ThrowIoFailure(kTagTableRead, Codes::kTableIo, failure);
    TableSector table = TableSector::FromBytes(buffer.GetData());
    if (!table.table.HasSignature())
        throw Error(kTagTableNoSignature, Codes::kNoTableSignature);
    return table;
}

void DiskTable::WriteTableSector(uint64_t sector, const TableImage& table) {
    if (sector != 0) {
        // Nothing of the old EBR sector is read back: every byte outside the table is written as
        // zero.
        std::vector<uint8_t> bytes(SectorBytes(kTagSmallSectorWrite), 0);
        TableSector ebr;
        ebr.table = table;
        ebr.ToBytes(bytes.data());
        WriteSector(sector, bytes, kTagTableWrite, Codes::kTableIo);
        return;
    }
    // The new table goes into a copy, so image_ still matches the last known state if the write
    // throws.
    TableSector written = image_;
    written.table = table;
    WriteSector(0, SectorZeroBytes(written), kTagTableWrite, Codes::kTableIo);
    image_.table = table;
    // The write carried the whole image, not just the table, so a pending image write is done as
    // well.
    imageDirty_ = false;
}

Entry DiskTable::MakeHolder() {
    // A count field holds 32 bits; a larger disk's holder counts as far as that reaches.
    Entry holder = Entry::Init(this, 0, std::min(device_->GetLastSector(), kMaxCount));
    // The extended type lets sector 0 be handled as an entry that holds a table, like any EBR.
    holder.SetType(kExtendedType);
    holder.SetMbrLevel(true);
    return holder;
}

void DiskTable::InitEmpty() {
    image_ = TableSector();
    image_.table = TableImage::Fresh();
    imageTail_.clear();
    // The next write to a larger sector must fetch the tail first instead of reusing one read
    // earlier.
    tailKnown_ = false;
    imageDirty_ = false;
    entries_.clear();
    entries_.push_back(MakeHolder());
}

Error DiskTable::Commit() {
    // The list is sorted by first sector, which puts the holder, and so sector 0, first. A failure
    // throws out of the loop, and the entries after it keep their marks.
    for (Entry& e : entries_) {
        if (!e.IsDirty())
            continue;
        // Only the holder and the extended entries have tables to write.
        assert(e.GetStart() == 0 || e.IsExtended());
        e.WriteTable();
    }
    // Tested after the loop because writing the table of sector 0 through WriteTableSector already
    // clears this mark.
    if (imageDirty_)
        WriteSectorZero();
    return Error();
}

void DiskTable::MarkDirty(bool flag) {
    assert(!entries_.empty());
    Holder().SetDirty(true);
    imageDirty_ = flag;
}

uint64_t DiskTable::GetChsLimit() const {
    const Geometry& geometry = GetGeometry();
    if (geometry.sectorsPerTrack == 0)
        return 0;
    // With 63 sectors per track, highest head 254 and highest cylinder 19456, the cylinder is cut
    // to 1023 and the limit is 1024 * 255 * 63 - 1 = 16450559.
    const Chs last{geometry.sectorsPerTrack, geometry.maxHead,
                   std::min(geometry.maxCylinder, kMaxChsCylinder)};
    return LbaFromChs(last, geometry);
}

bool DiskTable::MbrHadValidBlock() const {
    // The start is checked so that the answer comes from the holder and not from some other entry
    // at the front.
    return !entries_.empty() && entries_.front().GetStart() == 0 && entries_.front().IsBlockValid();
}

// The pointer leads into entries_, so adding or removing entries can invalidate it.
Entry* DiskTable::FindHolder(const Entry& e) {
    if (e.GetTableSector() == 0)
        return entries_.empty() ? nullptr : &entries_.front();
    // Only an entry that holds a table can hold e; a data partition that happens to cover the
    // table sector of a damaged chain must never receive one.
    for (size_t i = 1; i < entries_.size(); ++i) {
        Entry& candidate = entries_[i];
        if (candidate.IsExtended() && candidate.GetStart() == e.GetTableSector())
            return &candidate;
    }
    return nullptr;
}

// The entry found may begin after x when x lies in a gap. With a partition over 63 to 999, a link
// at 1000 and a logical partition over 1063 to 1999, sector 1000 gives the link, 1001 the logical
// partition and 2000 the list's size.
size_t DiskTable::FindCovering(uint64_t x) const {
    for (size_t i = 1; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // A link's count also spans its logical partition; taken whole, it would hide that
        // partition, which comes later in the list.
        const uint64_t end = e.IsLink() ? e.GetStart() + 1 : e.End();
        if (end > x)
            return i;
    }
    return entries_.size();
}

size_t DiskTable::FindAt(uint64_t x) const {
    for (size_t i = 1; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // Links are passed over, so an EBR's own sector does not pass for the start of a
        // partition.
        if (!e.IsLink() && e.GetStart() == x)
            return i;
    }
    return entries_.size();
}

}  // namespace Fdisk::Mbr
