/*
 * Builds ext2 and ext3 test images by running shell tools, damages or edits them in place, and
 * turns the printed output of e2fsck, dumpe2fs and find into values a test can compare. A test
 * usually makes a tree, formats an image from it, runs the code under test and then asks for
 * counts, a block map or a listing. The text parsers share the small number, trim and range
 * helpers and depend on the wording and indentation the tools print. The helpers that mount attach
 * a read-only loop device first and unmount before they return. Failures are recorded through
 * GoogleTest, mostly without stopping the caller, which then gets an empty or zero result.
 */
#include "resizer/ext2fs/testing/ext2_images.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fdisk/ver2/testing/open_image.h"
#include "resizer/base/bitmap.h"
#include "tests/support/loop_device.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer::Testing {
namespace {

using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// Parsing stops at the first character that is not a digit, and callers rely on it: "3: (Blocks"
// gives 3 and "32768, Group" gives 32768. Text without leading digits gives 0.
uint64_t Number(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 10);
}

// Strips spaces only, not tabs or carriage returns. Text of nothing but spaces becomes empty,
// which callers test for.
std::string Trim(const std::string& text) {
    const size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) {
        return "";
    }
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

// "A-B" or "A" as a range of blocks.
void ParseRange(const std::string& text, uint64_t& first, uint64_t& last) {
    // "5-9" gives 5 and 9. Without a dash, substr takes the whole text, so "7" gives 7 and 7, a
    // range of one block.
    const size_t dash = text.find('-');
    first = Number(text.substr(0, dash));
    last = dash == std::string::npos ? first : Number(text.substr(dash + 1));
}

}  // namespace

std::string MakeTree(const TestSupport::Sandbox& box, bool large) {
    const std::string tree = box.File("tree");
    const std::string q = Quote(tree);
    ShellChecked("mkdir -p " + q + "/many " + q + "/sub/deeper");
    ShellChecked("cd " + q + " && for i in $(seq 1 120); do echo $i > many/f$i; done");
    // With 1 KiB blocks an inode maps 12 blocks directly, 256 more through the single and 65536
    // more through the double indirect block. Byte 60000 is in block 58 (single), byte 1048576 in
    // block 1024 (double) and byte 104857600 in block 102400 (triple). The 100-character link
    // target exceeds the 60 bytes an inode can hold, so it takes a data block, while "direct" fits
    // inside. The device nodes need root, and the socket is bound by a relative name because
    // socket paths are limited to about a hundred bytes.
    ShellChecked("cd " + q +
                 " && head -c 8192 /dev/urandom > direct"
                 " && head -c 300000 /dev/urandom > big"
                 " && printf x | dd of=single bs=1 seek=60000 status=none"
                 " && printf x | dd of=double bs=1 seek=1048576 status=none"
                 " && printf x | dd of=triple bs=1 seek=104857600 status=none"
                 " && head -c 5000 /dev/urandom > holes"
                 " && printf y | dd of=holes bs=1 seek=40000 conv=notrunc status=none"
                 " && echo inner > sub/deeper/inner"
                 " && ln direct link1 && ln direct sub/link2"
                 " && ln -s direct fast"
                 " && ln -s $(head -c 100 /dev/zero | tr '\\0' l) slow"
                 " && mknod chr c 1 3 && mknod blk b 7 0 && mkfifo fifo"
                 " && python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('sock')\"");
    // The one byte at 5 GiB makes the size 5368709121, which no longer fits in 32 bits, while the
    // file occupies hardly any space.
    if (large) {
        ShellChecked("cd " + q + " && printf z | dd of=huge bs=1 seek=5368709120 status=none");
    }
    return tree;
}

// The arguments go into the command unquoted, so one string can carry several options. -F makes
// mke2fs accept a regular file in place of a block device.
std::string MakeExt2(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                     const std::string& arguments) {
    const std::string image = box.MakeImage(name, bytes);
    ShellChecked(ToolCommand("mke2fs -q -F " + arguments + " " + Quote(image) + " 2>&1"));
    return image;
}

DirtyExt3 UnpackDirtyExt3(const TestSupport::Sandbox& box) {
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string fixture =
        std::string(root != nullptr ? root : ".") + "/tests/fixtures/ext3-dirty/dirty-1k.img.gz";
    DirtyExt3 dirty{box.File("dirty.img"), box.File("recovered.img")};
    // The copy is taken before e2fsck runs, so the first image keeps its unreplayed journal.
    ShellChecked("gunzip -c " + Quote(fixture) + " > " + Quote(dirty.image) + " && cp " +
                 Quote(dirty.image) + " " + Quote(dirty.recovered));
    std::string out;
    // e2fsck exits with a nonzero status when it has repaired something, which is expected here,
    // so the status is not checked.
    Shell(ToolCommand("e2fsck -fy " + Quote(dirty.recovered) + " 2>&1"), &out);
    return dirty;
}

// The quoted 'EOF' keeps the shell from expanding dollar signs or backquotes in the requests. A
// request line consisting of EOF alone would end the input early.
std::string Debugfs(const std::string& image, const std::string& requests) {
    std::string output;
    const std::string command =
        ToolCommand("debugfs -w -f - " + Quote(image) + " 2>&1 <<'EOF'\n" + requests + "\nEOF");
    EXPECT_EQ(Shell(command, &output), 0) << output;
    return output;
}

// Opening for both reading and writing keeps the existing contents; output mode alone would
// truncate the image. A failed ASSERT returns from this function only, so the calling test goes
// on.
void PatchBytes(const std::string& image, uint64_t offset, const std::vector<uint8_t>& bytes) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good()) << image;
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

// Stores the low byte first: 0x1234 with width 2 is written as 34 12. The width must be from 0 to
// 8, since a shift by 64 bits or more is undefined.
void PatchLittleEndian(const std::string& image, uint64_t offset, uint64_t value, int width) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    PatchBytes(image, offset, bytes);
}

// A read past the end of the image fails the test but still returns count bytes, with zeros where
// nothing was read.
std::vector<uint8_t> ReadBytes(const std::string& image, uint64_t offset, uint64_t count) {
    std::ifstream file(image, std::ios::binary);
    std::vector<uint8_t> bytes(count);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    EXPECT_TRUE(file.good()) << image;
    return bytes;
}

// A label e2fsck did not print counts as 0, so a test can ask for it without checking first.
uint64_t FsckCounts::Of(const std::string& label) const {
    const auto it = counts.find(label);
    return it == counts.end() ? 0 : it->second;
}

// Keeps only lines that begin with a digit once trimmed, which passes over the pass headings. "
// 120 regular files" is stored as 120 under "regular files". A label that occurs twice keeps its
// last number.
FsckCounts RunFsck(const std::string& image) {
    FsckCounts result;
    result.status = Shell(ToolCommand("e2fsck -fn -v " + Quote(image) + " 2>&1"), &result.output);
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] < '0' || text[0] > '9') {
            continue;
        }
        const size_t space = text.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        std::string label = text.substr(space + 1);
        // Cuts off a trailing remark, so "inodes used (0.55%, out of 2000)" is stored as "inodes
        // used" and the key does not vary with the image.
        const size_t paren = label.find(" (");
        if (paren != std::string::npos) {
            label = label.substr(0, paren);
        }
        result.counts[label] = Number(text.substr(0, space));
    }
    return result;
}

// Reads the output in one pass, with group as the state: -1 while in the header, then the number
// of the group whose lines follow.
DumpedImage Dump(const std::string& image) {
    DumpedImage dumped;
    const std::string output =
        ShellChecked(ToolCommand("dumpe2fs " + Quote(image) + " 2>/dev/null"));
    std::istringstream lines(output);
    std::string line;
    int64_t group = -1;
    // Matches at the start of the untrimmed line and only before the first group, so a group's own
    // "Free blocks:" line cannot overwrite the total.
    auto header = [&](const std::string& label, uint64_t& into) {
        if (group < 0 && line.rfind(label, 0) == 0) {
            into = Number(Trim(line.substr(label.size())));
        }
    };
    while (std::getline(lines, line)) {
        header("Block count:", dumped.blockCount);
        header("Free blocks:", dumped.freeBlocks);
        header("Free inodes:", dumped.freeInodes);
        header("Block size:", dumped.blockSize);
        if (line.rfind("Group ", 0) == 0) {
            group = static_cast<int64_t>(Number(line.substr(6)));
            // Runs once, at the first group, and needs the block count read by then. Blocks start
            // as used, and the free ranges of each group then clear theirs.
            if (dumped.used.empty()) {
                dumped.used.assign(dumped.blockCount, true);
            }
            continue;
        }
        const std::string text = Trim(line);
        // "Free blocks: 2-4, 9" clears blocks 2, 3, 4 and 9. A full group lists nothing after the
        // colon; trimming removes the trailing space, the prefix no longer matches, and its blocks
        // stay used.
        if (group >= 0 && text.rfind("Free blocks: ", 0) == 0) {
            std::istringstream ranges(text.substr(13));
            std::string range;
            while (std::getline(ranges, range, ',')) {
                range = Trim(range);
                if (range.empty()) {
                    continue;
                }
                uint64_t first = 0;
                uint64_t last = 0;
                ParseRange(range, first, last);
                for (uint64_t b = first; b <= last && b < dumped.used.size(); ++b) {
                    dumped.used[b] = false;
                }
            }
        }
        // "Backup superblock at A, Group descriptors at B-C", or with meta block groups
        // "Group descriptor at B" alone or after the superblock.
        if (group >= 1 && text.rfind("Backup superblock at ", 0) == 0) {
            dumped.backupBlocks.push_back(Number(text.substr(21)));
        }
        // Searches within the line, because the descriptors may follow the superblock on the same
        // line. The singular label does not occur inside the plural one, so both have to be tried.
        for (const std::string label : {"Group descriptors at ", "Group descriptor at "}) {
            const size_t at = text.find(label);
            if (group >= 1 && at != std::string::npos) {
                uint64_t first = 0;
                uint64_t last = 0;
                ParseRange(text.substr(at + label.size()), first, last);
                for (uint64_t b = first; b <= last; ++b) {
                    dumped.backupBlocks.push_back(b);
                }
                break;
            }
        }
        if (group >= 1 && text.rfind("Reserved GDT blocks at ", 0) == 0) {
            uint64_t first = 0;
            uint64_t last = 0;
            ParseRange(text.substr(23), first, last);
            for (uint64_t b = first; b <= last; ++b) {
                dumped.backupBlocks.push_back(b);
            }
        }
    }
    return dumped;
}

uint64_t ExpectCopyBitmap(const Bitmap& bitmap, const DumpedImage& dumped) {
    EXPECT_EQ(bitmap.Count(), dumped.blockCount);
    std::vector<bool> expected = dumped.used;
    for (const uint64_t b : dumped.backupBlocks) {
        expected[b] = false;
    }
    uint64_t differences = 0;
    // The count check above does not stop the function, so the loop ends at the shorter of the two
    // maps. Every mismatch is counted, but only the first ten are reported.
    for (uint32_t b = 0; b < bitmap.Count() && b < expected.size(); ++b) {
        if (bitmap.Test(b) != expected[b] && differences++ < 10) {
            ADD_FAILURE() << "block " << b << " is " << bitmap.Test(b) << " in the bitmap";
        }
    }
    return differences;
}

uint64_t MountedFileBytes(const TestSupport::Sandbox& box, const std::string& image,
                          const std::string& type) {
    TestSupport::AttachedLoop loop(image, "-r");
    EXPECT_FALSE(loop.device().empty()) << loop.error();
    if (loop.device().empty()) {
        return 0;
    }
    const std::string mount = box.File("mnt");
    box.MakeDir("mnt");
    std::string out;
    if (Shell("mount -o ro -t " + type + " " + loop.device() + " " + Quote(mount) + " 2>&1",
              &out) != 0) {
        ADD_FAILURE() << out;
        return 0;
    }
    // Prints inode and size without the path, so hard links to one file give identical lines that
    // sort -u merges. The %.0f format keeps awk from printing a large sum with an exponent.
    Shell("find " + Quote(mount) +
              " -type f -printf '%i %s\\n' | sort -u | awk '{s+=$2} END {printf \"%.0f\\n\", s}'",
          &out);
    ShellChecked("umount " + Quote(mount));
    return Number(out);
}

std::string TreeListing(const TestSupport::Sandbox& box, const std::string& image,
                        const std::string& type, uint64_t offset, uint64_t size) {
    std::string options = "-r -o " + std::to_string(offset);
    if (size != 0) {
        options += " --sizelimit " + std::to_string(size);
    }
    TestSupport::AttachedLoop loop(image, options);
    EXPECT_FALSE(loop.device().empty()) << loop.error();
    if (loop.device().empty()) {
        return "";
    }
    const std::string mount = box.File("listing-mnt");
    ShellChecked("mkdir -p " + Quote(mount));
    std::string out;
    // noload mounts without replaying the journal, so the listing shows the file system as it
    // stands on disk. If that mount is refused, for instance by a type that does not know the
    // option, the second one tries without it.
    if (Shell("mount -o ro,noload -t " + type + " " + loop.device() + " " + Quote(mount) +
                  " 2>&1 || mount -o ro -t " + type + " " + loop.device() + " " + Quote(mount) +
                  " 2>&1",
              &out) != 0) {
        ADD_FAILURE() << out;
        return "";
    }
    std::string listing;
    // Changing into the mount point first makes paths start with "./", so listings do not depend
    // on where the box lies. Sorting removes the directory order, which can differ between two
    // equal trees.
    const int status = Shell(
        "cd " + Quote(mount) +
            " && find . -print0 | sort -z | xargs -0 stat -c '%n %F %f %h %s %X %Y %Z %u %g %t %T'"
            " && find . -type f -print0 | sort -z | xargs -0 -r md5sum"
            " && find . -type l -printf '%p -> %l\\n' | sort"
            " && getfattr -R -d -m - --absolute-names . 2>/dev/null; true",
        &listing);
    ShellChecked("umount " + Quote(mount));
    EXPECT_EQ(status, 0) << listing;
    return listing;
}

// A failed open is recorded as a test failure and leaves disk null; the record then has a null
// disk and a sector count of 0.
ImageDisk::ImageDisk(const std::string& image) {
    Fdisk::Error error;
    disk = Fdisk::Testing::OpenImage(image, error);
    EXPECT_TRUE(disk != nullptr) << image;
}

// The record borrows the disk pointer, so this object must outlive it. The last sector is an
// index, hence the added one: last sector 16383 means 16384 sectors.
PartitionParameters ImageDisk::Record() const {
    PartitionParameters record;
    record.disk = disk.get();
    record.sectorSize = 512;
    record.start = 0;
    record.sectorCount = disk ? disk->GetLastSector() + 1 : 0;
    record.candidateTypes = (1 << 4) | (1 << 5);
    return record;
}

}  // namespace resizer::Testing
