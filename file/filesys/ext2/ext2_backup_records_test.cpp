// The backup objects' pieces, collected by a small loop: channel values as debugfs stat gives
// them, file data as debugfs dump, sparse records at the offsets debugfs blocks and bmap give, and
// the edge cases of the format as byte vectors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "common/file/file_errors.h"
#include "common/util/little_endian.h"
#include "file/filesys/ext2/ext2_backup_obj.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "tests/support/shell.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::Ext2Image;
using Ext2Testing::Pattern;

// Backs up files of a freshly made ext2 image and compares each piece with what debugfs reports
// for the same inode. The fixture builds a tree, formats it into an image and mounts the driver on
// it; Backup picks the matching create function and Collect drains the object into a list of
// pieces. The tests then check channel order, record bytes and data. Channel 1 holds attributes, 5
// times, 4 plain data, 2 sparse records and 6 the POSIX record.
struct Piece {
    uint32_t channel;
    // The chunk_size announced before the read; bytes can be shorter, as at the end of a file.
    uint32_t room;
    std::string bytes;
};

// The backup loop's part: a buffer of the asked size at the asked alignment, filled with 0xAA so
// that bytes the object leaves unwritten show.
std::vector<Piece> Collect(FileSystemDriver::BackupObject* raw) {
    // Takes ownership, so the object is released even if collecting throws.
    std::unique_ptr<FileSystemDriver::BackupObject> object(raw);
    std::vector<Piece> pieces;
    // The guard ends the loop for an object that never reports its end; the check after the loop
    // then fails.
    for (int guard = 0; object->stream_kind != 0 && guard < 10000; ++guard) {
        // Kind, size and alignment are read before ReadChunk, which moves the object on to its
        // next piece.
        const uint32_t channel = object->stream_kind;
        const uint32_t room = object->chunk_size;
        // Metadata pieces announce an alignment of 1, which is raised to 8 for the allocator.
        const uint32_t alignment = std::max<uint32_t>(object->alignment, 8);
        // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20
        // bytes at alignment 8 become 24.
        void* buffer =
            std::aligned_alloc(alignment, (room + alignment - 1) / alignment * alignment);
        std::memset(buffer, 0xAA, room);
        const uint32_t length = object->ReadChunk(buffer);
        EXPECT_LE(length, room);
        pieces.push_back({channel, room, std::string(static_cast<char*>(buffer), length)});
        std::free(buffer);
    }
    EXPECT_EQ(object->stream_kind, 0u);
    return pieces;
}

uint32_t U32(const std::string& bytes, size_t at) {
    return little_endian::GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

uint64_t U64(const std::string& bytes, size_t at) {
    return little_endian::GetLe64(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// A field of debugfs stat, e.g. "mtime: 0x..." as seconds.
uint64_t StatTime(const std::string& stat, const std::string& field) {
    const size_t at = stat.find(field + ": 0x");
    EXPECT_NE(at, std::string::npos) << field << "\n" << stat;
    // Skips the field name and the four characters ": 0x", then reads eight hex digits, the 32-bit
    // seconds; whatever follows them is ignored.
    return at == std::string::npos
               ? 0
               : std::stoull(stat.substr(at + field.size() + 4, 8), nullptr, 16);
}

class Ext2BackupPieces : public ::testing::Test {
protected:
    void SetUp() override {
        image_.box().MakeDir("tree");
        image_.box().MakeDir("tree/dir");
        // 10000 bytes take three 4096-byte blocks, the last one partly filled.
        image_.box().WriteFile("tree/ten", Pattern(10000, 1));
        // 1536077 bytes take 376 blocks, more than the 256 allowed in one piece, so the data must
        // come in several.
        image_.box().WriteFile("tree/big", Pattern(1500 * 1024 + 77, 2));
        image_.box().WriteFile("tree/empty", "");
        // The sparse file has data in blocks 0, 1 and 4. The spread file has it at 0, 61440 and
        // 5242880, which are blocks 0, 15 and 1280. Owner 70000 does not fit in 16 bits, so both
        // halves of the stored id matter.
        ASSERT_EQ(TestSupport::Shell("cd '" + image_.box().File("tree") +
                                     "' && ln -s abc link && "
                                     "dd if=/dev/urandom of=sparse bs=8192 count=1 2>/dev/null && "
                                     "printf z | dd of=sparse bs=1 seek=16384 conv=notrunc "
                                     "2>/dev/null && "
                                     "dd if=/dev/urandom of=spread bs=4096 count=1 2>/dev/null && "
                                     "printf y | dd of=spread bs=1 seek=61440 conv=notrunc "
                                     "2>/dev/null && "
                                     "printf w | dd of=spread bs=1 seek=5242880 conv=notrunc "
                                     "2>/dev/null && chown 70000:9 dir && chmod 0751 dir"),
                  0);
        // The block size is fixed at 4096 because the offsets and piece sizes expected below
        // depend on it.
        image_.Format("mkfs.ext2", "-b 4096", 32 << 20, true);
        (void)image_.Debugfs("mknod dev8 b 8 1", true);
        device_ = image_.OpenDevice();
        driver_ = Ext2Image::Mount(*device_);
        ASSERT_NE(driver_, nullptr);
    }

    InodeRef Inode(const char* name) { return driver_->super().GetInode(image_.InodeOf(name)); }

    std::vector<Piece> Backup(const char* name) {
        InodeRef inode = Inode(name);
        // Regular files must go through the file variant; the other create function refuses them.
        if (AsFileInode(inode) != nullptr) {
            return Collect(CreateFileBackupObject(inode, 0));
        }
        return Collect(CreateInodeBackupObject(inode, 0));
    }

    Ext2Image image_;
    std::unique_ptr<Fdisk::ImageFileDisk> device_;
    std::unique_ptr<ext2Driver> driver_;
};

TEST_F(Ext2BackupPieces, ADirectoryGivesAttributesTimesAndItsPosixRecord) {
    const std::vector<Piece> pieces = Backup("dir");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].channel, 1u);
    EXPECT_EQ(pieces[0].bytes, std::string("\x10\0\0\0", 4));
    const std::string stat = image_.Debugfs("stat /dir");
    EXPECT_EQ(pieces[1].channel, 5u);
    ASSERT_EQ(pieces[1].bytes.size(), 16u);
    // The image keeps seconds while the record carries milliseconds.
    EXPECT_EQ(U64(pieces[1].bytes, 0), StatTime(stat, "mtime") * 1000);
    EXPECT_EQ(U64(pieces[1].bytes, 8), StatTime(stat, "ctime") * 1000);
    EXPECT_EQ(pieces[2].channel, 6u);
    ASSERT_EQ(pieces[2].bytes.size(), 20u);
    EXPECT_EQ(U32(pieces[2].bytes, 0), 20u);
    EXPECT_EQ(U32(pieces[2].bytes, 4), 0x80u);
    EXPECT_EQ(U32(pieces[2].bytes, 8), 70000u);
    EXPECT_EQ(U32(pieces[2].bytes, 12), 9u);
    EXPECT_EQ(U32(pieces[2].bytes, 16), 0751u);
}

TEST_F(Ext2BackupPieces, FilesGiveTheirDataAsDebugfsDumpsIt) {
    for (const char* name : {"ten", "big"}) {
        const std::vector<Piece> pieces = Backup(name);
        ASSERT_GE(pieces.size(), 4u);
        EXPECT_EQ(pieces[0].channel, 1u);
        EXPECT_EQ(pieces[1].channel, 5u);
        EXPECT_EQ(pieces.back().channel, 6u);
        EXPECT_EQ(pieces.back().bytes.size(), 20u);
        EXPECT_EQ(U32(pieces.back().bytes, 4), 0u);
        std::string data;
        // Everything between the two leading metadata pieces and the closing POSIX record must be
        // plain data.
        for (size_t i = 2; i + 1 < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].channel, 4u);
            EXPECT_LE(pieces[i].room, 256u * 4096);
            data += pieces[i].bytes;
        }
        // EXPECT_TRUE on the comparison keeps a mismatch from printing the whole file contents.
        EXPECT_TRUE(data == image_.Cat(image_.InodeOf(name))) << name;
    }
    const std::vector<Piece> ten = Backup("ten");
    ASSERT_EQ(ten.size(), 4u);
    // The room is three whole blocks, 12288 bytes, while the bytes returned stop at the file's
    // size.
    EXPECT_EQ(ten[2].room, 12288u);
    EXPECT_EQ(ten[2].bytes.size(), 10000u);
}

TEST_F(Ext2BackupPieces, SparseAndEmptyFilesGiveSparseRecords) {
    const std::vector<Piece> empty = Backup("empty");
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_EQ(empty[2].channel, 2u);
    // The explicit length of 28 is needed because the text contains zero bytes. It spells kind 9,
    // attribute 8, a size of 8 that covers only the offset, a name length of 0 and offset 0.
    const std::string endOnly("\x09\0\0\0\x08\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 28);
    EXPECT_EQ(empty[2].bytes, endOnly);

    // debugfs says which file blocks are mapped: 0, 1 and 4.
    std::istringstream blocks(image_.Debugfs("blocks /sparse"));
    size_t mapped = 0;
    uint64_t b = 0;
    while (blocks >> b) {
        ++mapped;
    }
    EXPECT_EQ(mapped, 3u);
    const std::vector<Piece> pieces = Backup("sparse");
    // Attributes, times, a record for blocks 0 and 1, one for block 4, the closing record and the
    // POSIX record.
    ASSERT_EQ(pieces.size(), 6u);
    const std::string content = image_.Cat(image_.InodeOf("sparse"));
    ASSERT_EQ(content.size(), 16385u);
    EXPECT_EQ(pieces[2].channel, 2u);
    EXPECT_EQ(U32(pieces[2].bytes, 0), 9u);
    EXPECT_EQ(U64(pieces[2].bytes, 8), 8u + 8192);
    EXPECT_EQ(U64(pieces[2].bytes, 20), 0u);
    EXPECT_TRUE(pieces[2].bytes.substr(28) == content.substr(0, 8192));
    // Block 4 holds a single byte of the file, so its record is cut at the file's size instead of
    // filling the block.
    EXPECT_EQ(U64(pieces[3].bytes, 8), 8u + 1);
    EXPECT_EQ(U64(pieces[3].bytes, 20), 16384u);
    EXPECT_EQ(pieces[3].bytes.substr(28), "z");
    EXPECT_EQ(pieces[4].bytes.size(), 28u);
    EXPECT_EQ(U64(pieces[4].bytes, 8), 8u);
    // The closing record's offset carries the file size, which is how a trailing hole would be
    // kept.
    EXPECT_EQ(U64(pieces[4].bytes, 20), 16385u);
    EXPECT_EQ(pieces[5].channel, 6u);
}

// Data in a direct block, one reached through the single-indirect block and one through the
// double-indirect block: the sparse records cover exactly the file blocks debugfs bmap maps, each
// with the bytes debugfs dump gives there, and the end record stands at the size.
TEST_F(Ext2BackupPieces, SparseRecordsCoverTheBlocksBmapMaps) {
    const uint32_t blockSize = 4096;
    const std::string content = image_.Cat(image_.InodeOf("spread"));
    ASSERT_EQ(content.size(), 5242881u);
    // Rounds up: 5242881 bytes make 1281 blocks, numbered 0 to 1280.
    const uint64_t fileBlocks = (content.size() + blockSize - 1) / blockSize;
    std::string script;
    for (uint64_t n = 0; n < fileBlocks; ++n) {
        script += "bmap /spread " + std::to_string(n) + "\n";
    }
    std::istringstream lines(image_.DebugfsScript(script));
    std::set<uint64_t> mapped;
    std::string line;
    uint64_t n = 0;
    while (std::getline(lines, line)) {
        // Only lines made up of digits are answers; prompts and echoed commands are passed over.
        if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (std::stoull(line) != 0) {
            mapped.insert(n);
        }
        // Advances for holes as well, which answer 0, so n stays the file block that the line
        // belongs to.
        ++n;
    }
    ASSERT_EQ(n, fileBlocks);
    // With 1024 numbers in a block, the single-indirect range is 12 to 1035, so 15 lies inside it
    // and 1280 beyond it.
    EXPECT_EQ(mapped, (std::set<uint64_t>{0, 15, 1280}));

    std::set<uint64_t> covered;
    uint64_t end = 0;
    for (const Piece& piece : Backup("spread")) {
        if (piece.channel != 2) {
            continue;
        }
        ASSERT_GE(piece.bytes.size(), 28u);
        // The stored size includes the 8-byte offset field, taken off here.
        const uint64_t length = U64(piece.bytes, 8) - 8;
        const uint64_t offset = U64(piece.bytes, 20);
        ASSERT_EQ(piece.bytes.size(), 28 + length);
        // No data marks the closing record; its offset is kept to be compared with the file size.
        if (length == 0) {
            end = offset;
            continue;
        }
        EXPECT_EQ(offset % blockSize, 0u) << offset;
        EXPECT_TRUE(piece.bytes.substr(28) == content.substr(offset, length)) << offset;
        // Counts a block as covered even when the record holds only part of it, as the last one
        // does with one byte.
        for (uint64_t b = offset / blockSize; b * blockSize < offset + length; ++b) {
            covered.insert(b);
        }
    }
    EXPECT_EQ(covered, mapped);
    EXPECT_EQ(end, content.size());
}

TEST_F(Ext2BackupPieces, DevicesAndLinksGiveTheirPosixForms) {
    const std::vector<Piece> device = Backup("dev8");
    ASSERT_EQ(device.size(), 3u);
    ASSERT_EQ(device[2].bytes.size(), 28u);
    EXPECT_EQ(U32(device[2].bytes, 0), 28u);
    EXPECT_EQ(U32(device[2].bytes, 4), 2u);
    // Major 8 and minor 1, as given to mknod in the fixture.
    EXPECT_EQ(U32(device[2].bytes, 20), 8u);
    EXPECT_EQ(U32(device[2].bytes, 24), 1u);

    const std::vector<Piece> link = Backup("link");
    ASSERT_EQ(link.size(), 3u);
    const std::string& posix = link[2].bytes;
    // 28 fixed bytes plus two for each of the three characters of "abc".
    ASSERT_EQ(posix.size(), 34u);
    EXPECT_EQ(U32(posix, 0), 34u);
    EXPECT_EQ(U32(posix, 4), 5u);
    EXPECT_EQ(U32(posix, 16), 0777u);
    // Bytes 20-21 and the four after the target's terminating unit are zero.
    EXPECT_EQ(posix.substr(20), std::string("\0\0a\0b\0c\0\0\0\0\0\0\0", 14));
}

TEST_F(Ext2BackupPieces, ARegularFileIsBackedUpThroughItsFileObjectOnly) {
    InodeRef file = Inode("ten");
    // The delete releases the object should the call return one instead of raising.
    EXPECT_EQ(CodeOf([&] { delete CreateInodeBackupObject(file, 0); }), file_error::not_supported);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
