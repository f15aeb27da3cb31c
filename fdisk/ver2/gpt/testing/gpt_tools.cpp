/*
 * Turns the text reports of sgdisk, partx and sfdisk into plain structs, and our own entries into
 * the same structs, so that tests can compare both sides with ==. Commands go through Run, which
 * fails the test on a non-zero exit status, and regular expressions or stream reads then pick out
 * the fields. Lists parsed from sgdisk and partx are sorted by first sector, GUIDs are compared as
 * upper-case text, and partx counts are converted to the device's sector size.
 */
#include "fdisk/ver2/gpt/testing/gpt_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "common/text/utf.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::Gpt::Testing {

namespace {

// Keeps spaces in a path together for the shell; the path itself must hold no single quote.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Gives the first group of the pattern, or an empty string without a match. For the numeric fields
// stoull then throws, so a report lacking one ends the test instead of yielding a zero.
std::string Field(const std::string& text, const std::regex& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, pattern))
        return {};
    return match[1];
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    utf16_to_utf8(out, text);
    return out;
}

std::string Upper(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Partition& p) {
    // The switch to hex stays on the stream, so it is set back to decimal for whatever is printed
    // next.
    return out << "{" << p.first << "-" << p.last << " " << p.type << " " << p.unique << " '"
               << p.name << "' " << std::hex << p.attributes << std::dec << "}";
}

std::ostream& operator<<(std::ostream& out, const Extent& e) {
    return out << "{" << e.first << " +" << e.count << " " << e.unique << "}";
}

std::string Run(const std::string& command) {
    std::string out;
    // The redirection comes last, so in a pipeline it covers only the last command. A failure is
    // recorded without stopping, and the output is still returned.
    const int status = TestSupport::Shell(Fdisk::Testing::ToolCommand(command + " 2>&1"), &out);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

std::vector<Partition> SgdiskPartitions(const std::string& device) {
    // Only partition rows begin with blanks and three numbers; the heading and summary lines do
    // not match.
    static const std::regex kNumber(R"(^\s+(\d+)\s+\d+\s+\d+)");
    static const std::regex kType(R"(Partition GUID code: ([0-9A-F-]+))");
    static const std::regex kUnique(R"(Partition unique GUID: ([0-9A-F-]+))");
    static const std::regex kFirst(R"(First sector: (\d+))");
    static const std::regex kLast(R"(Last sector: (\d+))");
    static const std::regex kAttributes(R"(Attribute flags: ([0-9A-Fa-f]+))");
    // The greedy match runs to the last quote on the line, so a name that contains an apostrophe
    // comes out whole.
    static const std::regex kName(R"(Partition name: '(.*)')");
    std::vector<Partition> partitions;
    std::istringstream lines(Run("sgdisk -p " + Quoted(device)));
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, kNumber))
            continue;
        // The listing shows neither GUIDs nor attribute bits, so each partition takes a second
        // call by its number.
        const std::string info = Run("sgdisk -i " + std::string(match[1]) + " " + Quoted(device));
        Partition p;
        p.first = std::stoull(Field(info, kFirst));
        p.last = std::stoull(Field(info, kLast));
        p.type = Field(info, kType);
        p.unique = Field(info, kUnique);
        p.name = Field(info, kName);
        // The flags are printed in hex without a prefix, hence base 16.
        p.attributes = std::stoull(Field(info, kAttributes), nullptr, 16);
        partitions.push_back(p);
    }
    // sgdisk lists by partition number, which need not follow the position on the disk.
    std::sort(partitions.begin(), partitions.end(),
              [](const Partition& a, const Partition& b) { return a.first < b.first; });
    return partitions;
}

std::string SgdiskVerify(const std::string& device) {
    return Run("sgdisk -v " + Quoted(device));
}

bool SgdiskFindsNoProblem(const std::string& device) {
    const std::string report = SgdiskVerify(device);
    // The verdict comes from the text of the report; the exit status is checked separately, in
    // Run.
    const bool clean = report.find("No problems found") != std::string::npos;
    EXPECT_TRUE(clean) << report;
    return clean;
}

std::pair<uint64_t, uint64_t> SgdiskUsableRange(const std::string& device) {
    static const std::regex kRange(R"(First usable sector is (\d+), last usable sector is (\d+))");
    const std::string report = Run("sgdisk -p " + Quoted(device));
    std::smatch match;
    if (!std::regex_search(report, match, kRange)) {
        ADD_FAILURE() << report;
        return {0, 0};
    }
    return {std::stoull(match[1]), std::stoull(match[2])};
}

std::vector<Extent> PartxExtents(const std::string& device, uint32_t sectorSize) {
    const uint64_t per = sectorSize / 512;
    std::istringstream lines(Run("partx --show -g -o START,SECTORS,UUID " + Quoted(device)));
    std::vector<Extent> extents;
    Extent e;
    // The option -g drops the heading, so the output is triples from the start, and the loop ends
    // at the first incomplete one.
    while (lines >> e.first >> e.count >> e.unique) {
        // For 4096-byte sectors a start of 4096 from partx becomes 512.
        e.first /= per;
        e.count /= per;
        // partx prints GUIDs in lower case, unlike sgdisk.
        e.unique = Upper(e.unique);
        extents.push_back(e);
    }
    std::sort(extents.begin(), extents.end(),
              [](const Extent& a, const Extent& b) { return a.first < b.first; });
    return extents;
}

std::vector<std::array<uint64_t, 3>> ProtectivePartitions(const std::string& device) {
    // The three keys must follow each other in this order. The type is hex text, so "ee" becomes
    // 238.
    static const std::regex kEntry(
        R"re("start":\s*(\d+),\s*"size":\s*(\d+),\s*"type":\s*"([0-9a-fA-F]+)")re");
    // Asks for the nested MBR label, as sfdisk would otherwise describe the GPT.
    const std::string json = Run("sfdisk --label-nested dos --json " + Quoted(device));
    std::vector<std::array<uint64_t, 3>> entries;
    for (std::sregex_iterator it(json.begin(), json.end(), kEntry), end; it != end; ++it)
        entries.push_back(
            {std::stoull((*it)[1]), std::stoull((*it)[2]), std::stoull((*it)[3], nullptr, 16)});
    return entries;
}

// Keeps the order of the layout without sorting, so a comparison with the sorted lists needs a
// layout in disk order.
std::vector<Partition> PartitionsOf(const std::vector<GptEntry>& layout) {
    std::vector<Partition> partitions;
    for (const GptEntry& e : layout) {
        if (GptPartitions::IsFreeRecord(e))
            continue;
        // The values are given by position and must follow the field order of Partition.
        partitions.push_back(
            {e.GetFirstLba(), e.GetLastLba(), Common::guid_to_string(e.GetTypeGuid()),
             Common::guid_to_string(e.GetUniqueGuid()), Utf8(e.GetName()), e.GetAttributes()});
    }
    return partitions;
}

std::vector<Extent> ExtentsOf(const std::vector<Partition>& partitions) {
    std::vector<Extent> extents;
    // Both ends belong to the partition, hence the + 1: 4096-6143 is 2048 sectors.
    for (const Partition& p : partitions)
        extents.push_back({p.first, p.last - p.first + 1, p.unique});
    return extents;
}

}  // namespace Fdisk::Gpt::Testing
