// Attribute lists: open (resident in the base record or read from its clusters), locate an
// entry's attribute, find by type, VCN and name, enumerate, and the rewrite of the starting VCNs
// when a copy changes the cluster size.
#include "resizer/ntfs/ntfs_attribute_list.h"

#include <algorithm>
#include <cstring>

#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

using ntfs::Get;
namespace le = ntfs::listentry;

const char16_t* EntryName(const uint8_t* entry) {
    return reinterpret_cast<const char16_t*>(entry + entry[le::kNameOffset]);
}

}  // namespace

AttributeList::AttributeList(NTFSProcessor& processor) : processor_(processor), other_(processor) {}

bool AttributeList::Open(FileRecord& base) {
    if (!base.InUse() || ntfs::MftReference::Load(base.Header() + ntfs::record::kBaseReference) !=
                             ntfs::MftReference{}) {
        RaiseInvalidFileReference();
    }
    base_ = &base;
    buffer_.clear();
    entries_ = nullptr;
    length_ = 0;
    sectorsToRewrite_ = 0;
    uint8_t* a = base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0);
    if (a == nullptr) {
        return false;
    }
    if (!attribute::NonResident(a)) {
        entries_ = attribute::Value(a);
        length_ = attribute::ValueLength(a);
    } else {
        const uint64_t size = attribute::DataSize(a);
        if (attribute::Flags(a) != 0 || size == 0 || size > (uint64_t{1} << 31)) {
            RaiseAttributeListCorrupted();
        }
        NTFSProcessor& io = processor_.RecordIo();
        const uint64_t sectors = (size + 511) / 512;
        SectorBuffer data(sectors * 512, 512);
        RunlistReader runs(io.blockCount, a);
        uint64_t done = 0;
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (done < sectors) {
            if (!runs.Next(lcn, length) || lcn == kSparseLcn) {
                RaiseAttributeListCorrupted();
            }
            const uint64_t n = std::min<uint64_t>(uint64_t{length} * io.blockSize, sectors - done);
            io.Read(io.ClusterSector(lcn), n, data.Data() + done * 512);
            done += n;
        }
        buffer_.assign(data.Data(), data.Data() + size);
        entries_ = buffer_.data();
        length_ = static_cast<uint32_t>(size);
    }
    processor_.CheckAttributeList(entries_, length_, base);
    for (uint32_t at = 0; at < length_; at += Get<uint16_t>(entries_, at + le::kLength)) {
        if (Get<uint64_t>(entries_, at + le::kLowestVcn) != 0) {
            sectorsToRewrite_ = (length_ + 511) / 512;
            break;
        }
    }
    return true;
}

uint8_t* AttributeList::Locate(const uint8_t* entry) {
    const ntfs::MftReference reference = ntfs::MftReference::Load(entry + le::kReference);
    FileRecord* holder = base_;
    if (reference.low != base_->Number() || reference.high != 0) {
        other_.Read(reference.low);
        other_.CheckReference(reference);
        holder = &other_;
    }
    uint8_t* a = holder->FindListed(entry);
    if (a == nullptr) {
        RaiseAttributeListCorrupted();
    }
    return a;
}

uint8_t* AttributeList::Find(uint32_t type, uint32_t vcn, const char16_t* name,
                             uint32_t nameLength) {
    if (entries_ == nullptr || (type == ntfs::kAttributeList && nameLength == 0)) {
        return base_->FindAttr(type, vcn, name, nameLength);
    }
    for (uint32_t at = 0; at < length_; at += Get<uint16_t>(entries_, at + le::kLength)) {
        const uint8_t* entry = entries_ + at;
        const uint32_t t = Get<uint32_t>(entry, le::kType);
        if (t < type) {
            continue;
        }
        if (t > type) {
            break;
        }
        const uint64_t v = Get<uint64_t>(entry, le::kLowestVcn);
        if ((v >> 32) == 0 && static_cast<uint32_t>(v) == vcn &&
            NTFSProcessor::NameEquals(EntryName(entry), entry[le::kNameLength], name, nameLength)) {
            return Locate(entry);
        }
    }
    return nullptr;
}

void EnumAttrs(AttributeList& list, uint32_t type, AttrCallback callback) {
    if (type == ntfs::record::kEndMarker) {
        RaiseNtfsFault(NtfsFault::kInvalidEnumAttrsType);
    }
    NTFSProcessor& processor = list.Base().Processor();
    if (list.HasList() && type != ntfs::kAttributeList) {
        const uint8_t* entries = list.Entries();
        for (uint32_t at = 0; at < list.Length(); at += Get<uint16_t>(entries, at + le::kLength)) {
            if (Get<uint32_t>(entries, at + le::kType) == type) {
                (processor.*callback)(list.Locate(entries + at), list);
            }
        }
        return;
    }
    FileRecord& base = list.Base();
    for (uint8_t* a = base.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        if (attribute::Type(a) == type) {
            (processor.*callback)(a, list);
        }
    }
}

void AttributeList::RewriteListVcns() {
    if (sectorsToRewrite_ == 0) {
        return;
    }
    const uint64_t split = processor_.clusterSplit;
    const uint64_t merge = processor_.clusterMerge;
    std::vector<uint8_t> bytes(uint64_t{sectorsToRewrite_} * 512, 0);
    std::memcpy(bytes.data(), entries_, length_);
    for (uint32_t at = 0; at < length_; at += Get<uint16_t>(entries_, at + le::kLength)) {
        const uint64_t v = Get<uint64_t>(bytes.data(), at + le::kLowestVcn);
        ntfs::Put<uint64_t>(bytes.data(), at + le::kLowestVcn, (v * split + merge - 1) / merge);
    }
    NTFSProcessor& target =
        processor_.destination != nullptr ? *processor_.destination : processor_;
    FileRecord record(target);
    const uint32_t number = base_->Number();
    record.Read(number);
    uint8_t* a = record.FindAttr(ntfs::kAttributeList, 0, nullptr, 0);
    if (a == nullptr || !attribute::NonResident(a)) {
        RaiseNtfsFault(NtfsFault::kListRunlistCorrupted);
    }
    RunlistReader runs(target.blockCount, a);
    SectorBuffer out(bytes.size(), 512);
    std::memcpy(out.Data(), bytes.data(), bytes.size());
    uint64_t done = 0;
    uint32_t lcn = 0;
    uint32_t length = 0;
    while (done < sectorsToRewrite_) {
        if (!runs.Next(lcn, length) || lcn == kSparseLcn) {
            RaiseNtfsFault(NtfsFault::kListRunlistCorrupted);
        }
        const uint64_t n =
            std::min<uint64_t>(uint64_t{length} * target.blockSize, sectorsToRewrite_ - done);
        target.Write(target.ClusterSector(lcn), n, out.Data() + done * 512);
        done += n;
    }
}

}  // namespace resizer
