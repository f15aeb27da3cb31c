#include "app/wizards/testing/clone_disks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "disk_admin/walker/mbr_boot_program.h"
#include "tests/support/loop_device.h"
#include "tests/support/tools.h"

namespace AppTesting {

namespace {

using DaTesting::OracleEntry;
using DaTesting::Run;

constexpr uint64_t kSector = 512;
constexpr uint64_t kTrack = 63;

// One partition of the old disk: its place and what it is made of.
struct Part {
    uint32_t number;
    uint64_t start;
    uint64_t size;
    const char* type;  // as sfdisk's script writes it
    const char* name;  // its file in the sandbox ("" for the extended)
    // Whether a proportional layout scales it: the unformatted partition, the ext3 (which the
    // layer copies at its size) and the swap keep their sizes.
    bool scales;
};
constexpr uint64_t C = kCloneCylinder;
const Part kParts[] = {
    {1, kTrack, C - kTrack, "da, bootable", "boot", false},
    {2, C, 3 * C, "7", "ntfs", true},
    {3, 4 * C, 8 * C, "f", "", false},
    {5, 4 * C + kTrack, 5 * C - kTrack, "c", "fat", true},
    {6, 9 * C + kTrack, 2 * C - kTrack, "83", "ext", false},
    {7, 11 * C + kTrack, C - kTrack, "82", "swap", false},
};

constexpr char kSwapUuid[] = "5d1c2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e";
constexpr char kExtUuid[] = "0e3f1c2d-7b6a-4f5e-9d8c-1a2b3c4d5e6f";

std::string Sh(const std::string& command) {
    return Run(command + " 2>&1 || true");
}

bool Quiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes the bytes at the sector of the device or image.
void Put(const TestSupport::Sandbox& box, const std::string& device, uint64_t sector,
         const std::string& bytes) {
    const std::string file = box.File("put.bin");
    TestSupport::WriteFile(file, bytes);
    Run("dd if=" + file + " of=" + device + " bs=512 seek=" + std::to_string(sector) +
        " conv=notrunc status=none");
}

// The trees of files the file systems are filled with.
void MakeTrees(const TestSupport::Sandbox& box) {
    const std::string ntfs = box.File("ntfs");
    const std::string fat = box.File("fat");
    const std::string ext = box.File("ext");
    Run("mkdir -p " + ntfs + "/Windows/System " + fat + "/docs/deep " + ext + "/etc/app");
    Run("head -c 400000 /dev/urandom > " + ntfs + "/Windows/System/kernel.bin");
    Run("head -c 3000 /dev/urandom > " + ntfs + "/boot.ini");
    Run("echo 'a long file name' > '" + ntfs + "/Windows/A long file name.txt'");
    Run("head -c 300000 /dev/urandom > " + fat + "/big.bin");
    Run("head -c 5000 /dev/urandom > " + fat + "/docs/deep/small.bin");
    Run("echo hello > " + fat + "/docs/readme.txt");
    Run("head -c 200000 /dev/urandom > " + ext + "/data.bin");
    Run("echo config > " + ext + "/etc/app/app.conf");
}

void MakeFileSystems(const TestSupport::Sandbox& box, const std::string& device) {
    std::map<std::string, const Part*> parts;
    for (const Part& p : kParts)
        parts[p.name] = &p;
    const auto part = [&](const char* name) {
        const std::string file = box.File(std::string(name) + ".src");
        Run("rm -f " + file + " && truncate -s " + std::to_string(parts[name]->size * kSector) +
            " " + file);
        return file;
    };
    // The report sector starts the unformatted partition, its name in bytes 3 to 10.
    std::string report = TestSupport::ReadFile(CORVALEN_REPORT_SECTOR);
    ASSERT_EQ(report.size(), kSector);
    report.replace(3, 8, "OLDDISK ");
    const std::string boot = part("boot");
    Run("head -c " + std::to_string((parts["boot"]->size - 1) * kSector) + " /dev/urandom > " +
        box.File("boot.rest"));
    TestSupport::WriteFile(boot, report + TestSupport::ReadFile(box.File("boot.rest")));

    const std::string ntfs = part("ntfs");
    Run("mkntfs -q -F -f -L OLDNTFS " + ntfs + " >/dev/null 2>&1");
    const std::string mount = box.File("ntfs.mnt");
    Run("mkdir -p " + mount + " && ntfs-3g " + ntfs + " " + mount);
    (void)Sh("cp -r " + box.File("ntfs") + "/. " + mount + "/");
    Run("umount " + mount);

    const std::string fat = part("fat");
    Run("rm -f " + fat + " && mkfs.fat -C -F 32 -s 1 -i 4f4c4446 -n OLDFAT32 " + fat + " " +
        std::to_string(parts["fat"]->size * kSector / 1024) + " >/dev/null");
    Run("mcopy -s -i " + fat + " " + box.File("fat") + "/big.bin " + box.File("fat") + "/docs ::/");

    const std::string ext = part("ext");
    Run("mkfs.ext3 -q -F -L oldext3 -U " + std::string(kExtUuid) + " -d " + box.File("ext") + " " +
        ext);
    const std::string swap = part("swap");
    Run("mkswap -L OLDSWAP -U " + std::string(kSwapUuid) + " " + swap + " >/dev/null 2>&1");

    for (const Part& p : kParts) {
        if (*p.name != '\0') {
            Run("dd if=" + box.File(std::string(p.name) + ".src") + " of=" + device +
                " bs=1M oflag=seek_bytes seek=" + std::to_string(p.start * kSector) +
                " conv=notrunc status=none");
        }
    }
    // The boot code before the table, the rest of the first track bytes of its own.
    Put(box, device, 0,
        std::string(reinterpret_cast<const char*>(kMbrBootProgram.data()), kMbrBootProgramSize));
    Run("head -c " + std::to_string((kTrack - 1) * kSector) + " /dev/urandom > " +
        box.File("track.bin"));
    Put(box, device, 1, TestSupport::ReadFile(box.File("track.bin")));
    Run("sync");
}

// The partition's bytes out of the image into a file of the sandbox.
std::string Extract(const TestSupport::Sandbox& box, const std::string& image,
                    const OracleEntry& entry, const std::string& name) {
    const std::string out = box.File(name);
    Run("dd if=" + image + " of=" + out +
        " bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(entry.start * kSector) +
        " count=" + std::to_string(entry.size * kSector) + " status=none");
    return out;
}

// The checksums of every file under the folder, by relative path.
std::string Sums(const std::string& folder) {
    return Run("cd '" + folder + "' && find . -type f | LC_ALL=C sort | xargs -d '\\n' sha256sum");
}

// The UUID and label lines blkid finds in the partition's bytes.
std::string Ids(const std::string& file) {
    std::istringstream lines(Sh("blkid -p -o export " + file));
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("UUID=", 0) == 0 || line.rfind("LABEL=", 0) == 0 ||
            line.rfind("TYPE=", 0) == 0)
            out += line + "\n";
    }
    return out;
}

// The number after "<key>:" in the tool's output (0 when it is not there).
uint64_t Field(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + ":");
    return at == std::string::npos ? 0
                                   : std::strtoull(text.c_str() + at + key.size() + 1, nullptr, 10);
}

// The extended partition of the image as `sfdisk -d` lists it: start and size.
bool Extended(const std::string& image, uint64_t& start, uint64_t& size) {
    std::istringstream lines(Run("sfdisk -d " + image));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("type=f") != std::string::npos || line.find("type=5") != std::string::npos ||
            line.find("type=85") != std::string::npos) {
            start = std::strtoull(line.c_str() + line.find("start=") + 6, nullptr, 10);
            size = std::strtoull(line.c_str() + line.find("size=") + 5, nullptr, 10);
            return true;
        }
    }
    return false;
}

uint64_t RoundUp(uint64_t sectors, uint64_t to) {
    return (sectors + to - 1) / to * to;
}

}  // namespace

DaProcessorTesting::ImageDisk CloneSourceDisk() {
    DaProcessorTesting::ImageDisk disk;
    disk.script = "label-id: 0x434c4f4e\n";
    for (const Part& p : kParts) {
        disk.script += "start=" + std::to_string(p.start) + ", size=" + std::to_string(p.size) +
                       ", type=" + p.type + "\n";
    }
    disk.bytes = kCloneSourceBytes;
    disk.bios = 0x80;
    disk.fill = [](const TestSupport::Sandbox& box, const std::string& device) {
        MakeTrees(box);
        MakeFileSystems(box, device);
    };
    return disk;
}

DaProcessorTesting::ImageDisk EmptyCloneDisk(uint64_t bytes) {
    DaProcessorTesting::ImageDisk disk;
    disk.script = "";
    disk.bytes = bytes;
    disk.bios = 0x81;
    disk.target = 1;
    return disk;
}

bool LoopDevicesWork(std::string* why) {
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("probe.img", 1ull << 20);
    TestSupport::AttachedLoop loop(image);
    if (loop.device().empty()) {
        *why = "no loop device can be made here (losetup --find --show): " + loop.error();
        return false;
    }
    return loop.Detach();
}

std::string MissingCloneTool() {
    for (const char* tool : {"sfdisk", "mkntfs", "ntfs-3g", "ntfsfix", "ntfsinfo", "mkfs.fat",
                             "mcopy", "fsck.fat", "mkfs.ext3", "e2fsck", "dumpe2fs", "debugfs",
                             "mkswap", "swaplabel", "blkid", "sha256sum", "cmp"}) {
        if (!TestSupport::HaveTool(tool))
            return tool;
    }
    return "";
}

std::string ImageSum(const std::string& image) {
    return Run("sha256sum < " + image);
}

void ExpectCloneOfSource(const TestSupport::Sandbox& box, const std::string& source,
                         const std::string& target, const CloneExpectation& expect) {
    // What the loop devices still hold in their caches reaches the images first.
    Run("sync");
    EXPECT_TRUE(DaTesting::SfdiskVerifies(target)) << Sh("sfdisk -V " + target);
    const std::vector<OracleEntry> old = DaTesting::SfdiskEntries(source);
    const std::vector<OracleEntry> copy = DaTesting::SfdiskEntries(target);
    ASSERT_EQ(copy.size(), old.size()) << Sh("sfdisk -d " + target);
    const uint64_t targetSectors =
        std::strtoull(Run("stat -c %s " + target).c_str(), nullptr, 10) / kSector;

    // The table: the same partitions in the same order, the logicals inside the extended, every
    // one on a cylinder of the new disk's geometry (the logicals behind their EBR's track).
    const uint64_t cylinder = DaTesting::SfdiskCylinder(target);
    ASSERT_GT(cylinder, 0u);
    // Whether the new disk has more room than the old disk's partitions take.
    const bool grows = targetSectors > old.back().start + old.back().size;
    // The factor the scaled partitions grew by together, and the last of them.
    uint64_t oldScaled = 0;
    uint64_t newScaled = 0;
    uint32_t lastScaled = 0;
    for (size_t i = 0; i < copy.size(); ++i) {
        for (const Part& p : kParts) {
            if (p.number == copy[i].number && p.scales) {
                oldScaled += old[i].size;
                newScaled += copy[i].size;
                lastScaled = p.number;
            }
        }
    }
    const double factor = static_cast<double>(newScaled) / static_cast<double>(oldScaled);
    uint64_t extStart = 0;
    uint64_t extSize = 0;
    ASSERT_TRUE(Extended(target, extStart, extSize)) << Sh("sfdisk -d " + target);
    EXPECT_EQ(extStart % cylinder, 0u) << extStart;
    for (size_t i = 0; i < copy.size(); ++i) {
        const OracleEntry& o = old[i];
        const OracleEntry& n = copy[i];
        SCOPED_TRACE(testing::PrintToString(n) + " (the old disk's " + testing::PrintToString(o) +
                     ", cylinder " + std::to_string(cylinder) + ")");
        EXPECT_EQ(n.number, o.number);
        // A FAT32 copy may carry the CHS type rather than the LBA one.
        if (o.type == 0x0C) {
            EXPECT_TRUE(n.type == 0x0B || n.type == 0x0C);
        } else {
            EXPECT_EQ(n.type, o.type);
        }
        EXPECT_EQ(n.active, o.active);
        if (i > 0) {
            EXPECT_GT(n.start, copy[i - 1].start + copy[i - 1].size - 1);
        }
        const uint64_t skip = n.start % cylinder;  // the track in front of it
        if (n.number >= 5) {
            EXPECT_EQ(skip, kTrack);
            EXPECT_GE(n.start, extStart + kTrack);
            EXPECT_LE(n.start + n.size, extStart + extSize);
        } else {
            EXPECT_TRUE(skip == 0 || n.start == kTrack);
        }
        EXPECT_LE(n.start + n.size, targetSectors);
        EXPECT_EQ((n.start + n.size) % cylinder, 0u);
        // Sizes end on a cylinder: the expected number of sectors rounded up.
        const auto rounded = [&](uint64_t sectors) {
            return RoundUp(sectors + skip, cylinder) - skip;
        };
        bool scales = false;
        for (const Part& p : kParts)
            scales = scales || (p.number == n.number && p.scales);
        uint64_t expected = rounded(o.size);
        for (const auto& [number, size] : expect.typed) {
            if (number == n.number)
                expected = rounded(size);
        }
        if (expect.sizes == CloneSizes::kScaled && scales) {
            // Larger or smaller with the disk; onto a larger disk each by the factor the
            // scaled ones grew by together, within the cylinders of rounding (the last one
            // takes the rest; a smaller disk may hold one at its file system's smallest size).
            if (grows) {
                EXPECT_GT(n.size, o.size);
                if (n.number != lastScaled) {
                    EXPECT_NEAR(static_cast<double>(n.size), o.size * factor, 2.0 * cylinder);
                }
            } else {
                EXPECT_LT(n.size, o.size);
            }
        } else {
            EXPECT_EQ(n.size, expected);
        }
    }
    if (expect.sizes == CloneSizes::kScaled) {
        // The scaled partitions take the whole disk, to its last whole cylinder.
        EXPECT_EQ(copy.back().start + copy.back().size, targetSectors / cylinder * cylinder);
    }

    // The contents, partition by partition.
    std::map<uint32_t, std::pair<std::string, std::string>> files;  // number: old, new
    for (size_t i = 0; i < copy.size(); ++i) {
        const std::string name = "p" + std::to_string(copy[i].number);
        files[copy[i].number] = {Extract(box, source, old[i], name + ".old"),
                                 Extract(box, target, copy[i], name + ".new")};
        if (copy[i].number != 1) {
            EXPECT_EQ(Ids(files[copy[i].number].second), Ids(files[copy[i].number].first))
                << "partition " << copy[i].number;
        }
    }
    // The unformatted partition: the report sector and the bytes behind it.
    EXPECT_TRUE(Quiet("cmp -n " + std::to_string(old[0].size * kSector) + " " + files[1].first +
                      " " + files[1].second));

    // NTFS: ntfsfix finds nothing, the volume fits, and a read-only mount shows the files.
    const std::string ntfs = files[2].second;
    EXPECT_TRUE(Quiet("ntfsfix -n " + ntfs)) << Sh("ntfsfix -n " + ntfs);
    const std::string info = Sh("ntfsinfo -m " + ntfs);
    const uint64_t clusters = Field(info, "Volume Size in Clusters");
    const uint64_t cluster = Field(info, "Cluster Size");
    EXPECT_GT(clusters * cluster, 0u) << info;
    EXPECT_LE(clusters * cluster, copy[1].size * kSector) << info;
    const std::string mount = box.File("ntfs.check");
    Run("mkdir -p " + mount);
    if (Quiet("ntfs-3g -o ro " + ntfs + " " + mount)) {
        EXPECT_EQ(Sums(mount), Sums(box.File("ntfs")));
        Run("umount " + mount);
    } else {
        ADD_FAILURE() << Sh("ntfs-3g -o ro " + ntfs + " " + mount);
    }

    // FAT32: fsck.fat finds nothing and the files are there.
    const std::string fat = files[5].second;
    EXPECT_TRUE(Quiet("fsck.fat -n " + fat)) << Sh("fsck.fat -n " + fat);
    const std::string fatOut = box.File("fat.out");
    Run("rm -rf " + fatOut + " && mkdir -p " + fatOut);
    (void)Sh("mcopy -s -n -i " + fat + " ::/big.bin ::/docs " + fatOut + "/");
    EXPECT_EQ(Sums(fatOut), Sums(box.File("fat")));

    // ext3: e2fsck finds nothing, the file system fits, and the files are there.
    const std::string ext = files[6].second;
    EXPECT_TRUE(Quiet("e2fsck -fn " + ext)) << Sh("e2fsck -fn " + ext);
    const std::string header = Sh("dumpe2fs -h " + ext);
    EXPECT_GT(Field(header, "Block count"), 0u) << header;
    EXPECT_LE(Field(header, "Block count") * Field(header, "Block size"), copy[3].size * kSector)
        << header;
    const std::string extOut = box.File("ext.out");
    Run("rm -rf " + extOut + " && mkdir -p " + extOut);
    (void)Sh("debugfs -R 'rdump / " + extOut + "' " + ext);
    Run("rm -rf " + extOut + "/lost+found");
    EXPECT_EQ(Sums(extOut), Sums(box.File("ext")));

    // Swap: its label and UUID.
    EXPECT_EQ(Sh("swaplabel " + files[7].second), Sh("swaplabel " + files[7].first));
    EXPECT_NE(Sh("swaplabel " + files[7].second).find(kSwapUuid), std::string::npos);

    // The boot code, the first track and the disk id came along.
    EXPECT_TRUE(Quiet("cmp -n 440 " + source + " " + target));
    EXPECT_TRUE(Quiet("cmp -i 512 -n " + std::to_string((kTrack - 1) * kSector) + " " + source +
                      " " + target));
    EXPECT_EQ(Run("sfdisk --disk-id " + target), Run("sfdisk --disk-id " + source));
}

}  // namespace AppTesting
