// ntfs::SecurityStore: the descriptors of $Secure (record 9) on NTFS 3.0 and later, kept once
// for all files that share them: the "$SDS" stream (256 KiB blocks, each followed by a mirror
// copy), the "$SII" index (id -> place) and the "$SDH" index (hash and id -> place). Descriptors
// are looked up by id and found or added by content; ids only grow and nothing is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "file/filesys/ntfs/ntfs_index.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {

inline constexpr uint64_t kSecureRecord = 9;

class SecurityStore {
public:
    static constexpr uint32_t kBlock = 0x40000;  // a block of "$SDS"; its mirror follows it
    static constexpr uint32_t kHeader = 20;      // of an "$SDS" entry
    static constexpr uint32_t kFirstId = 256;

    // Where a new entry of `length` bytes goes after the stream's `dataSize` bytes: its offset
    // and the end of the zeros written before it (in the even block; the mirror is + kBlock).
    struct Placement {
        uint64_t start;   // the end of the last entry
        uint64_t offset;  // the new entry's
        uint64_t fillEnd;
    };
    [[nodiscard]] static Placement Place(uint64_t dataSize, uint32_t length) noexcept;
    [[nodiscard]] static uint32_t ComputeHash(const uint8_t* descriptor, uint32_t size) noexcept;

    explicit SecurityStore(NTFSDriver& driver);
    ~SecurityStore();
    SecurityStore(const SecurityStore&) = delete;
    SecurityStore& operator=(const SecurityStore&) = delete;

    // The descriptor stored under the id (0x40011 when "$SII" does not hold it).
    [[nodiscard]] std::vector<uint8_t> GetDescriptor(uint32_t id);
    // The id of an identical stored descriptor, else of the descriptor added now; 0 for none.
    // The stream is grown and written, its size and every byte count checked, before the index
    // entries go in (0x40004, 0x40003).
    uint32_t AddDescriptor(const uint8_t* descriptor, uint32_t size);

    [[nodiscard]] uint32_t next_id() const noexcept { return nextId_; }
    [[nodiscard]] IndexTree& id_index() noexcept { return *ids_; }
    [[nodiscard]] IndexTree& hash_index() noexcept { return *hashes_; }

private:
    // The "$SDS" stream; 0x4000d when $Secure has none.
    [[nodiscard]] Attribute& Stream();
    // An entry's "$SDS" header from index data, its length bounded (0x4000d).
    [[nodiscard]] std::vector<uint8_t> ReadEntry(const uint8_t* header);

    FileRecordHandle record_;
    AttributeHandle stream_;
    std::unique_ptr<IndexTree> ids_;
    std::unique_ptr<IndexTree> hashes_;
    uint32_t nextId_ = kFirstId;
};

}  // namespace ntfs
