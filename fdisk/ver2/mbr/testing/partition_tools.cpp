/*
 * Runs command-line tools on disk images and turns their output into values that tests can compare
 * with the drivers' results. Commands are built as shell text with quoted paths, and most go
 * through Run, which reports a non-zero exit as a test failure. The partition readers share
 * KeepData and InDiskOrder, so their lists leave out extended partitions and are sorted by first
 * sector. Other helpers read, write and compare raw bytes, which lets a test check an image
 * without using the code under test.
 */
#include "fdisk/ver2/mbr/testing/partition_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "fdisk/ver2/mbr_type_classes.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::Mbr::Testing {

namespace {

// The path itself must not contain a single quote, which would end the quoting early.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// A failure does not stop the test, and the output gathered so far is still returned. For a
// pipeline the shell reports the status of the last command only.
std::string Run(const std::string& command) {
    std::string out;
    const int status = TestSupport::Shell(Fdisk::Testing::ToolCommand(command), &out);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

// An extended partition is only a container; the logical partitions inside it are listed on their
// own and kept.
void KeepData(std::vector<Partition>& partitions, uint64_t start, uint64_t size, uint32_t type) {
    if (!IsExtendedType(type))
        partitions.push_back({start, size, type});
}

// Tools list partitions by number, which can differ from their order on the disk.
std::vector<Partition> InDiskOrder(std::vector<Partition> partitions) {
    std::stable_sort(partitions.begin(), partitions.end(),
                     [](const Partition& a, const Partition& b) { return a.start < b.start; });
    return partitions;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Partition& p) {
    // The switch to hexadecimal stays in force on a stream, so it is set back to decimal for
    // whatever is printed next.
    return out << "{" << p.start << ", " << p.size << ", 0x" << std::hex << p.type << std::dec
               << "}";
}

// The script serves as printf's format: a backslash followed by n becomes a line end, and a
// percent sign would be taken as a conversion.
void Label(const std::string& device, const std::string& script) {
    (void)Run("printf '" + script + "' | sfdisk -q --no-reread --no-tell-kernel " + Quoted(device) +
              " 2>&1");
}

std::vector<Partition> SfdiskPartitions(const std::string& device) {
    // One partition per line: "node", "start", "size" and the type as hexadecimal text.
    const std::string json = Run("sfdisk --json " + Quoted(device));
    // The type must be hexadecimal digits up to the closing quote, so the GUID types of a GPT disk
    // do not match and such partitions are left out.
    static const std::regex kLine(
        R"re("start":\s*(\d+),\s*"size":\s*(\d+),\s*"type":\s*"([0-9a-fA-F]+)")re");
    std::vector<Partition> partitions;
    for (std::sregex_iterator it(json.begin(), json.end(), kLine), end; it != end; ++it) {
        KeepData(partitions, std::stoull((*it)[1]), std::stoull((*it)[2]),
                 static_cast<uint32_t>(std::stoul((*it)[3], nullptr, 16)));
    }
    return InDiskOrder(partitions);
}

std::vector<Partition> PartxPartitions(const std::string& device, uint32_t sectorSize) {
    // partx counts in 512-byte units whatever the sector size. With 4096-byte sectors per is 8,
    // and a reported start of 2048 becomes sector 256.
    const uint64_t per = sectorSize / 512;
    std::istringstream lines(Run("partx --show -g -o START,SECTORS,TYPE " + Quoted(device)));
    std::vector<Partition> partitions;
    uint64_t start = 0;
    uint64_t size = 0;
    std::string type;
    while (lines >> start >> size >> type)
        KeepData(partitions, start / per, size / per,
                 static_cast<uint32_t>(std::stoul(type, nullptr, 16)));
    return InDiskOrder(partitions);
}

std::string SfdiskVerify(const std::string& device) {
    return Run("sfdisk -V " + Quoted(device) + " 2>&1");
}

bool SfdiskFindsNoProblem(const std::string& device) {
    return SfdiskVerify(device).find("No errors detected.") != std::string::npos;
}

std::vector<uint64_t> SignedSectors(const std::string& image, uint32_t sectorSize) {
    const std::string size = std::to_string(sectorSize);
    // grep prints the byte offset of each 55 AA pair, and awk keeps those 510 bytes into a sector.
    // With 4096-byte sectors, offset 4606 gives (4606 - 510) / 4096 = sector 1. The C locale makes
    // grep match bytes instead of UTF-8 characters. Since awk ends the pipeline, an image without
    // any match gives an empty list and not a failed command.
    std::istringstream lines(Run("LC_ALL=C grep -obUaP '\\x55\\xaa' " + Quoted(image) +
                                 " | awk -F: '$1 % " + size + " == 510 { print ($1 - 510) / " +
                                 size + " }'"));
    std::vector<uint64_t> sectors;
    uint64_t sector = 0;
    while (lines >> sector)
        sectors.push_back(sector);
    return sectors;
}

void Dd(const std::string& device, uint64_t offset, const std::vector<uint8_t>& bytes) {
    std::string escaped;
    for (const uint8_t byte : bytes) {
        char octal[8];
        // Three octal digits keep a following digit from joining the escape: 0x55 becomes \125.
        // Zero bytes can be written this way too, though a shell argument cannot hold them raw.
        std::snprintf(octal, sizeof(octal), "\\%03o", byte);
        escaped += octal;
    }
    (void)Run("printf '" + escaped + "' | dd of=" + Quoted(device) +
              " bs=1 seek=" + std::to_string(offset) + " conv=notrunc status=none");
}

std::vector<uint8_t> DdRead(const std::string& image, uint64_t first, uint64_t count) {
    // The data passes through a file beside the image, removed after reading. Here first and count
    // are in 512-byte units, also for images with larger sectors.
    const std::string out = image + ".dd";
    (void)Run("dd if=" + Quoted(image) + " of=" + Quoted(out) + " bs=512 skip=" +
              std::to_string(first) + " count=" + std::to_string(count) + " status=none");
    const std::string bytes = TestSupport::ReadFile(out);
    std::remove(out.c_str());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint64_t> DifferingSectors(const std::string& a, const std::string& b,
                                       uint32_t sectorSize) {
    std::string out;
    // cmp exits 1 when the files differ.
    (void)TestSupport::Shell("cmp -l " + Quoted(a) + " " + Quoted(b) +
                                 " | awk '{ print int(($1 - 1) / " + std::to_string(sectorSize) +
                                 ") }' | uniq",
                             &out);
    // cmp numbers bytes from 1, hence the subtraction in awk: with 512-byte sectors byte 512 falls
    // in sector 0 and byte 513 in sector 1. The numbers ascend, so uniq alone is enough to list
    // each sector once.
    std::istringstream lines(out);
    std::vector<uint64_t> sectors;
    uint64_t sector = 0;
    while (lines >> sector)
        sectors.push_back(sector);
    return sectors;
}

// Compares the same range of both files. A cmp that cannot open a file also exits non-zero, so
// that too counts as a difference.
bool SameBytes(const std::string& a, const std::string& b, uint64_t offset, uint64_t length) {
    const std::string skip = std::to_string(offset);
    return TestSupport::Shell("cmp -s -i " + skip + ":" + skip + " -n " + std::to_string(length) +
                              " " + Quoted(a) + " " + Quoted(b)) == 0;
}

std::vector<Partition> DataPartitions(const std::vector<Entry>& layout) {
    std::vector<Partition> partitions;
    for (const Entry& e : layout) {
        // Records without an owner are free space. The type is the byte stored in the entry, and
        // the order is that of the layout.
        if (e.GetOwner() != nullptr)
            partitions.push_back({e.GetStart(), e.GetCount(), e.GetRaw().Type()});
    }
    return partitions;
}

}  // namespace Fdisk::Mbr::Testing
