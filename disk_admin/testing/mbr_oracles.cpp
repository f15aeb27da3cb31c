/*
 * Reads one partition table through outside tools and through the layer's own tree, and brings the
 * results into one comparable form. The sfdisk and partx readers run a command and parse its text,
 * while the tree reader walks the holders and works out the type byte expected on the disk.
 * Extended containers are dropped on each side and the lists are sorted by number, so they can be
 * compared with ==. Run carries the tool calls and reports a failed command without stopping the
 * test.
 */
#include "disk_admin/testing/mbr_oracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/types/partition_types.h"
#include "fdisk/ver2/mbr_type_classes.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace DaTesting {

namespace {

std::vector<OracleEntry> ByNumber(std::vector<OracleEntry> entries) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const OracleEntry& a, const OracleEntry& b) { return a.number < b.number; });
    return entries;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const OracleEntry& e) {
    return out << "{#" << e.number << " " << e.start << "+" << e.size << " 0x" << std::hex << e.type
               << std::dec << (e.active ? " active" : "") << "}";
}

std::string Run(const std::string& command) {
    std::string out;
    const int status = TestSupport::Shell(TestSupport::ToolCommand(command), &out);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

// The script becomes part of printf's format inside single quotes: backslash sequences and percent
// signs in it are interpreted, and a single quote would end the quoting. The two --no options keep
// sfdisk from checking whether the device is in use and from telling the kernel about the change.
void SfdiskLabel(const std::string& device, const std::string& script) {
    (void)Run("printf 'label: dos\\n" + script + "' | sfdisk -q --no-reread --no-tell-kernel '" +
              device + "' 2>&1");
}

bool SfdiskVerifies(const std::string& device) {
    const std::string report = Run("sfdisk -V '" + device + "' 2>&1");
    // The verdict rests on this phrase in the report, apart from the exit status that Run checks.
    const bool clean = report.find("No errors detected") != std::string::npos;
    EXPECT_TRUE(clean) << report;
    return clean;
}

std::vector<OracleEntry> SfdiskEntries(const std::string& device) {
    const std::string json = Run("sfdisk --json '" + device + "'");
    // One partition per object: node (ending in its number), start, size, type, bootable.
    static const std::regex kObject(
        R"re("node":\s*"[^"]*?(\d+)",\s*"start":\s*(\d+),\s*"size":\s*(\d+),\s*"type":\s*"([0-9a-fA-F]+)"(,\s*"bootable":\s*true)?)re");
    std::vector<OracleEntry> entries;
    // The lazy match before the number leaves it all its digits: a node ending in "p12" gives 12,
    // where a greedy one would leave only 2. The optional fifth group matches only when the
    // bootable field follows the type, which makes it the active flag.
    for (std::sregex_iterator it(json.begin(), json.end(), kObject), end; it != end; ++it) {
        const auto type = static_cast<uint32_t>(std::stoul((*it)[4], nullptr, 16));
        if (is_extended_type(type) || type == 0x85)
            continue;
        entries.push_back({static_cast<uint32_t>(std::stoul((*it)[1])), std::stoull((*it)[2]),
                           std::stoull((*it)[3]), type, (*it)[5].matched});
    }
    return ByNumber(entries);
}

std::vector<OracleEntry> PartxEntries(const std::string& device, uint32_t sectorSize) {
    // partx counts in 512-byte units, so for 4096-byte sectors per is 8 and a reported start of
    // 2048 becomes sector 256.
    const uint64_t per = sectorSize / 512;
    std::istringstream lines(
        Run("partx --show -g -o NR,START,SECTORS,TYPE,FLAGS '" + device + "'"));
    std::vector<OracleEntry> entries;
    uint32_t number = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    std::string type;
    std::string flags;
    // The -g option drops the heading, which would fail to parse as a number and end this loop at
    // once. The loop also ends at the first line that lacks one of the five fields.
    while (lines >> number >> start >> size >> type >> flags) {
        const auto value = static_cast<uint32_t>(std::stoul(type, nullptr, 16));
        if (is_extended_type(value) || value == 0x85)
            continue;
        entries.push_back(
            {number, start / per, size / per, value, std::stoul(flags, nullptr, 16) == 0x80});
    }
    return ByNumber(entries);
}

// A hidden 0x07 becomes 0x17, since the FAT and NTFS types have hidden twins with bit 0x10 set.
// Hidden types outside that family all become 0xBB, so the real type cannot be told from the disk
// byte.
uint32_t OnDiskType(uint32_t type, uint32_t hideCode) {
    if (hideCode == partition_entry::kHiddenType)
        return Fdisk::IsFatOrNtfsType(type) ? (type | 0x10) : 0xBB;
    return hideCode == partition_entry::kHiddenEmpty ? 0 : type;
}

std::vector<OracleEntry> TreeEntries(stddisk& disk) {
    std::vector<OracleEntry> entries;
    table_holder** root = disk.current_table();
    for_each_tree_holder(root != nullptr ? *root : nullptr, [&](holder& h) {
        const partition_entry* entry = h.own_entry();
        // The test is on the real type, so an entry hidden as empty is still listed, with type 0
        // from OnDiskType.
        if (h.is_table() || entry == nullptr || entry->type() == 0)
            return;
        entries.push_back({h.partition_number(0), h.start(), h.size(),
                           OnDiskType(entry->type(), entry->hide_code),
                           entry->is_active_flagged()});
    });
    return ByNumber(entries);
}

uint64_t SfdiskCylinder(const std::string& device) {
    const std::string out = Run("sfdisk --show-geometry " + device);
    unsigned long long cylinders = 0, heads = 0, sectors = 0;
    // The figures start after the device name and its colon. For "disk: 1044 cylinders, 255 heads,
    // 63 sectors/track" the answer is 255 * 63 = 16065; the cylinder count is read only to get
    // past it.
    const size_t colon = out.find(": ");
    EXPECT_NE(colon, std::string::npos) << out;
    if (colon == std::string::npos)
        return 0;
    EXPECT_EQ(std::sscanf(out.c_str() + colon + 2, "%llu cylinders, %llu heads, %llu sectors",
                          &cylinders, &heads, &sectors),
              3)
        << out;
    return heads * sectors;
}

}  // namespace DaTesting
