// ntfs::Bitmap: the allocator over one bitmap attribute (the volume's clusters, the MFT's record
// numbers, an index's blocks). Free bits are taken in ascending order from a remembered search
// position (next fit, no wrap within one call); the bits themselves are read and written through
// the attribute each time, only the position and the free count stay in the object.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ustring.h"
#include "file/filesys/ntfs/ntfs_record.h"
#include "file/filesys/ntfs/ntfs_run_list.h"

namespace ntfs {

class Attribute;
class NTFSDriver;

class Bitmap {
public:
    static constexpr uint32_t kWindow = 2048;

    // Over a given attribute (0x4000d when null).
    explicit Bitmap(Attribute* attribute);
    // Over the attribute of the type and name in a record, opened on first use.
    Bitmap(BaseFileRecord& record, uint32_t type, UString name);
    // Over the attribute of a record opened now through the driver's cache.
    Bitmap(NTFSDriver& driver, uint64_t number, uint32_t type, UString name);
    virtual ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    void FreeExtents(const std::vector<Extent>& extents);
    virtual void Free(uint64_t first, uint32_t count);
    virtual void OnFreeRange(uint64_t first, uint64_t count) {}
    [[nodiscard]] virtual bool IsReserved(uint64_t bit) { return false; }

    // The attribute (0x4000d when the record has none).
    [[nodiscard]] Attribute& GetAttribute();
    // Up to `count` free bits as extents; *obtained gets the number. With `grow` the attribute
    // is lengthened by 8 bytes at a time while bits are missing.
    [[nodiscard]] std::vector<Extent> Allocate(uint32_t count, uint32_t* obtained, bool grow);
    [[nodiscard]] uint64_t GetFreeCount();
    [[nodiscard]] uint64_t position() const noexcept {
        return (windowStart_ + byteInWindow_) * 8 + bitInByte_;
    }

private:
    void Search(uint32_t& remaining, uint64_t totalBits, std::vector<Extent>& extents);
    void SetPosition(uint64_t bit) noexcept;
    void CountFree();

    NTFSDriver* driver_ = nullptr;
    FileRecordHandle record_;
    AttributeHandle attribute_;
    uint32_t type_ = 0;
    UString name_;
    uint64_t windowStart_ = 0;
    uint32_t byteInWindow_ = 0;
    uint8_t bitInByte_ = 0;
    uint64_t freeCount_ = 0;
};

class IndexBufferAllocator final : public Bitmap {
public:
    IndexBufferAllocator(Attribute* attribute, uint32_t blockUnit)
        : Bitmap(attribute), blockUnit_(blockUnit) {}
    [[nodiscard]] uint64_t AllocateBlock();
    void FreeBlock(uint64_t vcn) { Free(vcn / blockUnit_, 1); }

private:
    uint32_t blockUnit_;
};

}  // namespace ntfs
