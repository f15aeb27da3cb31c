// roziri_ext2::ext2XattrCache: extended-attribute blocks. The driver does not interpret the
// attributes: it stores a whole attribute block a caller gives, shares it with an equal block
// written or released since the mount (known by its header's hash), keeps the blocks' reference
// counts and the inodes' i_blocks right, and frees a block when its last user lets it go.
#pragma once

#include <cstdint>
#include <map>

#include "file/filesys/ext2/ext2_format.h"

namespace roziri_ext2 {

class ext2Super;
class ext2InodeImpl;

// The 32-byte header of an attribute block; the caller's attributes follow it.
struct XattrHeader : little_endian::Record<32> {
    static constexpr size_t kSize = 32;
    static constexpr size_t kMagic = 0;
    static constexpr size_t kRefcount = 4;
    static constexpr size_t kBlocks = 8;
    static constexpr size_t kHash = 12;
    static constexpr uint32_t kMagicV2 = 0xEA020000;
    static constexpr uint32_t kMagicV1 = 0xEA010000;
    static constexpr uint32_t kMaxRefcount = 1024;

    uint32_t magic() const { return U32(kMagic); }
    uint32_t refcount() const { return U32(kRefcount); }
    uint32_t blocks() const { return U32(kBlocks); }
    uint32_t hash() const { return U32(kHash); }
};
static_assert(sizeof(XattrHeader) == XattrHeader::kSize);

class ext2XattrCache {
public:
    explicit ext2XattrCache(ext2Super* super) noexcept : super_(super) {}

    // 0x4000d unless the magic is one of the two, the count at most 1024 and h_blocks 1.
    static void CheckXattrHeader(const uint8_t* header);
    // A cached block with the content's hash and bytes; 0 when none.
    [[nodiscard]] uint32_t FindSharedXattrBlock(const uint8_t* content, uint32_t length);
    void CacheXattrBlock(uint32_t block);
    void ForgetXattrBlock(uint32_t block);
    // Drops the inode's attribute block: its count falls, at 0 the block is freed.
    void ReleaseXattrBlock(ext2InodeImpl& inode);
    // The content as the inode's attribute block: 0x4000e above a block, 0x4000d shorter than
    // its header or with a header that breaks the rules. The new block is taken (or a shared one
    // counted) before the old one goes, so that a full volume keeps the old attributes.
    void SetXattr(ext2InodeImpl& inode, const uint8_t* content, uint32_t length);

    [[nodiscard]] bool IsCached(uint32_t block) const { return byBlock_.count(block) != 0; }

private:
    struct Record {
        uint32_t block = 0;
        XattrHeader header;
    };

    // Takes one more user of the shared block; false when it cannot be shared any more.
    void CountUser(uint32_t block);

    ext2Super* super_;
    std::map<uint32_t, Record> byBlock_;
    std::multimap<uint32_t, uint32_t> byHash_;
};

}  // namespace roziri_ext2
