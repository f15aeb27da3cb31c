// File digests: one MD5 per file over its FILE records, so that a later run can tell which
// files kept their records and which clusters those files hold. What changes by mere reading
// (the update sequence, the access times) is left out; a file's size, times of change and runs
// are in its records, so a change of its content through the file system changes its digest.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/util/md5.h"
#include "disk_admin/disk/snapshot_facet.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

using ntfs::Get;
namespace le = ntfs::listentry;

constexpr uint32_t kReadSectors = 512;  // 256 KB per read
constexpr uint32_t kFirstUserRecord = 16;

// A file gets a digest when its data lies in clusters: a non-resident $DATA of any name in the
// base record, or an attribute list that may hold such data elsewhere while the unnamed data
// is not resident here.
bool Digested(FileRecord& record) {
    bool list = false;
    bool residentData = false;
    for (uint8_t* a = record.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        const uint32_t type = attribute::Type(a);
        const bool unnamed = attribute::NameLength(a) == 0;
        if (type == ntfs::kData && attribute::NonResident(a)) {
            return true;
        }
        if (type == ntfs::kData && unnamed) {
            residentData = true;
        }
        if (type == ntfs::kAttributeList && unnamed) {
            list = true;
        }
    }
    return list && !residentData;
}

// A record an attribute list names besides the base, and whether it holds attributes that
// take part in the digest.
struct ListedRecord {
    ntfs::MftReference reference;
    bool digested = false;
};

}  // namespace

void NTFSProcessor::DigestRecord(Common::Md5Context& context, StoredRunlist& runs,
                                 FileRecord& record) {
    uint8_t* p = record.Header();
    // The record passed the reader's checks: the update sequence lies inside the first sector.
    const uint32_t usaOffset = Get<uint16_t>(p, ntfs::record::kUsaOffset);
    const uint32_t usaCount = Get<uint16_t>(p, ntfs::record::kUsaCount);
    std::memset(p + usaOffset, 0, 2 * usaCount);
    for (uint8_t* a = record.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        const uint32_t type = attribute::Type(a);
        if (type == ntfs::kStandardInformation && !attribute::NonResident(a) &&
            attribute::NameLength(a) == 0 && attribute::ValueLength(a) >= 48) {
            std::memset(attribute::Value(a) + 24, 0, 8);
        } else if (type == ntfs::kFileName && !attribute::NonResident(a) &&
                   attribute::ValueLength(a) > 65) {
            std::memset(attribute::Value(a) + 32, 0, 8);
        } else if (type == ntfs::kData && attribute::NonResident(a)) {
            RunlistReader reader(blockCount, a);
            uint32_t lcn = 0;
            uint32_t length = 0;
            while (reader.Next(lcn, length)) {
                if (lcn != kSparseLcn) {
                    runs.Add(runs.EndVcn(), lcn, length);
                }
            }
        }
    }
    Common::md5_update(context, p, Get<uint32_t>(p, ntfs::record::kBytesAllocated));
}

void NTFSProcessor::GetDigests(Bitmap& records, DigestList& digests, Bitmap& unchanged) {
    LoadMftLayout();
    LoadMftBitmap();
    // Files the disk names in its block list are left out: no digest, never unchanged.
    std::vector<uint32_t> excluded;
    const da_block_record* blockRecords = nullptr;
    uint64_t blockRecordCount = 0;
    DiskBlockList(blockRecords, blockRecordCount);
    for (uint64_t i = 0; i < blockRecordCount; ++i) {
        const da_block_record& entry = blockRecords[i];
        if (entry.flag == 0 && recordBitmap.Test(entry.block)) {
            excluded.push_back(entry.block);
            recordBitmap.Set(entry.block, false);
        }
    }
    std::sort(excluded.begin(), excluded.end());

    unchanged.Resize(static_cast<uint32_t>(blockCount));
    dirtyRecords.Resize(recordCount);
    DigestList fresh;
    // Digests of the previous run stand in the order of its records: the position of record n
    // is the number of records marked before it, counted as the walk goes.
    uint32_t countedTo = 0;
    uint64_t markedBefore = 0;

    const uint32_t perRead = std::max<uint32_t>(1, kReadSectors / recordSectors);
    const uint64_t recordBytes = uint64_t{recordSectors} * 512;
    SectorBuffer buffer(perRead * recordBytes, 512);
    FileRecord record(*this);
    FileRecord other(*this);
    for (uint32_t n = recordBitmap.FindSet(kFirstUserRecord); n != Bitmap::kNone;
         n = recordBitmap.FindSet(n)) {
        uint64_t sector = 0;
        uint32_t batch = ContiguousRecords(n, std::min(perRead, recordCount - n), sector);
        const uint8_t* source = nullptr;
        if (batch != 0) {
            Read(sector, uint64_t{batch} * recordSectors, buffer.Data());
            source = buffer.Data();
        } else {
            batch = 1;
        }
        const uint32_t end = n + batch;
        for (; n < end; ++n) {
            // Extension records a digested list named are cleared as the walk goes.
            if (!recordBitmap.Test(n)) {
                continue;
            }
            record.Read(n, source != nullptr ? source + uint64_t{batch - (end - n)} * recordBytes
                                             : nullptr);
            if (!record.InUse()) {
                RaiseMftBitmapCorrupted();
            }
            const ntfs::MftReference base =
                ntfs::MftReference::Load(record.Header() + ntfs::record::kBaseReference);
            if (base != ntfs::MftReference{}) {
                if (base.high != 0 || base.low >= recordCount ||
                    (!recordBitmap.Test(base.low) &&
                     !std::binary_search(excluded.begin(), excluded.end(), base.low))) {
                    RaiseInvalidFileReference();
                }
                continue;
            }
            if (record.IsDirectory() || !Digested(record)) {
                continue;
            }
            // The records the list names, once each, in ascending order.
            std::vector<ListedRecord> listed;
            {
                AttributeList list(*this);
                if (list.Open(record)) {
                    const uint8_t* entries = list.Entries();
                    for (uint32_t at = 0; at < list.Length();
                         at += Get<uint16_t>(entries, at + le::kLength)) {
                        const uint8_t* entry = entries + at;
                        const ntfs::MftReference ref =
                            ntfs::MftReference::Load(entry + le::kReference);
                        if (ref.number() == n) {
                            continue;
                        }
                        const uint32_t type = Get<uint32_t>(entry, le::kType);
                        auto it =
                            std::find_if(listed.begin(), listed.end(), [&](const ListedRecord& r) {
                                return r.reference.number() == ref.number();
                            });
                        if (it == listed.end()) {
                            listed.push_back({ref, false});
                            it = listed.end() - 1;
                        } else if (it->reference != ref) {
                            RaiseInvalidFileReference();
                        }
                        it->digested |= type == ntfs::kStandardInformation ||
                                        type == ntfs::kFileName || type == ntfs::kData;
                    }
                }
            }
            std::sort(listed.begin(), listed.end(),
                      [](const ListedRecord& a, const ListedRecord& b) {
                          return a.reference.low < b.reference.low;
                      });
            for (const ListedRecord& r : listed) {
                if (r.reference.high != 0 || !recordBitmap.Test(r.reference.low)) {
                    RaiseInvalidFileReference();
                }
                recordBitmap.Set(r.reference.low, false);
            }
            Common::Md5Context context;
            Common::md5_init(context);
            StoredRunlist runs;
            DigestRecord(context, runs, record);
            for (const ListedRecord& r : listed) {
                other.Read(r.reference.low);
                other.CheckReference(r.reference);
                if (other.BaseRecord().number() != n) {
                    RaiseInvalidFileReference();
                }
                if (r.digested) {
                    DigestRecord(context, runs, other);
                }
            }
            std::array<uint8_t, 16> digest{};
            Common::md5_final(context, digest.data());
            if (runs.Count() == 0) {
                continue;
            }
            dirtyRecords.Set(n, true);
            fresh.push_back(digest);
            if (!records.Test(n)) {
                continue;
            }
            markedBefore += records.CountSet(countedTo, n);
            countedTo = n;
            if (markedBefore < digests.size() && digests[markedBefore] == digest) {
                for (uint32_t i = 0; i < runs.Count(); ++i) {
                    const StoredRunlist::Item& item = runs.At(i);
                    unchanged.SetRange(item.lcn, item.lcn + (runs.At(i + 1).vcn - item.vcn), true);
                }
            }
        }
        if (Canceled()) {
            RaiseCanceled();
        }
    }
    records.Swap(dirtyRecords);
    dirtyRecords.Resize(0);
    digests.swap(fresh);
}

}  // namespace resizer
