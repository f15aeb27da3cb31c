// The graphical resizer over an open create edit of the layer's emulated computer on sfdisk
// images: the track and the box follow the layer's placement (area, resolved start and size,
// size range), drags made with the scripted mouse go to the layer, and the executed table
// (`sfdisk --json`) shows the partition at the start and with the size the box shows, on a
// 3 TiB disk too (where a unit of the box is several sectors). Also the drag steps' own rules:
// a right edge dragged before the box start asks for one unit, a step the layer cannot place is
// sent but answered false without moving the box, and the release writes the start once more.
#include "app/graph/fxq_da_resizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/spinners/testing/create_edit.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using AppSpinnersTesting::DiskCase;
using AppSpinnersTesting::OpenEdit;
using WidgetlibTesting::QuelmarOnScreen;

constexpr int32_t kScreenW = 640;
constexpr int32_t kScreenH = 120;
constexpr uint32_t kGrips = FOLLOWBOX_LOWER_GRIP | FOLLOWBOX_UPPER_GRIP | FOLLOWBOX_MOVABLE;

// A resizer the width of the screen on a shell, its events coming from the scripted mouse.
class ResizerScreen {
public:
    ResizerScreen() : screen(Platform::FramebufferMode::Standard(32, kScreenW, kScreenH)) {
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, kScreenW, kScreenH);
        resizer = new FXQDaResizer(shell, nullptr, 0, kGrips);
        shell->create();
        shell->show();
        shell->position(0, 0, kScreenW, kScreenH);
        resizer->position(0, 0, kScreenW, resizer->getDefaultHeight());
        Settle();
    }
    ~ResizerScreen() {
        delete shell;
        screen.Settle();
    }
    ResizerScreen(const ResizerScreen&) = delete;
    ResizerScreen& operator=(const ResizerScreen&) = delete;

    void Settle() {
        for (int round = 0; round < 3; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    }
    void Run() {
        ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
    }
    int32_t Middle() const { return resizer->getHeight() / 2; }
    // The middle of a zone along the resizer's middle row (-1 when it has no pixel).
    int32_t ZoneX(int32_t zone) const {
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = 0; x < resizer->getWidth(); ++x) {
            if (resizer->hitTest(x, Middle()) == zone) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        return first < 0 ? -1 : (first + last) / 2;
    }
    // Hover at `from`, press the left button, move to `to` with it held, release.
    void Drag(int32_t from, int32_t to) {
        const auto run = [this] { Run(); };
        ToolkitTesting::StepPointerTo(*screen.display.mouse, run, from, Middle(), 0);
        ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
        Run();
        ASSERT_TRUE(resizer->isDragging());
        ToolkitTesting::StepPointerTo(*screen.display.mouse, run, to, Middle(),
                                      Platform::kMouseLeft);
        ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
        Run();
        EXPECT_FALSE(resizer->isDragging());
    }

    QuelmarOnScreen screen;
    FXShell* shell = nullptr;
    FXQDaResizer* resizer = nullptr;
};

// The box stands for the layer's placement, in units of sectorsPerUnit sectors.
void ExpectBoxFollowsTheLayer(const FXQDaResizer& r, const da_placement& p) {
    const uint64_t unit = r.getSectorsPerUnit();
    EXPECT_EQ(unit, FXQDaResizer::unitFor(p.area_size));
    EXPECT_LE(p.area_size / unit, FXQDaResizer::kMaxUnits);
    EXPECT_EQ(r.getTotal(), p.area_size / unit);
    EXPECT_EQ(r.getLower(), (p.start - p.area_start) / unit);
    EXPECT_EQ(r.getUpper(), r.getLower() + p.size / unit);
    // The limits in the box's measure: a logical partition's limits count the track of its
    // boot record before the box.
    const uint64_t shift = p.primary ? 0 : p.shift;
    EXPECT_EQ(r.getMinLength(), (da_get_value(da::DA_OP_MIN_SIZE) - shift) / unit);
    EXPECT_EQ(r.getMaxLength(), (da_get_value(da::DA_OP_MAX_SIZE) - shift) / unit);
}

// The disks of the spinners' tests, and a 10 TiB disk of 4096-byte sectors: its free area of
// more than 2^31 sectors is counted in units of two sectors.
std::vector<DiskCase> Disks() {
    std::vector<DiskCase> disks(std::begin(AppSpinnersTesting::kDisks),
                                std::end(AppSpinnersTesting::kDisks));
    disks.push_back({"10 TiB, 4096-byte sectors", 10ull << 40, 4096});
    return disks;
}

TEST(FXQDaResizer, DragsExecutedAreWhatSfdiskShows) {
    for (const DiskCase& c : Disks()) {
        SCOPED_TRACE(c.name);
        OpenEdit edit(c, true);
        if (edit.noLoop())
            GTEST_SKIP() << "no loop device";
        ASSERT_TRUE(edit.ready());
        ResizerScreen s;
        FXQDaResizer& r = *s.resizer;
        ASSERT_NE(r.getSpace(), nullptr);
        const da_placement first = edit.placed();
        ExpectBoxFollowsTheLayer(r, first);
        if (c.bytes / c.sectorSize > FXQDaResizer::kMaxUnits) {
            EXPECT_GT(r.getSectorsPerUnit(), 1u);
        }

        // The right edge dragged to about a third of the track: a smaller partition where it
        // was.
        const int32_t grip = s.ZoneX(FOLLOWBOX_ZONE_RIGHT_GRIP);
        ASSERT_GT(grip, 0);
        s.Drag(grip, r.getAreaX() + r.getScaleWidth() / 3);
        ASSERT_TRUE(edit.ready());
        const da_placement smaller = edit.placed();
        EXPECT_EQ(smaller.start, first.start);
        EXPECT_LT(smaller.size, first.size / 2);
        EXPECT_GT(smaller.size, first.size / 4);
        ExpectBoxFollowsTheLayer(r, smaller);

        // The box dragged to the right by a quarter of the track: the same size further on.
        const int32_t body = s.ZoneX(FOLLOWBOX_ZONE_BOX);
        ASSERT_GT(body, 0);
        s.Drag(body, body + r.getScaleWidth() / 4);
        ASSERT_TRUE(edit.ready());
        const da_placement moved = edit.placed();
        // A quarter of the area on, give or take the layer's alignment to whole cylinders
        // and a pixel's worth of sectors.
        const uint64_t cylinder =
            da_get_value(da::DAV_DISK_HEADS) * da_get_value(da::DA_DISK_SECTORS_PER_TRACK);
        const double pixel = static_cast<double>(first.area_size) / r.getScaleWidth();
        EXPECT_NEAR(static_cast<double>(moved.start - first.start),
                    static_cast<double>(first.area_size) / 4, cylinder + 2 * pixel);
        EXPECT_EQ(moved.size, smaller.size);
        ExpectBoxFollowsTheLayer(r, moved);

        // What the box shows, in sectors: whole when a unit is one sector, else within a unit.
        const uint64_t unit = r.getSectorsPerUnit();
        const uint64_t shownStart = moved.area_start + r.getLower() * unit;
        const uint64_t shownSize = (r.getUpper() - r.getLower()) * unit;
        EXPECT_LE(moved.start - shownStart, unit - 1);
        EXPECT_LE(moved.size - shownSize, unit - 1);

        (void)da_set_value(da::DA_OP_END, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        const std::vector<DaTesting::OracleEntry> table =
            DaTesting::SfdiskEntries(AppSpinnersTesting::Device(edit.computer));
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[1].start, moved.start);
        EXPECT_EQ(table[1].size, moved.size);
        if (unit == 1) {
            EXPECT_EQ(table[1].start, shownStart);
            EXPECT_EQ(table[1].size, shownSize);
        }
    }
}

TEST(FXQDaResizer, DragStepRules) {
    OpenEdit edit(AppSpinnersTesting::kDisks[0]);
    ASSERT_TRUE(edit.ready());
    ResizerScreen s;
    FXQDaResizer& r = *s.resizer;
    const uint64_t areaStart = edit.placed().area_start;
    const uint64_t total = r.getTotal();
    ASSERT_GT(total, 1000u);

    // The box in the middle of the track, then its right edge dragged to the track's start,
    // before the box: the size asked for is one unit, and the layer gives its smallest size.
    ASSERT_TRUE(r.setUpper(total / 4));
    ASSERT_TRUE(r.setLower(total / 2));
    const uint64_t middle = edit.placed().start;
    EXPECT_GT(middle, areaStart + total / 3);
    s.Drag(s.ZoneX(FOLLOWBOX_ZONE_RIGHT_GRIP), r.getAreaX());
    ASSERT_TRUE(edit.ready());
    EXPECT_EQ(da_get_value(da::DAV_OP_PARAM_120), r.getSectorsPerUnit());
    // The smallest size counts a logical partition's boot-record track, which the
    // partition's own size does not.
    EXPECT_LE(edit.placed().size, da_get_value(da::DA_OP_MIN_SIZE));
    EXPECT_GE(edit.placed().size + da_get_value(da::DA_DISK_SECTORS_PER_TRACK),
              da_get_value(da::DA_OP_MIN_SIZE));
    EXPECT_EQ(edit.placed().start, middle);
    ExpectBoxFollowsTheLayer(r, edit.placed());

    // A start beyond the area: sent to the layer, which cannot place it; the answer is false and
    // the box stays until the next valid step.
    const uint64_t lower = r.getLower();
    const uint64_t upper = r.getUpper();
    EXPECT_FALSE(r.setLower(total * 4));
    EXPECT_EQ(da_get_value(da::DA_OP_START_WANTED), areaStart + total * 4 * r.getSectorsPerUnit());
    EXPECT_EQ(da_get_value(da::DA_OP_VALID), 0u);
    EXPECT_EQ(r.getLower(), lower);
    EXPECT_EQ(r.getUpper(), upper);
    EXPECT_TRUE(r.setLower(total / 8));
    ASSERT_TRUE(edit.ready());
    ExpectBoxFollowsTheLayer(r, edit.placed());

    // The release writes the start from the box once more, whatever the layer was told last.
    const uint64_t boxStart = areaStart + r.getLower() * r.getSectorsPerUnit();
    const uint64_t placedStart = edit.placed().start;
    (void)da_set_value(da::DA_OP_START, areaStart + total / 2);
    ASSERT_NE(edit.placed().start, placedStart);
    EXPECT_TRUE(r.endDrag());
    EXPECT_EQ(da_get_value(da::DA_OP_START_WANTED), boxStart);
    EXPECT_EQ(edit.placed().start, placedStart);
    ExpectBoxFollowsTheLayer(r, edit.placed());
    (void)da_set_value(da::DA_OP_END, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
