// The disk graph over the layer's emulated computer on sfdisk images with real file systems:
// every block's rectangle against Python's evaluation of the line layout over the blocks'
// weights (the partitions' weights are sfdisk --json's sizes), the disk width that only grows,
// the colour bar and the used bar read back from the framebuffer (the used width from the file
// systems' own tools), a legend change that recolours the blocks of the same lines, the keys and
// the tips. The line layout and the used width are also checked alone, beyond 32 bits.
#include "app/graph/fxq_da_graph_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_color_control.h"
#include "app/graph/fxq_da_graph_art.h"
#include "app/graph/fxq_da_graph_items.h"
#include "app/graph/fxq_da_resizer.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "graphics/cursor/gr_cursor.h"
#include "processor/diskadm/testing/fs_free_space.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/widgets/fx_color_well.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;

// Python's evaluation of the line layout: R, the block count and the weights in, the widths out.
std::vector<int32_t> PythonWidths(int32_t remaining, int32_t blocks,
                                  const std::vector<uint64_t>& weights) {
    std::string args;
    for (const uint64_t w : weights) {
        args += " " + std::to_string(w);
    }
    const std::string out = DaTesting::Run(
        "python3 -c 'import math,sys\n"
        "R=int(sys.argv[1]); n=int(sys.argv[2]); ws=[int(a) for a in sys.argv[3:]]\n"
        "T=sum(ws); s=(R-24*n+24)/T\n"
        "out=[math.trunc(w*s+24) for w in ws[:-1]]\n"
        "out.append(R-sum(out)); print(*out)' " +
        std::to_string(remaining) + " " + std::to_string(blocks) + args);
    std::vector<int32_t> widths;
    std::istringstream in(out);
    for (int32_t w = 0; in >> w;) {
        widths.push_back(w);
    }
    return widths;
}

TEST(DaGraphLayout, SpaceWidthsAsPythonEvaluatesThem) {
    const struct {
        int32_t remaining, blocks;
        std::vector<uint64_t> weights;
    } cases[] = {
        {300, 3, {1, 1000}},                       // the first space gets its 24 pixels
        {700, 5, {65536, 32768, 32768, 8192}},     // sectors of the test disk
        {900, 4, {uint64_t{1} << 33, 1, 7}},       // beyond 32 bits
        {640, 3, {6442450944ull, 6442450945ull}},  // 3 TiB halves
        {1000, 6, {3, 5, 7, 11, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remaining);
        EXPECT_EQ(FXQDaGraphLayout::SpaceWidths(c.remaining, c.weights, c.blocks),
                  PythonWidths(c.remaining, c.blocks, c.weights));
    }
    EXPECT_EQ(FXQDaGraphLayout::SpaceWidths(300, {1, 1000}, 3)[0], 24);
    // Weights cut to 32 bits would make these equal; kept whole, the first takes nearly all.
    const std::vector<int32_t> wide = FXQDaGraphLayout::SpaceWidths(600, {(1ull << 32) + 4, 4}, 3);
    EXPECT_EQ(wide, (std::vector<int32_t>{575, 25}));
    // No scale: equal shares, the last the rest.
    EXPECT_EQ(FXQDaGraphLayout::SpaceWidths(300, {0, 0, 0}, 4),
              (std::vector<int32_t>{100, 100, 100}));
    EXPECT_EQ(FXQDaGraphLayout::SpaceWidths(301, {0, 0}, 3), (std::vector<int32_t>{150, 151}));
    // A line narrower than its default width shares nothing out, never a wrapped difference.
    EXPECT_EQ(FXQDaGraphLayout::SpaceWidths(30, {5, 5}, 3), (std::vector<int32_t>{24, 6}));
}

TEST(DaGraphLayout, UsedWidthStaysInsideTheBlock) {
    const struct {
        int32_t w;
        uint64_t length, free;
        int32_t used;
    } cases[] = {
        {106, 1000, 500, 50},  // half used
        {106, 1000, 0, 100},   // full: W - 6
        {106, 1000, 1000, 0},  // empty
        {106, 1000, 5000, 0},  // free above the size: no bar, not a huge one
        {106, 0, 0, 0},        // a partition of size 0
        {106, 1000, 995, 0},   // below one pixel
        {4, 1000, 0, 0},       // narrower than the margins
        {206, 6442450944ull * 2, 6442450944ull, 100},  // beyond 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.length) + " " +
                     std::to_string(c.free));
        EXPECT_EQ(FXQDaGraphLayout::UsedWidth(c.w, c.length, c.free), c.used);
    }
    EXPECT_EQ(FXQDaGraphLayout::PartitionLabel(u"DATA", u'C'), u"DATA (C:)");
    EXPECT_EQ(FXQDaGraphLayout::PartitionLabel(u"", u'D'), u"D:");
    EXPECT_EQ(FXQDaGraphLayout::PartitionLabel(u"", 0), u"");
    EXPECT_EQ(FXQDaGraphLayout::PartitionLabel(u"x", 0), u"x");
}

TEST(DaGraphResizer, TheFewestSectorsAUnitThatFit) {
    EXPECT_EQ(FXQDaResizer::unitFor(0), 1u);
    EXPECT_EQ(FXQDaResizer::unitFor(0x7FFFFFFF), 1u);
    EXPECT_EQ(FXQDaResizer::unitFor(0x80000000), 2u);
    // A 3 TiB disk of 512-byte sectors.
    const uint64_t sectors = 3ull << 31;
    const uint64_t unit = FXQDaResizer::unitFor(sectors);
    EXPECT_EQ(unit, 4u);
    EXPECT_LE(sectors / unit, FXQDaResizer::kMaxUnits);
    EXPECT_GT(sectors / (unit - 1), FXQDaResizer::kMaxUnits);
    EXPECT_LE(UINT64_MAX / FXQDaResizer::unitFor(UINT64_MAX), FXQDaResizer::kMaxUnits);
}

// The nine pictures have their sizes, as ImageMagick reads the generated PNGs, and the program
// holds the same bytes.
TEST(DaGraphPictures, TheNinePicturesHaveTheirSizes) {
    const char* sizes[FXQDaBaseGraphView::PICTURE_COUNT] = {
        "60 116", "9 30", "9 9", "9 18", "60 174", "12 12", "14 12", "13 13", "60 4"};
    for (int i = 0; i < FXQDaBaseGraphView::PICTURE_COUNT; ++i) {
        SCOPED_TRACE(i);
        const std::string file =
            std::string(CORVALEN_DA_GRAPH_DIR) + "/graph_" + std::to_string(i) + ".png";
        EXPECT_EQ(DaTesting::Run("identify -format '%w %h' '" + file + "'"), sizes[i]);
        EXPECT_EQ(fxqDaGraphArt[i].size,
                  std::ifstream(file, std::ios::binary | std::ios::ate).tellg());
    }
}

constexpr int kScreenW = 900;
constexpr int kScreenH = 200;

// The graph over the layer's computer, on a shell the size of the screen.
class GraphFixture {
public:
    explicit GraphFixture(uint32_t options = 0)
        : screen(Platform::FramebufferMode::Standard(32, kScreenW, kScreenH)) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, kScreenW, kScreenH);
        browser = Processor::MakeObject<FXQDaBrowser>(&screen.app, nullptr, nullptr, 0);
        view = new FXQDaGraphView(shell, Processor::ObjectRef<FXQBrowser>(browser.Get()), options);
        shell->create();
        shell->show();
        shell->position(0, 0, kScreenW, kScreenH);
        view->position(0, 0, kScreenW, kScreenH);
        Settle();
    }
    ~GraphFixture() {
        delete shell;
        screen.Settle();
    }

    void Settle() {
        for (int round = 0; round < 4; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    }

    // The screen's pixel as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const {
        const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
        const size_t at = (static_cast<size_t>(y) * kScreenW + x) * 3;
        return uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
    }

    std::vector<FXQDaGraphViewItem*> Blocks(size_t line) const {
        std::vector<FXQDaGraphViewItem*> out;
        FXQBrowserViewGroup* group = view->groupAt(line);
        for (size_t i = 0; i < group->numChildren(); ++i) {
            out.push_back(dynamic_cast<FXQDaGraphViewItem*>(group->childAt(i)));
        }
        return out;
    }

    QuelmarOnScreen screen;
    FXShell* shell = nullptr;
    Processor::ObjectRef<FXQDaBrowser> browser;
    FXQDaGraphView* view = nullptr;
};

uint64_t StartOf(const FXQDaGraphViewItem* block) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(block->getItem());
    auto space = da->getObject().Query<DaProcessor::DiskSpace>();
    return space ? space->GetStart() : 0;
}

// FXColor (0xAABBGGRR) as 0xRRGGBB.
uint32_t Rgb(FXColor c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

bool IsGrey(uint32_t rgb) {
    const uint32_t r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r == g && g == b && r < 220;
}

// The MBR disk: an active FAT16 primary, an extended partition with an ext2 and an NTFS logical,
// a hidden FAT32 primary and free space at the end; and a small second disk with one partition.
struct MadeFs {
    uint32_t number;
    uint64_t start, sectors;
    std::string make;
    uint64_t freeBytes = 0;
};

ImageDisk FirstDisk(std::vector<MadeFs>& made) {
    ImageDisk disk;
    disk.bytes = 80ull << 20;
    disk.script =
        "label: dos\n"
        "start=2048, size=65536, type=6, bootable\n"
        "start=67584, size=71680, type=f\n"
        "start=139264, size=8192, type=1b\n"
        "start=69632, size=32768, type=83\n"
        "start=104448, size=32768, type=7\n";
    disk.fill = [&made](const TestSupport::Sandbox& box, const std::string& image) {
        for (MadeFs& fs : made) {
            const std::string file = box.File("fs" + std::to_string(fs.number) + ".img");
            DaTesting::Run("truncate -s " + std::to_string(fs.sectors * 512) + " '" + file + "'");
            std::string make = fs.make;
            make.replace(make.find("%s"), 2, "'" + file + "'");
            DaTesting::Run(make + " >/dev/null 2>&1");
            // A file of a third of the file system, so that the used bar shows.
            const std::string data = box.File("data" + std::to_string(fs.number));
            DaTesting::Run("head -c " + std::to_string(fs.sectors * 512 / 3) +
                           " /dev/zero | tr '\\0' '\\377' > '" + data + "'");
            const std::string copy =
                fs.number == 1   ? "mcopy -i '" + file + "' '" + data + "' ::data"
                : fs.number == 5 ? "debugfs -w -R 'write " + data + " data' '" + file + "'"
                                 : "ntfscp -f '" + file + "' '" + data + "' data";
            DaTesting::Run(copy + " >/dev/null 2>&1");
            fs.freeBytes = fs.number == 1   ? DaProcessorTesting::FatFreeBytes(file)
                           : fs.number == 5 ? DaProcessorTesting::Ext2FreeBytes(file)
                                            : DaProcessorTesting::NtfsFreeBytes(file);
            DaTesting::Run("dd if='" + file + "' of='" + image + "' bs=512 seek=" +
                           std::to_string(fs.start) + " conv=notrunc status=none");
        }
    };
    return disk;
}

ImageDisk SecondDisk() {
    ImageDisk disk;
    disk.bytes = 16ull << 20;
    disk.script = "label: dos\nstart=2048, size=16384, type=83\n";
    return disk;
}

class DaGraphViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        FXQDaGraphDiskItem::resetDiskWidth();
        scope = std::make_unique<resizer::Testing::ServiceScope>();
        resizer::InstallContentService();
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
        images =
            std::make_unique<ImageComputer>(std::vector<ImageDisk>{FirstDisk(made), SecondDisk()});
    }
    void TearDown() override {
        images.reset();
        scope.reset();
    }

    std::vector<MadeFs> made = {
        {1, 2048, 65536, "mkfs.fat -F 16 -n FATLBL %s"},
        {5, 69632, 32768, "mke2fs -q -F -I 128 -t ext2 -b 1024 -L extlbl %s"},
        {6, 104448, 32768, "mkntfs -q -F -Q -L ntfslbl -p 104448 -H 255 -S 63 -s 512 %s"},
    };
    std::unique_ptr<resizer::Testing::ServiceScope> scope;
    std::unique_ptr<ImageComputer> images;
};

// Every block of both lines: the disk block first with the disk width, the spaces in disk order,
// the partitions weighing sfdisk's sizes, every rectangle as Python lays the line out; the colour
// bars in their kinds' colours and the used bars as wide as the tools' free space leaves.
TEST_F(DaGraphViewTest, BlocksAsPythonLaysThemOutAndAsTheToolsSeeTheDisks) {
    GraphFixture f;
    ASSERT_EQ(f.view->numGroups(), 2u);
    const int32_t lineH = f.view->lineHeight();
    std::map<uint64_t, uint64_t> sizes;
    for (const DaTesting::OracleEntry& p : DaTesting::SfdiskEntries(images->Image(1))) {
        sizes[p.start] = p.size;
    }
    for (const DaTesting::OracleEntry& p : DaTesting::SfdiskEntries(images->Image(2))) {
        sizes[p.start + (uint64_t{1} << 40)] = p.size;
    }
    int partitionsSeen = 0;
    for (size_t line = 0; line < 2; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        FXQBrowserViewGroup* group = f.view->groupAt(line);
        EXPECT_EQ(group->getY(), static_cast<int32_t>(line) * lineH);
        EXPECT_EQ(group->getHeight(), lineH);
        const std::vector<FXQDaGraphViewItem*> blocks = f.Blocks(line);
        ASSERT_GE(blocks.size(), 2u);
        auto* disk = dynamic_cast<FXQDaGraphDiskItem*>(blocks[0]);
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(disk->getX(), 0);
        EXPECT_EQ(disk->getWidth(), FXQDaGraphDiskItem::diskWidth());
        EXPECT_GE(FXQDaGraphDiskItem::diskWidth(), disk->getNeededWidth());
        std::vector<uint64_t> weights;
        uint64_t previous = 0;
        for (size_t i = 1; i < blocks.size(); ++i) {
            ASSERT_NE(dynamic_cast<FXQDaGraphHolderItem*>(blocks[i]), nullptr);
            const uint64_t start = StartOf(blocks[i]);
            EXPECT_GE(start, previous);
            previous = start;
            weights.push_back(blocks[i]->weight());
            if (FXQDaBrowser::isPartitionItem(blocks[i]->getItem())) {
                const uint64_t key = start + (line == 1 ? uint64_t{1} << 40 : 0);
                ASSERT_EQ(sizes.count(key), 1u) << start;
                EXPECT_EQ(blocks[i]->weight(), sizes.at(key)) << start;
                ++partitionsSeen;
            }
        }
        const int32_t remaining = group->getWidth() - disk->getWidth();
        const std::vector<int32_t> expected =
            PythonWidths(remaining, static_cast<int32_t>(blocks.size()), weights);
        ASSERT_EQ(expected.size(), weights.size());
        int32_t x = disk->getWidth();
        for (size_t i = 1; i < blocks.size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            EXPECT_EQ(blocks[i]->getX(), x);
            EXPECT_EQ(blocks[i]->getY(), 0);
            EXPECT_EQ(blocks[i]->getWidth(), expected[i - 1]);
            EXPECT_EQ(blocks[i]->getHeight(), lineH);
            x += expected[i - 1];
        }
        EXPECT_EQ(x, group->getWidth()) << "the last block takes the rest";
    }
    // The four partitions of disk 1 (the extended container is no block) and disk 2's one.
    EXPECT_EQ(partitionsSeen, 5);
    if (const char* keep = std::getenv("CORVALEN_KEEP_GRAPH")) {
        ASSERT_TRUE(f.screen.display.framebuffer.WritePng(keep));
    }

    // The pixels: the colour bar's middle, and the used bar's end.
    for (size_t line = 0; line < 2; ++line) {
        const int32_t lineY = f.view->groupAt(line)->getY();
        for (FXQDaGraphViewItem* block : f.Blocks(line)) {
            auto* holder = dynamic_cast<FXQDaGraphHolderItem*>(block);
            if (holder == nullptr) {
                continue;
            }
            const int32_t bx = holder->getX();
            const int32_t bw = holder->getWidth();
            SCOPED_TRACE("block at " + std::to_string(StartOf(holder)));
            EXPECT_EQ(f.Pixel(bx + bw / 2, lineY + 8),
                      Rgb(f.browser->getItemColor(holder->getItem())));
            const uint64_t start = StartOf(holder);
            for (const MadeFs& fs : made) {
                if (line != 0 || fs.start != start) {
                    continue;
                }
                const uint64_t freeSectors = fs.freeBytes / 512;
                const int32_t used = FXQDaGraphLayout::UsedWidth(bw, fs.sectors, freeSectors);
                ASSERT_GE(used, 2);
                ASSERT_LT(used, bw - 10);
                const int32_t rowY = lineY + 16 + (lineH - 22) / 2;
                EXPECT_TRUE(IsGrey(f.Pixel(bx + 3 + used - 1, rowY))) << fs.number;
                EXPECT_FALSE(IsGrey(f.Pixel(bx + 3 + used + 1, rowY))) << fs.number;
            }
        }
    }
}

// The disk width only grows: a rebuild keeps it, and a disk block never narrows.
TEST_F(DaGraphViewTest, TheDiskWidthOnlyGrows) {
    GraphFixture f;
    const int32_t first = FXQDaGraphDiskItem::diskWidth();
    ASSERT_GT(first, 0);
    for (size_t line = 0; line < f.view->numGroups(); ++line) {
        EXPECT_EQ(f.Blocks(line)[0]->getWidth(), first);
    }
    f.browser->scheduleUpdate(0xFFFFFFFF);
    f.Settle();
    EXPECT_EQ(FXQDaGraphDiskItem::diskWidth(), first);
    ASSERT_EQ(f.view->numGroups(), 2u);
    EXPECT_EQ(f.Blocks(1)[0]->getWidth(), first);
}

// A block is composed with the look its enabled state gives when its picture is made, and a
// re-exposure copies that picture: disabling an item changes its block's pixels, exposing the view
// again keeps them, composing the picture anew gives them again, enabling restores the first look.
TEST_F(DaGraphViewTest, ABlockKeepsTheLookItsEnabledStateGaveItsPicture) {
    GraphFixture f;
    const auto blockPixels = [&](size_t index) {
        FXQDaGraphViewItem* block = f.Blocks(0)[index];
        const int32_t top = f.view->groupAt(0)->getY();
        const std::vector<uint8_t> rgb = f.screen.display.framebuffer.Rgb();
        std::vector<uint8_t> pixels;
        for (int32_t y = top; y < top + block->getHeight(); ++y) {
            const size_t row = (static_cast<size_t>(y) * kScreenW + block->getX()) * 3;
            pixels.insert(pixels.end(), rgb.begin() + static_cast<std::ptrdiff_t>(row),
                          rgb.begin() + static_cast<std::ptrdiff_t>(row + block->getWidth() * 3));
        }
        return pixels;
    };
    const auto exposeAll = [&] {
        f.view->paintRegion(FXRectangle{0, 0, static_cast<int16_t>(f.view->getWidth()),
                                        static_cast<int16_t>(f.view->getHeight())});
        f.Settle();
    };
    const size_t index = 1;  // the first space of the first disk
    ASSERT_GT(f.Blocks(0).size(), index);
    const std::vector<uint8_t> enabled = blockPixels(index);
    const FXQBrowserItem* item = f.Blocks(0)[index]->getItem();
    ASSERT_TRUE(f.view->isEnabled(f.Blocks(0)[index]));
    f.browser->setItemEnabled(item, false, true);
    f.Settle();
    ASSERT_FALSE(f.view->isEnabled(f.Blocks(0)[index]));
    const std::vector<uint8_t> disabled = blockPixels(index);
    EXPECT_NE(disabled, enabled);
    exposeAll();
    EXPECT_EQ(blockPixels(index), disabled) << "a re-exposure copies the disabled picture";
    (void)f.view->handle(nullptr, FXSEL(SEL_DISPLAY_CHANGED, 0), nullptr);
    exposeAll();
    EXPECT_EQ(blockPixels(index), disabled) << "composed anew, still disabled";
    f.browser->setItemEnabled(f.Blocks(0)[index]->getItem(), true, true);
    f.Settle();
    EXPECT_EQ(blockPixels(index), enabled);
}

// Picking a colour in a legend well recolours every block of its kind in the same lines (no line
// rebuilt), and the other entry of the same index follows; the same colour again changes nothing.
TEST_F(DaGraphViewTest, ALegendChangeRecoloursTheBlocksInPlace) {
    GraphFixture f;
    auto* legend = new FXQDaColorControl(f.shell, f.browser.Get(), 0, 0);
    auto* twin = new FXQDaColorControl(f.shell, f.browser.Get(), 0, 0);
    legend->create();
    twin->create();
    legend->show();
    twin->show();
    EXPECT_TRUE(f.browser->hasView(legend));
    EXPECT_TRUE(legend->shown());
    EXPECT_EQ(Narrow(legend->getLabel()->getText()), "Primary");
    EXPECT_EQ(Narrow(FXQDaColorControl::legendText(4)), "&Dynamic Volume");
    const FXColor old = FXQDaBrowser::getKindColor(0);
    EXPECT_EQ(legend->getWell()->getRGBA(), old);
    std::vector<FXQBrowserViewGroup*> lines;
    std::vector<FXQDaGraphViewItem*> before;
    for (size_t line = 0; line < f.view->numGroups(); ++line) {
        lines.push_back(f.view->groupAt(line));
        for (FXQDaGraphViewItem* block : f.Blocks(line)) {
            before.push_back(block);
        }
    }
    const FXColor picked = 0xFF10A0F0;
    ASSERT_NE(picked, old);
    (void)legend->handle(legend->getWell(), FXSEL(SEL_COMMAND, FXQDaColorControl::ID_COLOR),
                         reinterpret_cast<void*>(static_cast<uintptr_t>(picked)));
    f.Settle();
    EXPECT_EQ(FXQDaBrowser::getKindColor(0), picked);
    EXPECT_EQ(twin->getWell()->getRGBA(), picked);
    EXPECT_EQ(legend->getWell()->getRGBA(), picked);
    ASSERT_EQ(f.view->numGroups(), lines.size());
    std::vector<FXQDaGraphViewItem*> after;
    int primaries = 0;
    for (size_t line = 0; line < f.view->numGroups(); ++line) {
        EXPECT_EQ(f.view->groupAt(line), lines[line]) << "no line rebuilt";
        const int32_t lineY = f.view->groupAt(line)->getY();
        for (FXQDaGraphViewItem* block : f.Blocks(line)) {
            after.push_back(block);
            EXPECT_EQ(block->getColor(), f.browser->getItemColor(block->getItem()));
            if (dynamic_cast<FXQDaGraphHolderItem*>(block) != nullptr &&
                f.browser->getItemColor(block->getItem()) == picked) {
                ++primaries;
                EXPECT_EQ(f.Pixel(block->getX() + block->getWidth() / 2, lineY + 8), Rgb(picked));
            }
        }
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(primaries, 3);  // the FAT16 and the FAT32 primaries, disk 2's partition
    // The same colour again: no refresh is asked for.
    int32_t pictures = 0;
    for (FXQDaGraphViewItem* block : after) {
        pictures += block->getCachedPicture() != nullptr ? 1 : 0;
    }
    (void)legend->handle(legend->getWell(), FXSEL(SEL_COMMAND, FXQDaColorControl::ID_COLOR),
                         reinterpret_cast<void*>(static_cast<uintptr_t>(picked)));
    int32_t kept = 0;
    for (FXQDaGraphViewItem* block : after) {
        kept += block->getCachedPicture() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(kept, pictures);
    FXQDaBrowser::setKindColor(0, old);
    f.Settle();
    delete legend;
    delete twin;
}

FXEvent Key(uint32_t code, uint32_t state = 0) {
    FXEvent e;
    e.type = SEL_KEY_PRESS;
    e.code = code;
    e.state = state;
    return e;
}

// The keys: right and left step along a line's spaces (the disk block is no stop), down and up
// between the lines; releases of left and right are taken; other keys are not. And the tips.
TEST_F(DaGraphViewTest, KeysStepThroughTheBlocksAndTheTipsNameThem) {
    GraphFixture f;
    const std::vector<FXQDaGraphViewItem*> line0 = f.Blocks(0);
    ASSERT_GE(line0.size(), 3u);
    f.view->selectItem(line0[1]->getItem(), 0, 0);
    f.Settle();
    ASSERT_NE(f.browser->getCurrentItem(), nullptr);
    struct Step {
        uint32_t code;
        size_t line, index;
    };
    const Step steps[] = {{0xFF53, 0, 2}, {0x7F98, 0, 3}, {0xFF51, 0, 2}, {0x7F96, 0, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        FXEvent e = Key(s.code);
        EXPECT_EQ(f.view->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &e), 1);
        f.Settle();
        ASSERT_NE(f.browser->getCurrentItem(), nullptr);
        EXPECT_TRUE(f.browser->getCurrentItem()->isEqual(f.Blocks(s.line)[s.index]->getItem()));
    }
    FXEvent down = Key(0xFF54);
    EXPECT_EQ(f.view->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &down), 1);
    f.Settle();
    ASSERT_NE(f.browser->getCurrentItem(), nullptr);
    EXPECT_TRUE(f.browser->getCurrentItem()->isEqual(f.Blocks(1)[1]->getItem()));
    for (const uint32_t code : {0xFF51u, 0xFF53u, 0x7F96u, 0x7F98u}) {
        FXEvent e = Key(code);
        e.type = SEL_KEY_RELEASE;
        EXPECT_EQ(f.view->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &e), 1) << code;
    }
    FXEvent other = Key('a');
    EXPECT_EQ(f.view->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &other), 0);
    // Space with Ctrl does nothing; Insert without a command handler is not taken.
    FXEvent ctrlSpace = Key(0x20, 0x4);
    EXPECT_EQ(f.view->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &ctrlSpace), 0);
    FXEvent insert = Key(0xFF63);
    EXPECT_EQ(f.view->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &insert), 0);

    // Tips: the disk's number and size, a partition's label, type and size.
    auto* disk = dynamic_cast<FXQDaGraphDiskItem*>(line0[0]);
    ASSERT_NE(disk, nullptr);
    const std::string diskTip = Narrow(disk->tipText());
    EXPECT_EQ(diskTip.rfind("Disk 1\nTotal Size: ", 0), 0u) << diskTip;
    for (FXQDaGraphViewItem* block : line0) {
        if (StartOf(block) != 69632) {
            continue;
        }
        const std::string tip = Narrow(block->tipText());
        EXPECT_EQ(tip.rfind("extlbl\n", 0), 0u) << tip;
        const auto* da = dynamic_cast<const FXQDaBrowserItem*>(block->getItem());
        FXString type, size;
        ASSERT_TRUE(da->getText(5, type));
        ASSERT_TRUE(da->getText(8, size));
        EXPECT_EQ(tip, "extlbl\n" + Narrow(type) + " " + Narrow(size));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
