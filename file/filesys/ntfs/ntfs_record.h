// MFT file records: a base record with its extension records (ntfs::BaseFileRecordImpl), the
// base record of $MFT itself (ntfs::MftBaseFileRecordImpl), the driver's cache of open records
// and the two holds, ntfs::FileRecordHandle and ntfs::AttributeHandle.
//
// The raw record buffers belong to the driver's ntfs::Mft (ntfs_mft.h); a record object holds
// them through use counts and wraps each attribute record it hands out in one ntfs::Attribute
// (ntfs_attribute.h), counted as well. Records live inside their cache entry and are destroyed
// only by it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/ustring.h"
#include "file/filesys/ntfs/ntfs_attribute_list.h"
#include "file/filesys/ntfs/ntfs_format.h"

namespace ntfs {

class Attribute;
class NTFSDriver;

// Checks a raw record read from the volume before any attribute of it is used: its header
// (bytes in use inside bytes allocated, which is the record size; the first attribute inside
// them) and every attribute record up to the end marker (a length that is non-zero, a multiple
// of 8 and inside bytes in use; name, value and mapping pairs inside the attribute record).
// `opened` also asks for the "FILE" magic and the in-use flag. Raises 0x4000d.
void CheckRawRecord(const uint8_t* raw, uint32_t size, bool opened);

// The values RemoveFileName took out: the long (POSIX, Win32 or both) and the short (DOS) name,
// each empty when none was removed.
struct RemovedNames {
    std::vector<uint8_t> longName;
    std::vector<uint8_t> shortName;
};

class BaseFileRecord {
public:
    virtual ~BaseFileRecord();
    // The attribute of the type, lowest VCN and name (through the attribute list when there is
    // one), its use count raised; null when none.
    [[nodiscard]] virtual Attribute* FindAttribute(uint32_t type, uint64_t lowestVcn,
                                                   const UString& name) = 0;
    // The first attribute, or the one after `previous`, in list order or record order.
    [[nodiscard]] virtual Attribute* NextAttribute(Attribute* previous) = 0;
    // As NextAttribute, skipping the later extents of a non-resident attribute.
    [[nodiscard]] virtual Attribute* NextAttributeSkippingExtents(Attribute* previous) = 0;
    // An empty attribute in the base record (0x4000e for a type without a definition, 0x40004
    // when the record has no room).
    [[nodiscard]] virtual Attribute* CreateAttribute(uint32_t type, const UString& name,
                                                     bool residentOnly) = 0;
    // CreateAttribute; a $FILE_NAME is also marked indexed and counted as a link.
    [[nodiscard]] virtual Attribute* AddAttribute(uint32_t type, const UString& name,
                                                  bool residentOnly) = 0;
    // Marks the attribute for removal at its last release and drops one use (null); with
    // onlyIfUnshared and other users, nothing happens and the attribute is answered.
    virtual Attribute* DeleteAttribute(Attribute* attribute, bool onlyIfUnshared) = 0;
    // DeleteAttribute; a deleted $FILE_NAME also lowers the link count.
    virtual Attribute* RemoveAttribute(Attribute* attribute, bool onlyIfUnshared) = 0;
    virtual void ReleaseAttribute(Attribute* attribute) noexcept = 0;
    // Writes the base record and every extension record through the driver.
    virtual void WriteRecords() = 0;
    // A new resident $FILE_NAME holding the value, indexed and counted as a link (0x40003 when
    // fewer bytes were written).
    virtual void AddFileName(const uint8_t* value, uint32_t length) = 0;
    // Removes the name of the value (same parent, same namespace, equal through the upcase
    // table) and its Win32/DOS partner; answers the removed values. 0x4000d when no name
    // matches, 0x40010 when one is still in use (then nothing is removed).
    virtual RemovedNames RemoveFileName(const uint8_t* value) = 0;
    // Sets the header flag of the index root's kind (0x0002 for an index of file names, else
    // 0x0008) after checking the root indexes `indexedType` (0x4000d otherwise).
    virtual void SetIndexFlag(const UString& indexName, uint32_t indexedType) = 0;
    [[nodiscard]] virtual MftReference GetReference() const = 0;
    [[nodiscard]] virtual uint8_t* GetRecordData() = 0;
    // The room for attribute records in an empty record.
    [[nodiscard]] virtual uint32_t GetMaxAttributeRecordSize() const = 0;
    virtual BaseFileRecord* MarkOpened() = 0;
    // Reads every attribute but the unnamed $DATA through its allocated size, discarding the
    // bytes (the request is passed along unread).
    virtual void ReadAllAttributes(void* request) = 0;
    [[nodiscard]] virtual bool CanMoveAttribute(const uint8_t* attributeRecord) = 0;
    // Gives an attribute record a new length (a multiple of 8) inside its raw record. Without
    // room: with mayMakeRoom, room is made (attributes converted, moved out or split off) and
    // false answered, so that the caller asks again; without it 0x40004.
    [[nodiscard]] virtual bool ResizeAttributeRecord(uint8_t* attributeRecord, uint32_t newLength,
                                                     bool mayMakeRoom) = 0;
    // Places `count` consecutive attribute records in one new extension record and lists them.
    virtual void InsertAttributeRecords(const uint8_t* records, uint32_t count) = 0;
    // Moves one attribute record of the raw record `number` into a new extension record; on
    // failure everything is put back.
    virtual void MoveAttributeToExtension(uint64_t number, uint8_t* raw,
                                          uint8_t* attributeRecord) = 0;
    // Moves the tail of a full raw record into a new extension record, so that about half of it
    // stays, counting `wanted` bytes at `insertion` (0x40006 when no attribute above
    // $ATTRIBUTE_LIST can begin the tail).
    virtual void SplitRecord(uint64_t number, uint8_t* raw, const uint8_t* insertion,
                             uint32_t wanted) = 0;
    [[nodiscard]] virtual bool MayMove(const uint8_t* raw, const uint8_t* attributeRecord) = 0;
    // A new extension record (0x40004 when none can be had), held once.
    [[nodiscard]] virtual uint8_t* AllocateExtensionRecord(NTFSDriver& driver,
                                                           MftReference& reference) = 0;
    // Frees the record number and gives the buffer back; failures are dropped.
    virtual void FreeExtensionRecord(NTFSDriver& driver, const MftReference& reference) = 0;
};

class BaseFileRecordImpl : public BaseFileRecord {
public:
    // Opens record `number`: its raw buffer from the driver unless given. A record opened from
    // the volume must be "FILE", in use, with a link count and an unnamed $FILE_NAME (0x4000d).
    BaseFileRecordImpl(NTFSDriver& driver, uint64_t number, uint8_t* raw = nullptr);
    ~BaseFileRecordImpl() override;
    BaseFileRecordImpl(const BaseFileRecordImpl&) = delete;
    BaseFileRecordImpl& operator=(const BaseFileRecordImpl&) = delete;
    // Records live inside their cache entry (or the MFT object), never on the heap of their
    // own: a delete of one is a fault of its caller, traced; the memory stays with its owner.
    static void operator delete(void* memory) noexcept;

    [[nodiscard]] Attribute* FindAttribute(uint32_t type, uint64_t lowestVcn,
                                           const UString& name) override;
    [[nodiscard]] Attribute* NextAttribute(Attribute* previous) override;
    [[nodiscard]] Attribute* NextAttributeSkippingExtents(Attribute* previous) override;
    [[nodiscard]] Attribute* CreateAttribute(uint32_t type, const UString& name,
                                             bool residentOnly) override;
    [[nodiscard]] Attribute* AddAttribute(uint32_t type, const UString& name,
                                          bool residentOnly) override;
    Attribute* DeleteAttribute(Attribute* attribute, bool onlyIfUnshared) override;
    Attribute* RemoveAttribute(Attribute* attribute, bool onlyIfUnshared) override;
    void ReleaseAttribute(Attribute* attribute) noexcept override;
    void WriteRecords() override;
    void AddFileName(const uint8_t* value, uint32_t length) override;
    RemovedNames RemoveFileName(const uint8_t* value) override;
    void SetIndexFlag(const UString& indexName, uint32_t indexedType) override;
    [[nodiscard]] MftReference GetReference() const override;
    [[nodiscard]] uint8_t* GetRecordData() override { return base_; }
    [[nodiscard]] uint32_t GetMaxAttributeRecordSize() const override;
    BaseFileRecord* MarkOpened() override;
    void ReadAllAttributes(void* request) override;
    [[nodiscard]] bool CanMoveAttribute(const uint8_t* attributeRecord) override;
    [[nodiscard]] bool ResizeAttributeRecord(uint8_t* attributeRecord, uint32_t newLength,
                                             bool mayMakeRoom) override;
    void InsertAttributeRecords(const uint8_t* records, uint32_t count) override;
    void MoveAttributeToExtension(uint64_t number, uint8_t* raw, uint8_t* attributeRecord) override;
    void SplitRecord(uint64_t number, uint8_t* raw, const uint8_t* insertion,
                     uint32_t wanted) override;
    [[nodiscard]] bool MayMove(const uint8_t* raw, const uint8_t* attributeRecord) override;
    [[nodiscard]] uint8_t* AllocateExtensionRecord(NTFSDriver& driver,
                                                   MftReference& reference) override;
    void FreeExtensionRecord(NTFSDriver& driver, const MftReference& reference) override;

    // Places a copy of the attribute record in the raw record at its place in the record order,
    // making room first while it does not fit; it takes the raw record's next attribute id.
    // Answers the placed record (which the list does not know yet).
    uint8_t* InsertAttributeRecord(uint64_t number, uint8_t* raw, const uint8_t* attributeRecord);
    // Frees room in a full raw record for `wanted` bytes at `insertion`: the longest of its three
    // longest attribute records that may move is converted to clusters (resident) or moved to
    // an extension record (non-resident); when none may, the record is split.
    void MakeRoom(uint64_t number, uint8_t* raw, const uint8_t* insertion, uint32_t wanted);

    [[nodiscard]] uint64_t number() const noexcept { return number_; }
    [[nodiscard]] NTFSDriver& driver() const noexcept { return driver_; }
    // The attribute list, loaded on first use; null when the record has none.
    [[nodiscard]] const AttributeList* GetAttributeList();
    [[nodiscard]] bool opened() const noexcept { return opened_; }
    [[nodiscard]] uint32_t attribute_objects() const noexcept {
        return static_cast<uint32_t>(attributes_.size());
    }
    [[nodiscard]] size_t extension_records() const noexcept { return extensions_.size(); }
    [[nodiscard]] bool extension_holds(uint64_t number) const noexcept {
        return extensions_.count(number) != 0;
    }

protected:
    // The raw record holding an attribute record, or null.
    [[nodiscard]] uint8_t* RawHolding(const uint8_t* attributeRecord) const noexcept;
    // A new extension record holding copies of the `bytes` of attribute records (ids renumbered
    // from 0), written and entered in the extension map; 0x40004 when they do not fit.
    uint8_t* PlaceInExtension(const uint8_t* records, uint32_t bytes, MftReference& reference);
    // Takes a placed extension record out of the map and frees it.
    void DropExtension(const MftReference& reference) noexcept;
    // Forgets a list built just now, with the record made for it in the base record.
    void DropBuiltList() noexcept;
    // The object of an attribute record, or null.
    [[nodiscard]] Attribute* ObjectOf(const uint8_t* attributeRecord) const noexcept;
    // Re-points the objects of the attribute records in [from, from + bytes) at their copies
    // starting at `to`.
    void MoveObjects(const uint8_t* from, uint32_t bytes, uint8_t* to);
    // A list of every attribute record of the base and extension records, the list's own
    // record left out.
    [[nodiscard]] std::unique_ptr<AttributeList> BuildAttributeList() const;
    // Makes the list (built when there was none) and writes it.
    void AdoptAttributeList(std::unique_ptr<AttributeList> list);
    AttributeList* MutableAttributeList() {
        (void)GetAttributeList();
        return list_.get();
    }
    [[nodiscard]] MftReference ReferenceOfRaw(const uint8_t* raw) const noexcept;
    void WriteAttributeList();

    // For the MFT's own base record, which exists before the cache and skips the open checks.
    struct MftTag {};
    BaseFileRecordImpl(NTFSDriver& driver, uint8_t* raw, MftTag);

private:
    // Where the last step of NextAttribute over the attribute list stopped: the entry after the
    // one it answered. A walk finds its previous attribute there in one look; anything else (a
    // changed list, another walk) is found by a search.
    size_t listWalkNext_ = 0;

    struct AttributeEntry {
        bool deleteOnRelease = false;
        uint32_t uses = 0;
        std::unique_ptr<Attribute> object;
    };

    // The raw record of a number in this file (base or extension), fetched on first use.
    uint8_t* RawOf(const MftReference& reference);
    // The attribute record in a raw record, or null.
    [[nodiscard]] static uint8_t* FindInRaw(uint8_t* raw, uint32_t type, const UString& name,
                                            uint64_t lowestVcn, const uint16_t* instance);
    // The attribute object of an attribute record, made on first use; use count raised.
    Attribute* Wrap(uint8_t* attributeRecord);
    void LoadAttributeList();
    // Where an attribute record of the type and name goes in the raw record: after every
    // record of a lower type; among its type, before the first whose name does not sort
    // before it.
    [[nodiscard]] uint8_t* InsertionPoint(uint8_t* raw, uint32_t type, const UString& name) const;
    // Replaces a resident attribute record by its non-resident form (its value to clusters).
    void ConvertToNonResident(uint64_t number, uint8_t* raw, uint8_t* attributeRecord);
    // Takes an attribute record out of its raw record (and of the list); its clusters are freed.
    void RemoveAttributeRecord(uint8_t* attributeRecord) noexcept;
    // Re-keys (and rebinds) the objects of the attribute records that stood in [from, end) and
    // moved by delta bytes.
    void ShiftObjects(const uint8_t* from, const uint8_t* end, int64_t delta);
    [[nodiscard]] uint64_t NumberOfRaw(const uint8_t* raw) const noexcept;
    void ChangeLinkCount(int delta);
    // Deletes the file (clusters and record numbers) when its last link is gone.
    void DeleteFile() noexcept;

    NTFSDriver& driver_;
    uint64_t number_;
    uint8_t* base_;
    std::map<uint64_t, uint8_t*> extensions_;
    std::map<const uint8_t*, AttributeEntry> attributes_;
    std::unique_ptr<AttributeList> list_;
    bool listLoaded_ = false;
    bool writingList_ = false;
    bool opened_ = false;
    bool ownsBase_ = true;  // the MFT's own record leaves its buffer to the MFT
};

class MftBaseFileRecordImpl : public BaseFileRecordImpl {
public:
    MftBaseFileRecordImpl(NTFSDriver& driver, uint8_t* raw)
        : BaseFileRecordImpl(driver, raw, MftTag{}) {}
    [[nodiscard]] bool MayMove(const uint8_t* raw, const uint8_t* attributeRecord) override;
    // The MFT's $DATA in its base record is split after the clusters of records 0 to 15
    // instead of moving whole; everything else moves as in any record.
    void MoveAttributeToExtension(uint64_t number, uint8_t* raw, uint8_t* attributeRecord) override;
    // The MFT's records are never split: 0x4000d.
    void SplitRecord(uint64_t number, uint8_t* raw, const uint8_t* insertion,
                     uint32_t wanted) override;
    // Record 15 while every extension of the MFT is in one record; then the MFT's spare.
    [[nodiscard]] uint8_t* AllocateExtensionRecord(NTFSDriver& driver,
                                                   MftReference& reference) override;
    // Records below 17 are only given back, never freed.
    void FreeExtensionRecord(NTFSDriver& driver, const MftReference& reference) override;
};

// The driver's open records by number, each with a use count.
class FileRecordCache {
public:
    explicit FileRecordCache(NTFSDriver& driver) noexcept : driver_(driver) {}
    ~FileRecordCache();
    FileRecordCache(const FileRecordCache&) = delete;
    FileRecordCache& operator=(const FileRecordCache&) = delete;

    [[nodiscard]] BaseFileRecordImpl& Get(uint64_t number);
    // A record object for a newly allocated MFT record; 0x40004 when none could be had.
    [[nodiscard]] BaseFileRecordImpl& CreateRecord(MftReference& reference);
    void Release(BaseFileRecord& record) noexcept;
    [[nodiscard]] size_t size() const noexcept { return entries_.size(); }

private:
    struct Entry {
        uint32_t uses = 0;
        std::optional<BaseFileRecordImpl> record;  // lives in the entry
    };
    NTFSDriver& driver_;
    std::map<uint64_t, Entry> entries_;
};

// A hold on a file record; gives its use back to the cache when dropped (when `release`).
class FileRecordHandle {
public:
    FileRecordHandle() noexcept = default;
    FileRecordHandle(NTFSDriver& driver, BaseFileRecord* record, bool release) noexcept
        : record_(record), release_(release), driver_(&driver) {}
    FileRecordHandle(FileRecordHandle&& other) noexcept;
    FileRecordHandle& operator=(FileRecordHandle&& other) noexcept;
    ~FileRecordHandle() { Reset(); }
    void Set(NTFSDriver& driver, BaseFileRecord* record, bool release) noexcept;
    void Reset() noexcept;
    [[nodiscard]] BaseFileRecord* get() const noexcept { return record_; }
    BaseFileRecord* operator->() const noexcept { return record_; }
    explicit operator bool() const noexcept { return record_ != nullptr; }

private:
    BaseFileRecord* record_ = nullptr;
    bool release_ = false;
    NTFSDriver* driver_ = nullptr;
};

// A hold on an attribute; hands it back to its record when dropped (when `release`).
class AttributeHandle {
public:
    AttributeHandle() noexcept = default;
    AttributeHandle(Attribute* attribute, bool release, BaseFileRecord* record) noexcept
        : attribute_(attribute), release_(release), record_(record) {}
    AttributeHandle(AttributeHandle&& other) noexcept;
    AttributeHandle& operator=(AttributeHandle&& other) noexcept;
    ~AttributeHandle() { Reset(); }
    void Set(Attribute* attribute, bool release, BaseFileRecord* record) noexcept;
    void Reset() noexcept;
    [[nodiscard]] Attribute* get() const noexcept { return attribute_; }
    // Gives the attribute up without handing its use back; the caller owns the use.
    [[nodiscard]] Attribute* Release() noexcept {
        Attribute* attribute = attribute_;
        attribute_ = nullptr;
        return attribute;
    }
    Attribute* operator->() const noexcept { return attribute_; }
    explicit operator bool() const noexcept { return attribute_ != nullptr; }

private:
    Attribute* attribute_ = nullptr;
    bool release_ = false;
    BaseFileRecord* record_ = nullptr;
};

}  // namespace ntfs
