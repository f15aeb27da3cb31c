// Reading through the driver what mke2fs -d put on a volume: every inode's class, size, links
// and i_blocks as debugfs stat gives them, its block map as debugfs blocks and bmap give it, and
// its bytes as debugfs dump gives them; files at each indirect level, holes, a sparse file above
// 4 GiB; slow links whose size does not fit their block.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "common/file/file_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "tests/support/shell.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::Ext2Image;
using Ext2Testing::Pattern;

// The tree every layout gets, with files reaching each level of the block map at 1 KiB blocks.
void MakeTree(TestSupport::Sandbox& box) {
    box.MakeDir("tree/sub");
    box.WriteFile("tree/small", "hello");
    box.WriteFile("tree/direct", Pattern(11 * 1024 + 5, 1));
    box.WriteFile("tree/single", Pattern(200 * 1024, 2));
    box.WriteFile("tree/double", Pattern(400 * 1024 + 77, 3));
    box.WriteFile("tree/sub/inner", Pattern(3000, 4));
    box.WriteFile("tree/empty", "");
    std::string out;
    const std::string tree = box.File("tree");
    const std::string script =
        "cd '" + tree +
        "' && printf head > holes && printf middle | dd of=holes bs=1 seek=300000 conv=notrunc "
        "status=none && truncate -s 1000000 holes && printf deep | dd of=triple bs=1 "
        "seek=70000000 status=none && printf far | dd of=huge bs=1 seek=4294967303 status=none && "
        "truncate -s 5G huge && ln -s small link && mkfifo pipe";
    ASSERT_EQ(TestSupport::Shell(script + " 2>&1", &out), 0) << out;
}

struct Stat {
    std::string type;
    uint64_t size = 0;
    uint32_t links = 0;
    uint32_t blockCount = 0;
};

Stat ParseStat(const std::string& text) {
    Stat stat;
    const auto number = [&](const std::string& key) -> uint64_t {
        const size_t at = text.find(key);
        return at == std::string::npos ? 0 : std::stoull(text.substr(at + key.size()));
    };
    const size_t type = text.find("Type: ");
    if (type != std::string::npos) {
        std::istringstream(text.substr(type + 6)) >> stat.type;
    }
    stat.size = number("Size: ");
    stat.links = static_cast<uint32_t>(number("Links: "));
    stat.blockCount = static_cast<uint32_t>(number("Blockcount: "));
    return stat;
}

std::vector<uint32_t> Numbers(const std::string& text) {
    std::vector<uint32_t> numbers;
    std::istringstream in(text);
    uint64_t n = 0;
    while (in >> n) {
        numbers.push_back(static_cast<uint32_t>(n));
    }
    return numbers;
}

const char* ClassOf(ext2InodeImpl* inode) {
    if (dynamic_cast<ext2InodeFileImpl*>(inode) != nullptr)
        return "regular";
    if (dynamic_cast<ext2InodeDirImpl*>(inode) != nullptr)
        return "directory";
    if (dynamic_cast<ext2InodeSymlinkImpl*>(inode) != nullptr)
        return "symlink";
    if (dynamic_cast<ext2InodeDeviceImpl*>(inode) != nullptr)
        return "device";
    return "other";
}

const char* ClassOfType(const std::string& type) {
    for (const char* known : {"regular", "directory", "symlink"}) {
        if (type == known) {
            return known;
        }
    }
    return "other";
}

class Ext2ReadLayouts : public ::testing::TestWithParam<const char*> {};

TEST_P(Ext2ReadLayouts, InodesBlockMapsAndBytesMatchDebugfs) {
    Ext2Image image;
    MakeTree(image.box());
    image.Format("mkfs.ext2", GetParam(), 32 << 20, true);
    const std::string before = image.Bytes();
    auto device = image.OpenDevice();
    ASSERT_NE(device, nullptr);
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    const uint32_t blockSize = super.blockSize();

    std::vector<std::pair<std::string, uint32_t>> files;
    for (const char* name : {"small", "direct", "single", "double", "holes", "triple", "huge",
                             "empty", "link", "pipe", "sub", "lost+found"}) {
        files.emplace_back(name, image.InodeOf(name));
        ASSERT_NE(files.back().second, 0u) << name;
    }
    files.emplace_back("/", kRootInode);
    for (const auto& [name, number] : files) {
        SCOPED_TRACE(name);
        const Stat stat = ParseStat(image.Debugfs("stat <" + std::to_string(number) + ">"));
        InodeRef inode = super.GetInode(number);
        EXPECT_STREQ(ClassOf(inode.get()), ClassOfType(stat.type));
        EXPECT_EQ(inode->GetSize(), stat.size);
        EXPECT_EQ(inode->image().links_count(), stat.links);
        EXPECT_EQ(inode->image().blocks(), stat.blockCount);
        if (!inode->HasBlockData()) {
            continue;
        }
        // debugfs lists the data blocks in file order with the indirect blocks among them: ours
        // must come in that order, and the rest must be what i_blocks counts beyond them.
        const uint64_t count = inode->BlockCount();
        if (count <= 200000) {
            const std::vector<uint32_t> listed =
                Numbers(image.Debugfs("blocks <" + std::to_string(number) + ">"));
            size_t at = 0;
            uint32_t data = 0;
            for (uint64_t n = 0; n < count; ++n) {
                const uint32_t block = inode->MapBlock(n);
                if (block == 0) {
                    continue;
                }
                ++data;
                while (at < listed.size() && listed[at] != block) {
                    ++at;
                }
                ASSERT_LT(at, listed.size()) << "file block " << n << " at " << block;
                ++at;
            }
            EXPECT_EQ(listed.size(), stat.blockCount / super.unitsPerBlock());
            EXPECT_LE(data, listed.size());
        }
        for (uint64_t n : {uint64_t{0}, uint64_t{5}, uint64_t{12}, uint64_t{300}, count / 2,
                           count == 0 ? 0 : count - 1}) {
            const auto bmap = Numbers(
                image.Debugfs("bmap <" + std::to_string(number) + "> " + std::to_string(n)));
            ASSERT_FALSE(bmap.empty());
            EXPECT_EQ(inode->MapBlock(n), bmap[0]) << "file block " << n;
        }
    }

    // Bytes: the small files whole against debugfs dump; the sparse ones where their data lie.
    for (const char* name : {"small", "direct", "single", "double", "holes", "empty"}) {
        SCOPED_TRACE(name);
        const uint32_t number = image.InodeOf(name);
        InodeRef inode = super.GetInode(number);
        ext2InodeFileImpl* file = inode.AsFile();
        ASSERT_NE(file, nullptr);
        const std::string expected = image.Cat(number);
        ASSERT_EQ(expected, image.box().ReadFile(std::string("tree/") + name));
        std::string read(expected.size() + 100, 'x');
        // In pieces that cross block boundaries.
        uint64_t done = 0;
        while (done < read.size()) {
            const uint32_t got = file->Read(read.data() + done, done, 3 * blockSize / 2 + 7);
            if (got == 0)
                break;
            done += got;
        }
        EXPECT_EQ(done, expected.size());
        EXPECT_TRUE(read.substr(0, done) == expected);
    }
    for (const auto& [name, offset, text] :
         {std::tuple<const char*, uint64_t, std::string>{"triple", 70000000, "deep"},
          {"huge", 4294967303ull, "far"},
          {"huge", 4294967303ull - 10, std::string(10, '\0') + "far"}}) {
        InodeRef inode = super.GetInode(image.InodeOf(name));
        std::string read(text.size(), 'x');
        EXPECT_EQ(inode.AsFile()->Read(read.data(), offset, static_cast<uint32_t>(read.size())),
                  text.size());
        EXPECT_EQ(read, text) << name;
        const uint64_t last = offset + text.size() - 1;
        const uint64_t sector = inode->SectorOfOffset(last);
        EXPECT_EQ(sector, uint64_t{inode->MapBlock(last / blockSize)} * super.sectorsPerBlock() +
                              last % blockSize / 512);
    }
    {
        // Past the end nothing; a hole's sector and a hole read by block are refused.
        InodeRef inode = super.GetInode(image.InodeOf("huge"));
        char byte = 0;
        EXPECT_EQ(inode.AsFile()->Read(&byte, 5ull << 30, 1), 0u);
        EXPECT_THROW((void)inode->SectorOfOffset(1 << 20), Common::Error);
        EXPECT_THROW((void)inode->GetBlockForRead(1000), Common::Error);
        EXPECT_EQ(inode->image().dir_acl(), 1u);  // high half of 5 GiB
    }
    driver.reset();
    EXPECT_TRUE(image.Bytes() == before) << "reading changed the image";
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ext2ReadLayouts,
                         ::testing::Values("-b 1024 -I 128", "-b 2048 -I 256", "-b 4096 -I 256"));

TEST(Ext2ReadTest, BlockToPathBoundariesWithOneKilobyteBlocks) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    InodeRef root = driver->super().GetInode(kRootInode);
    uint32_t path[4];
    struct Case {
        uint64_t block;
        uint32_t depth;
        uint32_t path[4];
    };
    for (const Case& c : {Case{11, 1, {11}}, Case{12, 2, {12, 0}}, Case{267, 2, {12, 255}},
                          Case{268, 3, {13, 0, 0}}, Case{12 + 256 + 65535, 3, {13, 255, 255}},
                          Case{12 + 256 + 65536, 4, {14, 0, 0, 0}},
                          Case{12 + 256 + 65536 + 16777215ull, 4, {14, 255, 255, 255}}}) {
        ASSERT_EQ(root->BlockToPath(c.block, path), c.depth) << c.block;
        for (uint32_t i = 0; i < c.depth; ++i) {
            EXPECT_EQ(path[i], c.path[i]) << c.block;
        }
    }
    try {
        (void)root->BlockToPath(12 + 256 + 65536 + 16777216ull, path);
        ADD_FAILURE();
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), file_error::corrupted);
    }
}

TEST(Ext2ReadTest, BlockNumbersPastTheFileSystemButInsideThePartitionAreRefused) {
    // A 4 MiB file system at the start of an 8 MiB partition: block 5000 lies in the partition
    // but is no block of the volume, so neither a read nor a write may reach it.
    Ext2Image image;
    image.box().WriteFile("tree/data", Pattern(3000, 7));
    image.Format("mkfs.ext2", "-b 1024", 4 << 20, true);
    std::filesystem::resize_file(image.path(), 8 << 20);
    const uint32_t number = image.InodeOf("data");
    ASSERT_NE(number, 0u);
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef inode = driver->super().GetInode(number);
        ASSERT_NE(inode.AsFile(), nullptr);
        inode->image().set_block(0, 5000);
        char buffer[16];
        EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)inode.AsFile()->Read(buffer, 0, 16); }),
                  file_error::seek);
        EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)inode.AsFile()->Write("x", 0, 1); }),
                  file_error::seek);
    }
    EXPECT_EQ(image.Bytes().substr(4 << 20), std::string(4 << 20, '\0'))
        << "a write reached the partition beyond the file system";
}

// A slow link's target lies in its one block, a fast link's in the inode: a size reaching the
// block's end, or one past 64 KiB whose low 16 bits alone would look short, is a damaged inode,
// refused on read through the inode and through an iterator, and nothing is written.
struct LinkSize {
    uint32_t targetBytes;  // 100: a slow link; 5: a fast one
    uint32_t size;
};

class Ext2LinkSizes : public ::testing::TestWithParam<LinkSize> {};

TEST_P(Ext2LinkSizes, AreRefusedAsCorrupted) {
    Ext2Image image("mkfs.ext2", "-b 1024", 4 << 20);
    (void)image.DebugfsScript("symlink link " + std::string(GetParam().targetBytes, 'x') +
                                  "\nsif link size " + std::to_string(GetParam().size) + "\n",
                              true);
    const uint32_t number = image.InodeOf("link");
    ASSERT_NE(number, 0u);
    // A fast link has no block.
    ASSERT_EQ(image.Debugfs("stat /link").find("Blockcount: 0\n") != std::string::npos,
              GetParam().targetBytes < 60);
    const std::string before = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef inode = driver->super().GetInode(number);
        ext2InodeSymlinkImpl* link = AsSymlinkInode(inode);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)link->GetTarget(); }), file_error::corrupted);
        inode.Reset();
        std::unique_ptr<FileSystemDriver::DirectoryObject> root(driver->CreateDirectoryObject(0));
        std::unique_ptr<FileSystemDriver::IteratorObject> it(root->CreateIterator());
        for (int guard = 0; guard < 8 && UString(it->GetName()) != u"link"; ++guard) {
            it->Advance();
        }
        ASSERT_EQ(UString(it->GetName()), u"link");
        EXPECT_EQ(Ext2Testing::CodeOf([&] { (void)it->GetLinkTarget(); }), file_error::corrupted);
    }
    EXPECT_TRUE(image.Bytes() == before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Ext2LinkSizes,
                         ::testing::Values(LinkSize{100, 1024}, LinkSize{100, 1025},
                                           LinkSize{100, 4096}, LinkSize{100, 0x10064},
                                           LinkSize{5, 61}, LinkSize{5, 0x10005}),
                         [](const auto& info) {
                             return (info.param.targetBytes < 60 ? "fast_" : "slow_") +
                                    std::to_string(info.param.size);
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
