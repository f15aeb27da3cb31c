/*
 * Makes FAT volumes in image files for tests and examines them by two routes. The first runs
 * outside tools through a shell and parses their text; a failed check there is non-fatal, so
 * callers still get a value back. The second reads and writes raw bytes with Peek and Poke, and
 * FatGeometry builds on these to find FAT entries, directories and clusters from the boot sector.
 * FatGeometry takes the volume to begin at byte 0 of the image, with sectors of 512 bytes.
 */
#include "resizer/fat/testing/fat_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/util/little_endian.h"
#include "fdisk/ver2/testing/open_image.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/registry.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer::Testing {
namespace {

using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

std::string Run(const std::string& command) {
    std::string out;
    const int rc = TestSupport::Shell(ToolCommand(command) + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << command << "\n" << out;
    return out;
}

uint64_t ClustersAt(uint64_t sectors, uint32_t k) {
    // Halving with rounding up k times equals one division by 2^k rounded up: 5 sectors at k = 2
    // go 5, 3, 2, and 5 / 4 rounds up to 2.
    for (uint32_t i = 0; i < k; ++i) {
        sectors = (sectors + 1) / 2;
    }
    return sectors;
}

// UTF-16 units of a UTF-8 name.
uint64_t Units(const std::string& name) {
    uint64_t n = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Bytes of the form 10xxxxxx continue a character and count nothing. A lead byte from 0xF0
        // starts a character beyond U+FFFF, which takes a surrogate pair in UTF-16.
        if ((c & 0xC0) != 0x80) {
            n += c >= 0xF0 ? 2 : 1;
        }
    }
    return n;
}

}  // namespace

std::string MakeFatImage(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                         const std::string& mkfsArguments) {
    const std::string path = box.MakeImage(name, bytes);
    Run("mkfs.fat " + mkfsArguments + " " + Quote(path));
    return path;
}

void Mtools(const std::string& image, const std::string& command) {
    // The image option has to follow the tool's name, so the command is cut at its first space:
    // "mmd ::/frag" becomes mmd -i image ::/frag. A command without a space makes substr throw
    // std::out_of_range.
    const size_t space = command.find(' ');
    Run("MTOOLS_SKIP_CHECK=1 " + command.substr(0, space) + " -i " + Quote(image) +
        command.substr(space));
}

void FillTree(const TestSupport::Sandbox& box, const std::string& image) {
    const std::string tree = box.File("tree");
    // The old tree is removed first, so a sandbox can be filled again. The sizes include 0, 1 and
    // 513 bytes (one more than a sector) and a file of 137 sectors.
    ShellChecked("rm -rf " + Quote(tree) + " && mkdir -p " + Quote(tree + "/Docs and Settings") +
                 " && cd " + Quote(tree) + " && echo hello > README.TXT && head -c 70000 " +
                 "/dev/urandom > 'Docs and Settings/A rather long file name.data' && " +
                 "head -c 513 /dev/urandom > 'Docs and Settings/short.c' && " +
                 "head -c 1 /dev/urandom > one.bin && : > empty.txt && "
                 "d=deep; for i in 1 2 3 4 5 6 7 8 9 10 11 12; do d=$d/level$i; done; "
                 "mkdir -p $d && head -c 3000 /dev/urandom > $d/bottom.dat");
    Mtools(image, "mcopy -s " + Quote(tree + "/README.TXT") + " " + Quote(tree + "/one.bin") + " " +
                      Quote(tree + "/empty.txt") + " " + Quote(tree + "/deep") + " " +
                      Quote(tree + "/Docs and Settings") + " ::/");
    // Interleaved writes, then every other file deleted: the big file fills the holes.
    Mtools(image, "mmd ::/frag");
    ShellChecked("head -c 1500 /dev/urandom > " + Quote(box.File("piece")));
    for (int i = 0; i < 8; ++i) {
        Mtools(image, "mcopy " + Quote(box.File("piece")) + " ::/frag/p" + std::to_string(i));
    }
    // p0, p2, p4 and p6 go, which leaves four separate holes. With 512-byte clusters each hole is
    // 3 clusters long, while the 20000 bytes written next need 40.
    for (int i = 0; i < 8; i += 2) {
        Mtools(image, "mdel ::/frag/p" + std::to_string(i));
    }
    ShellChecked("head -c 20000 /dev/urandom > " + Quote(box.File("big")));
    Mtools(image, "mcopy " + Quote(box.File("big")) + " ::/frag/Fragmented-Big-File.bin");
    Mtools(image, "mlabel ::MYLABEL");
}

// The -n option keeps fsck.fat from changing the image. Without a summary such as "12 files,
// 34/5678 clusters" the test fails and the counts stay zero.
FatFsckCounts FsckClean(const std::string& image) {
    std::string out;
    const int rc =
        TestSupport::Shell(ToolCommand("fsck.fat -n -v " + Quote(image)) + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << out;
    FatFsckCounts counts;
    std::smatch m;
    static const std::regex line(R"((\d+) files, (\d+)/(\d+) clusters)");
    if (std::regex_search(out, m, line)) {
        counts.files = std::stoull(m[1]);
        counts.usedClusters = std::stoull(m[2]);
        counts.clusters = std::stoull(m[3]);
    } else {
        ADD_FAILURE() << "no summary in\n" << out;
    }
    return counts;
}

// The exit status is not looked at: output without a label line gives an empty string.
std::string LabelOf(const std::string& image) {
    std::string out;
    TestSupport::Shell(ToolCommand("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + Quote(image) + " ::"),
                       &out);
    static const std::regex line(R"(Volume label is (.*?) *\n)");
    std::smatch m;
    return std::regex_search(out, m, line) ? std::string(m[1]) : std::string();
}

std::string MinfoField(const std::string& image, const std::string& field) {
    const std::string out = Run("MTOOLS_SKIP_CHECK=1 minfo -i " + Quote(image) + " ::");
    std::istringstream lines(out);
    std::string l;
    while (std::getline(lines, l)) {
        if (l.rfind(field + ":", 0) == 0) {
            std::string value = l.substr(field.size() + 1);
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
    }
    ADD_FAILURE() << "no " << field << " in\n" << out;
    return "";
}

// The field is read as hexadecimal. If minfo shows none, MinfoField returns an empty string and
// std::stoul throws std::invalid_argument.
uint32_t SerialOf(const std::string& image) {
    return static_cast<uint32_t>(std::stoul(MinfoField(image, "serial number"), nullptr, 16));
}

// Walks the listing line by line with inDirectory as its state: a heading opens a directory, entry
// lines add to its count, and the line with the number of files closes it and turns the count into
// bytes.
MdirSums SumsOf(const std::string& image) {
    const std::string out = Run("MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " + Quote(image) + " ::/");
    MdirSums sums;
    std::istringstream lines(out);
    std::string l;
    // Entries of the directory being listed, long-name entries included; the root starts with
    // the place of its label.
    uint64_t entries = 0;
    bool inDirectory = false;
    bool root = false;
    auto add = [&](uint64_t bytes) {
        // Whole sectors first, then one total for each cluster size from 1 to 128 sectors: 513
        // bytes make 2 sectors, so 2 clusters at k = 0 and 1 from k = 1 on.
        const uint64_t sectors = (bytes + 511) / 512;
        for (uint32_t k = 0; k < 8; ++k) {
            sums.clustersNeeded[k] += ClustersAt(sectors, k);
        }
    };
    static const std::regex entry(
        R"(^(.{8}) (.{3})\s+(<DIR>|[\d ]*\d)\s+\d{4}-\d\d-\d\d\s+\d+:\d\d\s*(.*)$)");
    while (std::getline(lines, l)) {
        if (l.rfind(" Volume in drive", 0) == 0) {
            sums.labelled = l.find("has no label") == std::string::npos;
            continue;
        }
        if (l.rfind("Directory for ", 0) == 0) {
            inDirectory = true;
            root = l == "Directory for ::/";
            entries = root ? 1 : 0;
            continue;
        }
        std::smatch m;
        if (inDirectory && std::regex_match(l, m, entry)) {
            ++entries;
            const std::string longName = m[4];
            if (!longName.empty()) {
                // A long-name entry holds 13 UTF-16 units, so "A rather long file name.data" with
                // 28 units adds 3 entries to the short one.
                entries += (Units(longName) + 12) / 13;
            }
            if (m[3] != "<DIR>") {
                std::string digits = m[3];
                digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
                const uint64_t bytes = std::stoull(digits);
                sums.fileBytes += bytes;
                if (bytes != 0) {
                    add(bytes);
                }
            }
            continue;
        }
        if (inDirectory && l.find(" files ") != std::string::npos) {
            // A directory entry is 32 bytes. The root is added like the others, even where it lies
            // in a fixed area. Clearing the flag keeps later total lines from being counted as
            // another directory.
            add(entries * 32);
            inDirectory = false;
        }
    }
    return sums;
}

OpenedImage::OpenedImage(const std::string& hostPath) : path(hostPath) {
    Fdisk::Error error;
    // If the open fails, both pointers stay null, and Record with a count of 0 then has no disk to
    // ask for its last sector.
    image = Fdisk::Testing::OpenImage(hostPath, error, 512);
    EXPECT_TRUE(image != nullptr) << TextOf(error);
    if (image) {
        journal = std::make_unique<FileTesting::CountingDisk>(*image);
    }
}

PartitionParameters OpenedImage::Record(uint64_t start, uint64_t count) const {
    PartitionParameters record;
    record.disk = journal.get();
    record.sectorSize = 512;
    record.start = start;
    // A count of 0 means up to the end of the disk: with last sector 2047 and start 63 it is 1985.
    // The record borrows the journal, so this object has to outlive it.
    record.sectorCount = count != 0 ? count : journal->GetLastSector() + 1 - start;
    record.candidateTypes = -1;
    return record;
}

void Poke(const std::string& image, uint64_t offset, const std::string& bytes) {
    const std::string file = image + ".poke";
    TestSupport::WriteFile(file, bytes);
    ShellChecked("dd if=" + Quote(file) + " of=" + Quote(image) + " bs=1 seek=" +
                 std::to_string(offset) + " conv=notrunc status=none && rm " + Quote(file));
}

std::string Peek(const std::string& image, uint64_t offset, uint64_t length) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(length, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    // Near the end of the file fewer bytes come back, and none if it cannot be opened; callers
    // that index the result rely on the full length.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

ScopedFatProcessors::ScopedFatProcessors() {
    previous_[0] = reinterpret_cast<void*>(RegisteredProcessor(0));
    previous_[1] = reinterpret_cast<void*>(RegisteredProcessor(9));
    previous_[2] = reinterpret_cast<void*>(RegisteredProcessor(10));
    RegisterNoFSProcessor();
    RegisterFAT16Processor();
    RegisterFAT32Processor();
}

ScopedFatProcessors::~ScopedFatProcessors() {
    RegisterProcessor(0, reinterpret_cast<ProcessorFactory>(previous_[0]));
    RegisterProcessor(9, reinterpret_cast<ProcessorFactory>(previous_[1]));
    RegisterProcessor(10, reinterpret_cast<ProcessorFactory>(previous_[2]));
}

std::vector<uint32_t> ClustersOf(const std::string& image, const std::string& file) {
    const std::string out =
        Run("MTOOLS_SKIP_CHECK=1 mshowfat -i " + Quote(image) + " " + Quote("::" + file));
    std::vector<uint32_t> clusters;
    // Matches a run such as 5-9 or a single 12, each in angle brackets; together they expand to 5,
    // 6, 7, 8, 9, 12. A file without clusters fails the check below.
    static const std::regex run(R"(<(\d+)(?:-(\d+))?>)");
    for (std::sregex_iterator it(out.begin(), out.end(), run), end; it != end; ++it) {
        const auto a = static_cast<uint32_t>(std::stoul((*it)[1]));
        const auto b = (*it)[2].matched ? static_cast<uint32_t>(std::stoul((*it)[2])) : a;
        for (uint32_t c = a; c <= b; ++c) {
            clusters.push_back(c);
        }
    }
    EXPECT_FALSE(clusters.empty()) << out;
    return clusters;
}

std::string Le16(uint16_t value) {
    std::string s(2, '\0');
    little_endian::PutLe16(reinterpret_cast<uint8_t*>(s.data()), value);
    return s;
}

std::string Le32(uint32_t value) {
    std::string s(4, '\0');
    little_endian::PutLe32(reinterpret_cast<uint8_t*>(s.data()), value);
    return s;
}

FatGeometry::FatGeometry(const std::string& path) : image(path) {
    const std::string boot = Peek(path, 0, 512);
    const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
    sectorsPerCluster = b[13];
    reserved = little_endian::GetLe16(b + 14);
    fats = b[16];
    rootEntries = little_endian::GetLe16(b + 17);
    uint64_t total = little_endian::GetLe16(b + 19);
    if (total == 0) {
        total = little_endian::GetLe32(b + 32);
    }
    fatSectors = little_endian::GetLe16(b + 22);
    fat32 = fatSectors == 0;
    if (fat32) {
        fatSectors = little_endian::GetLe32(b + 36);
        rootCluster = little_endian::GetLe32(b + 44);
    }
    // First sector of the data area; 16 entries of 32 bytes fill a sector. One reserved sector,
    // two FATs of 9 sectors and 224 root entries give 1 + 18 + 14 = 33.
    const uint64_t data = reserved + uint64_t{fats} * fatSectors + rootEntries / 16;
    clusters = (total - data) / sectorsPerCluster;
    fat12 = !fat32 && clusters <= 4085;
}

uint64_t FatGeometry::FatOffset(uint32_t copy) const {
    return (reserved + uint64_t{copy} * fatSectors) * 512;
}

uint64_t FatGeometry::RootOffset() const {
    if (fat32) {
        return ClusterOffset(rootCluster);
    }
    return FatOffset(fats);
}

uint64_t FatGeometry::ClusterOffset(uint32_t cluster) const {
    const uint64_t data = (reserved + uint64_t{fats} * fatSectors + rootEntries / 16) * 512;
    // Cluster numbers start at 2, so cluster 2 lies at the start of the data area. With data at
    // sector 33 and one sector per cluster, cluster 5 starts at byte 36 * 512 = 18432.
    return data + (uint64_t{cluster} - 2) * sectorsPerCluster * 512;
}

uint64_t FatGeometry::EntryOffset(uint64_t directory, uint64_t bytes,
                                  const std::string& name) const {
    // Takes the directory as one contiguous stretch and does not follow a cluster chain. The name
    // is padded with blanks and has no dot; attribute 0x0F marks long-name entries, which are
    // skipped.
    const std::string entries = Peek(image, directory, bytes);
    for (uint64_t at = 0; at + 32 <= entries.size(); at += 32) {
        if (entries.compare(at, 11, name) == 0 && entries[at + 11] != 0x0F) {
            return directory + at;
        }
    }
    ADD_FAILURE() << "no entry " << name;
    return directory;
}

uint32_t FatGeometry::EntryCluster(uint64_t entry) const {
    const std::string e = Peek(image, entry, 32);
    const auto* b = reinterpret_cast<const uint8_t*>(e.data());
    return little_endian::GetLe16(b + 26) |
           (fat32 ? uint32_t{little_endian::GetLe16(b + 20)} << 16 : 0);
}

void FatGeometry::SetFat(uint32_t cluster, uint32_t value, int copy) const {
    for (uint32_t c = 0; c < fats; ++c) {
        if (copy >= 0 && static_cast<uint32_t>(copy) != c) {
            continue;
        }
        const uint64_t fat = FatOffset(c);
        if (fat32) {
            Poke(image, fat + uint64_t{cluster} * 4, Le32(value));
        } else if (!fat12) {
            Poke(image, fat + uint64_t{cluster} * 2, Le16(static_cast<uint16_t>(value)));
        } else {
            // A FAT12 entry is a byte and a half and shares a byte with its neighbour, so the word
            // is read, changed in part and written back. Cluster 5 starts at byte 7 and takes the
            // upper 12 bits: 0xABC3 set to 0xFFF becomes 0xFFF3.
            const uint64_t at = fat + uint64_t{cluster} * 3 / 2;
            const std::string old = Peek(image, at, 2);
            uint16_t word = little_endian::GetLe16(reinterpret_cast<const uint8_t*>(old.data()));
            word = (cluster & 1) != 0 ? static_cast<uint16_t>((word & 0x000F) | value << 4)
                                      : static_cast<uint16_t>((word & 0xF000) | (value & 0xFFF));
            Poke(image, at, Le16(word));
        }
    }
}

// Looks at the first copy only, so a value that SetFat put into another copy alone is not seen.
// FAT32 entries use 28 bits, and the upper four are masked off.
uint32_t FatGeometry::GetFat(uint32_t cluster) const {
    const uint64_t fat = FatOffset(0);
    if (fat32) {
        const std::string v = Peek(image, fat + uint64_t{cluster} * 4, 4);
        return little_endian::GetLe32(reinterpret_cast<const uint8_t*>(v.data())) & 0x0FFFFFFF;
    }
    if (!fat12) {
        const std::string v = Peek(image, fat + uint64_t{cluster} * 2, 2);
        return little_endian::GetLe16(reinterpret_cast<const uint8_t*>(v.data()));
    }
    const std::string v = Peek(image, fat + uint64_t{cluster} * 3 / 2, 2);
    const uint16_t word = little_endian::GetLe16(reinterpret_cast<const uint8_t*>(v.data()));
    return (cluster & 1) != 0 ? word >> 4 : word & 0xFFF;
}

std::vector<uint32_t> FatGeometry::BadClusters() const {
    // Reads the whole FAT once instead of opening the image for each cluster.
    const std::string fat = Peek(image, FatOffset(0), uint64_t{fatSectors} * 512);
    const auto* bytes = reinterpret_cast<const uint8_t*>(fat.data());
    const uint32_t bad = fat32 ? 0x0FFFFFF7 : fat12 ? 0xFF7 : 0xFFF7;
    std::vector<uint32_t> out;
    for (uint32_t k = 2; k < clusters + 2; ++k) {
        uint32_t value;
        if (fat32) {
            value = little_endian::GetLe32(bytes + uint64_t{k} * 4) & 0x0FFFFFFF;
        } else if (!fat12) {
            value = little_endian::GetLe16(bytes + uint64_t{k} * 2);
        } else {
            const uint16_t word = little_endian::GetLe16(bytes + uint64_t{k} * 3 / 2);
            value = (k & 1) != 0 ? word >> 4 : word & 0xFFF;
        }
        if (value == bad) {
            out.push_back(k);
        }
    }
    return out;
}

}  // namespace resizer::Testing
