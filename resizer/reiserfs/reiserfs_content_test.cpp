// The ReiserFS processor on volumes whose content the guest kernel wrote (tests/fixtures/reiserfs,
// made by make-reiserfs.sh): counts against the guest's find and stat, a journal left dirty by a
// reset replayed in memory as reiserfsck replays it, and copies on one disk (in place, shifted with
// and without a window, a shrink that packs) that reiserfsck passes and the guest finds equal to
// the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "file/testing/counting_disk.h"
#include "resizer/base/error.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/reiserfs/reiserfs_processor.h"
#include "resizer/reiserfs/testing/reiserfs_tools.h"
#include "resizer/testing/copy_only.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

constexpr int32_t kReiserOnly = 1 << kFsReiserFS;
// 48 MiB is 98304 sectors, or 12288 blocks of 4 KiB.
constexpr uint64_t kFixtureSectors = (48ull << 20) / 512;

// Without the variable the path is relative to the working directory, so the test must then be run
// from two levels below the source root.
std::string FixtureDir() {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    return std::string(source != nullptr ? source : "../..") + "/tests/fixtures/reiserfs";
}

// Reads pairs of a name and a number until one does not parse. A file that cannot be opened gives
// an empty map rather than an error, so the caller has to test for that before it looks names up.
std::map<std::string, uint64_t> GuestCounts() {
    std::map<std::string, uint64_t> counts;
    std::ifstream in(FixtureDir() + "/full-36.counts");
    std::string name;
    uint64_t value = 0;
    while (in >> name >> value) {
        counts[name] = value;
    }
    return counts;
}

// Unpacks to a new file and leaves the compressed fixture as it is, so tests may patch what they
// get.
void Unpack(const std::string& name, const std::string& out) {
    ShellChecked("gunzip -c " + Quote(FixtureDir() + "/" + name + ".img.gz") + " > " + Quote(out));
}

// Runs the check on an image that is open only during this call. A failed check is recorded but
// does not stop the caller, because the fatal assertions of the test library cannot be used in a
// function that returns a value.
PartitionParameters Checked(const std::string& path, uint64_t sectors = kFixtureSectors) {
    SectorImage disk(path);
    PartitionParameters record = RecordOn(disk.get(), 0, sectors, kReiserOnly);
    const Common::Error error = CheckFileSystem(record);
    EXPECT_FALSE(error) << TextOf(error);
    // The image closes on return, so the pointer to its disk would dangle in the record handed
    // back.
    record.disk = nullptr;
    return record;
}

class ReiserFSContentTest : public ::testing::Test {
protected:
    // No volume is prepared here, since the tests choose between the clean and the dirty fixture
    // themselves.
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("reiserfsck");
        RegisterNoFSProcessor();
        RegisterReiserFSProcessor();
    }
    TestSupport::Sandbox box;
};

TEST_F(ReiserFSContentTest, CountsEqualTheGuests) {
    const std::string volume = box.File("full.img");
    Unpack("full-36", volume);
    const PartitionParameters record = Checked(volume);
    const auto counts = GuestCounts();
    // Stops here if the counts file was not read; the at() calls below would otherwise throw on
    // the first name.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(record.fileCount, counts.at("files"));
    EXPECT_EQ(record.fileBytes, counts.at("bytes"));
    EXPECT_EQ(record.HardLinkCount, counts.at("hardlinks"));
    // The kernel keeps the directory of extended attributes hidden from find.
    const uint64_t hidden = std::stoull(
        ShellChecked(ToolCommand("debugreiserfs -d " + Quote(volume) +
                                 " 2>/dev/null | grep -c '\"\\.reiserfs_priv ' || true")));
    // The processor counts the hidden directory because it walks the tree itself, so it is added
    // to the number the guest found.
    EXPECT_EQ(record.directoryCount, counts.at("directories") + hidden);
    EXPECT_EQ(record.SymLinkCount, counts.at("symlinks"));
    EXPECT_EQ(record.BlockDeviceCount, counts.at("blockdevices"));
    EXPECT_EQ(record.CharDeviceCount, counts.at("chardevices"));
    EXPECT_EQ(record.FifoCount, counts.at("fifos"));
    EXPECT_EQ(record.SocketCount, counts.at("sockets"));
    // The tool's output ends in a newline, so only as many characters as the expected number has
    // are compared: three of them for 123.
    EXPECT_EQ(std::to_string(record.freeBlocks),
              ShellChecked(ToolCommand("debugreiserfs " + Quote(volume) +
                                       " 2>/dev/null | sed -n 's/^Free blocks.*: //p'"))
                  .substr(0, std::to_string(record.freeBlocks).size()));
}

// Python helpers over the dirty image (4 KiB blocks, journal from block 18, header at 8210).
const char* const kJournalHelpers = R"(import struct, sys
f = open(sys.argv[1], 'r+b')
B = 4096
def rd(n):
    f.seek(n * B); return bytearray(f.read(B))
def wr(n, b):
    f.seek(n * B); f.write(bytes(b))
def descriptions():
    found = []
    for p in range(8192):
        d = rd(18 + p)
        if d[B - 12:B - 4] == b'ReIsErLB':
            found.append((struct.unpack_from('<I', d, 0)[0], p, struct.unpack_from('<I', d, 8)[0]))
    return sorted(found)
)";

// Places the journal helpers before the script, so that it can call rd, wr and descriptions. The
// latter gives a sorted list of tuples of transaction number, position in the journal and mount
// number, so min() of it is the transaction with the lowest number.
void Python(const std::string& path, const std::string& script) {
    const std::string file = path + ".py";
    ShellChecked("cat > " + Quote(file) + " <<'EOF'\n" + std::string(kJournalHelpers) + script +
                 "\nEOF\n");
    ShellChecked("python3 " + Quote(file) + " " + Quote(path));
}

// Compares three ways to the same state: the replay in memory, reiserfsck's replay on a copy, and
// the replay in memory again with the journal header naming the start. All three must give the
// same counts.
TEST_F(ReiserFSContentTest, DirtyJournalIsReplayedAsReiserfsckReplaysIt) {
    const std::string volume = box.File("dirty.img");
    Unpack("dirty-36", volume);
    const std::string before = Md5(volume);
    {
        SectorImage disk(volume);
        ReiserFSProcessor processor;
        processor.SetPlacement(disk.get(), 0, 0, kFixtureSectors, nullptr, nullptr, nullptr);
        processor.ReadSuperblock();
        processor.ScanTree();
        // Proves that the fixture really has blocks to replay; with a clean journal the
        // comparisons below would hold without testing anything.
        EXPECT_GT(processor.replayMap.SortedCount(), 0u);
    }
    const PartitionParameters replayed = Checked(volume);
    // The replay lives in memory only, so checking a dirty volume must leave every byte of it
    // unchanged.
    EXPECT_EQ(Md5(volume), before);

    const std::string recovered = box.File("recovered.img");
    ShellChecked("cp " + Quote(volume) + " " + Quote(recovered));
    (void)Shell(ToolCommand("reiserfsck --check --yes " + Quote(recovered) + " >/dev/null 2>&1"));
    // The run above replays the journal and its exit status is dropped, since a run that changes
    // something need not return zero. This second run has to find the volume clean.
    ReiserfsckClean(recovered);
    // Counted by the same processor as the dirty volume, so the two records can differ only
    // through who replayed the journal.
    const PartitionParameters expected = Checked(recovered);
    EXPECT_EQ(replayed.fileCount, expected.fileCount);
    EXPECT_EQ(replayed.directoryCount, expected.directoryCount);
    EXPECT_EQ(replayed.fileBytes, expected.fileBytes);
    EXPECT_EQ(replayed.freeBlocks, expected.freeBlocks);
    EXPECT_EQ(replayed.HardLinkCount, expected.HardLinkCount);

    // The same transactions named by the header instead of found by the search.
    const std::string named = box.File("named.img");
    ShellChecked("cp " + Quote(volume) + " " + Quote(named));
    // Takes the first transaction of the newest mount and writes a header that calls the one
    // before it flushed. If that transaction has number 41, position 300 and mount 7, the header
    // gets (40, 300, 7) and the replay begins with 41. The header block 8210 follows the 8192
    // journal blocks that start at 18.
    Python(named,
           "ds = descriptions(); newest = max(m for _, _, m in ds)\n"
           "i, p, m = min((i, p, m) for i, p, m in ds if m == newest)\n"
           "h = rd(8210); struct.pack_into('<III', h, 0, i - 1, p, m); wr(8210, h)");
    const PartitionParameters viaHeader = Checked(named);
    EXPECT_EQ(viaHeader.fileCount, expected.fileCount);
    EXPECT_EQ(viaHeader.fileBytes, expected.fileBytes);
    EXPECT_EQ(viaHeader.freeBlocks, expected.freeBlocks);
}

// Both scripts first raise the limit in the journal header above the length they set, so that
// limit cannot be what refuses the transaction. The length 2100 exceeds the 2 * 1018 = 2036 block
// numbers that a description and a commit block hold together. The length 8191 needs 8193 blocks
// with those two, one more than the journal has.
TEST_F(ReiserFSContentTest, TransactionLongerThanItsBlocksCanNameIsRefused) {
    const std::string volume = box.File("dirty.img");
    Unpack("dirty-36", volume);
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        // 4 KiB blocks name 1018 numbers each; 1024 would still pass the header's limit of 1024
        // but a limit raised to 4096 lets a length through that reads past the commit block.
        {"longer than description and commit",
         "ds = descriptions(); i, p, m = min(ds)\n"
         "h = rd(8210); struct.pack_into('<I', h, 24, 4096); wr(8210, h)\n"
         "d = rd(18 + p); struct.pack_into('<I', d, 4, 2100); wr(18 + p, d)"},
        {"longer than the journal",
         "ds = descriptions(); i, p, m = min(ds)\n"
         "h = rd(8210); struct.pack_into('<I', h, 24, 9000); wr(8210, h)\n"
         "d = rd(18 + p); struct.pack_into('<I', d, 4, 8191); wr(18 + p, d)"},
    };
    const std::string pristine = box.File("pristine.img");
    // Each script starts from this copy, so the header and length patched by the first case do not
    // reach the second.
    ShellChecked("cp " + Quote(volume) + " " + Quote(pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellChecked("cp " + Quote(pristine) + " " + Quote(volume));
        Python(volume, c.script);
        // Opened after the patch, so that the check sees the changed journal.
        SectorImage disk(volume);
        PartitionParameters record = RecordOn(disk.get(), 0, kFixtureSectors, kReiserOnly);
        record.fsType = kFsReiserFS;
        EXPECT_EQ(TextOf(CheckFileSystem(record)), "Journal contains unfinished transactions");
    }
}

// No sector of a used source block is written before it was read.
void ExpectNoWriteBeforeRead(const std::vector<FileTesting::CountingDisk::Request>& requests,
                             const std::vector<bool>& used, uint64_t sourceStart) {
    // One flag for each sector, indexed from the start of the source like the used map: with the
    // source at 65536, sector 65540 is index 4.
    std::vector<bool> read(used.size(), false);
    for (const auto& request : requests) {
        for (uint64_t s = request.first; s < request.first + request.count; ++s) {
            // Sectors outside the source and those of free blocks may be overwritten at any time.
            // The comparison with sourceStart has to come first, because the unsigned subtraction
            // would wrap for a lower sector.
            if (s < sourceStart || s - sourceStart >= used.size() || !used[s - sourceStart]) {
                continue;
            }
            // The requests are walked in the order they were issued, so a flag set here means that
            // an earlier request, or this one, has read the sector. Every operation other than a
            // read counts as a write.
            if (request.operation == Fdisk::SimpleDisk::kRead) {
                read[s - sourceStart] = true;
            } else if (!read[s - sourceStart]) {
                ADD_FAILURE() << "sector " << s << " written before it was read";
                // One late write usually brings many more, so the first is enough to report.
                return;
            }
        }
    }
}

// The result is the whole line that md5sum prints, which is good for comparing with another result
// of this function but is not a bare digest.
std::string RangeMd5(const std::string& path, uint64_t first, uint64_t count) {
    return ShellChecked("dd if=" + Quote(path) + " bs=512 skip=" + std::to_string(first) +
                        " count=" + std::to_string(count) + " status=none | md5sum");
}

// Lists each tree by relative path, with mode, size, link count, symbolic link targets and file
// digests, so that lists from different mount points can be compared. The list function leaves the
// mounted tree at its end, because a working directory inside it would make umount fail. The
// source must be the first disk; the copies are numbered from 1 in device order, and the test
// looks for those numbers in the output.
const char* const kCompareScript = R"SH(list() {
  cd $1
  find . | sort | xargs stat -c '%n %f %s %h'
  find . -type l | sort | while read f; do echo "$f -> $(readlink "$f")"; done
  find . -type f | sort | xargs md5sum
  cd /
}
mkdir -p /mnt/s /mnt/c
mount -t reiserfs -o ro /dev/vda /mnt/s
list /mnt/s > /tmp/source.list
echo "entries $(wc -l < /tmp/source.list)"
n=1
for d in /dev/vd[b-z]; do
  [ -b $d ] || continue
  mount -t reiserfs -o ro $d /mnt/c || { sleep 2; mount -t reiserfs -o ro $d /mnt/c; }
  list /mnt/c > /tmp/copy.list
  if cmp -s /tmp/source.list /tmp/copy.list && diff -r /mnt/s /mnt/c >/dev/null 2>&1; then echo "copy $n same"; else echo "copy $n differs"; diff /tmp/source.list /tmp/copy.list | head -20; fi
  umount /mnt/c
  n=$((n+1))
done
umount /mnt/s
)SH";

TEST_F(ReiserFSContentTest, CopiesOnOneDiskAreCleanAndEqualInTheGuest) {
    // The disk has 327680 sectors. The source takes 65536 up to 163840, which leaves 32 MiB below
    // it and 80 MiB above it for the destinations.
    constexpr uint64_t kDiskSectors = (160ull << 20) / 512;
    constexpr uint64_t kSourceStart = 65536;
    // One MiB counted in sectors, since the starts and lengths of the cases are in sectors.
    constexpr uint64_t kMiB = 2048;
    // The cases are picked by how source and destination overlap. An extra single sector makes a
    // start unaligned, because the 4 KiB blocks need distances that are multiples of 8 sectors.
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t sectors;
        bool disableFitting;
        bool otherDisk = false;
        bool minimize = false;
    } cases[] = {
        {"to another disk, larger", 0, 100 * kMiB, false, true},
        {"to another disk, smaller", 2048, 20 * kMiB, false, true},
        {"to another disk, minimized", 2048, 60 * kMiB, false, true, true},
        {"grown in place", kSourceStart, 100 * kMiB, false},
        {"shrunk in place", kSourceStart, 40 * kMiB, false},
        {"shifted up with a window", kSourceStart + kMiB, 60 * kMiB, false},
        {"shifted down with a window", kSourceStart - 4 * kMiB, 60 * kMiB, false},
        {"unaligned, fitted to a window", kSourceStart + kMiB + 1, 60 * kMiB, false},
        {"shifted up without a window", kSourceStart + 4 * kMiB + 1, 60 * kMiB, true},
        {"shifted down without a window", kSourceStart - 4 * kMiB + 1, 60 * kMiB, true},
        {"a shrink that packs", kSourceStart + 20 * kMiB, 30 * kMiB, false},
    };
    const std::string pristine = box.File("source.img");
    Unpack("full-36", pristine);
    const PartitionParameters sourceCounts = Checked(pristine);
    // Kept by sector rather than by block, because the requests it is compared with need not begin
    // or end on a block of the source.
    std::vector<bool> used(kFixtureSectors, false);
    {
        SectorImage disk(pristine);
        ReiserFSProcessor processor;
        processor.SetPlacement(disk.get(), 0, 0, kFixtureSectors, nullptr, nullptr, nullptr);
        processor.ReadSuperblock();
        processor.ScanTree();
        // Steps from one set bit to the next until the map has no more. Each block covers
        // blockSize sectors, so with 8 of them block 3 marks the sectors 24 to 31.
        for (uint32_t b = processor.usedBlockMap.FindSet(0); b != Bitmap::kNone;
             b = processor.usedBlockMap.FindSet(b + 1)) {
            for (uint32_t k = 0; k < processor.blockSize; ++k) {
                // The block number is widened before the multiplication, so the product is formed
                // in 64 bits.
                used[uint64_t{b} * processor.blockSize + k] = true;
            }
        }
    }
    std::vector<std::string> copies;
    const std::string diskPath = box.File("disk.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The disk is made anew for each case: conv=sparse skips the zero blocks of the source,
        // and on a used disk the data of the case before would remain in those places. With
        // notrunc the image keeps its full length.
        ShellChecked("rm -f " + Quote(diskPath));
        MakeSparse(diskPath, kDiskSectors * 512);
        ShellChecked("dd if=" + Quote(pristine) + " of=" + Quote(diskPath) + " bs=512 seek=" +
                     std::to_string(kSourceStart) + " conv=notrunc,sparse status=none");
        const std::string otherPath = box.File("other.img");
        ShellChecked("rm -f " + Quote(otherPath));
        MakeSparse(otherPath, kDiskSectors * 512);
        const std::string& targetPath = c.otherDisk ? otherPath : diskPath;
        const uint64_t end = c.start + c.sectors;
        // Taken before the copy: the parts of the disk in front of and behind the destination, and
        // the disk as a whole for the cases that write elsewhere.
        const std::string before = RangeMd5(diskPath, 0, c.start);
        const std::string after = RangeMd5(diskPath, end, kDiskSectors - end);
        const std::string whole = Md5(diskPath);
        // Outlives the images, because the checks after they are closed need the start and size
        // that the copy chose.
        PartitionParameters destination;
        {
            SectorImage image(diskPath);
            SectorImage other(otherPath);
            // Source and destination share this one wrapper when they are on the same disk, so its
            // list holds reads and writes in their true order.
            FileTesting::CountingDisk journal(*image.get());
            PartitionParameters source =
                RecordOn(&journal, kSourceStart, kFixtureSectors, kReiserOnly);
            destination = RecordOn(c.otherDisk ? other.get() : &journal, c.start, c.sectors);
            FsOptions options;
            options.FS = kFsReiserFS;
            options.DisableFitting = c.disableFitting;
            options.MinimizeSize = c.minimize;
            uint8_t damaged = 0;
            const Common::Error error = CopyPartition(destination, source, options, &damaged);
            ASSERT_FALSE(error) << TextOf(error);
            EXPECT_EQ(damaged, 0);
            // With a destination on another disk the list holds the requests to the source disk
            // alone, and the rule still has to hold for them.
            ExpectNoWriteBeforeRead(journal.Requests(), used, kSourceStart);
        }
        if (c.otherDisk) {
            // A copy to another disk may not change a byte of the source's disk.
            EXPECT_EQ(Md5(diskPath), whole);
        } else {
            // On one disk, only the range of the destination may change. For the shrink in place,
            // this covers the sectors from 147456 on, which belonged to the source before.
            EXPECT_EQ(RangeMd5(diskPath, 0, c.start), before);
            EXPECT_EQ(RangeMd5(diskPath, end, kDiskSectors - end), after);
        }
        if (c.minimize) {
            // A minimized file system ends with its last used block, so it has no free ones left.
            EXPECT_EQ(destination.freeBlocks, 0u);
        }
        const std::string copy = box.File("copy" + std::to_string(copies.size()) + ".img");
        // Uses the start from the record and not the one asked for, because fitting may move an
        // unaligned start to a whole number of blocks from the source.
        ExtractSectors(targetPath, destination.start, destination.fsSize, copy);
        ReiserfsckClean(copy);
        // A file system resized in place keeps its journal; every other copy gets an empty one.
        if (c.start != kSourceStart) {
            EXPECT_EQ(JournalHeaderWords(copy), "(0, 0, 0)\n");
        }
        const PartitionParameters counts = Checked(copy, destination.fsSize);
        EXPECT_EQ(counts.fileCount, sourceCounts.fileCount);
        EXPECT_EQ(counts.fileBytes, sourceCounts.fileBytes);
        EXPECT_EQ(counts.directoryCount, sourceCounts.directoryCount);
        // Added in the order of the cases, so that the number of a copy in the guest leads back to
        // the name of its case.
        copies.push_back(copy);
    }
    // The guest boots a kernel under emulation for minutes: run only when asked, with
    // LINUX_GUEST naming the guest runner.
    const char* guest = std::getenv("LINUX_GUEST");
    if (guest == nullptr || Shell("test -x " + Quote(guest)) != 0) {
        // The skip comes after all checks on the host, so those have run in any case, and failures
        // they recorded still fail the test.
        GTEST_SKIP() << "set LINUX_GUEST to the guest runner to compare in the guest";
    }
    const std::string tool = guest;
    const std::string script = box.File("compare.sh");
    {
        std::ofstream out(script);
        out << kCompareScript;
    }
    // The source goes first, since the script mounts the first disk as the source and treats the
    // later ones as copies.
    std::string disks = "--disk " + Quote(pristine);
    for (const std::string& copy : copies) {
        disks += " --disk " + Quote(copy);
    }
    std::string out;
    // Eleven copies compared under software emulation: on a loaded machine this takes minutes,
    // within the test's own time limit.
    (void)Shell(Quote(tool) + " --modules virtio,reiserfs --timeout 540 " + disks + " " +
                    Quote(script) + " 2>&1",
                &out);
    EXPECT_NE(out.find("entries 1"), std::string::npos) << out;
    for (size_t i = 1; i <= copies.size(); ++i) {
        // The trailing word keeps the numbers apart: "copy 1 same" is not part of "copy 11 same".
        EXPECT_NE(out.find("copy " + std::to_string(i) + " same"), std::string::npos)
            << cases[i - 1].name << "\n"
            << out;
    }
}

// The source on a disk image at kSourceStart, and the processors of a copy on that disk.
struct OneDisk {
    static constexpr uint64_t kDiskSectors = (160ull << 20) / 512;
    static constexpr uint64_t kSourceStart = 65536;

    // Builds the disk, then reads the source through the request log. The superblock and the tree
    // have to be read here, because Place plans the destination from what the source has found.
    OneDisk(const TestSupport::Sandbox& box, const std::string& fixture) {
        path = box.File("one-disk.img");
        const std::string unpacked = box.File("fixture.img");
        Unpack(fixture, unpacked);
        // A fresh disk: the sparse copy below leaves the zero blocks of the fixture unwritten.
        ShellChecked("rm -f " + Quote(path));
        MakeSparse(path, kDiskSectors * 512);
        ShellChecked("dd if=" + Quote(unpacked) + " of=" + Quote(path) + " bs=512 seek=" +
                     std::to_string(kSourceStart) + " conv=notrunc,sparse status=none");
        image = std::make_unique<SectorImage>(path);
        journal = std::make_unique<FileTesting::CountingDisk>(*image->get());
        source.SetPlacement(journal.get(), 512, kSourceStart, kFixtureSectors, nullptr, nullptr,
                            nullptr);
        source.ReadSuperblock();
        source.ScanTree();
    }
    // Only plans the copy. The calculation also receives the source and settles the window on both
    // processors, so a test can look at the plan, or alter it, before it calls Resize.
    void Place(uint64_t start, uint64_t sectors, const FsOptions& options) {
        target.SetPlacement(journal.get(), 512, start, sectors, nullptr, nullptr, nullptr);
        target.CalculateParameters(options, &source);
    }
    std::string path;
    // The order of these members matters: the log wraps the disk of the image and both processors
    // hold a pointer to the log. Members are destroyed from the last to the first, so nothing
    // outlives what it points to.
    std::unique_ptr<SectorImage> image;
    std::unique_ptr<FileTesting::CountingDisk> journal;
    ReiserFSProcessor source;
    ReiserFSProcessor target;
};

// Looks at the plan alone. The last case starts at 65536 + 409600 = 475136, past the 327680
// sectors of the disk, which does no harm as nothing is copied; it stands for a destination that
// cannot overlap the source.
TEST_F(ReiserFSContentTest, WindowIsTakenOnlyWhereBlocksCanStay) {
    constexpr uint64_t kMiB = 2048;
    constexpr uint64_t kStart = OneDisk::kSourceStart;
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t sectors;
        bool disableFitting;
        // What the plan should be: the file system stays where it is, or a window is used, or
        // neither.
        bool inPlace;
        bool window;
    } cases[] = {
        {"grown in place", kStart, 100 * kMiB, false, true, false},
        {"shifted up", kStart + kMiB, 60 * kMiB, false, false, true},
        {"shifted down", kStart - 4 * kMiB, 60 * kMiB, false, false, true},
        {"unaligned with fitting", kStart + kMiB + 1, 60 * kMiB, false, false, true},
        {"unaligned without fitting", kStart + 4 * kMiB + 1, 60 * kMiB, true, false, false},
        {"a shrink over free blocks only", kStart + 20 * kMiB, 30 * kMiB, false, false, false},
        {"another disk's place", kStart + 200 * kMiB, 30 * kMiB, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk and new processors for each case, since planning leaves its results in both
        // of them.
        OneDisk disk(box, "full-36");
        FsOptions options;
        options.FS = kFsReiserFS;
        options.DisableFitting = c.disableFitting;
        disk.Place(c.start, c.sectors, options);
        // A nonzero SafeShrinkBlocks marks the plan in place.
        EXPECT_EQ(disk.target.SafeShrinkBlocks != 0, c.inPlace);
        // An empty window has its end no higher than its start. Source and destination must agree,
        // as blocks that stay in the window have to be the same for both.
        EXPECT_EQ(disk.target.windowEnd > disk.target.windowStart, c.window);
        EXPECT_EQ(disk.source.windowEnd > disk.source.windowStart, c.window);
        // Unless the window takes it, an unaligned start stays where it was asked.
        if (!c.window && !c.inPlace) {
            EXPECT_EQ(disk.target.start, c.start);
        } else {
            // A block can stay only if the two starts are whole blocks apart, so an asked distance
            // of 2049 sectors has to change. For a start below the source the unsigned difference
            // wraps, but 2 to the power of 64 is a multiple of the 8 sectors, so the remainder is
            // still right.
            EXPECT_EQ((disk.target.start - OneDisk::kSourceStart) % disk.target.blockSize, 0u);
        }
        // Planning must not write, whatever it decides.
        EXPECT_EQ(disk.journal->Writes(), 0u);
    }
}

TEST_F(ReiserFSContentTest, BrokenMoveOrderIsFoundBeforeAnythingIsWritten) {
    // The dirty source would have its replayed blocks written back in place before the copy.
    for (const char* fixture : {"full-36", "dirty-36"}) {
        SCOPED_TRACE(fixture);
        OneDisk disk(box, fixture);
        // The digest backs up the write count below: one watches the requests, the other the
        // content of the image file.
        const std::string before = Md5(disk.path);
        FsOptions options;
        options.FS = kFsReiserFS;
        options.DisableFitting = true;
        // One sector lower: every block moves down, until the indexes from 2 on are sent far up.
        disk.Place(OneDisk::kSourceStart - 1, 60 * 2048, options);
        // With a window the copy would not follow the plain shift that the next lines spoil, so
        // the test stops if one was taken.
        ASSERT_EQ(disk.target.windowEnd, 0u);
        disk.target.dataIndexBefore = 2;
        disk.target.dataIndexAfter = 1000;
        // From here on the counter holds the requests of Resize alone.
        disk.journal->ResetCounts();
        try {
            disk.target.Resize(disk.source);
            // Reached only if Resize did not throw, which means that the broken order went
            // unnoticed.
            ADD_FAILURE() << "the copy went through";
        } catch (const Error& error) {
            EXPECT_EQ(TextOf(error), "Internal error: ReiserFS block remap function is incorrect");
        }
        // The order has to be verified for all blocks before the first one moves, since a copy
        // stopped halfway would already have destroyed part of the overlapping source.
        EXPECT_EQ(disk.journal->Writes(), 0u);
        EXPECT_EQ(Md5(disk.path), before);
    }
}

TEST_F(ReiserFSContentTest, FailureAfterWritingAnOverlappingCopyMarksItDamaged) {
    OneDisk disk(box, "full-36");
    // 4 MiB above the source's start and thus inside it, so the moved blocks overwrite the source.
    // The distance is a whole number of blocks, so the start stays as asked.
    const uint64_t start = OneDisk::kSourceStart + 4 * 2048;
    // The destination's superblock is written after every moved block.
    disk.journal->FailRange(Fdisk::SimpleDisk::kWrite, start + 128, 2);
    PartitionParameters source =
        RecordOn(disk.journal.get(), OneDisk::kSourceStart, kFixtureSectors, kReiserOnly);
    PartitionParameters destination = RecordOn(disk.journal.get(), start, 60 * 2048);
    FsOptions options;
    options.FS = kFsReiserFS;
    // Starts at 0, so the 1 expected below can come only from the copy.
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, source, options, &damaged);
    EXPECT_EQ(TextOf(error), "Write error");
    // The write fails when the blocks have already moved over the source, so the caller has to
    // learn that the source is no longer whole.
    EXPECT_EQ(damaged, 1);
}

TEST_F(ReiserFSContentTest, DirtySourceIsCopiedRecovered) {
    const std::string recovered = box.File("recovered.img");
    Unpack("dirty-36", recovered);
    (void)Shell(ToolCommand("reiserfsck --check --yes " + Quote(recovered) + " >/dev/null 2>&1"));
    // The counts to reach come from a volume that reiserfsck has replayed, not from the dirty one
    // as it stands on disk.
    const PartitionParameters expected = Checked(recovered);
    for (const bool sameDisk : {false, true}) {
        SCOPED_TRACE(sameDisk ? "shifted down on its disk" : "to another disk");
        // Unpacked again for each round, because the copy on the same disk overwrites its source.
        OneDisk disk(box, "dirty-36");
        const std::string other = box.File("other.img");
        ShellChecked("rm -f " + Quote(other));
        // 64 MiB is 131072 sectors, enough for the 60 * 2048 = 122880 of the destination.
        MakeSparse(other, 64ull << 20);
        SectorImage otherImage(other);
        const uint64_t start = sameDisk ? OneDisk::kSourceStart - 4 * 2048 : 0;
        // The source is read through the log in both rounds; the destination must use the same
        // object when it lies on the same disk.
        Fdisk::SimpleDisk* target = sameDisk ? disk.journal.get() : otherImage.get();
        PartitionParameters source =
            RecordOn(disk.journal.get(), OneDisk::kSourceStart, kFixtureSectors, kReiserOnly);
        PartitionParameters destination = RecordOn(target, start, 60 * 2048);
        FsOptions options;
        options.FS = kFsReiserFS;
        uint8_t damaged = 0;
        const Common::Error error = CopyPartition(destination, source, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        const std::string copy = box.File("dirty-copy.img");
        ShellChecked("rm -f " + Quote(copy));
        // Cut out at the start and size the copy reported, from whichever disk it went to.
        ExtractSectors(sameDisk ? disk.path : other, destination.start, destination.fsSize, copy);
        ReiserfsckClean(copy);
        EXPECT_EQ(JournalHeaderWords(copy), "(0, 0, 0)\n");
        const PartitionParameters counts = Checked(copy, destination.fsSize);
        EXPECT_EQ(counts.fileCount, expected.fileCount);
        EXPECT_EQ(counts.fileBytes, expected.fileBytes);
        EXPECT_EQ(counts.directoryCount, expected.directoryCount);
        // Compares used blocks, allowing for bitmap blocks. One bitmap block of 4 KiB covers 32768
        // blocks, so a volume needs (blocks - 1) / 32768 beyond the first: none for 12288 blocks,
        // one for 40000. The source's extra ones are taken off and those of the copy added.
        EXPECT_EQ(counts.blockCount - counts.freeBlocks, expected.blockCount - expected.freeBlocks -
                                                             (expected.blockCount - 1) / 32768 +
                                                             (counts.blockCount - 1) / 32768);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
