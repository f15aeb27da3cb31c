// FileRecord: the NTFS processor's image of one FILE record. It reads a record through the
// processor's record I/O and checks its header and every attribute header, lets callers find,
// grow, shrink, insert and delete attribute records inside the image, and writes it back with a
// fresh update sequence.
#pragma once

#include <cstdint>
#include <string>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/fs_processor.h"

namespace resizer {

class NTFSProcessor;

class FileRecord {
public:
    // An image of the processor's record size; expandable images may grow past it.
    explicit FileRecord(NTFSProcessor& processor, bool expandable = false);
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;

    // Reads record n (from source when given, else through the processor) and checks it; a
    // no-op when that record is loaded. No "FILE" magic, or a broken update sequence in a free
    // record, raises NTFSProcessor::NoFileRecordMagic; any other fault "File record corrupted".
    void Read(uint32_t n, const uint8_t* source = nullptr);
    // A fresh record n, from the template's header when given; answers the first attribute
    // slot (the end marker).
    uint8_t* Create(uint32_t n, const FileRecord* templateRecord = nullptr);
    // Protects and writes the record (to destination when given). The image must be read
    // again before further use.
    void Save(uint8_t* destination = nullptr);

    [[nodiscard]] uint8_t* Header() const;
    [[nodiscard]] uint32_t Number() const;
    // The base reference, or the record's own number in a base record.
    [[nodiscard]] ntfs::MftReference BaseRecord() const;
    [[nodiscard]] uint8_t* Atributes() const;
    [[nodiscard]] bool Loaded() const { return loaded_; }
    [[nodiscard]] bool InUse() const;
    [[nodiscard]] bool IsDirectory() const;
    [[nodiscard]] uint16_t Sequence() const;
    // "Invalid file reference" unless the reference names this record, in use, with its
    // sequence number.
    void CheckReference(const ntfs::MftReference& reference) const;
    // The attribute of the type, lowest VCN and name (NameEquals), or null.
    [[nodiscard]] uint8_t* FindAttr(uint32_t type, uint32_t lowestVcn, const char16_t* name,
                                    uint32_t nameLength) const;
    // The attribute a list entry names, or null.
    [[nodiscard]] uint8_t* FindListed(const uint8_t* entry) const;
    // Grows, shrinks, inserts (insert) or deletes (length 0) an attribute record; answers it
    // (the image may have moved). No room: NTFSProcessor::FullCopyingRequired, image unchanged.
    uint8_t* ResizeAttr(uint8_t* attribute, uint32_t length, bool insert);
    uint8_t* InsertAttr(uint8_t* position, uint32_t length) {
        return ResizeAttr(position, length, true);
    }
    // The attribute after this one (the walk was checked by Read).
    [[nodiscard]] static uint8_t* NextAttr(uint8_t* attribute) {
        return attribute + ntfs::Get<uint32_t>(attribute, ntfs::attr::kLength);
    }
    [[nodiscard]] uint32_t Size() const { return recordBytes_; }
    [[nodiscard]] bool Expandable() const { return expandable_; }
    [[nodiscard]] NTFSProcessor& Processor() const { return processor_; }

private:
    void Allocate(uint32_t bytes);

    NTFSProcessor& processor_;
    uint32_t number_ = 0;
    SectorBuffer image_;
    uint32_t recordBytes_ = 0;
    bool loaded_ = false;
    bool expandable_ = false;
};

// The attribute record fields the NTFS parts read.
namespace attribute {
inline uint32_t Type(const uint8_t* a) {
    return ntfs::Get<uint32_t>(a, ntfs::attr::kType);
}
inline uint32_t Length(const uint8_t* a) {
    return ntfs::Get<uint32_t>(a, ntfs::attr::kLength);
}
inline bool NonResident(const uint8_t* a) {
    return a[ntfs::attr::kNonResident] != 0;
}
inline uint32_t NameLength(const uint8_t* a) {
    return a[ntfs::attr::kNameLength];
}
// The attribute's name, read from its UTF-16LE units.
inline std::u16string Name(const uint8_t* a) {
    return little_endian::GetUtf16(a + ntfs::Get<uint16_t>(a, ntfs::attr::kNameOffset),
                                   a[ntfs::attr::kNameLength]);
}
inline uint16_t Flags(const uint8_t* a) {
    return ntfs::Get<uint16_t>(a, ntfs::attr::kFlags);
}
inline uint64_t LowestVcn(const uint8_t* a) {
    return NonResident(a) ? ntfs::Get<uint64_t>(a, ntfs::attr::kLowestVcn) : 0;
}
inline uint64_t HighestVcn(const uint8_t* a) {
    return ntfs::Get<uint64_t>(a, ntfs::attr::kHighestVcn);
}
inline uint64_t DataSize(const uint8_t* a) {
    return ntfs::Get<uint64_t>(a, ntfs::attr::kDataSize);
}
inline uint32_t ValueLength(const uint8_t* a) {
    return ntfs::Get<uint32_t>(a, ntfs::attr::kValueLength);
}
inline uint8_t* Value(uint8_t* a) {
    return a + ntfs::Get<uint16_t>(a, ntfs::attr::kValueOffset);
}
}  // namespace attribute

}  // namespace resizer
