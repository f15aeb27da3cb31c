// The NTFS formatter: a new, empty volume of version 1.2 written into a placed partition. The
// layout puts every system file into one fixed area at the volume's start ($Boot, the $MFT bitmap,
// $MFT, $UpCase, $AttrDef, the root's index block and $MFTMirr), then $LogFile and $Bitmap; the
// rest is free. The records of the system files are built here too, and the copy uses the same
// builder for the reserved records it lays out anew.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_boot_record.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using ntfs::Get;
using ntfs::Put;
namespace at = ntfs::attr;
namespace fn = ntfs::filename;
namespace rec = ntfs::record;

// The sizes of the fixed area are counted in sectors and rounded up to clusters wherever they are
// used.
constexpr uint32_t kBootRecordSectors = 7;
// One 16-bit unit for each of the 65536 UTF-16 code units, which makes 256 sectors.
constexpr uint32_t kUpcaseBytes = 0x20000;
constexpr uint32_t kRootIndexBytes = 4096;
constexpr uint32_t kRootIndexSectors = kRootIndexBytes / 512;
// Records from here on are written as free. The ones below are in use, and the $MFT bitmap written
// by Format must say the same.
constexpr uint32_t kFirstFreeRecord = 16;
// The most that WriteLogAndBitmap holds in memory and writes at once, 4 MiB.
constexpr uint32_t kBatchBytes = 0x400000;
// The distance from 1601, where NTFS time starts, to 1970, in units of 100 nanoseconds.
constexpr uint64_t kNtfsEpoch = 116444736000000000ull;

// The system files by record number; 11 to 15 are reserved and have no name.
constexpr const char16_t* kSystemNames[11] = {u"$MFT",     u"$MFTMirr", u"$LogFile", u"$Volume",
                                              u"$AttrDef", u".",        u"$Bitmap",  u"$Boot",
                                              u"$BadClus", u"$Quota",   u"$UpCase"};

// The root directory's entries in collation order (upper-cased names).
constexpr uint32_t kRootOrder[11] = {4, 8, 6, 7, 2, 0, 1, 9, 10, 3, 5};

// Counts UTF-16 units without the terminator. std::strlen cannot do this for 16-bit names.
constexpr uint32_t NameLength(const char16_t* name) {
    uint32_t n = 0;
    while (name[n] != 0) {
        ++n;
    }
    return n;
}

// One row of the attribute definition table before BuildAttrDef lays it out in its on-disk form.
// The sizes bound the attribute's value in bytes.
struct AttrDefEntry {
    const char16_t* name;
    uint32_t type;
    uint32_t flags;
    uint64_t minimum;
    uint64_t maximum;
};

// All bits set means that the attribute has no upper limit.
constexpr uint64_t kNoMaximum = ~uint64_t{0};
constexpr AttrDefEntry kAttrDefEntries[] = {
    {u"$STANDARD_INFORMATION", 0x10, 0x40, 48, 48},
    {u"$ATTRIBUTE_LIST", 0x20, 0x80, 0, kNoMaximum},
    {u"$FILE_NAME", 0x30, 0x42, 68, 578},
    {u"$VOLUME_VERSION", 0x40, 0x40, 8, 8},
    {u"$SECURITY_DESCRIPTOR", 0x50, 0x80, 0, kNoMaximum},
    {u"$VOLUME_NAME", 0x60, 0x40, 2, 256},
    {u"$VOLUME_INFORMATION", 0x70, 0x40, 12, 12},
    {u"$DATA", 0x80, 0, 0, kNoMaximum},
    {u"$INDEX_ROOT", 0x90, 0x40, 0, kNoMaximum},
    {u"$INDEX_ALLOCATION", 0xA0, 0x80, 0, kNoMaximum},
    {u"$BITMAP", 0xB0, 0x80, 0, kNoMaximum},
    {u"$SYMBOLIC_LINK", 0xC0, 0x80, 0, kNoMaximum},
    {u"$EA_INFORMATION", 0xD0, 0x40, 8, 8},
    {u"$EA", 0xE0, 0, 0, 65536},
};

// Security identifiers in their binary form.
constexpr uint8_t kLocalSystemSid[12] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
constexpr uint8_t kAdministratorsSid[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
constexpr uint8_t kEveryoneSid[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// BuildSystemRecord picks one of these three masks: the first for records 0, 1, 2, 4, 6, 7, 8 and
// 10, the last for the root, and the middle one for 3, 9 and 11 to 15.
constexpr uint32_t kSystemFileAccess = 0x00120089;
constexpr uint32_t kReservedFileAccess = 0x0012019F;
constexpr uint32_t kRootAccess = 0x001F01FF;
constexpr uint8_t kInheritToAll = 0x03;  // object and container inherit
// Has to equal what PutDescriptor writes, as the attribute is allocated with this size before it
// is filled. Header 20, ACL header 8, entries of 20 and 24, and two 16-byte identifiers make 104.
constexpr uint32_t kTwoAceDescriptorBytes = 104;
// The same sum with a single entry of 20 bytes: 20 + 8 + 20 + 32 = 80.
constexpr uint32_t kRootDescriptorBytes = 80;

// An access-allowed entry at p; answers the bytes after it.
uint8_t* PutAce(uint8_t* p, uint8_t flags, uint32_t mask, const uint8_t* sid, uint32_t sidBytes) {
    p[0] = 0;
    p[1] = flags;
    // The entry's size covers its 8-byte head as well, since a reader steps from entry to entry by
    // it.
    Put<uint16_t>(p, 2, static_cast<uint16_t>(8 + sidBytes));
    Put<uint32_t>(p, 4, mask);
    std::memcpy(p + 8, sid, sidBytes);
    return p + 8 + sidBytes;
}

// A self-relative descriptor owned by Administrators with the DACL at 20, the owner and group
// after it; with everyone set one inheritable entry for Everyone, otherwise entries for Local
// System and Administrators. Answers its length.
uint32_t PutDescriptor(uint8_t* sd, uint32_t mask, bool everyone) {
    // Bytes that are not set here, such as the offset of the absent system ACL at 12, are expected
    // to be zero already. AppendAttribute clears the attribute before this runs.
    sd[0] = 1;
    Put<uint16_t>(sd, 2, 0x8004);
    uint8_t* acl = sd + 20;
    acl[0] = 2;
    uint8_t* p = acl + 8;
    if (everyone) {
        p = PutAce(p, kInheritToAll, mask, kEveryoneSid, sizeof kEveryoneSid);
    } else {
        p = PutAce(p, 0, mask, kLocalSystemSid, sizeof kLocalSystemSid);
        p = PutAce(p, 0, mask, kAdministratorsSid, sizeof kAdministratorsSid);
    }
    // The size and the owner's offset are known only once the entries are written. With two
    // entries the ACL takes 52 bytes, so the owner lies at 72, the group at 88 and the end at 104.
    Put<uint16_t>(acl, 2, static_cast<uint16_t>(p - acl));
    Put<uint16_t>(acl, 4, everyone ? 1 : 2);
    Put<uint32_t>(sd, 4, static_cast<uint32_t>(p - sd));
    std::memcpy(p, kAdministratorsSid, sizeof kAdministratorsSid);
    p += sizeof kAdministratorsSid;
    Put<uint32_t>(sd, 8, static_cast<uint32_t>(p - sd));
    std::memcpy(p, kAdministratorsSid, sizeof kAdministratorsSid);
    p += sizeof kAdministratorsSid;
    Put<uint32_t>(sd, 16, 20);
    return static_cast<uint32_t>(p - sd);
}

uint32_t Round8(uint64_t n) {
    return static_cast<uint32_t>((n + 7) & ~uint64_t{7});
}

// The attribute header of a new attribute at the end of a record being built; it takes the
// record's next instance number. Answers the attribute.
uint8_t* AppendAttribute(FileRecord& record, uint8_t*& end, uint32_t type, uint32_t length) {
    // The insertion pushes the end marker back, so the record stays well formed after each
    // attribute. The header is fetched only afterwards, because the insertion may move the image.
    uint8_t* a = record.InsertAttr(end, length);
    std::memset(a, 0, length);
    uint8_t* h = record.Header();
    const uint16_t instance = Get<uint16_t>(h, rec::kNextAttributeId);
    Put<uint16_t>(h, rec::kNextAttributeId, static_cast<uint16_t>(instance + 1));
    Put<uint32_t>(a, at::kType, type);
    Put<uint32_t>(a, at::kLength, length);
    Put<uint16_t>(a, at::kInstance, instance);
    // The length has to be a multiple of 8 already, as both callers ensure with Round8. Otherwise
    // ResizeAttr would reserve more than this step skips and the next attribute would land inside
    // this one.
    end = a + length;
    return a;
}

// A resident attribute of `valueLength` bytes, named (8-bit name) or not; answers its value.
uint8_t* AddResident(FileRecord& record, uint8_t*& end, uint32_t type, uint32_t valueLength,
                     const char* name = nullptr) {
    const uint32_t nameLength = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
    // The name sits directly behind the header and the value starts at the next multiple of 8. A
    // four-character name gives 24 + 8 = 32.
    const uint32_t valueOffset = Round8(uint64_t{at::kResidentHeader} + 2 * nameLength);
    uint8_t* a = AppendAttribute(record, end, type, Round8(uint64_t{valueOffset} + valueLength));
    a[at::kNameLength] = static_cast<uint8_t>(nameLength);
    Put<uint16_t>(a, at::kNameOffset, at::kResidentHeader);
    for (uint32_t i = 0; i < nameLength; ++i) {
        Put<uint16_t>(a, at::kResidentHeader + 2 * i, static_cast<uint8_t>(name[i]));
    }
    Put<uint32_t>(a, at::kValueLength, valueLength);
    Put<uint16_t>(a, at::kValueOffset, static_cast<uint16_t>(valueOffset));
    return a + valueOffset;
}

// Clears the bits [from, to) of a bitmap piece whose first bit is `first` and that holds `bits`
// bits.
void ClearBits(uint8_t* piece, uint64_t first, uint64_t bits, uint64_t from, uint64_t to) {
    // Cuts the range down to what this piece covers. When they do not overlap, lo is not below hi
    // and the loop does nothing.
    const uint64_t lo = std::max(from, first);
    const uint64_t hi = std::min(to, first + bits);
    uint64_t b = lo;
    while (b < hi) {
        const uint64_t i = b - first;
        // Whole bytes are cleared in one go once the position is byte-aligned. Clearing 13 to 30
        // takes bits 13 to 15 singly, bits 16 to 23 as one byte and bits 24 to 29 singly again.
        if (i % 8 == 0 && hi - b >= 8) {
            const uint64_t whole = (hi - b) / 8;
            std::memset(piece + i / 8, 0, whole);
            b += whole * 8;
            continue;
        }
        piece[i / 8] &= static_cast<uint8_t>(~(1u << (i % 8)));
        ++b;
    }
}

}  // namespace

uint64_t NTFSProcessor::VolumeTime() {
    // The clock is read once, with 0 meaning not read yet. All records and directory entries of
    // one run therefore carry the same time, to the whole second.
    if (volumeTime == 0) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
        volumeTime = static_cast<uint64_t>(seconds) * 10000000ull + kNtfsEpoch;
    }
    return volumeTime;
}

void NTFSProcessor::ChooseNewLayout(const FsOptions& options) {
    uint32_t c = options.BlockSize;
    if (c != 0) {
        // The cluster size is counted in sectors: a power of two up to 128, which is 64 KiB.
        if (c > 128 || (c & (c - 1)) != 0) {
            RaiseFormatImpossible();
        }
    } else if (options.MinimizeSize || size < 0x100000) {
        // Without a requested size the volume decides: below 512 MiB one sector, below 1 GiB two,
        // below 2 GiB four, and eight from there on. Minimizing the size also picks one sector.
        c = 1;
    } else if (size < 0x200000) {
        c = 2;
    } else if (size < 0x400000) {
        c = 4;
    } else {
        c = 8;
    }
    recordSectors = 2;
    recordCount = 16;
    mftHeadRecords = 16;
    mirrRecordCount = 4;
    std::memset(reqClusters, 0, sizeof reqClusters);
    // The index of the last sector, not a count, so that dividing by the cluster size and adding 1
    // rounds up. The 16 records of 2 sectors give 31, which is 4 clusters of 8 sectors.
    const uint32_t mftLast = recordSectors * recordCount - 1;
    const uint32_t mirrLast = recordSectors * mirrRecordCount - 1;
    uint32_t levels = 0;
    // Counts the doublings from c up to 128 sectors. For c = 8 there are 4, and reqClusters gets
    // entries 0 to 4 for clusters of 8 to 128 sectors.
    while ((c << levels) < 128) {
        ++levels;
    }
    // From the largest cluster size down, so that the fields end with the values for c.
    for (uint32_t i = levels + 1; i-- > 0;) {
        const uint32_t d = c << i;
        bootClusters = (kBootRecordSectors - 1) / d + 1;
        // One cluster is left free between the boot area and $MFT. It holds the $MFT bitmap, found
        // later as mftLcn - 1.
        mftLcn = (kBootRecordSectors - 1) / d + 2;
        // Adds up what lies before the mirror. The 5 is one cluster each for the bitmap and for
        // rounding up the boot area, $MFT, $AttrDef and the root index. For d = 8 this is 0 + 3 +
        // 32 + 8 + 0 + 5 = 48.
        mftMirrLcn = (kBootRecordSectors - 1) / d + mftLast / d + 256 / d + 70 / d +
                     (kRootIndexSectors - 1) / d + 5;
        // The last cluster of the fixed area, not its size. The call of SetLayout and the start of
        // $LogFile both add 1 for this reason.
        reqClusters[i] = mftMirrLcn + mirrLast / d;
    }
    blockSize = c;
    // ntfs-3g and the ntfsprogs take $MFTMirr to hold a whole cluster of records once a cluster
    // holds more than four, and read as many from $MFT: a volume with fewer cannot be opened.
    // At such clusters the mirror holds a cluster of records and $MFT at least as many (the
    // records from 16 on free); the clusters of the area stay the same.
    const uint32_t perCluster = c / recordSectors;
    // With 16 sectors per cluster the mirror grows from 4 to 8 records and $MFT keeps 16. With 128
    // both become 64, of which 48 are free.
    if (perCluster > mirrRecordCount) {
        mirrRecordCount = perCluster;
        recordCount = std::max(recordCount, perCluster);
    }
    freeRecordCount = recordCount - kFirstFreeRecord;
    try {
        // The fixed area ends at reqClusters[0]; its one-cluster MFT bitmap is inside it.
        SetLayout(uint64_t{reqClusters[0]} + 1, options.MinimizeSize);
    } catch (const Error& error) {
        // Without a source a volume that cannot be laid out is a format that cannot be done.
        if (error.GetCode() == kResizeImpossibleCode) {
            RaiseFormatImpossible();
        }
        // Other errors pass on unchanged.
        throw;
    }
    ApplyPlacementOptions(options);
}

uint32_t NTFSProcessor::MftClusters() const {
    // Rounds up to whole clusters. The raised record count still fits the clusters that
    // ChooseNewLayout reserved for 16 records, so the positions computed there stay valid.
    return (recordSectors * recordCount - 1) / blockSize + 1;
}

uint32_t NTFSProcessor::RootIndexCluster() const {
    // The index block lies directly before the mirror: cluster 47 when clusters have 8 sectors and
    // the mirror starts at 48.
    return mftMirrLcn - (kRootIndexSectors - 1) / blockSize - 1;
}

uint32_t NTFSProcessor::FileFirstBlock(uint32_t n) const {
    // These positions must agree with the sums in ChooseNewLayout, because the records point here
    // and Format writes here. With 8-sector clusters $MFT starts at 2, $UpCase at 6, $AttrDef at
    // 38 and $LogFile at 49. Files without a fixed run end in the fault.
    switch (n) {
        case 0:
            return mftLcn;
        case 1:
            return mftMirrLcn;
        case 2:
            return reqClusters[0] + 1;
        case 4:
            return mftLcn + MftClusters() + 256 / blockSize;
        case 6:
            return reqClusters[0] + logClusters + 1;
        case 7:
            return 0;
        case 10:
            return mftLcn + MftClusters();
        default:
            RaiseNtfsFault(NtfsFault::kInvalidRecordInFileFirstBlock);
    }
}

uint64_t NTFSProcessor::SystemFileSize(uint32_t n) const {
    const uint64_t clusterBytes = uint64_t{blockSize} * 512;
    switch (n) {
        case 0:
            return uint64_t{recordSectors} * recordCount * 512;
        case 1:
            return uint64_t{recordSectors} * mirrRecordCount * 512;
        case 2:
            return logClusters * clusterBytes;
        case 4:
            return kAttrDefBytes;
        case 6:
            // One bit for each cluster, rounded up to 8 bytes. A volume of 1000 clusters needs 125
            // bytes and gets 128.
            return (blockCount + 63) / 64 * 8;
        case 7:
            return bootClusters * clusterBytes;
        case 10:
            return kUpcaseBytes;
        default:
            // Files without a fixed run report 0, which also becomes the size in their name
            // attribute and directory entry.
            return 0;
    }
}

uint32_t NTFSProcessor::GetFileNameStream(uint32_t n, uint8_t* out) {
    if (n > 10) {
        RaiseNtfsFault(NtfsFault::kInvalidRecordInGetFileNameStream);
    }
    const char16_t* name = kSystemNames[n];
    const uint32_t length = NameLength(name);
    const uint32_t bytes = fn::kName + 2 * length;
    // A null buffer only asks for the size. Callers do this first to reserve room and then call
    // again to fill it.
    if (out == nullptr) {
        return bytes;
    }
    std::memset(out, 0, bytes);
    // Every system file has the root as its parent, the root itself included. The root's sequence
    // number equals its record number, as Create assigns it.
    const ntfs::MftReference parent{static_cast<uint32_t>(ntfs::kRootRecord), 0,
                                    static_cast<uint16_t>(ntfs::kRootRecord)};
    parent.Store(out + fn::kParent);
    const uint64_t time = VolumeTime();
    Put<uint64_t>(out, fn::kCreation, time);
    Put<uint64_t>(out, fn::kModification, time);
    Put<uint64_t>(out, fn::kChange, time);
    Put<uint64_t>(out, fn::kAccess, time);
    const uint64_t clusterBytes = uint64_t{blockSize} * 512;
    const uint64_t fileBytes = SystemFileSize(n);
    // Rounded up to whole clusters, so 0 stays 0.
    Put<uint64_t>(out, fn::kAllocatedSize,
                  (fileBytes + clusterBytes - 1) / clusterBytes * clusterBytes);
    Put<uint64_t>(out, fn::kDataSize, fileBytes);
    // BuildSystemRecord stores the same value in the standard information, so the two places have
    // to change together.
    Put<uint32_t>(out, fn::kAttributes, n == ntfs::kRootRecord ? 0x10000006u : 6u);
    out[fn::kNameLength] = static_cast<uint8_t>(length);
    out[fn::kNamespace] = 3;
    for (uint32_t i = 0; i < length; ++i) {
        Put<uint16_t>(out, fn::kName + 2 * i, static_cast<uint16_t>(name[i]));
    }
    return bytes;
}

uint8_t* NTFSProcessor::AddNonResident(FileRecord& record, uint8_t*& end, uint32_t type,
                                       const char* name, uint32_t lcn, uint64_t bytes) {
    // A size of 0 would make the subtraction below wrap around. An empty stream has to be stored
    // as a resident attribute instead.
    if (bytes == 0) {
        RaiseNtfsFault(NtfsFault::kZeroSizeNonResident);
    }
    const uint64_t clusterBytes = uint64_t{blockSize} * 512;
    const uint64_t clusters = (bytes - 1) / clusterBytes + 1;
    const uint32_t nameLength = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
    // The name's bytes rounded up to a multiple of 8, which keeps the mapping pairs aligned: 4
    // characters take 8 bytes, 5 take 16.
    const uint32_t nameArea = (nameLength + 3) / 4 * 8;
    RunlistWriter writer;
    // The whole stream is one contiguous run. This holds because the layout places each system
    // file in a single piece, and the hole of $Bad is one run as well.
    writer.Add(lcn, static_cast<uint32_t>(clusters));
    const uint32_t pairs = writer.Size();
    const uint32_t pairsOffset = at::kNonResidentHeader + nameArea;
    // Attribute records keep 8-byte alignment: the mapping pairs are padded with zeros.
    uint8_t* a = AppendAttribute(record, end, type, Round8(uint64_t{pairsOffset} + pairs));
    a[at::kNonResident] = 1;
    a[at::kNameLength] = static_cast<uint8_t>(nameLength);
    Put<uint16_t>(a, at::kNameOffset, at::kNonResidentHeader);
    for (uint32_t i = 0; i < nameLength; ++i) {
        Put<uint16_t>(a, at::kNonResidentHeader + 2 * i, static_cast<uint8_t>(name[i]));
    }
    Put<uint64_t>(a, at::kLowestVcn, 0);
    // The highest VCN is inclusive, so a one-cluster stream ends at 0.
    Put<uint64_t>(a, at::kHighestVcn, clusters - 1);
    Put<uint16_t>(a, at::kPairsOffset, static_cast<uint16_t>(pairsOffset));
    Put<uint64_t>(a, at::kAllocatedSize, clusters * clusterBytes);
    Put<uint64_t>(a, at::kDataSize, bytes);
    Put<uint64_t>(a, at::kInitializedSize, bytes);
    std::memcpy(a + pairsOffset, writer.Data(), pairs);
    return a;
}

void NTFSProcessor::BuildAttrDef(uint8_t* table) {
    namespace ad = ntfs::attrdef;
    // The cleared table supplies the terminators and padding of the names and the unused rows
    // behind the last definition.
    std::memset(table, 0, kAttrDefBytes);
    uint8_t* e = table;
    for (const AttrDefEntry& entry : kAttrDefEntries) {
        const uint32_t length = NameLength(entry.name);
        for (uint32_t i = 0; i < length; ++i) {
            Put<uint16_t>(e, 2 * i, static_cast<uint16_t>(entry.name[i]));
        }
        Put<uint32_t>(e, ad::kType, entry.type);
        Put<uint32_t>(e, ad::kFlags, entry.flags);
        Put<uint64_t>(e, ad::kMinSize, entry.minimum);
        Put<uint64_t>(e, ad::kMaxSize, entry.maximum);
        e += ad::kSize;
    }
}

void NTFSProcessor::BuildSystemRecord(FileRecord& record) {
    uint8_t* h = record.Header();
    const uint32_t n = record.Number();
    // The header pointer above is kept across all the insertions below. An expandable image could
    // move and leave it dangling.
    if (record.Expandable()) {
        RaiseNtfsFault(NtfsFault::kInitExpandableRecord);
    }
    // The record must come straight from Create: in use, a base record and without attributes.
    // Anything already in it would end up behind the new attributes.
    if (!record.InUse() || record.BaseRecord().low != n ||
        attribute::Type(record.Atributes()) != rec::kEndMarker) {
        RaiseNtfsFault(NtfsFault::kRecordNotInitialized);
    }
    const bool root = n == ntfs::kRootRecord;
    Put<uint16_t>(h, rec::kFlags, rec::kInUse);
    Put<uint16_t>(h, rec::kLinkCount, 0);
    uint8_t* end = record.Atributes();
    // The attributes are appended in ascending order of type, from here to the root's bitmap at
    // the end. FileRecord::Read rejects a record in which the types fall, so a new attribute has
    // to go in at its place.
    uint8_t* si = AddResident(record, end, ntfs::kStandardInformation, ntfs::stdinfo::kShortSize);
    const uint64_t time = VolumeTime();
    for (uint32_t i = 0; i < 4; ++i) {
        Put<uint64_t>(si, 8 * i, time);
    }
    Put<uint32_t>(si, ntfs::stdinfo::kAttributes, root ? 0x10000006u : 6u);
    // Free records get the standard information and nothing else. Create marked them in use, so
    // the flag is taken back here.
    if (n >= kFirstFreeRecord) {
        Put<uint16_t>(h, rec::kFlags, 0);
        return;
    }
    if (n < 11 && destination != nullptr) {
        // A copy rebuilds reserved and given-up records only: never a system file's own.
        RaiseNtfsFault(NtfsFault::kStandardRecordIsExtension);
    }
    if (n < 11) {
        Put<uint16_t>(h, rec::kLinkCount, 1);
        const uint32_t bytes = GetFileNameStream(n, nullptr);
        uint8_t* value = AddResident(record, end, ntfs::kFileName, bytes);
        // The value of an unnamed resident attribute follows its header at once, so stepping back
        // by the header size reaches the attribute itself.
        Put<uint16_t>(value - at::kResidentHeader, at::kIndexed, 1);
        GetFileNameStream(n, value);
    }
    // The volume record, record 9 and the root are left out: the first two get the access of the
    // reserved records, the root gets its own.
    const bool systemFile = n < 11 && n != ntfs::kVolumeRecord && n != 9 && !root;
    uint8_t* sd = AddResident(record, end, ntfs::kSecurityDescriptor,
                              root ? kRootDescriptorBytes : kTwoAceDescriptorBytes);
    uint32_t access = kReservedFileAccess;
    if (root) {
        access = kRootAccess;
    } else if (systemFile) {
        access = kSystemFileAccess;
    }
    PutDescriptor(sd, access, root);
    if (n == ntfs::kVolumeRecord) {
        const uint32_t labelBytes = LabelLength(volumeLabel);
        std::memcpy(AddResident(record, end, ntfs::kVolumeName, labelBytes), volumeLabel,
                    labelBytes);
        uint8_t* info = AddResident(record, end, ntfs::kVolumeInformation, 12);
        // The volume version, major 1 and minor 2.
        info[8] = 1;
        info[9] = 2;
    }
    switch (n) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 6:
        case 7:
        case 10:
            AddNonResident(record, end, ntfs::kData, nullptr, FileFirstBlock(n), SystemFileSize(n));
            break;
        case ntfs::kRootRecord:
            break;
        default:
            // Records without clusters of their own still carry an unnamed data stream, empty and
            // resident.
            AddResident(record, end, ntfs::kData, 0);
            break;
    }
    if (n == 8) {
        // $BadClus:$Bad spans the whole volume as one hole, nothing of it initialized.
        uint8_t* bad = AddNonResident(record, end, ntfs::kData, "$Bad", kSparseLcn,
                                      blockCount * blockSize * 512);
        Put<uint64_t>(bad, at::kInitializedSize, 0);
    }
    if (n == ntfs::kMftRecord) {
        // The size is rounded up to 8 bytes, which is enough for the 64 records that the largest
        // cluster size can bring.
        AddNonResident(record, end, ntfs::kBitmap, nullptr, mftLcn - 1,
                       (uint64_t{recordCount} + 63) / 64 * 8);
    }
    if (root) {
        namespace ir = ntfs::indexroot;
        namespace ih = ntfs::indexheader;
        namespace ie = ntfs::indexentry;
        // The 56 bytes are 16 for the index root, 16 for the index header and 24 for the single
        // entry. The file names themselves are in the block written by WriteRootIndexBlock.
        uint8_t* value = AddResident(record, end, ntfs::kIndexRoot, 56, "$I30");
        Put<uint32_t>(value, ir::kIndexedType, ntfs::kFileName);
        Put<uint32_t>(value, ir::kCollation, 1);
        Put<uint32_t>(value, ir::kBlockSize, kRootIndexBytes);
        // A block smaller than a cluster is counted in sectors instead of clusters. With 1 sector
        // per cluster the value is 8, with 8 it is 1, and with 16 it is 8 again.
        value[ir::kClustersPerBlock] = static_cast<uint8_t>(
            blockSize > kRootIndexSectors ? kRootIndexSectors : kRootIndexSectors / blockSize);
        uint8_t* header = value + ir::kHeader;
        Put<uint32_t>(header, ih::kFirstEntry, ih::kSize);
        Put<uint32_t>(header, ih::kLength, ih::kSize + 24);
        Put<uint32_t>(header, ih::kAllocated, ih::kSize + 24);
        Put<uint32_t>(header, ih::kFlags, ih::kHasChildren);
        uint8_t* last = header + ih::kSize;
        Put<uint16_t>(last, ie::kLength, 24);
        // The only entry is the end entry. It has no key and leads down to the index block at VCN
        // 0, whose number fills its last 8 bytes.
        Put<uint32_t>(last, ie::kFlags, ie::kHasChild | ie::kLast);
        Put<uint64_t>(last, 16, 0);
        AddNonResident(record, end, ntfs::kIndexAllocation, "$I30", RootIndexCluster(),
                       kRootIndexBytes);
        // The first bit marks index block 0 as used, the one block the root directory has.
        AddResident(record, end, ntfs::kBitmap, 8, "$I30")[0] = 1;
        Put<uint16_t>(h, rec::kFlags, rec::kInUse | rec::kHasFileNameIndex);
    }
}

void NTFSProcessor::Format() {
    // Offsets here and in the record builder are computed with 512-byte sectors. The layout has to
    // be chosen before this call, since a cluster count of 0 is refused.
    if (sectorSize != 512 || blockCount == 0) {
        RaiseFormatImpossible();
    }
    const uint64_t clusterBytes = uint64_t{blockSize} * 512;
    const uint64_t mftSectors = uint64_t{recordSectors} * recordCount;
    const uint64_t mirrSectors = uint64_t{recordSectors} * mirrRecordCount;
    const uint64_t mirrClusters = (mirrSectors - 1) / blockSize + 1;
    const uint64_t rootClusters = (kRootIndexSectors - 1) / blockSize + 1;
    // Sectors that belong to used clusters but are not written. With clusters of 16 sectors the
    // 8-sector index block leaves a tail of 8.
    const uint64_t tails = (MftClusters() * blockSize - mftSectors) +
                           (mirrClusters * blockSize - mirrSectors) +
                           (rootClusters * blockSize - kRootIndexSectors);
    writtenSectors = 0;
    // The sectors this run is going to write: all used clusters without the tails, plus 1 for the
    // backup boot sector. A change in what any step writes has to be matched here.
    SetProgressTotal((blockCount - freeBlocks) * blockSize - tails + 1);

    mftRunlist.Clear();
    mftRunlist.Add(0, mftLcn, MftClusters());

    // The boot area and its backup sector at the file system's end.
    {
        SectorBuffer area(bootClusters * clusterBytes, sectorSize);
        uint8_t* b = area.Data();
        std::memset(b, 0, area.Size());
        // The ready-made boot code comes first and the fields of this volume are then written over
        // it; the other way round they would be lost.
        std::memcpy(b, kNtfsBootRecord.data(), kNtfsBootRecord.size());
        namespace boot = ntfs::boot;
        b[boot::kSectorsPerCluster] = static_cast<uint8_t>(blockSize);
        Put<uint32_t>(b, boot::kSectorsPerTrack, GeometryWord());
        Put<uint32_t>(b, boot::kHiddenSectors, hiddenSectors);
        Put<uint64_t>(b, boot::kTotalSectors, blockCount * blockSize);
        Put<uint64_t>(b, boot::kMftCluster, mftLcn);
        Put<uint64_t>(b, boot::kMftMirrCluster, mftMirrLcn);
        b[boot::kClustersPerRecord] = static_cast<uint8_t>(RecordSizeByte(recordSectors));
        b[boot::kClustersPerIndex] = static_cast<uint8_t>(RecordSizeByte(kRootIndexSectors));
        std::memcpy(b + boot::kSerialNumber, volumeId, 8);
        Write(0, bootClusters * blockSize, b);
        // The backup repeats only the first sector of the boot area.
        Write(size - 1, 1, b);
    }
    SectorBuffer cluster(clusterBytes, sectorSize);
    std::memset(cluster.Data(), 0, clusterBytes);
    // Sets the bits of records 0 to 15. The records from 16 on stay clear, matching the flags that
    // BuildSystemRecord gives them.
    Put<uint32_t>(cluster.Data(), 0, 0x0000FFFF);
    Write(ClusterSector(mftLcn - 1), blockSize, cluster.Data());

    // $MFT with its mirror.
    {
        SectorBuffer mft(mftSectors * 512, sectorSize);
        FileRecord record(*this);
        for (uint32_t n = 0; n < recordCount; ++n) {
            // One image serves for all records. Save leaves it unloaded and Create makes it usable
            // again, so the three calls have to stay in this order.
            record.Create(n);
            BuildSystemRecord(record);
            record.Save(mft.Data() + uint64_t{n} * recordSectors * 512);
        }
        Write(ClusterSector(mftLcn), mftSectors, mft.Data());
        // The mirror is the start of the same buffer and so matches $MFT byte for byte. The buffer
        // is long enough because ChooseNewLayout keeps at least as many records in $MFT as in the
        // mirror.
        Write(ClusterSector(mftMirrLcn), mirrSectors, mft.Data());
    }
    ReportProgress();

    {
        std::vector<uint16_t> table(kUpcaseBytes / 2);
        BuildUpcaseTable(table.data());
        SectorBuffer upcase(kUpcaseBytes, sectorSize);
        for (uint32_t i = 0; i < table.size(); ++i) {
            // The table is built in the machine's own byte order and stored unit by unit in the
            // on-disk order.
            Put<uint16_t>(upcase.Data(), 2 * i, table[i]);
        }
        Write(ClusterSector(FileFirstBlock(10)), kUpcaseBytes / 512, upcase.Data());
    }
    ReportProgress();

    {
        // $AttrDef is given 71 sectors, rounded up to clusters as in the layout: 9 clusters of 8
        // sectors.
        const uint64_t clusters = 70 / blockSize + 1;
        SectorBuffer attrdef(clusters * clusterBytes, sectorSize);
        std::memset(attrdef.Data(), 0, attrdef.Size());
        BuildAttrDef(attrdef.Data());
        Write(ClusterSector(FileFirstBlock(4)), clusters * blockSize, attrdef.Data());
    }
    ReportProgress();

    WriteLogAndBitmap();
    WriteRootIndexBlock();
    ReportProgress();
    VerifyCopiedCount();
}

void NTFSProcessor::WriteLogAndBitmap() {
    const uint64_t clusterBytes = uint64_t{blockSize} * 512;
    const uint64_t bitmapBytes = SystemFileSize(6);
    const uint64_t bitmapClusters = (bitmapBytes - 1) / clusterBytes + 1;
    const uint64_t first = FileFirstBlock(2);
    // $LogFile and $Bitmap lie next to each other, so both are written as one stream and a batch
    // may cross from one into the other.
    const uint64_t total = logClusters + bitmapClusters;
    // $Bitmap is the last file placed, so everything behind it is free.
    const uint64_t freeFirst = FileFirstBlock(6) + bitmapClusters;
    const uint64_t bitmapStart = uint64_t{logClusters} * clusterBytes;  // in the stream's bytes
    const uint64_t batch = std::max<uint64_t>(1, kBatchBytes / clusterBytes);
    SectorBuffer buffer(std::min(batch, total) * clusterBytes, sectorSize);
    for (uint64_t done = 0; done < total;) {
        const uint64_t n = std::min(batch, total - done);
        const uint64_t from = done * clusterBytes;
        const uint64_t bytes = n * clusterBytes;
        // All bits start as set, which fills the log and marks each cluster as used. Clearing only
        // the free range leaves the bits beyond the last cluster set, so clusters that do not
        // exist cannot be allocated.
        std::memset(buffer.Data(), 0xFF, bytes);
        if (from + bytes > bitmapStart) {
            // The part of $Bitmap in this batch: its first bit and length.
            const uint64_t skip = from < bitmapStart ? bitmapStart - from : 0;
            // Bit 0 when $Bitmap begins within this batch. With 4096-byte clusters and a log of
            // 1000 clusters, the first batch of 1024 holds 24 clusters of the bitmap, and the next
            // batch starts at bit 24 * 4096 * 8 = 786432.
            const uint64_t firstBit = (from + skip - bitmapStart) * 8;
            ClearBits(buffer.Data() + skip, firstBit, (bytes - skip) * 8, freeFirst, blockCount);
        }
        Write(ClusterSector(first + done), n * blockSize, buffer.Data());
        done += n;
    }
    ReportProgress();
}

void NTFSProcessor::WriteRootIndexBlock() {
    namespace ib = ntfs::indexblock;
    namespace ih = ntfs::indexheader;
    namespace ie = ntfs::indexentry;
    SectorBuffer block(kRootIndexBytes, sectorSize);
    uint8_t* b = block.Data();
    std::memset(b, 0, kRootIndexBytes);
    Put<uint32_t>(b, ib::kMagicOffset, ib::kMagic);
    Put<uint16_t>(b, ib::kUsaOffset, ib::kOwnUsaOffset);
    // One word for each of the 8 sectors and one for the sequence number itself.
    Put<uint16_t>(b, ib::kUsaCount, kRootIndexSectors + 1);
    uint8_t* header = b + ib::kHeader;
    Put<uint32_t>(header, ih::kFirstEntry, ib::kOwnUsaOffset);
    Put<uint32_t>(header, ih::kAllocated, kRootIndexBytes - ib::kHeader);
    // Offsets in the index header count from that header, not from the block, so its position is
    // added here and taken off again when the length is stored.
    uint32_t position = ib::kHeader + ib::kOwnUsaOffset;
    for (const uint32_t n : kRootOrder) {
        const uint32_t key = GetFileNameStream(n, nullptr);
        // The 16 bytes before the key plus the key, rounded up to 8. A key of 74 bytes for $MFT
        // gives 90, stored as 96.
        const uint32_t length = (key + 23) & ~7u;
        if (position + length > kRootIndexBytes) {
            RaiseNtfsFault(NtfsFault::kRootDirectoryOverflowed);
        }
        uint8_t* e = b + position;
        // The sequence number has to match the one Create gives the record: 1 for record 0,
        // otherwise the record number. With any other value the entry would point to a stale file.
        const ntfs::MftReference reference{n, 0, static_cast<uint16_t>(n == 0 ? 1 : n)};
        reference.Store(e + ie::kReference);
        Put<uint16_t>(e, ie::kLength, static_cast<uint16_t>(length));
        Put<uint16_t>(e, ie::kKeyLength, static_cast<uint16_t>(key));
        GetFileNameStream(n, e + ie::kKey);
        position += length;
    }
    // The list of names needs an end entry behind it, so its room is checked separately.
    if (position + ie::kEndSize > kRootIndexBytes) {
        RaiseNtfsFault(NtfsFault::kRootDirectoryOverflowed);
    }
    Put<uint16_t>(b + position, ie::kLength, ie::kEndSize);
    Put<uint32_t>(b + position, ie::kFlags, ie::kLast);
    position += ie::kEndSize;
    Put<uint32_t>(header, ih::kLength, position - ib::kHeader);
    // Has to come after the last change to the block, since it replaces the tail of each sector
    // with the check word.
    ProtectFixups(b);
    Write(ClusterSector(RootIndexCluster()), kRootIndexSectors, b);
}

}  // namespace resizer
