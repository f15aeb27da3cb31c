// FILE records: the read checks (header, then every attribute header up to the end marker),
// creation, saving with a fresh update sequence, the attribute lookups and the in-place resize
// of attribute records.
#include "resizer/ntfs/ntfs_file_record.h"

#include <algorithm>
#include <cstring>

#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

using ntfs::Get;
using ntfs::Put;
namespace rec = ntfs::record;
namespace at = ntfs::attr;

// Where Create puts the update sequence array in a record built without a template. The array
// holds one word more than the record has sectors, and the first attribute follows it.
constexpr uint32_t kCreatedUsaOffset = 42;

// The header of one attribute record, within its length.
bool AttributeHeaderSound(const uint8_t* a, uint32_t length) {
    // Both kinds of attribute reduce to three numbers: the size of the fixed header, the start of
    // the value or mapping pairs, and the bytes that must be there. One shared check then covers
    // both.
    uint32_t headerSize = 0;
    uint32_t offset = 0;
    uint64_t need = 0;
    if (attribute::NonResident(a)) {
        if (length < at::kNonResidentHeader) {
            return false;
        }
        const uint64_t lowest = Get<uint64_t>(a, at::kLowestVcn);
        // The comparison is unsigned, so an empty attribute with lowest VCN 0 and highest VCN -1
        // (all bits set) passes.
        if (lowest > Get<uint64_t>(a, at::kHighestVcn)) {
            return false;
        }
        headerSize = at::kNonResidentHeader;
        // NTFS keeps the sizes only in the piece that starts at VCN 0. A continuation piece has no
        // valid sizes, so they are not judged there.
        if (lowest == 0) {
            const uint64_t allocated = Get<uint64_t>(a, at::kAllocatedSize);
            if (Get<uint64_t>(a, at::kInitializedSize) > allocated) {
                return false;
            }
            // A compressed or sparse attribute has one more 8-byte size field, which pushes the
            // earliest place for a name or mapping pairs back by 8.
            if ((attribute::Flags(a) & (at::kCompressionMask | at::kSparse)) != 0) {
                if (length < at::kNonResidentHeader + 8 ||
                    Get<uint64_t>(a, at::kCompressedSize) > allocated) {
                    return false;
                }
                headerSize = at::kNonResidentHeader + 8;
            }
        }
        offset = Get<uint16_t>(a, at::kPairsOffset);
        // Even an empty runlist needs its one terminating zero byte.
        need = 1;
    } else {
        headerSize = at::kResidentHeader;
        offset = Get<uint16_t>(a, at::kValueOffset);
        need = attribute::ValueLength(a);
    }
    // The offset is compared with the length first, so the subtraction cannot wrap. An empty
    // resident value may start exactly at the end: length 24, offset 24 and need 0 pass.
    if (offset < headerSize || offset > length || length - offset < need) {
        return false;
    }
    // The name has to fit between the header and the data. A resident attribute named with four
    // characters at 24 ends at 32 and passes when its value starts at 32.
    if (attribute::NameLength(a) != 0) {
        const uint32_t nameOffset = Get<uint16_t>(a, at::kNameOffset);
        if (nameOffset < headerSize || nameOffset + 2 * attribute::NameLength(a) > offset) {
            return false;
        }
    }
    return true;
}

}  // namespace

FileRecord::FileRecord(NTFSProcessor& processor, bool expandable)
    : processor_(processor), expandable_(expandable) {
    Allocate(processor.recordSectors * 512);
}

// A buffer of the right size is reused. One that ResizeAttr has grown differs in size and is
// replaced at the next Read or Create. A size of 0 allocates nothing, so the constructor accepts a
// processor whose record size is not set yet.
void FileRecord::Allocate(uint32_t bytes) {
    recordBytes_ = bytes;
    if (image_.Size() != bytes && bytes != 0) {
        image_.Allocate(bytes, 512);
    }
}

void FileRecord::Read(uint32_t n, const uint8_t* source) {
    // A loaded record is kept together with its unsaved changes, even when a source is given.
    if (loaded_ && number_ == n) {
        return;
    }
    // Cleared before the buffer is touched, so that a throw from any check below leaves the image
    // marked unusable and Header raises instead of exposing half-checked data.
    loaded_ = false;
    Allocate(processor_.recordSectors * 512);
    uint8_t* p = image_.Data();
    if (source != nullptr) {
        std::memcpy(p, source, recordBytes_);
    } else {
        processor_.TransferRecord(false, p, n);
    }
    if (Get<uint32_t>(p, 0) != rec::kMagic) {
        throw NTFSProcessor::NoFileRecordMagic();
    }
    if (Get<uint32_t>(p, rec::kBytesAllocated) != recordBytes_) {
        RaiseFileRecordCorrupted();
    }
    const bool inUse = (Get<uint16_t>(p, rec::kFlags) & rec::kInUse) != 0;
    if (!ntfs::TryUnprotectUpdateSequence(p, processor_.recordSectors * ntfs::kStride,
                                          kCreatedUsaOffset)) {
        if (!inUse) {
            throw NTFSProcessor::NoFileRecordMagic();
        }
        RaiseFileRecordCorrupted();
    }
    // The attributes of a free record are not checked, which is why Atributes refuses such a
    // record.
    if (inUse) {
        const uint32_t inUseBytes = Get<uint32_t>(p, rec::kBytesInUse);
        const uint32_t first = Get<uint16_t>(p, rec::kFirstAttribute);
        const uint32_t usaEnd =
            Get<uint16_t>(p, rec::kUsaOffset) + 2u * Get<uint16_t>(p, rec::kUsaCount);
        // The attributes must start behind the update sequence array, and at least the 4-byte type
        // of the end marker must lie within the bytes in use.
        if (inUseBytes > recordBytes_ || first < usaEnd || inUseBytes < first + 4) {
            RaiseFileRecordCorrupted();
        }
        uint32_t previousType = 0;
        uint32_t position = first;
        for (;;) {
            if (position + 4 > inUseBytes) {
                RaiseFileRecordCorrupted();
            }
            // The bytes after the type word. As a length may not exceed this, the next type word
            // also lies within the bytes in use and the subtraction cannot wrap on the next turn.
            const uint32_t remaining = inUseBytes - position - 4;
            const uint32_t type = Get<uint32_t>(p, position);
            if (type == rec::kEndMarker) {
                // At most 4 bytes may follow the end marker. A record from Create with its first
                // attribute at 48 has 56 bytes in use, so 56 - 48 - 4 = 4 passes.
                if (remaining > 4) {
                    RaiseFileRecordCorrupted();
                }
                break;
            }
            if (remaining < 24) {
                RaiseFileRecordCorrupted();
            }
            const uint32_t length = Get<uint32_t>(p, position + at::kLength);
            // A length below the smallest header would let the walk stand still or
            // misread the next header.
            if (length > remaining || length < at::kResidentHeader || type < previousType ||
                !AttributeHeaderSound(p + position, length)) {
                RaiseFileRecordCorrupted();
            }
            // Types may repeat but not fall. FindListed relies on this order to stop early.
            previousType = type;
            position += length;
        }
    }
    number_ = n;
    loaded_ = true;
}

uint8_t* FileRecord::Create(uint32_t n, const FileRecord* templateRecord) {
    Allocate(processor_.recordSectors * 512);
    number_ = n;
    loaded_ = true;
    uint8_t* p = image_.Data();
    std::memset(p, 0, recordBytes_);
    uint32_t first = 0;
    if (templateRecord != nullptr) {
        const uint8_t* t = templateRecord->image_.Data();
        first = Get<uint16_t>(t, rec::kFirstAttribute);
        std::memcpy(p, t, std::min(first, recordBytes_));
        // Offset 0x2C holds the record's own number in the longer header form, so the number
        // copied from the template has to be replaced.
        if (first >= 48) {
            Put<uint32_t>(p, 0x2C, n);
        }
    } else {
        const uint32_t sectors = processor_.recordSectors;
        Put<uint32_t>(p, 0, rec::kMagic);
        Put<uint16_t>(p, rec::kUsaOffset, kCreatedUsaOffset);
        Put<uint16_t>(p, rec::kUsaCount, static_cast<uint16_t>(sectors + 1));
        Put<uint16_t>(p, rec::kFlags, rec::kInUse);
        // The array ends at 42 + 2 * (sectors + 1), rounded up here to a multiple of 8. With 2
        // sectors it ends at 48, and (4 + 51) & ~7 is 48 too.
        first = (2 * sectors + 51) & ~7u;
        Put<uint16_t>(p, rec::kFirstAttribute, static_cast<uint16_t>(first));
        // The sequence number is the low half of the record number, with 0 replaced by 1. The
        // references written by GetFileNameStream and WriteRootIndexBlock assume the same rule.
        const uint16_t sequence = static_cast<uint16_t>(n);
        Put<uint16_t>(p, rec::kSequence, sequence == 0 ? 1 : sequence);
    }
    Put<uint32_t>(p, rec::kBytesAllocated, recordBytes_);
    Put<uint16_t>(p, rec::kNextAttributeId, 1);
    // The end marker counts as 8 bytes: its type word and 4 bytes of padding.
    Put<uint32_t>(p, rec::kBytesInUse, first + 8);
    Put<uint32_t>(p, first, rec::kEndMarker);
    return p + first;
}

void FileRecord::Save(uint8_t* destination) {
    if (!loaded_) {
        RaiseNtfsFault(NtfsFault::kSaveInvalidRecord);
    }
    uint8_t* p = image_.Data();
    const uint32_t inUse = Get<uint32_t>(p, rec::kBytesInUse);
    // An expandable image may have outgrown the record. It has to shrink back to the record size
    // before it can be saved.
    if (inUse > Get<uint32_t>(p, rec::kBytesAllocated) || inUse > recordBytes_) {
        RaiseNtfsFault(NtfsFault::kSaveExpandedRecord);
    }
    // Protection overwrites the tail of each sector in this same buffer, so the image no longer
    // holds plain data and counts as unloaded from here on.
    loaded_ = false;
    // Clears what deleted or shrunk attributes left behind the used part, so it does not reach the
    // disk.
    std::memset(p + inUse, 0, recordBytes_ - inUse);
    ntfs::ProtectUpdateSequence(p);
    if (destination != nullptr) {
        std::memcpy(destination, p, recordBytes_);
    } else {
        processor_.TransferRecord(true, p, number_);
    }
}

uint8_t* FileRecord::Header() const {
    if (!loaded_) {
        RaiseNtfsFault(NtfsFault::kReadNonInitializedRecord);
    }
    return image_.Data();
}

uint32_t FileRecord::Number() const {
    if (!loaded_) {
        RaiseNtfsFault(NtfsFault::kReadNonInitializedRecord);
    }
    return number_;
}

bool FileRecord::InUse() const {
    return (Get<uint16_t>(Header(), rec::kFlags) & rec::kInUse) != 0;
}

bool FileRecord::IsDirectory() const {
    return (Get<uint16_t>(Header(), rec::kFlags) & rec::kHasFileNameIndex) != 0;
}

uint16_t FileRecord::Sequence() const {
    return Get<uint16_t>(Header(), rec::kSequence);
}

ntfs::MftReference FileRecord::BaseRecord() const {
    if (!InUse()) {
        RaiseNtfsFault(NtfsFault::kBaseRecordOfUnusedRecord);
    }
    const ntfs::MftReference base = ntfs::MftReference::Load(Header() + rec::kBaseReference);
    // An all-zero base reference marks a base record. The answer then carries sequence 0 rather
    // than the record's real sequence number, so only its record number is meaningful.
    if (base == ntfs::MftReference{}) {
        return ntfs::MftReference{number_, 0, 0};
    }
    return base;
}

uint8_t* FileRecord::Atributes() const {
    if (!InUse()) {
        RaiseNtfsFault(NtfsFault::kAtributesOfUnusedRecord);
    }
    return Header() + Get<uint16_t>(Header(), rec::kFirstAttribute);
}

void FileRecord::CheckReference(const ntfs::MftReference& reference) const {
    if (reference.low != Number() || reference.high != 0 || !InUse() ||
        reference.sequence != Sequence()) {
        RaiseInvalidFileReference();
    }
}

uint8_t* FileRecord::FindAttr(uint32_t type, uint32_t lowestVcn, const char16_t* name,
                              uint32_t nameLength) const {
    if (type == rec::kEndMarker) {
        RaiseNtfsFault(NtfsFault::kInvalidFindAttrType);
    }
    for (uint8_t* a = Atributes(); attribute::Type(a) != rec::kEndMarker; a = NextAttr(a)) {
        if (attribute::Type(a) != type) {
            continue;
        }
        const uint64_t vcn = attribute::LowestVcn(a);
        if ((vcn >> 32) != 0 || static_cast<uint32_t>(vcn) != lowestVcn) {
            continue;
        }
        // The string returned by Name is a temporary that lives until the end of this condition;
        // its data pointer must not be kept.
        if (NTFSProcessor::NameEquals(attribute::Name(a).data(), attribute::NameLength(a), name,
                                      nameLength)) {
            return a;
        }
    }
    return nullptr;
}

uint8_t* FileRecord::FindListed(const uint8_t* entry) const {
    CheckReference(ntfs::MftReference::Load(entry + ntfs::listentry::kReference));
    const uint32_t type = Get<uint32_t>(entry, ntfs::listentry::kType);
    if (type == rec::kEndMarker) {
        RaiseAttributeListCorrupted();
    }
    const uint16_t instance = Get<uint16_t>(entry, ntfs::listentry::kInstance);
    const uint64_t vcn = Get<uint64_t>(entry, ntfs::listentry::kLowestVcn);
    const auto* name =
        reinterpret_cast<const char16_t*>(entry + entry[ntfs::listentry::kNameOffset]);
    const uint32_t nameLength = entry[ntfs::listentry::kNameLength];
    for (uint8_t* a = Atributes(); attribute::Type(a) != rec::kEndMarker; a = NextAttr(a)) {
        const uint32_t t = attribute::Type(a);
        if (t < type) {
            continue;
        }
        // The types ascend, so nothing after this point can match.
        if (t > type) {
            break;
        }
        if (Get<uint16_t>(a, at::kInstance) == instance && attribute::LowestVcn(a) == vcn &&
            NTFSProcessor::NameEquals(attribute::Name(a).data(), attribute::NameLength(a), name,
                                      nameLength)) {
            return a;
        }
    }
    return nullptr;
}

uint8_t* FileRecord::ResizeAttr(uint8_t* a, uint32_t length, bool insert) {
    uint8_t* p = Header();
    const uint32_t c = insert ? 0 : attribute::Length(a);
    const uint32_t d = (length + 7) & ~7u;
    const int64_t delta = int64_t{d} - c;
    // Nothing to do when the rounded size is no smaller than the present one and the request
    // already fits: length 30 in a 32-byte attribute returns here. Length 30 in a 48-byte one goes
    // on and shrinks by 16.
    if (delta >= 0 && c >= length) {
        return a;
    }
    const uint32_t inUse = Get<uint32_t>(p, rec::kBytesInUse);
    uint32_t offset = static_cast<uint32_t>(a - p);
    if (delta > 0 && inUse + delta > Get<uint32_t>(p, rec::kBytesAllocated)) {
        // Thrown before any byte is moved, so the caller can still use the record as it was.
        if (!expandable_) {
            throw NTFSProcessor::FullCopyingRequired();
        }
        const uint64_t needed = inUse + static_cast<uint64_t>(delta);
        // Growth replaces the buffer, so p and a are computed again from the offset. Pointers into
        // the image that a caller still holds become invalid.
        if (needed > image_.Size()) {
            SectorBuffer grown((needed + 511) / 512 * 512, 512);
            std::memcpy(grown.Data(), p, image_.Size());
            image_ = std::move(grown);
            p = image_.Data();
            a = p + offset;
        }
    }
    // Moves everything behind the attribute, the end marker included. Inserting 24 bytes at 48
    // with 56 in use moves 8 bytes to 72 and leaves 80 in use.
    std::memmove(a + d, a + c, inUse - offset - c);
    if (d > c) {
        std::memset(a + c, 0, d - c);
    }
    Put<uint32_t>(p, rec::kBytesInUse, static_cast<uint32_t>(inUse + delta));
    // After a deletion this place holds the next attribute or the end marker, which must not be
    // overwritten with a length.
    if (d != 0) {
        Put<uint32_t>(a, at::kLength, d);
    }
    return a;
}

}  // namespace resizer
