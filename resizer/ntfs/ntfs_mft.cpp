// The MFT's layout and the record I/O over it, the update sequences, names, the loaders of
// runlists and bitmaps, and the structural checks of index nodes and attribute lists.
#include <algorithm>
#include <cstring>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

using ntfs::Get;
using ntfs::Put;
namespace le = ntfs::listentry;

// The unnamed $DATA of a system record: non-resident with no flags, else "File record
// corrupted".
uint8_t* PlainData(FileRecord& record) {
    uint8_t* a = record.FindAttr(ntfs::kData, 0, nullptr, 0);
    if (a == nullptr || !attribute::NonResident(a) || attribute::Flags(a) != 0) {
        RaiseFileRecordCorrupted();
    }
    return a;
}

}  // namespace

bool NTFSProcessor::NameEquals(const char16_t* a, uint32_t aLength, const char16_t* b,
                               uint32_t bLength) {
    if (aLength != bLength) {
        return false;
    }
    for (uint32_t i = 0; i < aLength; ++i) {
        char16_t x = 0;
        char16_t y = 0;
        std::memcpy(&x, a + i, 2);
        std::memcpy(&y, b + i, 2);
        if (x >= u'a' && x <= u'z') {
            x = static_cast<char16_t>(x - 0x20);
        }
        if (y >= u'a' && y <= u'z') {
            y = static_cast<char16_t>(y - 0x20);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool NtfsNameEquals(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength) {
    return NTFSProcessor::NameEquals(a, aLength, b, bLength);
}

void NTFSProcessor::TransferRecord(bool write, uint8_t* buffer, uint32_t n) {
    if (ioOnDestination && destination != nullptr) {
        destination->TransferRecord(write, buffer, n);
        return;
    }
    if (n >= recordCount) {
        RaiseInvalidFileReference();
    }
    auto transfer = [&](uint64_t sector, uint64_t count, uint8_t* at) {
        if (write) {
            Write(sector, count, at);
        } else {
            Read(sector, count, at);
        }
    };
    // The first records are mirrored in $MFTMirr, whose first run holds them all: a record
    // written without its mirror would leave the volume inconsistent.
    if (write && n < mirrRecordCount) {
        Write(ClusterSector(mftMirrLcn) + uint64_t{n} * recordSectors, recordSectors, buffer);
    }
    uint32_t lcn = 0;
    uint32_t rest = 0;
    if (recordSectors > blockSize) {
        const uint32_t clusters = recordSectors / blockSize;
        uint64_t runStart = 0;
        uint32_t runLength = 0;
        uint32_t done = 0;
        for (uint32_t i = 0; i < clusters; ++i) {
            const uint64_t vcn = uint64_t{n} * clusters + i;
            if (vcn > 0xFFFFFFFFu) {
                RaiseInvalidFileReference();
            }
            mftRunlist.Lookup(static_cast<uint32_t>(vcn), lcn, rest);
            if (lcn == kSparseLcn || lcn >= blockCount) {
                RaiseInvalidFileReference();
            }
            if (runLength != 0 && lcn == runStart + runLength) {
                ++runLength;
                continue;
            }
            if (runLength != 0) {
                transfer(ClusterSector(runStart), uint64_t{runLength} * blockSize,
                         buffer + uint64_t{done} * blockSize * 512);
                done += runLength;
            }
            runStart = lcn;
            runLength = 1;
        }
        transfer(ClusterSector(runStart), uint64_t{runLength} * blockSize,
                 buffer + uint64_t{done} * blockSize * 512);
        return;
    }
    const uint64_t first = uint64_t{n} * recordSectors;
    mftRunlist.Lookup(static_cast<uint32_t>(first / blockSize), lcn, rest);
    if (lcn == kSparseLcn || lcn >= blockCount) {
        RaiseInvalidFileReference();
    }
    transfer(ClusterSector(lcn) + first % blockSize, recordSectors, buffer);
}

uint32_t NTFSProcessor::ContiguousRecords(uint32_t n, uint32_t limit, uint64_t& sector) const {
    const uint32_t perCluster = std::max<uint32_t>(1, blockSize / recordSectors);
    const uint32_t perRecord = std::max<uint32_t>(1, recordSectors / blockSize);
    const uint64_t vcn = uint64_t{n} * perRecord / perCluster;
    uint32_t lcn = 0;
    uint32_t rest = 0;
    mftRunlist.Lookup(static_cast<uint32_t>(vcn), lcn, rest);
    const uint64_t firstBeyond = (vcn + rest) / perRecord * perCluster;
    if (n >= firstBeyond || lcn == kSparseLcn) {
        return 0;
    }
    sector = ClusterSector(lcn) + uint64_t{recordSectors} * (n % perCluster);
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{n} + limit, firstBeyond) - n);
}

void NTFSProcessor::LoadMftLayout() {
    const uint32_t recordBytes = recordSectors * 512;
    mftRunlist.Clear();
    recordCount = 0;
    SectorBuffer head(recordBytes, 512);
    Read(ClusterSector(mftLcn), recordSectors, head.Data());
    FileRecord mft(*this);
    mft.Read(0, head.Data());
    if (!mft.InUse() || ntfs::MftReference::Load(mft.Header() + ntfs::record::kBaseReference) !=
                            ntfs::MftReference{}) {
        RaiseFileRecordCorrupted();
    }
    uint8_t* data = PlainData(mft);
    const uint64_t dataSize = attribute::DataSize(data);
    if (dataSize % recordBytes != 0 || dataSize / recordBytes < 16 ||
        dataSize / recordBytes > 0xFFFFFFFFu) {
        RaiseFileRecordCorrupted();
    }
    recordCount = static_cast<uint32_t>(dataSize / recordBytes);

    AttributeList list(*this);
    list.Open(mft);
    bool first = true;
    const uint32_t perCluster = std::max<uint32_t>(1, blockSize / recordSectors);
    const uint32_t perRecord = std::max<uint32_t>(1, recordSectors / blockSize);
    ForEachExtent(list, ntfs::kData, nullptr, 0, [&](uint8_t* extent) {
        if (first && extent != data) {
            RaiseAttributeListCorrupted();
        }
        if (!attribute::NonResident(extent) ||
            attribute::LowestVcn(extent) != mftRunlist.EndVcn()) {
            RaiseRunlistCorrupted();
        }
        RunlistReader runs(blockCount, extent);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (runs.Next(lcn, length)) {
            if (lcn == kSparseLcn) {
                RaiseRunlistCorrupted();
            }
            if (first) {
                const uint64_t records = uint64_t{length} / perRecord * perCluster;
                if (lcn != mftLcn || records == 0) {
                    RaiseFileRecordCorrupted();
                }
                mftHeadRecords = static_cast<uint32_t>(std::min<uint64_t>(16, records));
                first = false;
            }
            mftRunlist.Add(mftRunlist.EndVcn(), lcn, length);
        }
        return true;
    });
    const uint64_t needed = (uint64_t{recordSectors} * recordCount + blockSize - 1) / blockSize;
    if (first || mftRunlist.EndVcn() < needed) {
        RaiseFileRecordCorrupted();
    }

    FileRecord record(*this);
    record.Read(static_cast<uint32_t>(ntfs::kMftMirrRecord));
    {
        uint8_t* a = PlainData(record);
        const uint64_t size = attribute::DataSize(a);
        if (size % recordBytes != 0 || size / recordBytes == 0 ||
            size / recordBytes > recordCount) {
            RaiseFileRecordCorrupted();
        }
        mirrRecordCount = static_cast<uint32_t>(size / recordBytes);
        RunlistReader runs(blockCount, a);
        uint32_t lcn = 0;
        uint32_t length = 0;
        if (!runs.Next(lcn, length) || lcn != mftMirrLcn ||
            length <= (uint64_t{recordSectors} * mirrRecordCount - 1) / blockSize) {
            RaiseFileRecordCorrupted();
        }
    }
    record.Read(7);
    {
        uint8_t* a = record.FindAttr(ntfs::kData, 0, nullptr, 0);
        if (a == nullptr || !attribute::NonResident(a) || attribute::DataSize(a) < 512) {
            RaiseFileRecordCorrupted();
        }
        RunlistReader runs(blockCount, a);
        uint32_t lcn = 0;
        uint32_t length = 0;
        if (!runs.Next(lcn, length) || lcn != 0) {
            RaiseFileRecordCorrupted();
        }
        const uint64_t clusterBytes = uint64_t{512} * blockSize;
        bootClusters = static_cast<uint32_t>(
            std::min<uint64_t>(length, (attribute::DataSize(a) + clusterBytes - 1) / clusterBytes));
    }
    record.Read(static_cast<uint32_t>(ntfs::kVolumeRecord));
    uint8_t* name = record.FindAttr(ntfs::kVolumeName, 0, nullptr, 0);
    if (name != nullptr && !attribute::NonResident(name)) {
        std::memset(volumeLabel, 0, sizeof volumeLabel);
        const uint32_t units = std::min<uint32_t>(32, attribute::ValueLength(name) / 2);
        std::memcpy(volumeLabel, attribute::Value(name), 2 * units);
    }
}

uint64_t NTFSProcessor::LoadRunlist(AttributeList& list, StoredRunlist& runs, uint32_t type,
                                    const char16_t* name, uint32_t nameLength) {
    uint64_t size = 0;
    bool first = true;
    bool sound = true;
    ForEachExtent(list, type, name, nameLength, [&](uint8_t* extent) {
        if (!attribute::NonResident(extent) || (first && attribute::Flags(extent) != 0)) {
            sound = false;
            return false;
        }
        if (first) {
            size = attribute::DataSize(extent);
            first = false;
        }
        if (attribute::LowestVcn(extent) != runs.EndVcn()) {
            RaiseRunlistCorrupted();
        }
        RunlistReader reader(RecordIo().blockCount, extent);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (reader.Next(lcn, length)) {
            if (lcn == kSparseLcn) {
                sound = false;
                return false;
            }
            runs.Add(runs.EndVcn(), lcn, length);
        }
        return true;
    });
    return sound ? size : 0;
}

uint32_t NTFSProcessor::ClustersForBits(uint32_t bits) const {
    if (bits == 0) {
        return 0;
    }
    return static_cast<uint32_t>((uint64_t{bits} - 1) / (uint64_t{blockSize} * 4096) + 1);
}

void NTFSProcessor::LoadBitmapRunlist(StoredRunlist& runs, FileRecord& record, uint32_t type,
                                      uint32_t bits, ErrorRecord& error) {
    if (bits == 0) {
        RaiseNtfsFault(NtfsFault::kZeroCountInLoadBitmapRunlist);
    }
    AttributeList list(*this);
    list.Open(record);
    const uint64_t size = LoadRunlist(list, runs, type, nullptr, 0);
    if (size <= (uint64_t{bits} - 1) / 8 || runs.EndVcn() < ClustersForBits(bits)) {
        Raise(error);
    }
    runs.Sort();
}

void NTFSProcessor::LoadBitmap(Bitmap& bitmap, uint32_t bits, bool residentAllowed,
                               AttributeList& list, uint32_t type, const char16_t* name,
                               uint32_t nameLength, ErrorRecord& error) {
    const uint64_t storage = bits == 0 ? 0 : (uint64_t{bits} + 4095) / 4096 * 4096 + 4096;
    if (storage > 0xFFFFFFFFu) {
        Raise(error);
    }
    bitmap.Resize(static_cast<uint32_t>(storage));
    const uint64_t bytes = (uint64_t{bits} + 7) / 8;
    const uint64_t sectors = (uint64_t{bits} + 4095) / 4096;
    uint64_t done = 0;
    bool first = true;
    bool finished = false;
    NTFSProcessor& io = RecordIo();
    ForEachExtent(list, type, name, nameLength, [&](uint8_t* extent) {
        if (first && !attribute::NonResident(extent)) {
            if (!residentAllowed || attribute::ValueLength(extent) < bytes) {
                Raise(error);
            }
            std::memcpy(bitmap.Bytes(), attribute::Value(extent), bytes);
            finished = true;
            return false;
        }
        if (!attribute::NonResident(extent)) {
            Raise(error);
        }
        if (first) {
            first = false;
            if (attribute::Flags(extent) != 0 || attribute::DataSize(extent) < bytes) {
                Raise(error);
            }
        }
        if (done >= sectors) {
            finished = true;
            return false;
        }
        RunlistReader runs(io.blockCount, extent);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (done < sectors && runs.Next(lcn, length)) {
            if (lcn == kSparseLcn) {
                Raise(error);
            }
            const uint64_t n = std::min<uint64_t>(uint64_t{length} * io.blockSize, sectors - done);
            SectorBuffer chunk(n * 512, 512);
            io.Read(io.ClusterSector(lcn), n, chunk.Data());
            const uint64_t wanted =
                std::min<uint64_t>(n * 512, bytes - std::min(bytes, done * 512));
            std::memcpy(bitmap.Bytes() + done * 512, chunk.Data(), wanted);
            done += n;
        }
        if (done >= sectors) {
            finished = true;
            return false;
        }
        return true;
    });
    if (!finished) {
        Raise(error);
    }
    bitmap.Shrink(bits);
}

void NTFSProcessor::LoadMftBitmap() {
    FileRecord mft(*this);
    mft.Read(0);
    AttributeList list(*this);
    list.Open(mft);
    LoadBitmap(recordBitmap, recordCount, false, list, ntfs::kBitmap, nullptr, 0,
               kMftBitmapCorruptedRecord);
    if (recordBitmap.CountSet(0, 16) != 16) {
        RaiseMftBitmapCorrupted();
    }
}

uint32_t NTFSProcessor::IndexVcnUnit(uint32_t indexBytes) const {
    const uint32_t sectors = indexBytes / 512;
    return sectors < blockSize ? sectors : sectors / blockSize;
}

uint32_t NTFSProcessor::CheckIndexNode(const uint8_t* node, uint32_t bytes, uint32_t unit) const {
    namespace ih = ntfs::indexheader;
    namespace ie = ntfs::indexentry;
    if (bytes < ih::kSize) {
        RaiseIndexCorrupted();
    }
    const uint32_t first = Get<uint32_t>(node, ih::kFirstEntry);
    const uint32_t length = Get<uint32_t>(node, ih::kLength);
    const uint32_t allocated = Get<uint32_t>(node, ih::kAllocated);
    const bool children = (Get<uint32_t>(node, ih::kFlags) & ih::kHasChildren) != 0;
    if (allocated != bytes || length > allocated || first < 16 || first >= length) {
        RaiseIndexCorrupted();
    }
    uint32_t count = 0;
    uint32_t at = first;
    bool ended = false;
    while (length - at > 15) {
        const uint8_t* e = node + at;
        const uint32_t flags = Get<uint32_t>(e, ie::kFlags);
        const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
        const uint32_t keyLength = Get<uint16_t>(e, ie::kKeyLength);
        if (((flags & ie::kHasChild) != 0) != children || entryLength > length - at ||
            entryLength < 16 + keyLength + (children ? 8u : 0u)) {
            RaiseIndexCorrupted();
        }
        if (children) {
            const uint64_t vcn = Get<uint64_t>(e, entryLength - 8);
            if ((vcn >> 32) != 0 || unit == 0 || vcn % unit != 0) {
                RaiseIndexCorrupted();
            }
            ++count;
        }
        at += entryLength;
        if ((flags & ie::kLast) != 0) {
            if (at != length) {
                RaiseIndexCorrupted();
            }
            ended = true;
            break;
        }
    }
    if (!ended) {
        RaiseIndexCorrupted();
    }
    return count;
}

void NTFSProcessor::CheckAttributeList(const uint8_t* entries, uint32_t length,
                                       const FileRecord& record) const {
    uint32_t at = 0;
    uint32_t previousType = 0;
    while (length - at > 25) {
        const uint8_t* e = entries + at;
        const uint32_t entryLength = Get<uint16_t>(e, le::kLength);
        const uint32_t nameOffset = e[le::kNameOffset];
        const uint32_t type = Get<uint32_t>(e, le::kType);
        const ntfs::MftReference reference = ntfs::MftReference::Load(e + le::kReference);
        if (entryLength > length - at || nameOffset < le::kHeader ||
            entryLength < nameOffset + 2u * e[le::kNameLength] || type < previousType ||
            reference.high != 0 || reference.low >= recordCount) {
            RaiseAttributeListCorrupted();
        }
        if (reference.low == record.Number()) {
            try {
                record.CheckReference(reference);
            } catch (const Error&) {
                RaiseAttributeListCorrupted();
            }
        }
        previousType = type;
        at += entryLength;
    }
    if (at != length || length == 0) {
        RaiseAttributeListCorrupted();
    }
}

}  // namespace resizer
