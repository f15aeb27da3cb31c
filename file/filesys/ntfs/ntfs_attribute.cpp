// Attribute objects: resident values in their record, non-resident streams through their run
// lists and the block cache, the driver's write through a run list, and $AttrDef.
#include "file/filesys/ntfs/ntfs_attribute.h"

#include "file/filesys/ntfs/efs/efs.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_lznt1.h"

namespace ntfs {

namespace {
// Every check here ORs its own small number into this base, so a raised code points to one place;
// a new check needs a number that is not yet taken.
constexpr uint64_t kTag = 0x4E54460400000000ull;

// ReadSectors wants a sector-aligned buffer; any other goes through the unaligned form.
void ReadVolumeSectors(NTFSDriver& driver, uint8_t* out, uint64_t first, uint64_t count) {
    // The test is on the buffer's address, not on its length. It lets callers such as PaddedRead
    // pass any position inside a larger buffer.
    if (reinterpret_cast<uintptr_t>(out) % driver.sector_size() == 0) {
        driver.ReadSectors(out, first, count, driver.sectors_per_cluster());
    } else {
        driver.ReadSectorsUnaligned(out, first, count, driver.sectors_per_cluster());
    }
}
}  // namespace

// Picks the class from the header bytes alone, so a header must be complete before it comes here.
// Resident values are told apart first; the flags decide only among non-resident forms.
std::unique_ptr<Attribute> Attribute::Create(NTFSDriver& driver, BaseFileRecord& record,
                                             uint8_t* header) {
    if (header[attr::kNonResident] == 0) {
        return std::make_unique<ResAttribute>(driver, record, header);
    }
    const uint16_t flags = Get<uint16_t>(header, attr::kFlags);
    // Compression and sparseness are tested before encryption, so a stream that is both compressed
    // and encrypted becomes a CompressedAttribute. That class therefore makes its own encryption
    // check in RefuseDecryptedRead.
    if ((flags & (attr::kCompressionMask | attr::kSparse)) != 0) {
        return std::make_unique<CompressedAttribute>(driver, record, header);
    }
    if ((flags & attr::kEncrypted) != 0) {
        return std::make_unique<EncryptedAttribute>(driver, record, header);
    }
    return std::make_unique<NonresAttribute>(driver, record, header);
}

Attribute::~Attribute() = default;

// Default for forms with no mapping from bytes to sectors. PaddedRead needs this mapping for its
// last sector, so a class that supports padded reads past the end has to override it.
uint64_t Attribute::SectorOfOffset(uint64_t offset) {
    Raise(kTag | 1, file_error::not_supported);
}

// Reads the full sectors through the given reader, then fetches the last, partly used sector raw
// from the volume. With 512-byte sectors, a size of 1000 and a request for 1024 bytes at 0, the
// reader delivers 512 bytes and the sector at offset 512 brings the result to 1024. The buffer
// must have room for that whole sector, even where the request ends inside it.
template <typename Reader>
uint32_t Attribute::PaddedRead(uint64_t offset, uint32_t count, void* buffer, Reader&& read) {
    const uint64_t size = GetDataSize();
    bool tail = false;
    if (offset + count > size) {
        // The mask is widened to 64 bits before it is inverted; inverted as a 32-bit value it
        // would also clear the upper half of the size. It rounds down correctly only for sector
        // sizes that are powers of two.
        const uint64_t whole = size & ~uint64_t{GetSectorSize() - 1};
        count = whole > offset ? static_cast<uint32_t>(whole - offset) : 0;
        tail = true;
    }
    uint32_t got = read(offset, count, buffer);
    if (tail) {
        // The sector is read directly because the bytes behind the data's end are wanted as
        // stored; Read would clip them or turn them into zeros.
        const uint64_t sector = SectorOfOffset(offset + count);
        ReadVolumeSectors(driver_, static_cast<uint8_t*>(buffer) + got, sector, 1);
        got += GetSectorSize();
    }
    return got;
}

uint32_t Attribute::ReadPadded(uint64_t offset, uint32_t count, void* buffer, bool aligned) {
    // The unqualified calls dispatch to the derived class, so its own checks and mapping apply to
    // the part below the last sector.
    return PaddedRead(offset, count, buffer, [&](uint64_t o, uint32_t c, void* b) {
        return aligned ? ReadAligned(o, c, b) : Read(o, c, b);
    });
}

// Treats the whole stream as data and reports at most one range. With a size of 1000, offset 600
// and length 1000, the range is 600 with 400 bytes and 400 is returned. An offset equal to the
// size leaves one empty range, one beyond it leaves none.
uint64_t Attribute::GetDataRanges(uint64_t offset, uint64_t length,
                                  std::map<uint64_t, uint64_t>& ranges) {
    ranges.clear();
    const uint64_t size = GetDataSize();
    if (offset > size) {
        return 0;
    }
    // The length is compared with what remains rather than adding it to the offset first, so a
    // huge length cannot wrap round.
    const uint64_t end = length > size - offset ? size : offset + length;
    ranges[offset] = end - offset;
    return end - offset;
}

UString Attribute::GetName() {
    const uint8_t* h = GetRecordHeader();
    // The name's offset counts from the attribute header, and its length is in UTF-16 units, not
    // bytes.
    return little_endian::GetUtf16(h + Get<uint16_t>(h, attr::kNameOffset), h[attr::kNameLength]);
}

uint32_t Attribute::GetClusterSize() const noexcept {
    return driver_.bytes_per_cluster();
}

uint32_t Attribute::GetSectorSize() const noexcept {
    return driver_.sector_size();
}

bool Attribute::RequestRoom() {
    return record_.CanMoveAttribute(GetRecordHeader());
}

// Record lengths are kept at multiples of 8, so 73 becomes 80. A false answer means the record was
// rearranged to make room and the caller has to ask again; by then its header pointer may have
// been rebound, so the loops here pass header_ afresh on each try.
bool Attribute::ResizeRecordEntry(uint8_t* header, uint32_t length, bool mayMakeRoom) {
    return record_.ResizeAttributeRecord(header, (length + 7) & ~7u, mayMakeRoom);
}

// Resident values.

uint64_t ResAttribute::SectorOfOffset(uint64_t offset) {
    // Once converted_ is set, this object only forwards. Holders keep their pointer while the
    // value lives in clusters, and header_ is no longer kept up to date, so each method has to
    // test converted_ before it touches the header.
    if (converted_) {
        return converted_->SectorOfOffset(offset);
    }
    Raise(kTag | 2, file_error::not_supported);
}

uint32_t ResAttribute::Read(uint64_t offset, uint32_t count, void* buffer) {
    if (converted_) {
        return converted_->Read(offset, count, buffer);
    }
    if (count == 0 || buffer == nullptr) {
        return 0;
    }
    const uint32_t length = ValueLength();
    // Reading at the end counts as an error, not as an empty read, so any non-empty read of an
    // empty value raises too. Callers that walk a value have to stop at its size.
    if (offset >= length) {
        Raise(kTag | 3, file_error::end_of_file);
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, length - offset));
    std::memcpy(buffer, Value() + offset, n);
    return n;
}

uint32_t ResAttribute::ReadAligned(uint64_t offset, uint32_t count, void* buffer) {
    if (converted_) {
        return converted_->ReadAligned(offset, count, buffer);
    }
    // Only the request must be aligned; the result may still be short. A 512-byte read of a
    // 100-byte value returns 100 and leaves the rest of the buffer untouched.
    if (offset % GetSectorSize() != 0 || count % GetSectorSize() != 0) {
        Raise(kTag | 4, file_error::read);
    }
    return Read(offset, count, buffer);
}

uint32_t ResAttribute::ReadPadded(uint64_t offset, uint32_t count, void* buffer, bool aligned) {
    if (converted_) {
        return converted_->ReadPadded(offset, count, buffer, aligned);
    }
    // While the value is resident this works only within its size: a request past the end reaches
    // SectorOfOffset, which raises because the value has no sector of its own.
    return Attribute::ReadPadded(offset, count, buffer, aligned);
}

// A null data pointer writes zeros. The value is grown first if the write passes its end, and the
// result can be smaller than count when the growth falls short.
uint32_t ResAttribute::Write(uint64_t offset, uint32_t count, const void* data) {
    if (converted_) {
        return converted_->Write(offset, count, data);
    }
    if (offset + count > ValueLength()) {
        const uint64_t size = SetSize(offset + count, true);
        // SetSize may stop at the maximum defined for the type. With 100 bytes present, a maximum
        // of 120 and 50 bytes to write at 100, only 20 are kept.
        if (size < offset + count) {
            count = size > offset ? static_cast<uint32_t>(size - offset) : 0;
        }
    }
    // Tested a second time because the SetSize above can move the value out of the record; header_
    // must not be used for it after that.
    if (converted_) {
        return converted_->Write(offset, count, data);
    }
    const uint32_t length = ValueLength();
    if (offset >= length) {
        return 0;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length - offset, count));
    if (data != nullptr) {
        std::memcpy(Value() + offset, data, n);
    } else {
        std::memset(Value() + offset, 0, n);
    }
    record_.WriteRecords();
    return n;
}

// Returns the size reached, which may differ from the one asked for: the type's definition sets
// bounds in both directions. Growth beyond the room of a record turns the value into a
// non-resident one, and the size is then applied to that form.
uint64_t ResAttribute::SetSize(uint64_t size, bool mayMakeRoom) {
    if (converted_) {
        return converted_->SetSize(size, mayMakeRoom);
    }
    const uint32_t length = ValueLength();
    if (size == length) {
        return size;
    }
    const AttrDefTable::Definition* definition = driver_.GetAttributeDefinitions().Find(GetType());
    if (definition == nullptr) {
        Raise(kTag | 5, file_error::not_supported);
    }
    const uint32_t valueOffset = Get<uint16_t>(header_, attr::kValueOffset);
    if (size < length) {
        // Shrinking stops at the type's minimum but must not lengthen a value that is already
        // below it. With a minimum of 48, a 72-byte value cut to 10 keeps 48, while a 40-byte
        // value keeps its 40.
        const uint32_t kept = static_cast<uint32_t>(
            std::max<uint64_t>(size, std::min<uint64_t>(definition->minimum, length)));
        // Shorter than before: shrinking a record never fails.
        (void)ResizeRecordEntry(header_, valueOffset + kept, false);
        Put<uint32_t>(header_, attr::kValueLength, kept);
        record_.WriteRecords();
        return kept;
    }
    const uint64_t wanted = std::min(size, definition->maximum);
    // The length of the whole attribute record, not just of the value: with a value offset of 24
    // and 101 bytes wanted, 125 is rounded up to 128.
    const uint64_t room = (valueOffset + wanted + 7) & ~uint64_t{7};
    // The first test keeps the rounded length within 32 bits, as it is cast to uint32_t further
    // down.
    if (valueOffset + wanted > 0xFFFFFFF8ull || room > record_.GetMaxAttributeRecordSize()) {
        // Types that must stay in their record have nowhere else to grow, so the lack of room is
        // reported as a full disk.
        if ((definition->flags & attrdef::kResidentOnly) != 0) {
            Raise(kTag | 6, file_error::disk_full);
        }
        // The value leaves the record: its non-resident form takes the header's place, unless
        // making room converted this attribute on the way.
        std::vector<uint8_t> form = driver_.MakeNonResidentRecord(header_);
        // The clusters of the new form belong to nobody until its header is placed in the record.
        // This gives them back by decoding the form's own run list. It swallows errors because it
        // also runs while another exception is on its way out.
        const auto freeForm = [&]() noexcept {
            try {
                const uint32_t pairs = Get<uint16_t>(form.data(), attr::kPairsOffset);
                RunList runs =
                    RunList::Decode(form.data() + pairs, static_cast<uint32_t>(form.size()) - pairs,
                                    0, Get<uint64_t>(form.data(), attr::kHighestVcn));
                runs.FreeClusters(driver_);
            } catch (...) {
            }
        };
        bool placed = false;
        try {
            // Each false answer means the record has changed, so the request is repeated. Making
            // room may itself convert this value, through Rebind, and then there is nothing left
            // to place.
            while (!converted_ && !placed) {
                placed =
                    ResizeRecordEntry(header_, static_cast<uint32_t>(form.size()), mayMakeRoom);
            }
        } catch (...) {
            freeForm();
            throw;
        }
        // The bytes are copied before Create runs, since Create reads the header to choose the
        // class and decode the runs. From here on the record refers to the form's clusters, so
        // they must not be freed.
        if (placed) {
            std::memcpy(header_, form.data(), form.size());
            converted_ = Attribute::Create(driver_, record_, header_);
            record_.WriteRecords();
        } else {
            // The value was converted with clusters of its own while room was made, so the ones
            // reserved for this form are surplus.
            freeForm();
        }
        return converted_->SetSize(size, mayMakeRoom);
    }
    // Growth was asked for, so this is reached only when the type's maximum is no larger than the
    // present length. The value then stays as it is.
    if (wanted <= length) {
        return length;
    }
    // Making room may have converted this value on the way: then its clusters take the size.
    while (!converted_ && !ResizeRecordEntry(header_, static_cast<uint32_t>(room), mayMakeRoom)) {
    }
    if (converted_) {
        return converted_->SetSize(size, mayMakeRoom);
    }
    // The bytes the value gains read as zeros, whatever padding the record held there.
    std::memset(Value() + length, 0, static_cast<size_t>(wanted - length));
    // The length is raised only after the gained bytes have been cleared, and the record is
    // written once both are in place.
    Put<uint32_t>(header_, attr::kValueLength, static_cast<uint32_t>(wanted));
    record_.WriteRecords();
    return wanted;
}

uint64_t ResAttribute::GetDataSize() {
    return converted_ ? converted_->GetDataSize() : ValueLength();
}

uint64_t ResAttribute::GetAllocatedSize() {
    if (converted_) {
        return converted_->GetAllocatedSize();
    }
    // Everything behind the value offset counts, padding included: a 128-byte record with its
    // value at 24 gives 104, even if the value has only 101 bytes.
    return Get<uint32_t>(header_, attr::kLength) - Get<uint16_t>(header_, attr::kValueOffset);
}

uint64_t ResAttribute::GetDataRanges(uint64_t offset, uint64_t length,
                                     std::map<uint64_t, uint64_t>& ranges) {
    return converted_ ? converted_->GetDataRanges(offset, length, ranges)
                      : Attribute::GetDataRanges(offset, length, ranges);
}

uint8_t* ResAttribute::GetRecordHeader() {
    return converted_ ? converted_->GetRecordHeader() : header_;
}

void ResAttribute::MarkIndexed() {
    if (converted_) {
        converted_->MarkIndexed();
        return;
    }
    // Only the record's bytes in memory change; unlike Write and SetSize, this does not call
    // WriteRecords.
    Put<uint16_t>(header_, attr::kIndexed, 1);
}

// Takes the new place of the attribute's header. If the header there is non-resident, the value
// was converted while the record made room, and setting converted_ here is what ends the waiting
// loops in SetSize.
void ResAttribute::Rebind(uint8_t* header) {
    if (converted_) {
        converted_->Rebind(header);
        return;
    }
    if (header[attr::kNonResident] != 0) {
        converted_ = Attribute::Create(driver_, record_, header);
        return;
    }
    header_ = header;
}

// Non-resident streams.

NonresAttribute::NonresAttribute(NTFSDriver& driver, BaseFileRecord& record, uint8_t* header)
    : Attribute(driver, record), header_(header) {
    const uint32_t pairs = Get<uint16_t>(header, attr::kPairsOffset);
    const uint32_t length = Get<uint32_t>(header, attr::kLength);
    // The encoded runs may use the space from the pairs offset to the end of the attribute record,
    // and that bound is handed to the decoder together with the VCN span this extent covers.
    runs_ = RunList::Decode(header + pairs, length - pairs, lowest_vcn(), highest_vcn());
}

NonresAttribute::~NonresAttribute() {
    // An extent owns the reference to the one after it, taken by FindAttribute in GetNextExtent.
    // The previous_ link is a plain back pointer and releases nothing.
    if (next_ != nullptr) {
        record_.ReleaseAttribute(next_);
    }
}

// The sizes of a stream are kept in its first extent only, so any extent has to walk back to it.
// An extent that was reached on its own and does not start at VCN 0 has no way back, which raises
// corrupted.
uint8_t* NonresAttribute::FirstHeader() {
    NonresAttribute* first = this;
    while (first->previous_ != nullptr) {
        first = first->previous_;
    }
    if (first->lowest_vcn() != 0) {
        Raise(kTag | 8, file_error::corrupted);
    }
    return first->header_;
}

uint64_t NonresAttribute::GetDataSize() {
    return Get<uint64_t>(FirstHeader(), attr::kDataSize);
}

uint64_t NonresAttribute::GetAllocatedSize() {
    return Get<uint64_t>(FirstHeader(), attr::kAllocatedSize);
}

uint64_t NonresAttribute::GetInitializedSize() {
    return Get<uint64_t>(FirstHeader(), attr::kInitializedSize);
}

// The VCN bounds come from the new header because header_ still points to the old place. It is
// replaced last, so if decoding raises, the object keeps its former header and runs.
void NonresAttribute::Rebind(uint8_t* header) {
    const uint32_t pairs = Get<uint16_t>(header, attr::kPairsOffset);
    const uint32_t length = Get<uint32_t>(header, attr::kLength);
    runs_ = RunList::Decode(header + pairs, length - pairs, Get<uint64_t>(header, attr::kLowestVcn),
                            Get<uint64_t>(header, attr::kHighestVcn));
    header_ = header;
}

// Finds the extent that starts right after this one and links both ways; later calls return the
// cached link. Null means that the stream ends here.
NonresAttribute* NonresAttribute::GetNextExtent() {
    if (next_ != nullptr) {
        return next_;
    }
    // The attribute list is what tells where the extents of other attributes live, so its own
    // continuation is not looked up through it.
    if (GetType() == kAttributeList) {
        return nullptr;
    }
    Attribute* found = record_.FindAttribute(GetType(), highest_vcn() + 1, GetName());
    if (found == nullptr) {
        return nullptr;
    }
    // The lookup came back with this same extent, so there is no later one. The extra reference it
    // took has to be released.
    if (found->IsSameRecord(*this)) {
        record_.ReleaseAttribute(found);
        return nullptr;
    }
    auto* next = dynamic_cast<NonresAttribute*>(found);
    // A resident attribute cannot continue a stream, and an extent that already has a predecessor
    // would be in two chains. The reference goes back before the raise, or it would be left
    // behind.
    if (next == nullptr || next->previous_ != nullptr) {
        record_.ReleaseAttribute(found);
        Raise(kTag | 9, file_error::corrupted);
    }
    next_ = next;
    next_->previous_ = this;
    return next_;
}

// Gives the volume sector that holds a byte. With 4096-byte clusters, 512-byte sectors and a run
// that maps VCN 0 to LCN 100, offset 9728 lies in VCN 2, three sectors in: 102 * 8 + 3 = 819. The
// size is taken from this object's own header, so the call belongs on the first extent.
uint64_t NonresAttribute::SectorOfOffset(uint64_t offset) {
    if (offset >= Get<uint64_t>(header_, attr::kDataSize)) {
        Raise(kTag | 10, file_error::end_of_file);
    }
    const uint32_t bpc = GetClusterSize();
    const uint64_t vcn = offset / bpc;
    NonresAttribute* extent = this;
    while (extent != nullptr && extent->highest_vcn() < vcn) {
        extent = extent->GetNextExtent();
    }
    if (extent == nullptr) {
        Raise(kTag | 11, file_error::corrupted);
    }
    const auto run = extent->runs_.Find(vcn);
    // A hole has no place on the volume, so there is no sector to return.
    if (run == extent->runs_.end() || run->sparse()) {
        Raise(kTag | 12, file_error::corrupted);
    }
    const uint64_t spc = driver_.sectors_per_cluster();
    return (static_cast<uint64_t>(run->lcn) + vcn - run->vcn) * spc +
           (offset / GetSectorSize() - vcn * spc);
}

// Copies through the block cache, so offset and count need no alignment. The count comes back
// short only where the runs end; the data size is not consulted, and mapped bytes above the
// initialized size are delivered as zeros.
uint32_t NonresAttribute::Read(uint64_t offset, uint32_t count, void* buffer) {
    if (count == 0 || buffer == nullptr) {
        return 0;
    }
    const uint64_t initialized = GetInitializedSize();
    const uint32_t bpc = GetClusterSize();
    const uint32_t spc = driver_.sectors_per_cluster();
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t remaining = count;
    // The next extent is looked up only while bytes remain: the MFT's first extent maps the
    // records that hold the later ones.
    for (NonresAttribute* extent = this; extent != nullptr && remaining > 0;
         extent = remaining > 0 ? extent->GetNextExtent() : nullptr) {
        uint64_t vcn = offset / bpc;
        for (auto run = extent->runs_.Find(vcn); run != extent->runs_.end() && remaining > 0;
             ++run) {
            while (remaining > 0 && vcn < run->end()) {
                const uint32_t in = static_cast<uint32_t>(offset % bpc);
                const uint32_t len = std::min(bpc - in, remaining);
                // The part of this piece that lies below the initialized size. With 5000 bytes
                // initialized and a 4096-byte piece at 4096, 904 bytes come from the cluster and
                // the other 3192 are zeros.
                const uint32_t stored =
                    initialized > offset
                        ? static_cast<uint32_t>(std::min<uint64_t>(len, initialized - offset))
                        : 0;
                if (stored > 0 && !run->sparse()) {
                    const uint64_t lcn = static_cast<uint64_t>(run->lcn) + (vcn - run->vcn);
                    FileSystemDriver::BlockRef cluster = driver_.GetBlock(lcn * spc, spc);
                    std::memcpy(out, cluster.Data() + in, stored);
                    std::memset(out + stored, 0, len - stored);
                } else {
                    std::memset(out, 0, len);
                }
                out += len;
                offset += len;
                remaining -= len;
                // Stepping one cluster is right even after a partial first piece: each piece ends
                // either at a cluster boundary or at the end of the request.
                ++vcn;
            }
        }
    }
    return count - remaining;
}

// Reads whole stretches of a run straight from the volume instead of cluster by cluster through
// the cache, hence the strict demand for sector alignment.
uint32_t NonresAttribute::ReadAligned(uint64_t offset, uint32_t count, void* buffer) {
    if (count == 0) {
        return 0;
    }
    const uint32_t ss = GetSectorSize();
    if (buffer == nullptr || offset % ss != 0 || count % ss != 0) {
        Raise(kTag | 13, file_error::read);
    }
    const uint64_t initialized = GetInitializedSize();
    // The volume is read in whole sectors, so the initialized size is rounded up: with 512-byte
    // sectors, 5000 becomes 5120. Only the bytes from there on are replaced by zeros.
    const uint64_t storedEnd = (initialized + ss - 1) / ss * ss;
    const uint64_t size = GetDataSize();
    const uint32_t bpc = GetClusterSize();
    const uint32_t spc = driver_.sectors_per_cluster();
    const uint64_t start = offset;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t remaining = count;
    // The next extent is looked up only while bytes remain: the MFT's first extent maps the
    // records that hold the later ones.
    for (NonresAttribute* extent = this; extent != nullptr && remaining > 0;
         extent = remaining > 0 ? extent->GetNextExtent() : nullptr) {
        for (auto run = extent->runs_.Find(offset / bpc);
             run != extent->runs_.end() && remaining > 0; ++run) {
            const uint64_t runEnd = run->end() * bpc;
            if (offset >= runEnd) {
                continue;
            }
            const uint32_t bytes =
                static_cast<uint32_t>(std::min<uint64_t>(runEnd - offset, remaining));
            const uint32_t stored =
                storedEnd > offset
                    ? static_cast<uint32_t>(std::min<uint64_t>(bytes, storedEnd - offset))
                    : 0;
            if (stored > 0 && !run->sparse()) {
                const uint64_t sector =
                    (static_cast<uint64_t>(run->lcn) + (offset / bpc - run->vcn)) * spc +
                    (offset % bpc) / ss;
                // The division leaves no remainder, because offset, run end, request and storedEnd
                // are all multiples of the sector size.
                ReadVolumeSectors(driver_, out, sector, stored / ss);
                std::memset(out + stored, 0, bytes - stored);
            } else {
                std::memset(out, 0, bytes);
            }
            out += bytes;
            offset += bytes;
            remaining -= bytes;
        }
    }
    const uint64_t got = count - remaining;
    // The buffer receives whole sectors, but the result counts only real data: 1024 bytes read at
    // 4096 from a 5000-byte stream are reported as 904.
    if (start + got > size) {
        return size > start ? static_cast<uint32_t>(size - start) : 0;
    }
    return static_cast<uint32_t>(got);
}

// Lets Write refuse before anything has been changed. The last cluster is inclusive: 200 bytes at
// 4000 touch clusters 0 and 1 when clusters hold 4096 bytes.
void NonresAttribute::CheckNoHoles(uint64_t offset, uint64_t count) {
    // An empty range has no last byte; offset + count - 1 would name the byte before it, or wrap
    // round at offset 0.
    if (count == 0) {
        return;
    }
    const uint32_t bpc = GetClusterSize();
    const uint64_t firstVcn = offset / bpc;
    const uint64_t lastVcn = (offset + count - 1) / bpc;
    for (NonresAttribute* extent = this; extent != nullptr; extent = extent->GetNextExtent()) {
        for (const Run& run : extent->runs_) {
            if (run.sparse() && run.vcn <= lastVcn && run.end() > firstVcn) {
                Raise(kTag | 14, file_error::corrupted);
            }
        }
        // Stopping at the extent that covers the last cluster avoids loading later ones for
        // nothing.
        if (extent->highest_vcn() >= lastVcn) {
            return;
        }
    }
}

// Passes a write on to the driver, one extent at a time, without touching any size. A null pointer
// stands for zeros and stays null for every part; real data advance by what has been written so
// far.
uint32_t NonresAttribute::WriteThrough(uint64_t offset, uint32_t count, const uint8_t* data,
                                       bool within) {
    const uint32_t bpc = GetClusterSize();
    uint32_t remaining = count;
    // The next extent is looked up only while bytes remain: the MFT's first extent maps the
    // records that hold the later ones.
    for (NonresAttribute* extent = this; extent != nullptr && remaining > 0;
         extent = remaining > 0 ? extent->GetNextExtent() : nullptr) {
        const uint64_t vcn = offset / bpc;
        // Extents that end before the write are skipped, as are ones with no runs.
        if (extent->highest_vcn() < vcn || extent->runs_.empty()) {
            continue;
        }
        const WriteRequest request{offset, extent->runs_.Find(vcn), extent->runs_.end(), within};
        const uint32_t written = driver_.WriteRuns(
            request, data != nullptr ? data + (count - remaining) : nullptr, remaining);
        offset += written;
        remaining -= written;
    }
    return count - remaining;
}

// Grows the stream if needed, fills the gap between the initialized size and the write with zeros,
// then writes the data. A null data pointer writes zeros.
uint32_t NonresAttribute::Write(uint64_t offset, uint32_t count, const void* data) {
    const uint64_t size = GetDataSize();
    if (offset + count > size) {
        const uint64_t reached = SetSize(offset + count, true);
        // Growth can end below the requested size, so the count is cut to what the stream now
        // holds, possibly to nothing.
        if (reached < offset + count) {
            count = reached > offset ? static_cast<uint32_t>(reached - offset) : 0;
        }
    }
    if (count == 0) {
        return 0;
    }
    // Compared with the size from before any growth, so the driver is told whether the write stays
    // inside the stream as it was.
    const bool within = offset + count <= size;
    uint64_t initialized = GetInitializedSize();
    // Nothing may change when any part of the write, or of the gap below it, has no clusters.
    const uint64_t from = std::min(initialized, offset);
    // Covers the gap as well: with 1000 bytes initialized and 100 bytes to write at 5000, the
    // range checked starts at 1000 and is 4100 long.
    CheckNoHoles(from, offset + count - from);
    // The bytes between the initialized size and the write read as zeros afterwards too.
    while (initialized < offset) {
        // WriteThrough takes a 32-bit count, while the gap may be larger, so it is cleared in
        // steps of at most 1 GiB.
        const uint32_t gap =
            static_cast<uint32_t>(std::min<uint64_t>(offset - initialized, 1u << 30));
        const uint32_t zeroed = WriteThrough(initialized, gap, nullptr, true);
        // Without progress the loop would never end.
        if (zeroed == 0) {
            break;
        }
        initialized += zeroed;
    }
    const uint32_t written = WriteThrough(offset, count, static_cast<const uint8_t*>(data), within);
    const uint64_t end = offset + written;
    // The initialized size moves only after the bytes have been written. If an error comes first,
    // the range above it still reads as zeros.
    if (end > GetInitializedSize()) {
        Put<uint64_t>(FirstHeader(), attr::kInitializedSize, end);
        record_.WriteRecords();
    }
    return written;
}

NonresAttribute* NonresAttribute::First() noexcept {
    NonresAttribute* first = this;
    while (first->previous_ != nullptr) {
        first = first->previous_;
    }
    return first;
}

// Both directions run on the first extent, whose header_ holds the sizes; Truncate and FreeTail
// write to it directly. GetDataSize has already raised if the chain does not begin at VCN 0.
uint64_t NonresAttribute::SetSize(uint64_t size, bool mayMakeRoom) {
    const uint64_t current = GetDataSize();
    if (size < current) {
        return First()->Truncate(size);
    }
    if (size == current) {
        return size;
    }
    return First()->Grow(size, mayMakeRoom);
}

namespace {

// Gives the clusters of runs [first, end) back; freeing on an error path never raises.
void FreeRunClusters(NTFSDriver& driver, RunList::const_iterator first,
                     RunList::const_iterator end) noexcept {
    for (; first != end; ++first) {
        if (!first->sparse()) {
            // Each run has its own try block, so one that fails does not keep the following ones
            // from being freed.
            try {
                driver.FreeClusters(static_cast<uint64_t>(first->lcn), first->length);
            } catch (...) {
            }
        }
    }
}

// Rounds the same way as ResizeRecordEntry, so lengths worked out here can be compared with the
// length stored in a header.
constexpr uint32_t RoundUp8(uint32_t n) noexcept {
    return (n + 7) & ~7u;
}

// Bytes one run is assumed to take when estimating how many still fit into a record.
constexpr uint32_t kRunEstimate = 17;

}  // namespace

uint64_t NonresAttribute::Truncate(uint64_t size) {
    const uint32_t bpc = GetClusterSize();
    // Bytes above the initialized size were never written: the size must not expose them.
    Put<uint64_t>(header_, attr::kInitializedSize, std::min(size, GetInitializedSize()));
    Put<uint64_t>(header_, attr::kDataSize, size);
    // Clusters are kept whole: cutting a stream to 5000 bytes with 4096-byte clusters keeps 8192.
    // If 16384 were allocated, the other 8192 are freed.
    const uint64_t kept = (size + bpc - 1) / bpc * bpc;
    const uint64_t allocated = GetAllocatedSize();
    // The first comparison guards the subtraction, which is unsigned and would wrap if less were
    // allocated than is to be kept.
    if (allocated > kept && allocated - kept >= bpc) {
        FreeTail(allocated - kept);
    }
    record_.WriteRecords();
    return size;
}

// Frees clusters from the end of the chain. If extents cover VCNs 0 to 9, 10 to 14 and 15 to 19
// and 7 clusters must go, the last extent is deleted with its 5, and the middle one is cut by 2 to
// end at VCN 12.
void NonresAttribute::FreeTail(uint64_t bytes) {
    const uint32_t bpc = GetClusterSize();
    Put<uint64_t>(header_, attr::kAllocatedSize, GetAllocatedSize() - bytes);
    uint64_t clusters = bytes / bpc;
    // The whole chain is collected before anything is deleted, because the loop below works
    // backwards while extents are looked up forwards.
    std::vector<NonresAttribute*> chain;
    for (NonresAttribute* extent = this; extent != nullptr; extent = extent->GetNextExtent()) {
        chain.push_back(extent);
    }
    size_t last = chain.size() - 1;
    // The first extent is left out of this loop: it carries the sizes and has to survive even when
    // all clusters go.
    while (last > 0) {
        NonresAttribute* s = chain[last];
        const uint64_t k = s->highest_vcn() - s->lowest_vcn() + 1;
        if (clusters < k) {
            break;
        }
        NonresAttribute* previous = chain[last - 1];
        // An extent nobody else holds goes with its record entry and its clusters.
        previous->next_ = static_cast<NonresAttribute*>(record_.DeleteAttribute(s, true));
        clusters -= k;
        --last;
    }
    if (clusters == 0) {
        return;
    }
    NonresAttribute* s = chain[last];
    // Emptying the stream relies on unsigned wrap. A first extent ending at VCN 3 that loses 4
    // clusters gets a highest VCN of all ones; adding 1 gives 0, so the split moves every run to
    // the tail. GrowAllocation later gets VCN 0 the same way.
    const uint64_t highest = s->highest_vcn() - clusters;
    RunList tail = s->runs_.SplitAt(highest + 1);
    const uint32_t pairs = Get<uint16_t>(s->header_, attr::kPairsOffset);
    // The kept runs are encoded in place before the record shrinks, and the tail is freed last,
    // once the header no longer covers its clusters.
    const uint32_t encoded = s->runs_.Encode(s->header_ + pairs);
    Put<uint64_t>(s->header_, attr::kHighestVcn, highest);
    // The cut runs encode to no more bytes: shrinking a record never fails.
    (void)s->ResizeRecordEntry(s->header_, pairs + encoded, false);
    tail.FreeClusters(driver_);
}

// Returns the size reached, which is capped by the allocation; Write shortens its count
// accordingly.
uint64_t NonresAttribute::Grow(uint64_t size, bool mayMakeRoom) {
    const uint32_t bpc = GetClusterSize();
    const uint64_t wanted = (size + bpc - 1) / bpc * bpc;
    if (wanted > GetAllocatedSize()) {
        GrowAllocation(wanted - GetAllocatedSize(), mayMakeRoom);
    }
    // The clusters added are not written: the initialized size stays where the written data
    // end, so that they read as zeros rather than as what the volume held there.
    Put<uint64_t>(FirstHeader(), attr::kDataSize, std::min(size, GetAllocatedSize()));
    record_.WriteRecords();
    return GetDataSize();
}

// Appends as many of the new runs to the last extent as its record can hold. True means finished,
// even if none fitted, and next then marks the first run still to be placed. False means the
// record was rearranged and none of the runs were stored, so the caller repeats the call.
bool NonresAttribute::FillLastExtent(NonresAttribute*& last, const RunList& added,
                                     RunList::const_iterator& next, bool mayMakeRoom) {
    const uint32_t room = record_.GetMaxAttributeRecordSize();
    const uint32_t pairs = Get<uint16_t>(last->header_, attr::kPairsOffset);
    const uint32_t oldLength = Get<uint32_t>(last->header_, attr::kLength);
    RunList r = last->runs_;
    uint32_t length = oldLength;
    auto run = next;
    while (run != added.end()) {
        // While there is plenty of room, runs are added in batches and measured once: with 800
        // bytes left the estimate is 47 runs. Close to the limit the loop goes over to single runs
        // and measures each on a copy, so that the one that does not fit can be dropped.
        const uint32_t q = length < room ? (room - length) / kRunEstimate : 0;
        if (q < 2) {
            RunList t = r;
            t.Append(*run);
            const uint32_t needed = RoundUp8(pairs + t.EncodedSize());
            if (needed > room) {
                break;
            }
            r = std::move(t);
            length = needed;
            ++run;
        } else {
            const auto stop = run + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                        q, static_cast<size_t>(added.end() - run)));
            r.AppendRange(run, stop);
            length = RoundUp8(pairs + r.EncodedSize());
            run = stop;
        }
    }
    // Nothing fitted or nothing was left to add; the header stays untouched, and AddExtentRecords
    // takes what remains.
    if (run == next) {
        return true;
    }
    // The record has to be enlarged before the longer run list is encoded into it. Until this
    // succeeds only the local copy r has changed, so a retry starts from unchanged runs.
    if (length != oldLength && !last->ResizeRecordEntry(last->header_, length, mayMakeRoom)) {
        return false;
    }
    (void)r.Encode(last->header_ + pairs);
    Put<uint64_t>(last->header_, attr::kHighestVcn, r.Last().end() - 1);
    // Decodes the bytes just written, so that runs_ agrees with the header again.
    last->Rebind(last->header_);
    // This marks a change of owner: runs before next are referred to by the record, those from
    // next on are still loose and are freed by GrowAllocation if something raises.
    next = run;
    // The allocation counts from VCN 0 of the whole stream, not of this extent: a highest VCN of
    // 12 with 4096-byte clusters gives 13 * 4096 = 53248.
    Put<uint64_t>(FirstHeader(), attr::kAllocatedSize,
                  (last->highest_vcn() + 1) * uint64_t{GetClusterSize()});
    record_.WriteRecords();
    return true;
}

// Stores the remaining runs in new attribute records, each filled with as many runs as fit. Each
// pass builds a full record in a local buffer and hands it over for insertion.
void NonresAttribute::AddExtentRecords(const RunList& added, RunList::const_iterator next) {
    const uint32_t room = record_.GetMaxAttributeRecordSize();
    while (next != added.end()) {
        // Looked up anew in each pass, since inserting a record may move the headers of this
        // stream.
        const uint8_t* first = FirstHeader();
        const uint32_t pairs = Get<uint16_t>(first, attr::kPairsOffset);
        const uint32_t nameLength = first[attr::kNameLength];
        const uint32_t nameOffset = Get<uint16_t>(first, attr::kNameOffset);
        uint32_t length = RoundUp8(pairs);
        auto stop = next;
        // Tries one more run each time and encodes the whole group from next afresh, because the
        // size of a group is known only from its encoding.
        while (stop != added.end()) {
            RunList t;
            t.AppendRange(next, stop + 1);
            const uint32_t needed = RoundUp8(pairs + t.EncodedSize());
            if (needed > room) {
                break;
            }
            length = needed;
            ++stop;
        }
        // Not even a single run fits behind this header and name, and another pass would not
        // change that. The loose runs go back before the raise.
        if (stop == next) {
            FreeRunClusters(driver_, next, added.end());
            Raise(kTag | 15, file_error::corrupted);
        }
        RunList runs;
        runs.AppendRange(next, stop);
        const uint64_t lowest = next->vcn;
        const uint64_t highest = (stop - 1)->end() - 1;
        // Starting from zeros leaves the size fields empty, which is right for a later extent:
        // GetDataSize and its siblings read the first header only.
        std::vector<uint8_t> built(length, 0);
        Put<uint32_t>(built.data(), attr::kType, GetType());
        Put<uint32_t>(built.data(), attr::kLength, length);
        built[attr::kNonResident] = 1;
        built[attr::kNameLength] = static_cast<uint8_t>(nameLength);
        Put<uint16_t>(built.data(), attr::kNameOffset, static_cast<uint16_t>(nameOffset));
        Put<uint64_t>(built.data(), attr::kLowestVcn, lowest);
        Put<uint64_t>(built.data(), attr::kHighestVcn, highest);
        Put<uint16_t>(built.data(), attr::kPairsOffset, static_cast<uint16_t>(pairs));
        // The name is repeated at the same offset as in the first extent, because GetNextExtent
        // looks up a continuation by type, VCN and name.
        std::memcpy(built.data() + nameOffset, first + nameOffset, 2 * nameLength);
        (void)runs.Encode(built.data() + pairs);
        try {
            record_.InsertAttributeRecords(built.data(), 1);
        } catch (...) {
            // The runs not placed yet, this record's among them, go back.
            FreeRunClusters(driver_, next, added.end());
            throw;
        }
        // Raised only after the insertion succeeded, so the allocated size does not count clusters
        // that no record maps. The header is fetched again because the pointer from the top of the
        // loop may be stale.
        Put<uint64_t>(FirstHeader(), attr::kAllocatedSize, (highest + 1) * GetClusterSize());
        record_.WriteRecords();
        next = stop;
    }
}

// Allocates the clusters first, then places them: as many runs as possible in the last extent, the
// others in new records. Until a run is placed, next and everything after it must be freed on
// failure.
void NonresAttribute::GrowAllocation(uint64_t bytes, bool mayMakeRoom) {
    NonresAttribute* last = this;
    while (NonresAttribute* next = last->GetNextExtent()) {
        last = next;
    }
    const uint64_t wanted = bytes / GetClusterSize();
    // The new runs are numbered from the VCN after the last extent, and the request is capped at
    // the largest 32-bit count, since a plain cast would drop the upper bits.
    const RunList added = RunList::FromExtents(
        driver_.AllocateClusters(static_cast<uint32_t>(std::min<uint64_t>(wanted, UINT32_MAX)),
                                 nullptr),
        last->highest_vcn() + 1);
    auto next = added.begin();
    try {
        // A false answer means the record made room (or moved this extent): ask again.
        while (!FillLastExtent(last, added, next, mayMakeRoom)) {
            // Making room can give the first extent a successor. New runs must go to the end of
            // the stream, so the next try uses that successor instead.
            if (last == this && GetNextExtent() != nullptr) {
                last = GetNextExtent();
            }
        }
    } catch (...) {
        // Clusters no record refers to go back.
        FreeRunClusters(driver_, next, added.end());
        throw;
    }
    AddExtentRecords(added, next);
}

// Compressed and sparse streams.

uint32_t CompressedAttribute::GetUnitClusters() {
    const uint8_t* first = FirstHeader();
    // Units apply only where a compression bit is set: ntfs-3g writes sparse files with a unit
    // byte too, and their holes and data are runs, not units.
    if ((Get<uint16_t>(first, attr::kFlags) & attr::kCompressionMask) == 0) {
        return 0;
    }
    // Zero clusters, returned here and above, tells the callers to treat the runs as plain. The
    // remainder keeps the exponent in a range that can be shifted.
    const uint32_t u = first[attr::kCompressionUnit] % 32;
    if (u == 0) {
        return 0;
    }
    // Only 16-cluster units are ever written; anything larger is a damaged record.
    if (u > 4) {
        Raise(kTag | 24, file_error::corrupted);
    }
    // The field is an exponent: 4 gives units of 16 clusters.
    return 1u << u;
}

// A compressed unit has no sector for a given byte of its data, so the mapping exists only once
// the stream has been emptied and made plain.
uint64_t CompressedAttribute::SectorOfOffset(uint64_t offset) {
    if (plain_) {
        return NonresAttribute::SectorOfOffset(offset);
    }
    Raise(kTag | 16, file_error::not_supported);
}

// Read has already clipped the count to the data size, so this either delivers all of it or
// raises.
uint32_t CompressedAttribute::ReadUnits(uint64_t offset, uint32_t count, uint8_t* out,
                                        uint32_t unitClusters) {
    const uint32_t bpc = GetClusterSize();
    const uint32_t spc = driver_.sectors_per_cluster();
    const uint64_t unitBytes = uint64_t{unitClusters} * bpc;
    // The runs of the whole chain, in VCN order.
    std::vector<Run> all;
    for (NonresAttribute* extent = this; extent != nullptr; extent = extent->GetNextExtent()) {
        all.insert(all.end(), extent->runs().begin(), extent->runs().end());
    }
    std::vector<uint8_t> unit(unitBytes);
    std::vector<uint8_t> packed(unitBytes);
    uint32_t remaining = count;
    while (remaining > 0) {
        // Finds the unit that holds the offset. With 16 clusters of 4096 bytes, offset 70000 is in
        // cluster 17, so the unit starts at VCN 16; within is 4464, and up to 61072 bytes can come
        // from this unit.
        const uint64_t u0 = offset / bpc / unitClusters * unitClusters;
        const uint64_t within = offset - u0 * bpc;
        const uint32_t piece =
            static_cast<uint32_t>(std::min<uint64_t>(remaining, unitBytes - within));
        auto run =
            std::find_if(all.begin(), all.end(), [u0](const Run& r) { return r.end() > u0; });
        // The first run ending past the unit's start must also cover that start; otherwise the run
        // list has a gap there.
        if (run == all.end() || run->vcn > u0) {
            Raise(kTag | 25, file_error::corrupted);
        }
        if (run->sparse()) {
            std::memset(out, 0, piece);
        } else {
            // The clusters holding data from the unit's start, up to a sparse run.
            uint64_t held = 0;
            // Counts the clusters stored before the first hole. Five data runs' worth of clusters
            // followed by eleven sparse ones in a 16-cluster unit give held = 5, which marks the
            // unit as compressed.
            for (auto r = run; r != all.end() && !r->sparse() && held < unitClusters; ++r) {
                // A run can begin in an earlier unit, so counting starts at the later of the
                // unit's start and the run's start.
                const uint64_t from = std::max(u0, r->vcn);
                const uint64_t n = std::min<uint64_t>(r->end() - from, unitClusters - held);
                for (uint64_t i = 0; i < n; ++i) {
                    const uint64_t lcn = static_cast<uint64_t>(r->lcn) + (from - r->vcn) + i;
                    FileSystemDriver::BlockRef cluster = driver_.GetBlock(lcn * spc, spc);
                    std::memcpy(packed.data() + (held + i) * bpc, cluster.Data(), bpc);
                }
                held += n;
            }
            // A unit with all its clusters present was stored as it is. One with fewer holds
            // packed data, which must be expanded as a whole before a piece of it can be copied.
            if (held >= unitClusters) {
                std::memcpy(out, packed.data() + within, piece);
            } else {
                lznt1::DecompressUnit(unit.data(), unit.size(), packed.data(), held * bpc);
                std::memcpy(out, unit.data() + within, piece);
            }
        }
        out += piece;
        offset += piece;
        remaining -= piece;
    }
    return count;
}

CompressedAttribute::CompressedAttribute(NTFSDriver& driver, BaseFileRecord& record,
                                         uint8_t* header)
    : NonresAttribute(driver, record, header) {}

CompressedAttribute::~CompressedAttribute() = default;

// Refuses plain reads of a stream that is compressed and also encrypted. GetKey is called first
// for its errors: if it raises, that reaches the caller instead of the general refusal below.
void CompressedAttribute::RefuseDecryptedRead() {
    if (raw_ || (Get<uint16_t>(FirstHeader(), attr::kFlags) & attr::kEncrypted) == 0) {
        return;
    }
    if (efs_ == nullptr) {
        efs_ = EFSData::Create(driver_, record_);
    }
    (void)efs_->GetKey();
    Raise(kTag | 28, file_error::access_denied);
}

// Delivers the stream without the encryption check. The base version calls this class's Read or
// ReadAligned, which see raw_ set. The flag must be cleared on the error path too, or later
// ordinary reads would pass the check as well.
uint32_t CompressedAttribute::ReadPadded(uint64_t offset, uint32_t count, void* buffer,
                                         bool aligned) {
    raw_ = true;
    try {
        const uint32_t got = Attribute::ReadPadded(offset, count, buffer, aligned);
        raw_ = false;
        return got;
    } catch (...) {
        raw_ = false;
        throw;
    }
}

uint32_t CompressedAttribute::Read(uint64_t offset, uint32_t count, void* buffer) {
    RefuseDecryptedRead();
    if (count == 0 || buffer == nullptr) {
        return 0;
    }
    const uint64_t size = GetDataSize();
    // A read at or behind the end returns 0 here, whereas a resident value raises.
    if (offset >= size) {
        return 0;
    }
    count = static_cast<uint32_t>(std::min<uint64_t>(count, size - offset));
    const uint32_t unitClusters = plain_ ? 0 : GetUnitClusters();
    // Sparse streams without units, and emptied ones, are mapped run by run, so the base class can
    // read them and deliver holes as zeros.
    if (unitClusters == 0) {
        return NonresAttribute::Read(offset, count, buffer);
    }
    return ReadUnits(offset, count, static_cast<uint8_t*>(buffer), unitClusters);
}

// Reports the stretches that hold data and leaves the holes out, while the result is still the
// length of the whole span examined, holes included.
uint64_t CompressedAttribute::GetDataRanges(uint64_t offset, uint64_t length,
                                            std::map<uint64_t, uint64_t>& ranges) {
    if (plain_) {
        return Attribute::GetDataRanges(offset, length, ranges);
    }
    ranges.clear();
    const uint64_t size = GetDataSize();
    if (offset > size) {
        return 0;
    }
    const uint64_t end = length > size - offset ? size : offset + length;
    // A unit holding any data belongs to a range whole; without units, each run counts.
    const uint32_t unitClusters = GetUnitClusters();
    const uint64_t grain = uint64_t{unitClusters == 0 ? 1 : unitClusters} * GetClusterSize();
    for (NonresAttribute* extent = this; extent != nullptr; extent = extent->GetNextExtent()) {
        for (const Run& run : extent->runs()) {
            if (run.sparse()) {
                continue;
            }
            // Both ends are widened to whole units and then clipped to the request. A data run
            // over VCNs 16 to 20 with 16 clusters of 4096 bytes to a unit spans 65536 to 86016 and
            // is reported as 65536 to 131072.
            const uint64_t from = std::max(offset, run.vcn * GetClusterSize() / grain * grain);
            const uint64_t to =
                std::min(end, (run.end() * GetClusterSize() + grain - 1) / grain * grain);
            if (from >= to) {
                continue;
            }
            if (!ranges.empty()) {
                auto last = std::prev(ranges.end());
                // Several runs can lie in one unit or touch each other; they extend the last range
                // instead of starting an overlapping one. This works because the runs arrive in
                // VCN order.
                if (last->first + last->second >= from) {
                    last->second = std::max(last->second, to - last->first);
                    continue;
                }
            }
            ranges[from] = to - from;
        }
    }
    return end - offset;
}

uint32_t CompressedAttribute::ReadAligned(uint64_t offset, uint32_t count, void* buffer) {
    RefuseDecryptedRead();
    if (buffer == nullptr) {
        return 0;
    }
    const uint32_t ss = GetSectorSize();
    if (offset % ss != 0 || count % ss != 0) {
        Raise(kTag | 18, file_error::read);
    }
    // The request may end past the data (a whole last sector): the bytes there read as zeros.
    const uint32_t got = Read(offset, count, buffer);
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
    return got;
}

// Writing is possible only after SetSize(0) has made the stream plain.
uint32_t CompressedAttribute::Write(uint64_t offset, uint32_t count, const void* data) {
    if (plain_) {
        return NonresAttribute::Write(offset, count, data);
    }
    Raise(kTag | 19, file_error::read);
}

uint64_t CompressedAttribute::SetSize(uint64_t size, bool mayMakeRoom) {
    if (plain_) {
        return NonresAttribute::SetSize(size, mayMakeRoom);
    }
    // Cutting or growing would mean rewriting units, so emptying is the only change of size
    // accepted.
    if (size != 0) {
        Raise(kTag | 26, file_error::read_only);
    }
    // Emptied, the stream is a plain one for good.
    uint8_t* first = FirstHeader();
    // The mask clears the low byte, which holds the compression bits, and the top bit, which marks
    // a sparse stream. An encryption flag stays.
    Put<uint16_t>(first, attr::kFlags, Get<uint16_t>(first, attr::kFlags) & 0x7F00);
    const uint64_t result = NonresAttribute::SetSize(0, mayMakeRoom);
    // Set only after the truncation succeeded. The flag switches reads, writes and resizing over
    // to the base class for the rest of this object's life.
    plain_ = true;
    return result;
}

EncryptedAttribute::EncryptedAttribute(NTFSDriver& driver, BaseFileRecord& record, uint8_t* header)
    : NonresAttribute(driver, record, header) {}

EncryptedAttribute::~EncryptedAttribute() = default;

// Raises on every path, which is why Read and ReadAligned can end with it and return no value.
void EncryptedAttribute::DecryptedRead() {
    if (efs_ == nullptr) {
        efs_ = EFSData::Create(driver_, record_);
    }
    if (!keyReady_) {
        (void)efs_->GetKey();
    }
    // Even with a key the data could not be deciphered here.
    Raise(kTag | 20, file_error::access_denied);
}

uint32_t EncryptedAttribute::Read(uint64_t offset, uint32_t count, void* buffer) {
    (void)offset;
    (void)count;
    (void)buffer;
    DecryptedRead();
}

uint32_t EncryptedAttribute::ReadAligned(uint64_t offset, uint32_t count, void* buffer) {
    const uint32_t ss = GetSectorSize();
    // Tested before the refusal, so a misaligned request is reported as a read error rather than
    // as denied access.
    if (offset % ss != 0 || count % ss != 0) {
        Raise(kTag | 27, file_error::read);
    }
    (void)buffer;
    DecryptedRead();
}

uint32_t EncryptedAttribute::ReadPadded(uint64_t offset, uint32_t count, void* buffer,
                                        bool aligned) {
    return PaddedRead(offset, count, buffer, [&](uint64_t o, uint32_t c, void* b) {
        // The base class is named explicitly because this class's own Read and ReadAligned refuse.
        // The bytes are handed over as stored, still encrypted.
        return aligned ? NonresAttribute::ReadAligned(o, c, b) : NonresAttribute::Read(o, c, b);
    });
}

uint32_t EncryptedAttribute::Write(uint64_t offset, uint32_t count, const void* data) {
    Raise(kTag | 21, file_error::not_supported);
}

// $AttrDef.

void AttrDefTable::Load(NTFSDriver& driver) {
    // Cleared first, so that loading again does not mix old and new definitions. If a later step
    // raises, the table holds only the entries read up to then.
    table_.clear();
    FileRecordHandle record = driver.OpenFileRecord(kAttrDefRecord);
    // The record handle is declared before the data handle, so it is destroyed after it and the
    // attribute does not outlive its record.
    AttributeHandle data(record->FindAttribute(kData, 0, {}), true, record.get());
    if (!data) {
        Raise(kTag | 22, file_error::corrupted);
    }
    const uint64_t size = data->GetDataSize();
    uint8_t entry[attrdef::kSize];
    for (uint64_t offset = 0; offset < size; offset += attrdef::kSize) {
        if (data->Read(offset, attrdef::kSize, entry) < attrdef::kSize) {
            Raise(kTag | 23, file_error::corrupted);
        }
        Definition definition;
        definition.type = Get<uint32_t>(entry, attrdef::kType);
        definition.flags = Get<uint32_t>(entry, attrdef::kFlags);
        definition.minimum = Get<uint64_t>(entry, attrdef::kMinSize);
        definition.maximum = Get<uint64_t>(entry, attrdef::kMaxSize);
        // A bitmap without a minimum gets one of 8 bytes, which ResAttribute::SetSize then keeps
        // when shrinking. The maximum is raised along with it, so it cannot fall below the
        // minimum.
        if (definition.type == kBitmap && definition.minimum == 0) {
            definition.minimum = 8;
            definition.maximum = std::max<uint64_t>(definition.maximum, 8);
        }
        table_.emplace(definition.type, definition);
        // The end marker closes the table before the data end; entries behind it are not read.
        if (definition.type == record::kEndMarker) {
            break;
        }
    }
}

// Returns null for a type without a definition, which ResAttribute::SetSize reports as not
// supported. The pointer leads into the table and becomes invalid when Load clears it.
const AttrDefTable::Definition* AttrDefTable::Find(uint32_t type) const {
    const auto it = table_.find(type);
    return it == table_.end() ? nullptr : &it->second;
}

}  // namespace ntfs
