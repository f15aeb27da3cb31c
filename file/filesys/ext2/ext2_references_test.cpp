// The ext2 volume through the framework's references: trees made by mke2fs -d with devices,
// FIFOs, fast and slow symbolic links and hard links added by debugfs, listed as the kernel's
// ext2 shows them on a read-only loop mount; then changes of every kind made through the
// references, after which e2fsck -fn is clean and the kernel shows the result.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::ExpectClean;
using Ext2Testing::Ext2Image;
using Ext2Testing::Pattern;
using TestSupport::U16;
using TestSupport::U8;

// One line per entry: path, kind letter, size (files and links), octal permissions, owner,
// group, links, device numbers, link target, modification time.
std::string Line(const std::string& path, char kind, uint64_t size, uint32_t mode, uint32_t owner,
                 uint32_t group, uint32_t links, uint32_t major, uint32_t minor,
                 const std::string& target, uint64_t mtime) {
    std::ostringstream out;
    // A directory's size is written as 0 in both listings, so the comparison does not cover it.
    // The mask drops the file type bits: 0100644 comes out as 644. std::dec has to follow at once,
    // or the owner and the numbers after it would print in octal too.
    out << path << ' ' << kind << ' ' << (kind == 'd' ? 0 : size) << ' ' << std::oct
        << (mode & 07777) << std::dec << ' ' << owner << ' ' << group << ' ' << links << ' '
        << major << ',' << minor << ' ' << target << ' ' << mtime;
    return out.str();
}

// These are the letters that find's %y prints, which lets a line built here equal one built from
// the kernel's listing. An unlisted type gives '?', which then shows up as a difference between
// the two sets.
char KindOf(uint32_t type) {
    switch (type) {
        case file_type_regular:
            return 'f';
        case file_type_char_device:
            return 'c';
        case file_type_block_device:
            return 'b';
        case file_type_fifo:
            return 'p';
        case file_type_socket:
            return 's';
        case file_type_symlink:
            return 'l';
        case file_type_directory:
            return 'd';
        default:
            return '?';
    }
}

// Adds one Line per entry below dir to out, with paths relative to the first directory, as find's
// %P gives them. Names are not filtered, so the iterator must not yield "." or "..", which would
// recurse without end. A failed ASSERT leaves just this call; the caller goes on with what was
// gathered.
void ListThroughReferences(rio_dir& dir, const std::string& prefix, std::set<std::string>& out) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr) << std::hex << dir.last_error().GetCode();
    std::vector<std::string> subdirs;
    for (; it->ok(); it->next()) {
        const std::string name = U8(it->name());
        const std::string path = prefix + name;
        const char kind = KindOf(it->type());
        const char16_t* target = it->link_target();
        // Modification times are divided by 1000 to get whole seconds, the precision kept from the
        // kernel's side. A null link target becomes an empty string, as for an entry that is no
        // link in the other listing.
        out.insert(Line(path, kind, static_cast<uint64_t>(it->size()), it->mode(), it->owner(),
                        it->group(), it->link_count(), it->device_major(), it->device_minor(),
                        target != nullptr ? U8(target) : "", it->modification_time() / 1000));
        if (kind == 'd') {
            subdirs.push_back(name);
        }
    }
    // The loop stops on an error just as it does at the end, so the code tells a complete listing
    // from one cut short.
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    for (const std::string& name : subdirs) {
        std::unique_ptr<rio_dir> sub(dir.open_dir(U16(name).c_str()));
        ASSERT_NE(sub, nullptr) << name;
        ListThroughReferences(*sub, prefix + name + "/", out);
    }
}

// The kernel's view on a read-only loop mount in a private mount namespace; the loop device
// clears itself at the unmount (also when the namespace goes with a crashed test).
std::set<std::string> ListThroughKernel(Ext2Image& image) {
    const std::string mnt = image.box().File("mnt");
    std::string out;
    // The cd / before umount is needed because a working directory inside the mount would keep it
    // busy. Both follow a semicolon, so they run even if an earlier step failed. The status is
    // that of the umount, which fails as well when nothing was mounted.
    const int status = TestSupport::Shell(
        "mkdir -p '" + mnt + "' && unshare -m sh -c \"mount -t ext2 -o ro,loop '" + image.path() +
            "' '" + mnt + "' && cd '" + mnt +
            "' && find . -mindepth 1 -printf '%P %y %s %m %U %G %n %D %l %T@\\n'"
            " -exec stat -c '%t,%T' {} + ; cd /; umount '" +
            mnt + "'\" 2>&1",
        &out);
    EXPECT_EQ(status, 0) << out;
    // find prints the lines first, then stat the device numbers in the same order.
    std::vector<std::string> lines;
    std::vector<std::string> devices;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // A line from stat such as "4,5" has no space, while a line from find has its fields
        // separated by spaces; that alone sorts the mixed output.
        if (line.find(' ') == std::string::npos) {
            devices.push_back(line);
        } else {
            lines.push_back(line);
        }
    }
    std::set<std::string> result;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string path, kind, size, mode, owner, group, links, dev, target, mtime;
        // Extraction splits at white space, so names and link targets in these trees must not
        // contain any. The device field is read just to step over it.
        fields >> path >> kind >> size >> mode >> owner >> group >> links >> dev;
        // %l prints nothing for an entry that is no link. Reading a target there would swallow the
        // modification time and leave mtime empty.
        if (kind == "l") {
            fields >> target;
        }
        fields >> mtime;
        uint32_t major = 0;
        uint32_t minor = 0;
        // stat prints a line for each entry, not just for devices, so one index serves both
        // vectors.
        if ((kind == "c" || kind == "b") && i < devices.size()) {
            const size_t comma = devices[i].find(',');
            // stat's %t and %T are hexadecimal: the node made with 8 300 is printed as "8,12c",
            // and base 16 turns 12c back into 300.
            major = static_cast<uint32_t>(std::stoul(devices[i].substr(0, comma), nullptr, 16));
            minor = static_cast<uint32_t>(std::stoul(devices[i].substr(comma + 1), nullptr, 16));
        }
        // The octal text of %m is parsed to a number because Line prints it in octal again. %T@
        // carries a fraction of a second, which the cast cuts off to match the whole seconds of
        // the other listing.
        result.insert(Line(path, kind[0], std::stoull(size), std::stoul(mode, nullptr, 8),
                           std::stoul(owner), std::stoul(group), std::stoul(links), major, minor,
                           target, static_cast<uint64_t>(std::stod(mtime))));
    }
    return result;
}

// The mkfs options together with the sector size the device is opened with, so that the driver
// also runs where a sector is as large as a 4096-byte block.
struct Layout {
    const char* options;
    uint32_t sectorSize;
};

class Ext2References : public ::testing::TestWithParam<Layout> {};

void MakeTree(Ext2Image& image, const char* options) {
    image.box().MakeDir("tree");
    image.box().MakeDir("tree/a");
    image.box().MakeDir("tree/a/b");
    image.box().MakeDir("tree/a/b/c");
    image.box().WriteFile("tree/a/b/c/deep", Pattern(70000, 1));
    image.box().WriteFile("tree/small", "small file");
    image.box().WriteFile("tree/B", "upper");
    // The hard link shares its inode with small, so the chown shows at a/hard as well, and both
    // report two links.
    EXPECT_EQ(TestSupport::Shell("cd '" + image.box().File("tree") +
                                 "' && ln small a/hard && ln -s small fast && ln -s " +
                                 std::string(100, 'x') + " slow && chown 1234:567 small"),
              0);
    // The nodes go in after formatting, through debugfs. Owner 70000 does not fit in 16 bits, so a
    // listing that took just the low half of the owner would show 4464 instead.
    image.Format("mkfs.ext2", options, 16 << 20, true);
    (void)image.DebugfsScript(
        "mknod chr c 4 5\ncd a\nmknod blk b 8 300\ncd /\nmknod fifo p\n"
        "set_inode_field chr uid 70000\n",
        true);
}

TEST_P(Ext2References, TreeListsAsTheKernelShowsItAndChangesKeepTheVolumeClean) {
    Ext2Image image;
    MakeTree(image, GetParam().options);
    const std::set<std::string> kernel = ListThroughKernel(image);
    // The tree has 12 entries besides lost+found. Without this floor, two listings that are both
    // empty would compare as equal.
    ASSERT_GE(kernel.size(), 12u);
    auto device = image.OpenDevice(GetParam().sectorSize);
    ASSERT_NE(device, nullptr);
    {
        // The last sector is an index counted from 0, so the count is one more.
        FileSystemDriver* opened =
            ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
        ASSERT_NE(opened, nullptr);
        // Declared before root, the hold is destroyed after it. The enclosing block ends before
        // ExpectClean, so references and hold are gone when the outside tools read the image.
        DriverHold hold(*opened);
        std::unique_ptr<rio_dir> root(opened->OpenRoot());
        ASSERT_NE(root, nullptr);
        std::set<std::string> seen;
        ListThroughReferences(*root, "", seen);
        EXPECT_EQ(seen, kernel);

        // Changes of every kind.
        const std::string data = Pattern(30000, 2);
        {
            std::unique_ptr<rio_file> file(root->create_read_write(u"new", 0, nullptr));
            ASSERT_NE(file, nullptr) << std::hex << root->last_error().GetCode();
            ASSERT_TRUE(o_file::write_all(*file, data.data(), static_cast<uint32_t>(data.size())));
            file->flush();
            EXPECT_TRUE(file->ok());
        }
        {
            std::unique_ptr<rio_file> file(root->open_read_write(u"a/b/c/deep"));
            ASSERT_NE(file, nullptr);
            // At 1 KiB blocks, 70000 bytes take 69 blocks, 57 of them beyond the 12 direct ones;
            // 5000 bytes take 5. The cut therefore also has to give back the indirect block.
            file->truncate(5000);
            EXPECT_TRUE(file->ok());
        }
        root->make_dir(u"made", 0755);
        root->make_dir(u"made/inner", 0755);
        root->make_dir(u"gone", 0755);
        root->remove_dir(u"gone");
        root->rename(u"new", u"made/moved");
        // Moving a directory to another parent changes its ".." entry and the link counts of both
        // parents, which e2fsck checks afterwards. It has to come after the truncation above,
        // which still uses the old path.
        root->rename(u"a/b", u"made/inner/b");
        root->rename(u"B", u"renamed");
        // The new name comes first, the existing file second. small then has three names: small,
        // a/hard and made/link.
        root->make_hard_link(u"made/link", u"small");
        root->make_symlink(u"fast59", U16(std::string(59, 'f')).c_str());
        // The inode's block array has 60 bytes. A 59-byte target fits there with its terminator,
        // while 60 bytes need a block.
        root->make_symlink(u"slow60", U16(std::string(60, 's')).c_str());
        // The name slow already exists with a 100-byte target in a block. The call gives it a
        // target short enough for the inode, so the old block must be freed.
        root->make_symlink(u"slow", u"now-fast");
        root->make_node(u"made/c", node_char_device, 0600, 10, 20);
        // Neither number fits the old 8-bit major and minor pair, so this node needs the wider
        // device encoding; 10,20 above fits the old one.
        root->make_node(u"made/b", node_block_device, 0640, 259, 70000);
        root->make_node(u"made/p", node_fifo, 0644, 0, 0);
        root->make_node(u"made/s", node_socket, 0644, 0, 0);
        root->set_mode(u"small", 0751);
        root->set_owner(u"renamed", 70001, 42);
        root->remove_file(u"fifo");
        EXPECT_TRUE(root->ok()) << std::hex << root->last_error().GetCode();
        // Names the volume cannot hold.
        root->make_dir(UString(256, u'n').c_str(), 0755);
        // Taking the error also clears it, so the next refused call is judged by its own code.
        EXPECT_EQ(root->take_error().GetCode(), file_error::create);
        // A target as long as a block leaves no room for the terminator, which makes this the
        // shortest length that must be refused. The size comes from the volume's header because it
        // differs between layouts.
        const size_t blockSize = std::stoul(image.Header()["Block size"]);
        root->make_symlink(u"huge", U16(std::string(blockSize, 't')).c_str());
        EXPECT_EQ(root->take_error().GetCode(), file_error::create);
        root->rename(u"renamed", UString(300, u'r').c_str());
        EXPECT_NE(root->take_error().GetCode(), 0u);
    }
    ExpectClean(image);
    const std::set<std::string> after = ListThroughKernel(image);
    // Matches the start of a line, so an expectation can leave out the modification time. The
    // trailing space in most prefixes keeps a number from matching the beginning of a longer one.
    auto has = [&](const std::string& prefix) {
        for (const std::string& line : after) {
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("made/moved f 30000 640 ")) << [&] {
        std::string all;
        for (const std::string& line : after) {
            all += line + "\n";
        }
        return all;
    }();
    EXPECT_TRUE(has("a/b/c/deep") == false);
    EXPECT_TRUE(has("made/inner/b/c/deep f 5000 "));
    EXPECT_TRUE(has("made/inner/b d 0 755 "));
    EXPECT_TRUE(has("renamed f 5 644 70001 42 1 "));
    EXPECT_TRUE(has("small f 10 751 1234 567 3 "));
    EXPECT_TRUE(has("made/link f 10 751 1234 567 3 "));
    EXPECT_TRUE(has("fast59 l 59 640 0 0 1 0,0 " + std::string(59, 'f') + " "));
    EXPECT_TRUE(has("slow60 l 60 640 0 0 1 0,0 " + std::string(60, 's') + " "));
    // The retargeted link still shows mode 777, unlike the new links above with 640.
    EXPECT_TRUE(has("slow l 8 777 0 0 1 0,0 now-fast "));
    EXPECT_TRUE(has("made/c c 0 600 0 0 1 10,20 "));
    EXPECT_TRUE(has("made/b b 0 640 0 0 1 259,70000 "));
    EXPECT_TRUE(has("made/p p 0 644 "));
    EXPECT_TRUE(has("made/s s 0 644 "));
    EXPECT_FALSE(has("fifo "));
    EXPECT_FALSE(has("gone "));
    EXPECT_FALSE(has("huge "));
    // Three links: the entry in the root, its own "." and the ".." of made/inner.
    EXPECT_TRUE(has("made d 0 750 0 0 3 "));
    // New inodes take the allocator's default permissions (files 0640, directories 0750).
    // debugfs agrees on the link kinds: a 59-byte target in the inode, 60 bytes in a block.
    EXPECT_NE(image.Debugfs("stat /fast59").find("Fast link dest"), std::string::npos);
    EXPECT_EQ(image.Debugfs("stat /slow60").find("Fast link dest"), std::string::npos);
    EXPECT_NE(image.Debugfs("stat /slow").find("Fast link dest"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ext2References,
                         ::testing::Values(Layout{"-b 1024 -I 128", 512},
                                           Layout{"-b 2048 -I 256", 512},
                                           Layout{"-b 4096 -I 256", 512},
                                           Layout{"-b 4096 -I 128 -t ext3", 4096}),
                         [](const auto& info) {
                             // gtest takes just letters, digits and underscores in a test name, so
                             // the options cannot be used as they are.
                             return Ext2Testing::ParamName(info.param.options) + "_" +
                                    std::to_string(info.param.sectorSize);
                         });

TEST(Ext2ReferencesTest, DmntAfterChangesLeavesACleanVolume) {
    Ext2Image image;
    MakeTree(image, "-b 1024");
    auto device = image.OpenDevice();
    FileSystemDriver* opened =
        ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
    ASSERT_NE(opened, nullptr);
    DriverHold hold(*opened);
    {
        std::unique_ptr<rio_dir> root(opened->OpenRoot());
        root->make_dir(u"d", 0755);
        root->make_symlink(u"d/l", U16(std::string(200, 'q')).c_str());
        root->rename(u"small", u"d/small");
        std::unique_ptr<rio_file> file(root->create_read_write(u"d/f", 0, nullptr));
        ASSERT_NE(file, nullptr);
        const std::string data = Pattern(9000, 3);
        ASSERT_TRUE(o_file::write_all(*file, data.data(), static_cast<uint32_t>(data.size())));
        file->flush();
        root->remove_file(u"a/b/c/deep");
        EXPECT_TRUE(root->ok()) << std::hex << root->last_error().GetCode();
    }
    // The root and file references are closed by now, but the hold is still in place. The clean
    // volume checked next must therefore come from this request, not from letting the driver go.
    dmnt_request request;
    opened->Control(&request);
    ExpectClean(image);
    // debugfs ls -p puts slashes around each field, so this matches the whole name and not a part
    // of one.
    EXPECT_NE(image.Debugfs("ls -p /d").find("/small/"), std::string::npos);
}

TEST(Ext2ReferencesTest, AttributeBlocksAreReadSetSharedAndReleasedThroughTheReferences) {
    Ext2Image image;
    // Inodes of 128 bytes have no room for attributes behind the fixed fields, so a's attribute
    // has to go into a block of its own.
    image.Format("mkfs.ext2", "-b 1024 -I 128", 8 << 20, false);
    (void)image.DebugfsScript(
        "write /dev/null a\nwrite /dev/null b\nwrite /dev/null c\nmkdir d\n"
        "ea_set /a user.colour blue\n",
        true);
    auto device = image.OpenDevice();
    {
        FileSystemDriver* opened =
            ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
        ASSERT_NE(opened, nullptr);
        DriverHold hold(*opened);
        std::unique_ptr<rio_dir> root(opened->OpenRoot());
        std::unique_ptr<i_dir::iterator> a(root->find(u"a"));
        ASSERT_NE(a, nullptr);
        grsq_request get;
        a->control(&get);
        ASSERT_EQ(get.length, 1024u);
        // The buffer returned by the request belongs to the caller, and it is released here with
        // delete[].
        std::unique_ptr<uint8_t[]> block(reinterpret_cast<uint8_t*>(get.data));
        // Without a block: nothing.
        std::unique_ptr<i_dir::iterator> b(root->find(u"b"));
        grsq_request none;
        // Set to a nonzero value beforehand, so that the 0 checked below must have been written by
        // the request.
        none.data = 5;
        b->control(&none);
        EXPECT_EQ(none.length, 0u);
        EXPECT_EQ(none.data, 0u);
        for (const char16_t* name : {u"b", u"c", u"d"}) {
            srsq_request set;
            set.name = name;
            // The request carries the address as an integer. The buffer stays with the test and
            // serves all three calls, so the three entries get identical content.
            set.data = reinterpret_cast<uintptr_t>(block.get());
            set.length = 1024;
            root->control(&set);
            EXPECT_TRUE(root->ok()) << std::hex << root->last_error().GetCode();
        }
        // Bad content is refused and the entry keeps what it had.
        block[3] = 0;  // the magic's high byte
        srsq_request bad;
        bad.name = u"b";
        bad.data = reinterpret_cast<uintptr_t>(block.get());
        bad.length = 1024;
        root->control(&bad);
        // Taking the error here lets the ok() after remove_file speak for the removal alone.
        EXPECT_EQ(root->take_error().GetCode(), file_error::corrupted);
        // c is one holder of the block it shares. Its removal must lower the block's reference
        // count and leave the attributes of b and d in place; e2fsck compares that count with the
        // inodes that point to the block.
        root->remove_file(u"c");
        EXPECT_TRUE(root->ok());
    }
    ExpectClean(image);
    std::string expected;
    // The text has the form of a getfattr dump. b still has its value, which shows that the
    // refused block did not replace it.
    for (const char* name : {"a", "b", "d"}) {
        expected += std::string("# file: ") + name + "\nuser.colour=\"blue\"\n\n";
    }
    EXPECT_EQ(image.KernelAttributes("a b d"), expected);
    for (const char* name : {"/b", "/d"}) {
        EXPECT_NE(image.Debugfs(std::string("ea_list ") + name).find("blue"), std::string::npos)
            << name;
    }
    const std::string b = image.Debugfs("stat /b");
    const std::string d = image.Debugfs("stat /d");
    const size_t at = b.find("File ACL: ");
    ASSERT_NE(at, std::string::npos);
    // The 20 characters cover the label and the block number after it. Equal numbers mean that b
    // and d point to one shared block rather than to two copies.
    EXPECT_EQ(b.substr(at, 20), d.substr(d.find("File ACL: "), 20));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
