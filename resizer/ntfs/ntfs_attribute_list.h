// AttributeList: the reader of one file's $ATTRIBUTE_LIST. It finds and enumerates a file's
// attributes through the list when there is one (loading extension records as needed), and
// otherwise in the base record.
#pragma once

#include <cstdint>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_file_record.h"

namespace resizer {

class NTFSProcessor;

class AttributeList {
public:
    explicit AttributeList(NTFSProcessor& processor);
    // False when the base record has no list. The base must be a base record in use ("Invalid
    // file reference"); a damaged list is "Attribute list corrupted".
    bool Open(FileRecord& base);
    // The attribute the entry names, in the base or in an extension record (loaded into the
    // list's own record, valid until the next Locate).
    uint8_t* Locate(const uint8_t* entry);
    // The attribute of the type, starting VCN and name, or null.
    uint8_t* Find(uint32_t type, uint32_t vcn, const char16_t* name, uint32_t nameLength);
    // Rewrites the starting VCNs of a non-resident list for the copy's cluster-size ratio and
    // writes the list to the destination's clusters of it.
    void RewriteListVcns();

    [[nodiscard]] bool HasList() const { return entries_ != nullptr; }
    [[nodiscard]] const uint8_t* Entries() const { return entries_; }
    [[nodiscard]] uint32_t Length() const { return length_; }
    [[nodiscard]] uint32_t SectorsToRewrite() const { return sectorsToRewrite_; }
    [[nodiscard]] FileRecord& Base() const { return *base_; }

private:
    NTFSProcessor& processor_;
    FileRecord* base_ = nullptr;
    FileRecord other_;
    std::vector<uint8_t> buffer_;
    uint8_t* entries_ = nullptr;
    uint32_t length_ = 0;
    uint32_t sectorsToRewrite_ = 0;
};

// Calls the processor's member for every attribute of the type: through the list (in list
// order) when there is one and the type is not $ATTRIBUTE_LIST, else in the base record.
using AttrCallback = void (NTFSProcessor::*)(uint8_t* attribute, AttributeList& list);
void EnumAttrs(AttributeList& list, uint32_t type, AttrCallback callback);

// The processor's name comparison (NTFSProcessor::NameEquals).
bool NtfsNameEquals(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength);

// Calls fn for every extent of the attribute in VCN order: through the list when there is one,
// else in the base record.
template <typename Fn>
void ForEachExtent(AttributeList& list, uint32_t type, const char16_t* name, uint32_t nameLength,
                   Fn fn) {
    if (list.HasList() && type != ntfs::kAttributeList) {
        const uint8_t* entries = list.Entries();
        for (uint32_t at = 0; at < list.Length();
             at += ntfs::Get<uint16_t>(entries, at + ntfs::listentry::kLength)) {
            const uint8_t* entry = entries + at;
            if (ntfs::Get<uint32_t>(entry, ntfs::listentry::kType) != type ||
                !NtfsNameEquals(little_endian::GetUtf16(entry + entry[ntfs::listentry::kNameOffset],
                                                        entry[ntfs::listentry::kNameLength])
                                    .data(),
                                entry[ntfs::listentry::kNameLength], name, nameLength)) {
                continue;
            }
            if (!fn(list.Locate(entry))) {
                return;
            }
        }
        return;
    }
    FileRecord& base = list.Base();
    for (uint8_t* a = base.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        if (attribute::Type(a) == type &&
            NtfsNameEquals(attribute::Name(a).data(), attribute::NameLength(a), name, nameLength)) {
            if (!fn(a)) {
                return;
            }
        }
    }
}

}  // namespace resizer
