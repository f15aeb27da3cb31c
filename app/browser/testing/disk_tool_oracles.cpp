/*
 * Runs the system's own disk tools on an image and turns their output into values that the tests
 * of the disk views can compare with, and describes the MBR disk those tests use.
 */
#include "app/browser/testing/disk_tool_oracles.h"

#include <cstdio>
#include <sstream>

#include "disk_admin/testing/mbr_oracles.h"

namespace DaViewsTesting {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Python prints five numbers for each partition, the type converted from hex. The loop ends at the
// first line it can't read, so output without partitions gives an empty vector.
std::vector<TablePartition> SfdiskJson(const std::string& image) {
    const std::string lines =
        DaTesting::Run("sfdisk --json '" + image +
                       "' | python3 -c 'import json,re,sys\n"
                       "for p in json.load(sys.stdin)[\"partitiontable\"][\"partitions\"]:\n"
                       "  n = re.search(r\"(\\d+)$\", p[\"node\"]).group(1)\n"
                       "  print(n, p[\"start\"], p[\"size\"], int(p[\"type\"], 16), 1 if "
                       "p.get(\"bootable\") else 0)'");
    std::vector<TablePartition> out;
    std::istringstream in(lines);
    TablePartition p;
    int bootable = 0;
    while (in >> p.number >> p.start >> p.size >> p.type >> bootable) {
        p.bootable = bootable != 0;
        out.push_back(p);
    }
    return out;
}

std::string TypeText(uint32_t type) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%Xh", type);
    // A leading letter gets a zero: 0xBC becomes "BCh", then "0BCh", while 7 stays "7h".
    return buffer[0] >= 'A' && buffer[0] <= 'F' ? "0" + std::string(buffer) : std::string(buffer);
}

DaProcessorTesting::ImageDisk MbrDisk() {
    DaProcessorTesting::ImageDisk disk;
    // 80 MiB is 163840 sectors; the last primary ends at 155648, leaving 8192 free.
    disk.bytes = 80ull << 20;
    disk.script =
        "label: dos\n"
        "start=2048, size=65536, type=6, bootable\n"
        "start=67584, size=71680, type=f\n"
        "start=139264, size=8192, type=1b\n"
        "start=147456, size=8192, type=bc\n"
        "start=69632, size=32768, type=83\n"
        "start=104448, size=32768, type=7\n";
    return disk;
}

}  // namespace DaViewsTesting
