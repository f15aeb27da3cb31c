// The disk and partition lists over the layer's emulated computer on sfdisk images: every cell
// against the tools that made and read the disks (sfdisk --json, blkid and the label tools,
// fsck.fat, dumpe2fs and ntfsinfo for the free space, numfmt for the sizes as shown), the order
// of the rows by every column in both directions against Python's stable sorted of the tools'
// figures, the groups of disks without rows, the columns and their settings keys, the root the
// disk list takes, and the Linux naming.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/browser/testing/disk_tool_oracles.h"
#include "app/lists/fxq_da_disk_list.h"
#include "app/lists/fxq_da_partition_list.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fuzz/da_lists_check.h"
#include "processor/diskadm/testing/fs_free_space.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaViewsTesting::MbrDisk;
using DaViewsTesting::SfdiskJson;
using DaViewsTesting::TablePartition;
using DaViewsTesting::Trimmed;
using DaViewsTesting::TypeText;
using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;

using ItemPtr = std::unique_ptr<FXQBrowserItem>;

// The keys of a row's space's first sector and length beside its cells.
constexpr int32_t kStart = 100;
constexpr int32_t kLength = 101;

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The sectors of the whole cylinders of an image, as sfdisk -g gives its geometry.
uint64_t CylinderSectors(const std::string& image) {
    std::istringstream in(DaTesting::Run("sfdisk -g " + Quote(image)));
    std::string name;
    uint64_t cylinders = 0, heads = 0, sectors = 0;
    std::string word;
    in >> name >> cylinders >> word >> heads >> word >> sectors;
    return cylinders * heads * sectors;
}

// The bytes numfmt reads from a size as the lists show it ("32.0 MB", "3,072 GB"), and the
// value of its last shown digit in bytes.
struct ShownSize {
    double bytes = 0;
    double lastDigit = 0;
};

ShownSize NumfmtOf(const std::string& cell) {
    std::string number;
    char unit = 0;
    int decimals = -1;
    for (const char c : cell) {
        if ((c >= '0' && c <= '9') || c == '.') {
            number += c;
            if (decimals >= 0) {
                ++decimals;
            }
            if (c == '.') {
                decimals = 0;
            }
        } else if (c == 'K' || c == 'M' || c == 'G' || c == 'T' || c == 'P' || c == 'E') {
            unit = c;
        }
    }
    ShownSize out;
    const std::string iec = number + (unit != 0 ? std::string(1, unit) : std::string());
    out.bytes = std::stod(Trimmed(DaTesting::Run("numfmt --from=iec " + Quote(iec))));
    const std::string one =
        std::string(decimals > 0 ? "0." + std::string(decimals - 1, '0') + "1" : "1") +
        (unit != 0 ? std::string(1, unit) : std::string());
    out.lastDigit = std::stod(Trimmed(DaTesting::Run("numfmt --from=iec " + Quote(one))));
    return out;
}

// The cell shows the bytes within its last shown digit.
void ExpectSize(const std::string& cell, uint64_t bytes) {
    SCOPED_TRACE("size cell \"" + cell + "\" for " + std::to_string(bytes));
    ASSERT_FALSE(cell.empty());
    const ShownSize shown = NumfmtOf(cell);
    EXPECT_LE(std::fabs(shown.bytes - static_cast<double>(bytes)), shown.lastDigit);
}

std::string Percent(uint64_t part, uint64_t whole) {
    const uint64_t cut = whole == 0 ? 0 : part * 100 / whole;
    return cut == 0 ? "<1" : std::to_string(cut);
}

// What the tools say of one file system made in a file of its own and copied into the disk.
struct MadeFs {
    uint32_t number;  // sfdisk's partition number
    uint64_t start;
    uint64_t sectors;
    std::string make;
    std::string labelTool;
    std::string label;      // blkid's
    std::string toolLabel;  // fatlabel's, e2label's or ntfslabel's
    uint64_t freeBytes = 0;
};

std::vector<MadeFs> FileSystems() {
    return {
        {1, 2048, 65536, "mkfs.fat -F 16 -n FATLBL %s", "fatlabel", "", "", 0},
        {5, 69632, 32768, "mke2fs -q -F -I 128 -t ext2 -b 1024 -L extlbl %s", "e2label", "", "", 0},
        {6, 104448, 32768, "mkntfs -q -F -Q -L ntfslbl -p 104448 -H 255 -S 63 -s 512 %s",
         "ntfslabel", "", "", 0},
    };
}

// The MBR disk with file systems in its FAT16, ext2 and NTFS partitions.
ImageDisk MbrDiskWithFileSystems(std::vector<MadeFs>& made) {
    ImageDisk disk = MbrDisk();
    disk.fill = [&made](const TestSupport::Sandbox& box, const std::string& image) {
        for (MadeFs& fs : made) {
            const std::string file = box.File("fs" + std::to_string(fs.number) + ".img");
            DaTesting::Run("truncate -s " + std::to_string(fs.sectors * 512) + " " + Quote(file));
            std::string make = fs.make;
            make.replace(make.find("%s"), 2, Quote(file));
            DaTesting::Run(make + " >/dev/null 2>&1");
            fs.label = Trimmed(DaTesting::Run("blkid -p -o value -s LABEL " + Quote(file)));
            fs.toolLabel =
                Trimmed(DaTesting::Run(fs.labelTool + " " + Quote(file) + " 2>/dev/null"));
            fs.freeBytes = fs.number == 1   ? DaProcessorTesting::FatFreeBytes(file)
                           : fs.number == 5 ? DaProcessorTesting::Ext2FreeBytes(file)
                                            : DaProcessorTesting::NtfsFreeBytes(file);
            DaTesting::Run("dd if=" + Quote(file) + " of=" + Quote(image) + " bs=512 seek=" +
                           std::to_string(fs.start) + " conv=notrunc status=none");
        }
    };
    return disk;
}

// A sparse MBR disk of 3 TiB: a partition of 8 GiB (its bytes beyond 32 bits), a small one, and
// the rest free, reaching past sector 2^32.
ImageDisk LargeMbrDisk() {
    ImageDisk disk;
    disk.bytes = 3ull << 40;
    disk.script =
        "label: dos\n"
        "start=2048, size=16777216, type=83\n"
        "start=16779264, size=2048, type=c\n"
        "start=4294959104, size=4096, type=7\n";
    return disk;
}

// The lists on a shell of the stand-in screen over a browser of the layer's computer.
class DaListsTest : public ::testing::Test {
protected:
    void Make(uint32_t partitionOptions, uint32_t diskOptions = 0) {
        browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
        shell = new FXShell(&screen->app, 0, 0, 0, 640, 480);
        partitions = new FXQDaPartitionList(shell, Processor::ObjectRef<FXQBrowser>(browser.Get()),
                                            partitionOptions);
        disks =
            new FXQDaDiskList(shell, Processor::ObjectRef<FXQBrowser>(browser.Get()), diskOptions);
        shell->create();
    }
    // The layer over the disks; with file systems, their processors are registered first.
    ImageComputer& Images(const std::vector<ImageDisk>& list, bool fileSystems) {
        if (fileSystems) {
            scope = std::make_unique<resizer::Testing::ServiceScope>();
            resizer::InstallContentService();
            (void)da_register_fs_processors();
            (void)da_register_more_fs_processors();
        }
        images = std::make_unique<ImageComputer>(list);
        return *images;
    }
    void Drop() {
        delete shell;
        shell = nullptr;
        browser = nullptr;
    }
    // The views and the browser go before the layer that their items hold.
    void TearDown() override {
        Drop();
        images.reset();
        scope.reset();
    }
    // The browser's disks, each a clone.
    std::vector<ItemPtr> Disks() {
        std::vector<ItemPtr> out;
        std::unique_ptr<FXQBrowser::iterator> it(browser->createIterator(nullptr, 1));
        for (int guard = 0; it && it->isValid() && guard < 64; ++guard, it->next()) {
            out.emplace_back(it->current()->clone());
        }
        return out;
    }
    // Lists the folder (the browser's current folder) in the view. The rows come in disk
    // order: a rebuild sorts them by the sort column, here the first sector.
    void List(FXQBrowserView* view, const FXQBrowserItem* folder) {
        view->setSortColumn(FXQDaPartitionList::COLUMN_BEGIN, 1);
        browser->setCurrentFolder(folder, false);
        view->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
    }
    // The rows of one group, in list order: the cells by column key.
    static std::vector<std::map<int32_t, std::string>> Rows(FXQIconList* view, size_t group,
                                                            int32_t columns) {
        std::vector<std::map<int32_t, std::string>> rows;
        FXQBrowserViewGroup* g = view->groupAt(group);
        for (size_t i = 0; i < g->numChildren(); ++i) {
            auto* item = dynamic_cast<FXQIconItem*>(g->itemAt(i));
            std::map<int32_t, std::string> row;
            for (int32_t key = 0; key < columns; ++key) {
                row[key] = Narrow(item->getText(key));
            }
            const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item->getItem());
            if (auto space = da->getObject().Query<DaProcessor::DiskSpace>()) {
                row[kStart] = std::to_string(space->GetStart());
                row[kLength] = std::to_string(space->GetLength());
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<QuelmarOnScreen> screen = std::make_unique<QuelmarOnScreen>();
    std::unique_ptr<resizer::Testing::ServiceScope> scope;
    std::unique_ptr<ImageComputer> images;
    Processor::ObjectRef<FXQDaBrowser> browser;
    FXShell* shell = nullptr;
    FXQDaPartitionList* partitions = nullptr;
    FXQDaDiskList* disks = nullptr;
};

constexpr int32_t kColumns = FXQDaPartitionList::kColumnCount;

// Every cell of the MBR disk's rows against the tools: sizes by numfmt within their last digit,
// free and used space against fsck.fat, dumpe2fs and ntfsinfo, labels against blkid and the
// label tools, flags, type numbers, first and last sectors against sfdisk --json.
TEST_F(DaListsTest, PartitionCellsAsTheToolsSeeThem) {
    std::vector<MadeFs> made = FileSystems();
    Images({MbrDiskWithFileSystems(made)}, true);
    const std::vector<TablePartition> table = SfdiskJson(images->Image(1));
    ASSERT_EQ(table.size(), 6u);
    Make(0);
    const std::vector<ItemPtr> all = Disks();
    ASSERT_EQ(all.size(), 1u);
    List(partitions, all[0].get());
    ASSERT_EQ(partitions->numGroups(), 1u);
    const auto rows = Rows(partitions, 0, kColumns);

    std::set<uint64_t> seen;
    int freeRows = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at(0) + " at " + row.at(kStart));
        const uint64_t start = std::stoull(row.at(kStart));
        if (row.at(0) == "Unallocated") {
            // The free space after the last partition, to the last whole cylinder.
            uint64_t end = 0;
            for (const TablePartition& t : table) {
                end = std::max(end, t.start + t.size);
            }
            EXPECT_EQ(start, end);
            const uint64_t cylinders = CylinderSectors(images->Image(1));
            EXPECT_EQ(std::stoull(row.at(kLength)), cylinders - end);
            ExpectSize(row.at(5), (cylinders - end) * 512);
            EXPECT_EQ(row.at(10), "Unallocated");
            for (const int32_t key : {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18}) {
                EXPECT_EQ(row.at(key), "") << key;
            }
            ++freeRows;
            continue;
        }
        EXPECT_EQ(row.at(13), row.at(kStart));
        const uint64_t last = std::stoull(row.at(14));
        ExpectSize(row.at(5), (last - start + 1) * 512);
        const TablePartition* p = nullptr;
        for (const TablePartition& t : table) {
            if (t.start == start) {
                p = &t;
            }
        }
        ASSERT_NE(p, nullptr);
        seen.insert(start);
        EXPECT_EQ(last, p->start + p->size - 1);
        // The layer keeps a hidden type's hidden bit (0x10) as the flag "Hid.".
        const bool hidden = p->type == 0x1b;
        std::string flags = p->number <= 4 ? "Pri" : "";
        if (p->bootable) {
            flags += flags.empty() ? "Act." : ",Act.";
        }
        if (hidden) {
            flags += flags.empty() ? "Hid." : ",Hid.";
        }
        EXPECT_EQ(row.at(2), flags);
        EXPECT_EQ(row.at(12), std::to_string(p->number));
        EXPECT_EQ(row.at(18), "hda" + std::to_string(p->number));
        EXPECT_EQ(row.at(11), TypeText(hidden ? p->type & ~0x10u : p->type));
        EXPECT_FALSE(row.at(10).empty());
        EXPECT_EQ(row.at(3).size() <= 1, true);
        const MadeFs* fs = nullptr;
        for (const MadeFs& m : made) {
            if (m.start == start) {
                fs = &m;
            }
        }
        if (fs == nullptr) {
            // No file system the layer can read: no usage figures, no label.
            for (const int32_t key : {4, 6, 7, 8, 9}) {
                EXPECT_EQ(row.at(key), "") << key;
            }
            continue;
        }
        EXPECT_EQ(fs->label, fs->toolLabel);
        EXPECT_EQ(row.at(4), fs->label);
        const uint64_t size = p->size * 512;
        ExpectSize(row.at(6), fs->freeBytes);
        ExpectSize(row.at(8), size - fs->freeBytes);
        EXPECT_EQ(row.at(7), Percent(fs->freeBytes, size));
        EXPECT_EQ(row.at(9), Percent(size - fs->freeBytes, size));
        // Windows naming: the label, then the letter when the partition has one.
        EXPECT_EQ(row.at(0), fs->label + (row.at(3).empty() ? "" : " (" + row.at(3) + ":)"));
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(freeRows, 1);
    // Without Linux naming no mount points: the column is hidden.
    FXQHeader* header = partitions->getHeader();
    const int32_t path = header->findColumn(FXQDaPartitionList::COLUMN_PATH);
    ASSERT_GE(path, 0);
    EXPECT_NE(header->getItemColumn(path)->flags & COLUMN_HIDDEN, 0u);
}

// The rows' figures as Python's stable sorted orders them by each column. The row number is
// the row's place in disk order, which is the order before any sort.
struct RowFigures {
    uint64_t start = 0, size = 0, free = 0;
    bool partition = false, active = false, primary = false;
    uint32_t type = 0, number = 0, linux = 0;
    std::string letter, letter95, letter9x, label, typeName, path, ntNumber;
};

std::string PyString(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

// The orders of the rows for (column, direction), as Python prints them: "column direction i j".
std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> PythonOrders(
    const std::vector<RowFigures>& rows, bool linux) {
    std::string script =
        "import functools\n"
        "rows = [\n";
    for (const RowFigures& r : rows) {
        script += "  dict(start=" + std::to_string(r.start) + ", size=" + std::to_string(r.size) +
                  ", free=" + std::to_string(r.free) + ", part=" + (r.partition ? "1" : "0") +
                  ", active=" + (r.active ? "1" : "0") + ", primary=" + (r.primary ? "1" : "0") +
                  ", type=" + std::to_string(r.type) + ", number=" + std::to_string(r.number) +
                  ", linux=" + std::to_string(r.linux) + ", letter=" + PyString(r.letter) +
                  ", l95=" + PyString(r.letter95) + ", l9x=" + PyString(r.letter9x) +
                  ", label=" + PyString(r.label) + ", typename=" + PyString(r.typeName) +
                  ", path=" + PyString(r.path) + ", nt=" + PyString(r.ntNumber) + "),\n";
    }
    script +=
        "]\n"
        "linux = " +
        std::string(linux ? "True" : "False") +
        "\n"
        "def letter(t):\n"
        "  t = t.split(' -> ')[-1]\n"
        "  return (1, 0) if t in ('', '-') else (0, ord(t))\n"
        "def used(r): return r['size'] - r['free'] if r['part'] else 0\n"
        "keys = {\n"
        "  0: (lambda r: (0, r['linux'])) if linux else (lambda r: letter(r['letter'])),\n"
        "  1: lambda r: r['path'].casefold(),\n"
        "  3: lambda r: letter(r['letter']),\n"
        "  4: lambda r: r['label'].casefold(),\n"
        "  5: lambda r: r['size'], 6: lambda r: r['free'], 7: lambda r: r['free'],\n"
        "  8: used, 9: used, 10: lambda r: r['typename'].casefold(),\n"
        "  11: lambda r: r['type'], 12: lambda r: r['number'], 13: lambda r: r['start'],\n"
        "  14: lambda r: r['start'] + r['size'] // 512,\n"
        "  15: lambda r: letter(r['l95']), 16: lambda r: letter(r['l9x']),\n"
        "  17: lambda r: r['nt'].casefold(), 18: lambda r: r['linux'],\n"
        "}\n"
        "index = list(range(len(rows)))\n"
        "for column in range(19):\n"
        "  for direction in (1, -1):\n"
        "    if column == 2:\n"
        // Ascending orders by activity alone; descending also puts primaries first.
        "      key = (lambda i: rows[i]['active']) if direction == 1 else "
        "(lambda i: (rows[i]['active'], rows[i]['primary']))\n"
        "    else:\n"
        "      key = lambda i: keys[column](rows[i])\n"
        "    order = sorted(index, key=key, reverse=direction == -1)\n"
        "    print(column, direction, *order)\n";
    const std::string file = "/tmp/list110_sort_" + std::to_string(getpid()) + ".py";
    FILE* out = std::fopen(file.c_str(), "w");
    std::fputs(script.c_str(), out);
    std::fclose(out);
    std::istringstream lines(DaTesting::Run("python3 " + Quote(file)));
    std::remove(file.c_str());
    std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> orders;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int32_t column = 0, direction = 0;
        fields >> column >> direction;
        std::vector<size_t> order;
        size_t i = 0;
        while (fields >> i) {
            order.push_back(i);
        }
        orders[{column, direction}] = order;
    }
    return orders;
}

// The figures of each row in disk order, from the tools where they give them: starts, sizes,
// types, numbers and activity from sfdisk --json, free space from the file-system tools,
// labels from blkid. Letters, type names, mount points and Windows numbers come from no tool:
// their cells are taken as they are, and only the order is checked.
std::vector<RowFigures> FiguresOf(const std::vector<std::map<int32_t, std::string>>& rows,
                                  const std::vector<TablePartition>& table,
                                  const std::vector<MadeFs>& made, uint32_t sectorSize) {
    std::vector<RowFigures> out;
    for (const auto& row : rows) {
        RowFigures r;
        // A free space gives no sectors in its cells: the space's own figures stand for it.
        r.start = std::stoull(row.at(kStart));
        r.size = std::stoull(row.at(kLength)) * sectorSize;
        r.letter = row.at(3);
        r.letter95 = row.at(15);
        r.letter9x = row.at(16);
        r.label = row.at(4);
        r.typeName = row.at(10);
        r.path = row.at(1);
        r.ntNumber = row.at(17);
        for (const TablePartition& p : table) {
            if (p.start != r.start) {
                continue;
            }
            EXPECT_EQ(r.size, p.size * sectorSize);
            r.partition = true;
            r.active = p.bootable;
            r.primary = p.number <= 4;
            r.type = p.type == 0x1b ? 0x0b : p.type;
            r.number = p.number;
            r.linux = p.number;
        }
        for (const MadeFs& fs : made) {
            if (fs.start == r.start) {
                r.free = fs.freeBytes;
                EXPECT_EQ(fs.label, r.label);
            }
        }
        out.push_back(r);
    }
    return out;
}

// Sorting by every column in both directions gives Python's stable sorted of the tools' figures:
// on the MBR disk with file systems, and on a 3 TiB disk whose sizes and sectors need more than
// 32 bits, in both namings.
TEST_F(DaListsTest, SortingByEveryColumnAsPythonSortsTheToolsFigures) {
    std::vector<MadeFs> made = FileSystems();
    Images({MbrDiskWithFileSystems(made), LargeMbrDisk()}, true);
    const std::vector<std::vector<TablePartition>> tables = {SfdiskJson(images->Image(1)),
                                                             SfdiskJson(images->Image(2))};
    ASSERT_EQ(tables[1].size(), 3u);
    ASSERT_GT(tables[1][2].start, 1ull << 31);
    for (const bool linux : {false, true}) {
        SCOPED_TRACE(linux ? "Linux naming" : "Windows naming");
        const uint64_t naming = da_get_value(da::DA_NAMING_SCHEME);
        if (linux) {
            (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, 3);
        }
        Make(0);
        const std::vector<ItemPtr> all = Disks();
        ASSERT_EQ(all.size(), 2u);
        for (size_t d = 0; d < 2; ++d) {
            SCOPED_TRACE("disk " + std::to_string(d + 1));
            List(partitions, all[d].get());
            ASSERT_EQ(partitions->numGroups(), 1u);
            const auto before = Rows(partitions, 0, kColumns);
            const std::vector<RowFigures> figures =
                FiguresOf(before, tables[d], d == 0 ? made : std::vector<MadeFs>{}, 512);
            ASSERT_GE(figures.size(), 3u);
            if (d == 1) {
                // The 8 GiB partition is the largest row but for the free space beyond it.
                EXPECT_GT(figures[0].size, 1ull << 32);
            }
            const auto orders = PythonOrders(figures, linux);
            ASSERT_EQ(orders.size(), 38u);
            for (int32_t column = 0; column < kColumns; ++column) {
                for (const int32_t direction : {1, -1}) {
                    SCOPED_TRACE("column " + std::to_string(column) + " direction " +
                                 std::to_string(direction));
                    // Each sort starts from the disk order, as Python's does.
                    ASSERT_TRUE(partitions->isAutoSort());
                    List(partitions, all[d].get());
                    partitions->setSortColumn(column, direction);
                    partitions->sortItems();
                    const auto sorted = Rows(partitions, 0, kColumns);
                    std::vector<std::string> got;
                    std::vector<std::string> want;
                    for (size_t i = 0; i < sorted.size(); ++i) {
                        got.push_back(sorted[i].at(kStart));
                        want.push_back(before.at(orders.at({column, direction}).at(i)).at(kStart));
                    }
                    EXPECT_EQ(got, want);
                }
            }
        }
        Drop();
        (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, naming);
    }
}

// Linux naming: the path column is shown, a partition's name is its Linux name (with the label
// in brackets) and its Linux number the node number sfdisk gives.
TEST_F(DaListsTest, LinuxNamingShowsThePathColumnAndLinuxNames) {
    std::vector<MadeFs> made = FileSystems();
    Images({MbrDiskWithFileSystems(made)}, true);
    const std::vector<TablePartition> table = SfdiskJson(images->Image(1));
    const uint64_t naming = da_get_value(da::DA_NAMING_SCHEME);
    (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, 3);
    Make(0);
    FXQHeader* header = partitions->getHeader();
    const int32_t path = header->findColumn(FXQDaPartitionList::COLUMN_PATH);
    ASSERT_GE(path, 0);
    EXPECT_EQ(header->getItemColumn(path)->flags & COLUMN_HIDDEN, 0u);
    const std::vector<ItemPtr> all = Disks();
    List(partitions, all[0].get());
    size_t named = 0;
    for (const auto& row : Rows(partitions, 0, kColumns)) {
        for (const TablePartition& p : table) {
            if (std::to_string(p.start) != row.at(13)) {
                continue;
            }
            SCOPED_TRACE(row.at(0));
            const std::string& linuxName = row.at(18);
            ASSERT_FALSE(linuxName.empty());
            EXPECT_EQ(linuxName.substr(linuxName.find_last_not_of("0123456789") + 1),
                      std::to_string(p.number));
            // The maker's protected partition keeps its own name in every naming.
            EXPECT_EQ(row.at(0),
                      p.type == 0xbc
                          ? std::string("Quelmar Sheltra")
                          : linuxName + (row.at(4).empty() ? "" : " (" + row.at(4) + ")"));
            ++named;
        }
    }
    EXPECT_EQ(named, 5u);
    delete shell;
    shell = nullptr;
    (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, naming);
}

// A disk whose spaces are all left out shows as a group that says why: "The disk is empty." for
// an empty table, the unsupported-structure text for a dynamic disk; without the option, nothing.
TEST_F(DaListsTest, DisksWithoutRowsShowWhy) {
    ImageDisk empty;
    empty.script = "label: dos\n";
    // A dynamic disk (a partition of type 0x42): a layout the layer does not take apart.
    ImageDisk special;
    special.script = "label: dos\nstart=2048, size=8192, type=42\n";
    Images({empty, special}, false);
    for (const uint32_t options : {DALIST_EMPTY_DISK_GROUPS, 0u}) {
        SCOPED_TRACE(options);
        Make(options | DALIST_RECURSIVE);
        // Only primary partitions and the disks (the plain one of kind 2, the dynamic one of kind
        // 4) are shown: the empty disk's free space and the dynamic disk's space go.
        FXQDaBrowser::showAllKinds(browser.Get(), false, false);
        FXQDaBrowser::showKind(browser.Get(), 11, true, false);
        FXQDaBrowser::showKind(browser.Get(), 2, true, false);
        FXQDaBrowser::showKind(browser.Get(), 4, true, false);
        const std::vector<ItemPtr> all = Disks();
        ASSERT_EQ(all.size(), 2u);
        List(partitions, browser->getRoot());
        if (options == 0) {
            EXPECT_EQ(partitions->numGroups(), 0u);
        } else {
            ASSERT_EQ(partitions->numGroups(), 2u);
            const char* const texts[] = {"The disk is empty.",
                                         "The disk contains an unsupported structure."};
            for (size_t g = 0; g < 2; ++g) {
                auto* group = dynamic_cast<FXQIconGroup*>(partitions->groupAt(g));
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->numChildren(), 0u);
                ASSERT_NE(group->getKey(), nullptr);
                EXPECT_EQ(group->getKey()->compare(all[g].get()), 1);
                EXPECT_EQ(Narrow(group->getSubCaption()), texts[g]);
                const auto disk = dynamic_cast<const FXQDaBrowserItem*>(all[g].get())
                                      ->getObject()
                                      .Query<DaProcessor::Disk>();
                EXPECT_EQ(group->getGroupId(), static_cast<int32_t>(disk->GetDiskId()));
            }
        }
        Drop();
    }
}

// The disk list: capacity by numfmt against the image's bytes, the number, the interface with
// its detail (IDE) and without one (Serial ATA); the root is the computer of whatever it is given.
TEST_F(DaListsTest, DiskCellsAndTheComputerAsRoot) {
    ImageDisk ide = MbrDisk();
    ImageDisk sata = LargeMbrDisk();
    sata.bus = 11;
    Images({ide, sata}, false);
    Make(0);
    const std::vector<ItemPtr> all = Disks();
    ASSERT_EQ(all.size(), 2u);
    // Given a disk, the list shows the disks of its computer, and makes its rows again at
    // every update while the disk is the listed folder.
    browser->setCurrentFolder(all[0].get(), false);
    EXPECT_TRUE(disks->setRootItem(all[0].get()));
    EXPECT_TRUE(FXQDaBrowser::isComputerItem(disks->getListedItem()));
    EXPECT_TRUE(disks->setRootItem(all[0].get()));
    EXPECT_FALSE(disks->setRootItem(browser->getRoot()));
    disks->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
    ASSERT_EQ(disks->numGroups(), 1u);
    const auto rows = Rows(disks, 0, 6);
    ASSERT_EQ(rows.size(), 2u);
    const uint64_t bytes[] = {80ull << 20, 3ull << 40};
    for (size_t d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(rows[d].at(0), "Disk " + std::to_string(d + 1));
        EXPECT_EQ(rows[d].at(4), std::to_string(d + 1));
        ExpectSize(rows[d].at(2), bytes[d]);
    }
    EXPECT_EQ(rows[0].at(5).rfind("IDE(", 0), 0u) << rows[0].at(5);
    EXPECT_EQ(rows[1].at(5), "Serial ATA");
    FXQHeader* header = disks->getHeader();
    ASSERT_EQ(header->getNumItems(), 5);
    const char* const keys[] = {"NAME", "CAPACITY", "MODEL", "NUMBER", "IFACE"};
    const uint32_t flags[] = {0x920, 0x122, 0x120, 0x520, 0x120};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Narrow(header->getItemColumn(i)->name), keys[i]);
        EXPECT_EQ(header->getItemColumn(i)->flags & 0xFFFF, flags[i]);
    }
    EXPECT_STREQ(disks->getMetaClass()->getClassName(), "FXQDaDiskList");
    EXPECT_STREQ(FXQDaDiskGroup::metaClass.getClassName(), "FXQDaDiskGroup");
}

// The partition list's columns: keys, titles and options, and the MBR row only with its option.
TEST_F(DaListsTest, PartitionColumnsAndTheMbrRow) {
    Images({MbrDisk()}, false);
    const char* const keys[] = {
        "NAME",        "PATH",     "FLAGS",       "LETTER",   "LABEL",      "CAPACITY", "FREE",
        "FREEPERCENT", "USED",     "USEDPERCENT", "TYPE",     "TYPENUMBER", "NUMBER",   "BEGIN",
        "END",         "LETTER95", "LETTER9X",    "NUMBERXP", "NUMBERLINUX"};
    const char* const titles[] = {"Partition",
                                  "Path (mount point)",
                                  "Flags",
                                  "Letter",
                                  "Label",
                                  "Capacity",
                                  "Free Space",
                                  "Free Space (%)",
                                  "Used Space",
                                  "Used Space (%)",
                                  "Type",
                                  "Type (number)",
                                  "Number",
                                  "Start",
                                  "End",
                                  "Win95 Original Letter",
                                  "Win95OSR2/98/ME Letter",
                                  "WinNT4/2000/XP Number",
                                  "LINUX Number"};
    const uint32_t flags[] = {0x920,  0x520, 0x121,  0x520, 0x520,  0x122, 0x122,
                              0x2522, 0x522, 0x2522, 0x120, 0x2520, 0x520, 0x520,
                              0x520,  0x520, 0x520,  0x520, 0x520};
    for (const uint32_t options : {0u, DALIST_SHOW_MBR}) {
        Make(options);
        FXQHeader* header = partitions->getHeader();
        ASSERT_EQ(header->getNumItems(), kColumns);
        for (int32_t i = 0; i < kColumns; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(header->getItemColumn(i)->key, i);
            EXPECT_EQ(Narrow(header->getItemColumn(i)->name), keys[i]);
            EXPECT_EQ(Narrow(header->getItemColumn(i)->title), titles[i]);
            EXPECT_EQ(header->getItemColumn(i)->flags & 0xFFFF, flags[i]);
        }
        const std::vector<ItemPtr> all = Disks();
        List(partitions, all[0].get());
        size_t mbr = 0;
        size_t rows = 0;
        for (auto it = partitions->begin(); !it.atEnd(); ++it) {
            ++rows;
            mbr += FXQDaBrowser::isMbrItem((*it)->getItem()) ? 1 : 0;
            EXPECT_FALSE(dynamic_cast<const FXQDaBrowserItem*>((*it)->getItem())->getKind() == 7);
        }
        EXPECT_EQ(mbr, options != 0 ? 1u : 0u);
        // Five partitions and the free space at the end.
        EXPECT_EQ(rows, 6u + mbr);
        Drop();
    }
}

// Comparing by the flags: not active before active; two of the same activity compare 1 only
// when a is primary and b is not. By a letter (here the Windows 95 one, which only the FAT
// partition has): spaces without one after every letter and equal to each other.
TEST_F(DaListsTest, FlagsAndLetterComparisons) {
    Images({MbrDisk()}, false);
    Make(0);
    const std::vector<ItemPtr> all = Disks();
    List(partitions, all[0].get());
    std::map<std::string, const FXQBrowserItem*> byStart;
    for (auto it = partitions->begin(); !it.atEnd(); ++it) {
        FXString start;
        dynamic_cast<const FXQDaBrowserItem*>((*it)->getItem())->getText(24, start);
        byStart[Narrow(start)] = (*it)->getItem();
    }
    const FXQBrowserItem* active = byStart.at("2048");
    const FXQBrowserItem* primary = byStart.at("139264");
    const FXQBrowserItem* logical = byStart.at("69632");
    const struct {
        const FXQBrowserItem *a, *b;
        int32_t expected;
    } cases[] = {{logical, primary, 0}, {primary, logical, 1}, {active, primary, 1},
                 {primary, active, -1}, {logical, logical, 0}, {active, active, 0}};
    for (const auto& c : cases) {
        int32_t result = 9;
        ASSERT_TRUE(FXQDaPartitionList::compareSpaces(c.a, c.b, 2, false, result));
        EXPECT_EQ(result, c.expected);
    }
    const FXQBrowserItem* unallocated = nullptr;
    for (auto it = partitions->begin(); !it.atEnd(); ++it) {
        if (FXQDaBrowser::isFreeSpaceItem((*it)->getItem())) {
            unallocated = (*it)->getItem();
        }
    }
    ASSERT_NE(unallocated, nullptr);
    const struct {
        const FXQBrowserItem *a, *b;
        int32_t expected;
    } letters[] = {{active, logical, -1},
                   {logical, active, 1},
                   {unallocated, active, 1},
                   {logical, unallocated, 0},
                   {primary, logical, 0}};
    for (const auto& c : letters) {
        int32_t result = 9;
        ASSERT_TRUE(FXQDaPartitionList::compareSpaces(c.a, c.b, 15, false, result));
        EXPECT_EQ(result, c.expected);
    }
    int32_t result = 9;
    // Columns compared by their texts, and items that are no spaces, are left to the icon list.
    for (const int32_t column : {1, 4, 10, 17, 19, -1}) {
        EXPECT_FALSE(FXQDaPartitionList::compareSpaces(active, logical, column, false, result));
    }
    EXPECT_FALSE(FXQDaPartitionList::compareSpaces(all[0].get(), logical, 5, false, result));
}

}  // namespace CORVALEN_UNIT
}  // namespace

// The fuzz target's checks of the lists: whole on the tools' disks, so that what they report
// over damaged disks is a fault of the lists and not of the checks.
namespace FuzzDa {
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}
}  // namespace FuzzDa

namespace {
namespace CORVALEN_UNIT {

TEST_F(DaListsTest, TheFuzzTargetsChecksHoldOnTheToolsDisks) {
    std::vector<MadeFs> made = FileSystems();
    Images({MbrDiskWithFileSystems(made), LargeMbrDisk()}, true);
    browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
    for (const ItemPtr& disk : Disks()) {
        EXPECT_NO_THROW(FuzzDa::CheckLists(&screen->app, *browser, disk.get()));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
