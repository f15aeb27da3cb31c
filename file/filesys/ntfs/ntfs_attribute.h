// ntfs::Attribute: the one way the NTFS code reads, writes and resizes an attribute's bytes.
// ntfs::ResAttribute works on a value inside its attribute record; ntfs::NonresAttribute on
// clusters described by a run list, one object per extent (attribute record), the chain of later
// extents hanging from the first. The objects work in place on the attribute record in their
// file record's buffer and ask the record to write itself after each header change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "common/ustring.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_run_list.h"

namespace ntfs {

class BaseFileRecord;
class NTFSDriver;

class Attribute {
public:
    // The object for an attribute record: resident, plain non-resident, or (compressed, sparse,
    // encrypted) a form whose data is not served yet.
    [[nodiscard]] static std::unique_ptr<Attribute> Create(NTFSDriver& driver,
                                                           BaseFileRecord& record, uint8_t* header);
    virtual ~Attribute();
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    // The volume sector holding the stream byte.
    [[nodiscard]] virtual uint64_t SectorOfOffset(uint64_t offset);
    // Bytes copied into the buffer.
    virtual uint32_t Read(uint64_t offset, uint32_t count, void* buffer) = 0;
    // Offset and count whole sectors (0x40001 otherwise).
    virtual uint32_t ReadAligned(uint64_t offset, uint32_t count, void* buffer) = 0;
    // A read cut to the last whole sector of the data, then that sector whole.
    virtual uint32_t ReadPadded(uint64_t offset, uint32_t count, void* buffer, bool aligned);
    // Bytes written; null data writes zeros.
    virtual uint32_t Write(uint64_t offset, uint32_t count, const void* data) = 0;
    virtual uint64_t SetSize(uint64_t size, bool mayMakeRoom) = 0;
    [[nodiscard]] virtual uint64_t GetDataSize() = 0;
    [[nodiscard]] virtual uint64_t GetAllocatedSize() = 0;
    virtual uint64_t GetDataRanges(uint64_t offset, uint64_t length,
                                   std::map<uint64_t, uint64_t>& ranges);
    [[nodiscard]] virtual uint8_t* GetRecordHeader() = 0;
    virtual void MarkIndexed() {}
    // The file record moved the attribute record.
    virtual void Rebind(uint8_t* header) = 0;

    [[nodiscard]] UString GetName();
    [[nodiscard]] uint32_t GetType() { return Get<uint32_t>(GetRecordHeader(), attr::kType); }
    [[nodiscard]] bool IsResident() { return GetRecordHeader()[attr::kNonResident] == 0; }
    [[nodiscard]] uint32_t GetClusterSize() const noexcept;
    [[nodiscard]] uint32_t GetSectorSize() const noexcept;
    [[nodiscard]] bool IsSameRecord(Attribute& other) {
        return GetRecordHeader() == other.GetRecordHeader();
    }
    [[nodiscard]] bool RequestRoom();
    [[nodiscard]] bool ResizeRecordEntry(uint8_t* header, uint32_t length, bool mayMakeRoom);
    [[nodiscard]] BaseFileRecord& record() const noexcept { return record_; }
    [[nodiscard]] NTFSDriver& driver() const noexcept { return driver_; }

protected:
    Attribute(NTFSDriver& driver, BaseFileRecord& record) noexcept
        : driver_(driver), record_(record) {}
    // ReadPadded through the given reads (aligned or not).
    template <typename Reader>
    uint32_t PaddedRead(uint64_t offset, uint32_t count, void* buffer, Reader&& read);

    NTFSDriver& driver_;
    BaseFileRecord& record_;
};

class ResAttribute final : public Attribute {
public:
    ResAttribute(NTFSDriver& driver, BaseFileRecord& record, uint8_t* header) noexcept
        : Attribute(driver, record), header_(header) {}

    uint64_t SectorOfOffset(uint64_t offset) override;
    uint32_t Read(uint64_t offset, uint32_t count, void* buffer) override;
    uint32_t ReadAligned(uint64_t offset, uint32_t count, void* buffer) override;
    uint32_t ReadPadded(uint64_t offset, uint32_t count, void* buffer, bool aligned) override;
    uint32_t Write(uint64_t offset, uint32_t count, const void* data) override;
    uint64_t SetSize(uint64_t size, bool mayMakeRoom) override;
    [[nodiscard]] uint64_t GetDataSize() override;
    [[nodiscard]] uint64_t GetAllocatedSize() override;
    uint64_t GetDataRanges(uint64_t offset, uint64_t length,
                           std::map<uint64_t, uint64_t>& ranges) override;
    [[nodiscard]] uint8_t* GetRecordHeader() override;
    void MarkIndexed() override;
    void Rebind(uint8_t* header) override;

private:
    [[nodiscard]] uint8_t* Value() const noexcept {
        return header_ + Get<uint16_t>(header_, attr::kValueOffset);
    }
    [[nodiscard]] uint32_t ValueLength() const noexcept {
        return Get<uint32_t>(header_, attr::kValueLength);
    }

    uint8_t* header_;
    std::unique_ptr<Attribute> converted_;
};

class NonresAttribute : public Attribute {
public:
    // Decodes the extent's run list (0x4000d when it does not fit the record's VCNs).
    NonresAttribute(NTFSDriver& driver, BaseFileRecord& record, uint8_t* header);
    ~NonresAttribute() override;

    uint64_t SectorOfOffset(uint64_t offset) override;
    uint32_t Read(uint64_t offset, uint32_t count, void* buffer) override;
    uint32_t ReadAligned(uint64_t offset, uint32_t count, void* buffer) override;
    // Bytes between the initialized size and the write read back as zeros afterwards: the gap
    // is zeroed and the initialized size raised to the write's end. A write reaching a run
    // without clusters is refused (0x4000d) before any cluster changes.
    uint32_t Write(uint64_t offset, uint32_t count, const void* data) override;
    // Below the data size the clusters beyond the new end go back; above it clusters are
    // added, as many as the volume gives (the answer is the size reached). The initialized
    // size never rises here: bytes above it read as zeros and the write rule zeroes them on
    // disk once a write reaches past them. On the first extent.
    uint64_t SetSize(uint64_t size, bool mayMakeRoom) override;
    [[nodiscard]] uint64_t GetDataSize() override;
    [[nodiscard]] uint64_t GetAllocatedSize() override;
    [[nodiscard]] uint8_t* GetRecordHeader() override { return header_; }
    void Rebind(uint8_t* header) override;

    // The next extent (lowest VCN = this one's highest + 1), loaded on first need.
    [[nodiscard]] NonresAttribute* GetNextExtent();
    [[nodiscard]] const RunList& runs() const noexcept { return runs_; }
    [[nodiscard]] uint64_t lowest_vcn() const noexcept {
        return Get<uint64_t>(header_, attr::kLowestVcn);
    }
    [[nodiscard]] uint64_t highest_vcn() const noexcept {
        return Get<uint64_t>(header_, attr::kHighestVcn);
    }
    [[nodiscard]] uint64_t GetInitializedSize();

protected:
    // The header of the first extent, which carries the sizes (0x4000d when its lowest VCN is
    // not 0).
    [[nodiscard]] uint8_t* FirstHeader();

private:
    // Raises 0x4000d when a run without clusters lies in [offset, offset + count).
    void CheckNoHoles(uint64_t offset, uint64_t count);
    uint32_t WriteThrough(uint64_t offset, uint32_t count, const uint8_t* data, bool within);
    [[nodiscard]] NonresAttribute* First() noexcept;
    uint64_t Truncate(uint64_t size);
    // Takes `bytes` (whole clusters) from the end of the allocation, dropping extents emptied.
    void FreeTail(uint64_t bytes);
    uint64_t Grow(uint64_t size, bool mayMakeRoom);
    // Adds `bytes` of clusters at the end of the allocation: into the last extent while its
    // record has room, then into new extent records.
    void GrowAllocation(uint64_t bytes, bool mayMakeRoom);
    // Places the added runs from `next` on into the last extent as far as its record allows,
    // moving `next` past those placed. False when the record made room and wants the request
    // repeated (nothing changed then).
    bool FillLastExtent(NonresAttribute*& last, const RunList& added, RunList::const_iterator& next,
                        bool mayMakeRoom);
    void AddExtentRecords(const RunList& added, RunList::const_iterator next);

    uint8_t* header_;
    RunList runs_;
    NonresAttribute* next_ = nullptr;
    NonresAttribute* previous_ = nullptr;
};

// Compressed or sparse streams, read unit by unit where a compression bit is set (a unit is
// a hole, stored plainly, or LZNT1 data followed by a hole) and run by run otherwise. They are
// not written: truncated to 0 they become plain non-resident streams for good.
class EFSData;

// A sparse stream may also be encrypted: its decrypted reads are refused as an encrypted
// stream's are (the key blob consulted, then 0x40014), ReadPadded gives the stored bytes.
class CompressedAttribute final : public NonresAttribute {
public:
    CompressedAttribute(NTFSDriver& driver, BaseFileRecord& record, uint8_t* header);
    ~CompressedAttribute() override;
    uint64_t SectorOfOffset(uint64_t offset) override;
    uint32_t Read(uint64_t offset, uint32_t count, void* buffer) override;
    uint32_t ReadAligned(uint64_t offset, uint32_t count, void* buffer) override;
    uint32_t ReadPadded(uint64_t offset, uint32_t count, void* buffer, bool aligned) override;
    uint32_t Write(uint64_t offset, uint32_t count, const void* data) override;
    uint64_t SetSize(uint64_t size, bool mayMakeRoom) override;
    uint64_t GetDataRanges(uint64_t offset, uint64_t length,
                           std::map<uint64_t, uint64_t>& ranges) override;
    // Clusters per compression unit; 0 without units.
    [[nodiscard]] uint32_t GetUnitClusters();

private:
    uint32_t ReadUnits(uint64_t offset, uint32_t count, uint8_t* out, uint32_t unitClusters);
    // Raises when the stream is encrypted and the read is not of the stored bytes.
    void RefuseDecryptedRead();

    bool plain_ = false;
    bool raw_ = false;
    std::unique_ptr<EFSData> efs_;
};

// Encrypted streams: the clear text cannot be had (decrypted reads consult the file's key blob
// and raise 0x40014, or 0x4000d for a damaged blob); the stored bytes are served by ReadPadded,
// the sizes and run lists as for any non-resident stream. Not written (0x4000e).

class EncryptedAttribute final : public NonresAttribute {
public:
    EncryptedAttribute(NTFSDriver& driver, BaseFileRecord& record, uint8_t* header);
    ~EncryptedAttribute() override;
    uint32_t Read(uint64_t offset, uint32_t count, void* buffer) override;
    uint32_t ReadAligned(uint64_t offset, uint32_t count, void* buffer) override;
    // The stored (encrypted) bytes, without the key.
    uint32_t ReadPadded(uint64_t offset, uint32_t count, void* buffer, bool aligned) override;
    uint32_t Write(uint64_t offset, uint32_t count, const void* data) override;

private:
    [[noreturn]] void DecryptedRead();

    std::unique_ptr<EFSData> efs_;
    bool keyReady_ = false;
};

// The attribute definitions of $AttrDef by type (the first of a repeated type stays).
class AttrDefTable {
public:
    struct Definition {
        uint32_t type = 0;
        uint32_t flags = 0;
        uint64_t minimum = 0;
        uint64_t maximum = 0;
    };
    void Load(NTFSDriver& driver);
    [[nodiscard]] const Definition* Find(uint32_t type) const;
    void Insert(const Definition& definition) { table_.emplace(definition.type, definition); }

private:
    std::map<uint32_t, Definition> table_;
};

// A write through part of a run list (ntfs::NTFSDriver::WriteRuns).
struct WriteRequest {
    uint64_t position;
    RunList::const_iterator first;
    RunList::const_iterator end;
    bool within;  // the write lies inside the data that was there before it
};

}  // namespace ntfs
