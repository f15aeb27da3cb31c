/*
 * Makes ext2 images with mkfs and lets a test look at them through the e2fsprogs tools, the
 * kernel's own mount and the driver. Format has to run before the other methods have a volume to
 * work on. The tool methods, OpenDevice and Bytes use devicePath when it is set and disk.img
 * otherwise, while OnKernelMount and Patch work on disk.img regardless. The free functions after
 * the class fill a mounted volume, turn raised errors into codes and build test data.
 */
#include "file/filesys/ext2/testing/ext2_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "tests/support/shell.h"

namespace Ext2Testing {

Ext2Image::Ext2Image(const std::string& mkfs, const std::string& options, uint64_t bytes,
                     bool withTree) {
    // The ASSERT sits in Format because gtest's fatal assertions cannot be used in a constructor.
    Format(mkfs, options, bytes, withTree);
}

void Ext2Image::Format(const std::string& mkfs, const std::string& options, uint64_t bytes,
                       bool withTree) {
    box_.MakeImage("disk.img", bytes);
    const std::string target = devicePath.empty() ? path() : devicePath;
    std::string out;
    // The options go in unquoted, so that "-b 1024 -I 128" reaches mkfs as four words; the paths
    // are quoted.
    const std::string command = mkfs + " -q -F " + options +
                                (withTree ? " -d '" + box_.File("tree") + "'" : "") + " '" +
                                target + "' 2>&1";
    ASSERT_EQ(TestSupport::Shell(command, &out), 0) << command << "\n" << out;
}

std::unique_ptr<Fdisk::ImageFileDisk> Ext2Image::OpenDevice(uint32_t sectorSize) {
    TestSupport::ScopedRoot root("/");
    Fdisk::Error error;
    auto device =
        Fdisk::ImageFileDisk::Open(devicePath.empty() ? path() : devicePath, error, sectorSize);
    // EXPECT and not ASSERT, which needs a void function; the caller still gets the null pointer
    // and has to check it.
    EXPECT_NE(device, nullptr) << "opening the image: code " << error.GetCode();
    return device;
}

// The caller owns the driver but the disk stays its own; the tests declare the device first, so
// that the driver is destroyed before it.
std::unique_ptr<roziri_ext2::ext2Driver> Ext2Image::Mount(Fdisk::SimpleDisk& disk) {
    FileSystemDriver* driver =
        roziri_ext2::ext2Driver::TryOpen(&disk, 0, disk.GetLastSector() + 1, nullptr);
    return std::unique_ptr<roziri_ext2::ext2Driver>(static_cast<roziri_ext2::ext2Driver*>(driver));
}

// The command stands in single quotes and so must not contain one. Exit status and stderr are
// dropped: a failed command shows only in what the output lacks.
std::string Ext2Image::Debugfs(const std::string& command, bool write) const {
    std::string out;
    const std::string target = devicePath.empty() ? path() : devicePath;
    (void)TestSupport::Shell(std::string("debugfs ") + (write ? "-w " : "") + "-R '" + command +
                                 "' '" + target + "' 2>/dev/null",
                             &out);
    return out;
}

// The commands travel in a file, so unlike in Debugfs they may hold newlines and single quotes.
std::string Ext2Image::DebugfsScript(const std::string& commands, bool write) const {
    box_.WriteFile("debugfs.cmd", commands);
    std::string out;
    const std::string target = devicePath.empty() ? path() : devicePath;
    (void)TestSupport::Shell(std::string("debugfs ") + (write ? "-w " : "") + "-f '" +
                                 box_.File("debugfs.cmd") + "' '" + target + "' 2>/dev/null",
                             &out);
    return out;
}

int Ext2Image::Fsck(std::string* output) const {
    std::string out;
    const std::string target = devicePath.empty() ? path() : devicePath;
    // Without -f e2fsck would skip a volume marked clean; -n keeps it from changing anything.
    const int status = TestSupport::Shell("e2fsck -fn '" + target + "' 2>&1", &out);
    if (output != nullptr) {
        *output = out;
    }
    return status;
}

std::map<std::string, std::string> Ext2Image::Header() const {
    std::string out;
    const std::string target = devicePath.empty() ? path() : devicePath;
    (void)TestSupport::Shell("dumpe2fs -h '" + target + "' 2>/dev/null", &out);
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Cuts at the first colon, so a value with colons, such as a time of day, stays whole.
        // "Free blocks:   7500" gives the key "Free blocks" and the value "7500"; a name with
        // nothing after it gets an empty value.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        size_t start = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = start == std::string::npos ? "" : line.substr(start);
    }
    return fields;
}

std::map<std::string, uint32_t> Ext2Image::Entries(const std::string& dir) const {
    std::map<std::string, uint32_t> entries;
    std::istringstream lines(Debugfs("ls -p \"" + dir + "\""));
    std::string line;
    while (std::getline(lines, line)) {
        // "/inode/mode/uid/gid/name/size/"
        std::vector<std::string> parts;
        std::stringstream fields(line);
        std::string part;
        // The leading slash makes an empty first part: "/12/100644/0/0/a/0/" gives "12" as
        // parts[1], the inode, and "a" as parts[5], the name.
        while (std::getline(fields, part, '/')) {
            parts.push_back(part);
        }
        if (parts.size() >= 6 && !parts[5].empty() && parts[5] != "." && parts[5] != "..") {
            entries[parts[5]] = static_cast<uint32_t>(std::stoul(parts[1]));
        }
    }
    return entries;
}

uint32_t Ext2Image::InodeOf(const std::string& name) const {
    const auto entries = Entries("/");
    const auto found = entries.find(name);
    // 0 can stand for "none" because ext2 numbers its inodes from 1.
    return found == entries.end() ? 0 : found->second;
}

std::string Ext2Image::Bytes() const {
    return TestSupport::ReadFile(devicePath.empty() ? path() : devicePath);
}

std::string Ext2Image::Cat(uint32_t inode) const {
    box_.MakeDir("out");
    const std::string file = box_.File("out/cat");
    // A leftover from an earlier call must go, or a failed dump would return that inode's bytes.
    std::remove(file.c_str());
    (void)Debugfs("dump <" + std::to_string(inode) + "> " + file);
    return TestSupport::ReadFile(file);
}

std::string Ext2Image::OnKernelMount(const std::string& commands) {
    const std::string mnt = box_.File("mnt");
    const std::string script = box_.File("on-mount.sh");
    // The commands go through a script file to stay clear of the nested quotes of the command
    // below.
    box_.WriteFile("on-mount.sh", commands + "\n");
    std::string out;
    // Exit code 99 marks a failed mount. Otherwise the status is that of umount, so a failing
    // script shows only in the output. The cd / is needed because a mount that is a shell's
    // working directory is busy.
    const int status = TestSupport::Shell(
        "mkdir -p '" + mnt + "' && unshare -m sh -c \"mount -t ext2 -o ro,loop '" + path() + "' '" +
            mnt + "' || exit 99; cd '" + mnt + "' && sh '" + script + "'; cd /; umount '" + mnt +
            "'\" 2>&1",
        &out);
    EXPECT_NE(status, 99) << out;
    return out;
}

std::string Ext2Image::KernelAttributes(const std::string& paths) {
    // The paths are not quoted, so "a b c" names three files; the -- keeps a leading dash from
    // being read as an option.
    return OnKernelMount("getfattr -d -- " + paths);
}

void Ext2Image::Patch(uint64_t offset, const std::string& bytes) const {
    // Opening with in and out together keeps the contents; out alone would empty the image.
    std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good());
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

void FillVolume(roziri_ext2::ext2Driver& driver) {
    roziri_ext2::ext2Super& super = driver.super();
    roziri_ext2::InodeRef root = super.GetInode(roziri_ext2::kRootInode);
    roziri_ext2::InodeRef filler = super.inodeAllocator().NewInode(*root, 0);
    // The name goes in while there is room, as the root directory may need a block for it.
    dynamic_cast<roziri_ext2::ext2InodeDirImpl&>(*root).AddEntry(*filler, u"filler");
    const std::string block(super.blockSize(), 'f');
    for (uint64_t at = 0;; at += block.size()) {
        // Any error code ends the loop, not only a full disk; the loop has no other end.
        if (CodeOf([&] {
                (void)filler.AsFile()->Write(block.data(), at, static_cast<uint32_t>(block.size()));
            }) != 0) {
            break;
        }
    }
    filler->DiscardPreallocation();
}

std::string Pattern(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    std::string data(bytes, '\0');
    for (char& c : data) {
        // The standard fixes the numbers mt19937 gives for a seed, and a plain remainder keeps the
        // letters the same with every library, which uniform_int_distribution would not promise.
        c = static_cast<char>('a' + random() % 26);
    }
    return data;
}

void ExpectClean(const Ext2Image& image) {
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;
}

// Only Common::Error is caught; any other exception passes on to the caller.
uint32_t CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Common::Error& error) {
        return error.GetCode();
    }
    return 0;
}

std::string ParamName(std::string text) {
    for (char& ch : text) {
        // The cast matters: isalnum is undefined for the negative values a plain char can have.
        // "a-b.c" becomes "a_b_c".
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return text;
}

std::string Le(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        // Lowest byte first: Le(0x1234, 2) gives 0x34, 0x12. Higher bytes that do not fit are cut
        // off, and bytes may be at most 8, the width of the value.
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
    return out;
}

}  // namespace Ext2Testing
