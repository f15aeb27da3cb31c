// ntfs::Mft: the owner of the raw MFT records. It reads a record once while it is held (record
// 0 straight from the MFT's first cluster, the others through $MFT's data), writes records back
// with their update sequence (records 0 to 3 also into $MFTMirr), allocates record numbers in
// the MFT bitmap keeping one spare record for the MFT's own needs, and retires freed records at
// their last release.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "file/filesys/ntfs/ntfs_bitmap.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {

class NTFSDriver;

class Mft {
public:
    class FileRecordAllocator final : public Bitmap {
    public:
        explicit FileRecordAllocator(BaseFileRecord& mftRecord) : Bitmap(mftRecord, kBitmap, {}) {}
        // Records 0 to 15 are never freed.
        void Free(uint64_t first, uint32_t count) override;
        // Records 0 to 23 are never handed out.
        [[nodiscard]] bool IsReserved(uint64_t bit) override { return bit < 24; }
        // 0x40004 when no record is free.
        [[nodiscard]] uint64_t AllocateRecordNumber();
        void FreeRecordNumber(uint64_t number) { Free(number, 1); }
    };

    // Reads record 0 and builds the MFT's base record and the record allocator.
    explicit Mft(NTFSDriver& driver);
    // Close().
    ~Mft();
    // Retires the spare record and destroys the MFT's own record object, which gives its
    // buffers back here; the driver calls it while the MFT is still reachable.
    void Close() noexcept;
    Mft(const Mft&) = delete;
    Mft& operator=(const Mft&) = delete;

    [[nodiscard]] uint8_t* GetRecordBuffer(uint64_t number);
    void ReleaseRecordBuffer(const MftReference& reference) noexcept;
    void FlushRecord(uint64_t number);
    void FreeRecord(const MftReference& reference);
    // A new record, initialised and held once (the MFT's own request takes the spare); null
    // when the number taken turned out to hold a record in use.
    [[nodiscard]] uint8_t* NewRecord(MftReference& reference, BaseFileRecord* requester);
    [[nodiscard]] uint8_t* AllocateRecord(MftReference& reference);
    void WriteRecord(uint64_t number, uint8_t* buffer);
    void DiscardRecord(uint64_t number, uint8_t* buffer);
    // Gives the spare record back (the exit path's "DMNT" does this before its flush).
    void RetireSpare() noexcept;

    [[nodiscard]] MftBaseFileRecordImpl& base() noexcept { return *base_; }
    [[nodiscard]] FileRecordAllocator& allocator() noexcept { return *allocator_; }
    [[nodiscard]] bool has_spare() const noexcept { return spareBuffer_ != nullptr; }
    [[nodiscard]] size_t held_buffers() const noexcept { return buffers_.size(); }

private:
    struct Buffer {
        uint32_t uses = 0;
        bool freeOnRelease = false;
        std::vector<uint8_t> bytes;
    };

    void ReadFirstRecord(uint8_t* buffer);
    void WriteFirstRecord(const uint8_t* buffer);
    void ReadRecordFromMft(uint64_t number, uint8_t* buffer);
    void WriteRecordToMft(uint64_t number, const uint8_t* buffer);
    void WriteMirrorRecord(uint64_t number, const uint8_t* buffer);
    [[nodiscard]] Attribute& MftData(uint64_t tag);

    NTFSDriver& driver_;
    std::map<uint64_t, Buffer> buffers_;
    std::set<uint64_t> reading_;  // records being read, against lists that lead back to them
    std::vector<uint8_t> first_;  // record 0 as read, until its entry takes it
    std::optional<MftBaseFileRecordImpl> base_;
    Attribute* data_ = nullptr;  // the MFT's unnamed $DATA, held once found
    MftReference spare_;
    uint8_t* spareBuffer_ = nullptr;
    bool allocatingSpare_ = false;
    std::unique_ptr<FileRecordAllocator> allocator_;
};

}  // namespace ntfs
