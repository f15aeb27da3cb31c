#include "fdisk/ver2/applept/testing/apple_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "fdisk/ver2/applept/apple_partitions.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::ApplePT::Testing {

namespace {

// The KEY="value" pairs of one line of `partx --pairs`.
std::map<std::string, std::string> Pairs(const std::string& line) {
    std::map<std::string, std::string> pairs;
    size_t at = 0;
    while (at < line.size()) {
        const size_t eq = line.find("=\"", at);
        if (eq == std::string::npos)
            break;
        const size_t close = line.find('"', eq + 2);
        if (close == std::string::npos)
            break;
        std::string key = line.substr(at, eq - at);
        key.erase(0, key.find_first_not_of(' '));
        pairs[key] = line.substr(eq + 2, close - eq - 2);
        at = close + 1;
    }
    return pairs;
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, by))
        parts.push_back(part);
    return parts;
}

uint64_t Sectors(const std::string& field) {
    return std::stoull(field.substr(0, field.find('s')));
}

std::string TypeText(const MapEntry& e) {
    const ApplePartitionType type = e.GetType();
    return std::string(type.Bytes().data(), strnlen(type.Bytes().data(), type.Bytes().size()));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.first << "+" << e.count << " " << e.type << " '" << e.name << "'}";
}

std::ostream& operator<<(std::ostream& out, const PartedLine& l) {
    return out << "{#" << l.number << " " << l.first << "+" << l.count << " '" << l.name << "'}";
}

std::string Run(const std::string& command) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand(command + " 2>&1"), &out), 0)
        << command << "\n"
        << out;
    return out;
}

std::vector<Entry> PartxEntries(const std::string& device, uint32_t blockSize) {
    std::vector<Entry> entries;
    const uint64_t per = blockSize / 512;
    for (const std::string& line :
         Split(Run("partx --pairs -o START,SECTORS,TYPE,NAME '" + device + "'"), '\n')) {
        auto pairs = Pairs(line);
        if (pairs.count("START") == 0)
            continue;
        entries.push_back({std::stoull(pairs["START"]) / per, std::stoull(pairs["SECTORS"]) / per,
                           pairs["TYPE"], pairs["NAME"]});
    }
    return entries;
}

std::vector<PartedLine> PartedLines(const std::string& device) {
    std::vector<PartedLine> lines;
    const std::vector<std::string> text =
        Split(Run("parted -m -s '" + device + "' unit s print free"), '\n');
    for (size_t i = 2; i < text.size(); ++i) {
        std::string line = text[i];
        if (!line.empty() && line.back() == ';')
            line.pop_back();
        const std::vector<std::string> f = Split(line, ':');
        if (f.size() < 5)
            continue;
        if (f[4] == "free")
            lines.push_back({0, Sectors(f[1]), Sectors(f[3]), ""});
        else
            lines.push_back({static_cast<uint32_t>(std::stoul(f[0])), Sectors(f[1]), Sectors(f[3]),
                             f.size() > 5 ? f[5] : ""});
    }
    return lines;
}

std::vector<Entry> EntriesOf(const std::vector<MapEntry>& layout) {
    std::vector<Entry> entries;
    for (const MapEntry& e : layout)
        entries.push_back({e.GetFirst(), e.GetLength(), TypeText(e), e.GetName()});
    return entries;
}

std::vector<PartedLine> PartedLinesOf(const std::vector<MapEntry>& layout) {
    std::vector<PartedLine> lines;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (IsFree(layout[i]))
            lines.push_back({0, layout[i].GetFirst(), layout[i].GetLength(), ""});
        else
            lines.push_back({static_cast<uint32_t>(i + 1), layout[i].GetFirst(),
                             layout[i].GetLength(), layout[i].GetName()});
    }
    std::sort(lines.begin(), lines.end(),
              [](const PartedLine& a, const PartedLine& b) { return a.first < b.first; });
    return lines;
}

void MakeEditedMap(ApplePartitionsSafe& map) {
    ASSERT_TRUE(map.Create().IsEmpty());
    const uint64_t mib = (1u << 20) / map.GetBlockSize();
    map.AddEntry(MakeEntry(mib, 4 * mib, 0x7F, kHFS, "untitled"));
    map.AddEntry(MakeEntry(6 * mib, 8 * mib, 0x33, kUnixSVR2, "root"));
    map.AddEntry(MakeEntry(20 * mib, 2 * mib, 0x33, kUnixSVR2, "scratch"));
    map.AddEntry(MakeEntry(30 * mib, 10 * mib, 0x7F, kHFS, "data"));
    map.DeleteEntry(20 * mib);
    map.Move(6 * mib, 7 * mib, 10 * mib);
    map.SetName(30 * mib, "renamed");
    map.SetType(mib, kHFS);
    map.SetType(30 * mib, kUnixSVR2);
    map.SetNumber(30 * mib, 1);
    map.Write();
}

}  // namespace Fdisk::ApplePT::Testing
