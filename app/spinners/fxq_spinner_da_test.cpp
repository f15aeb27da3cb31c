// The layer-bound spinners over an open create edit of the layer's emulated computer on sfdisk
// images (512-byte sectors, and 4096-byte sectors through a loop device, on a 3 TiB disk too):
// limits from the layer's size range times the sector size, the step one cylinder of
// `sfdisk --show-geometry`, the three values filling the free area, and the values set through
// the spinners and executed equal to the partition `sfdisk -d` shows.
#include "app/spinners/fxq_spinner_da.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/spinners/testing/create_edit.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_text_field.h"

namespace {
namespace CORVALEN_UNIT {

using AppSpinnersTesting::Device;
using AppSpinnersTesting::Disk;
using AppSpinnersTesting::DiskCase;
using AppSpinnersTesting::kDisks;
using AppSpinnersTesting::OpenEdit;
using DaProcessorTesting::ImageComputer;
using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr uint32_t kSizeOptions = FXQSPINNER_SIZE | FXQSPINNERDA_CYLINDER_STEP;

// The three spinners of a create page on a screen.
struct Spinners {
    Spinners() : screen(FramebufferMode::Standard(32, 320, 96)) {
        holder = screen.Child(0, 0, 320, 96);
        size = new FXQSpinnerDA(holder, 12, da::DA_OP_SIZE, da::DA_OP_FIT_SIZE, nullptr, 0,
                                kSizeOptions);
        before = new FXQSpinnerDAFreeBefore(holder, 12, nullptr, 0, FXQSPINNER_SIZE);
        after = new FXQSpinnerDAFreeAfter(holder, 12, nullptr, 0, FXQSPINNER_SIZE);
        for (FXQSpinnerDA* s : all()) {
            s->create();
        }
    }
    std::vector<FXQSpinnerDA*> all() const { return {size, before, after}; }
    void update() {
        for (FXQSpinnerDA* s : all()) {
            s->handle(&screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
        }
    }
    AppOnScreen screen;
    FXWindow* holder = nullptr;
    FXQSpinnerDA* size = nullptr;
    FXQSpinnerDA* before = nullptr;
    FXQSpinnerDA* after = nullptr;
};

TEST(FXQSpinnerDA, LimitsAndStepOfACreateEdit) {
    for (const DiskCase& c : kDisks) {
        SCOPED_TRACE(c.name);
        OpenEdit edit(c);
        if (c.sectorSize != 512 && edit.computer.Loop(1) == nullptr)
            GTEST_SKIP() << "no loop device";
        ASSERT_TRUE(edit.ready());
        Spinners s;
        s.update();
        const int64_t sector = c.sectorSize;
        EXPECT_EQ(da_get_value(da::DA_DISK_SECTOR_SIZE), c.sectorSize);
        // The bounds are the layer's limits in the measure of the size shown: a logical
        // partition's limits count the track of its boot record, which its size does not.
        const int64_t shift = edit.placed().primary ? 0 : static_cast<int64_t>(edit.placed().shift);
        EXPECT_EQ(s.size->minimum(),
                  (static_cast<int64_t>(da_get_value(da::DA_OP_MIN_SIZE)) - shift) * sector);
        EXPECT_EQ(s.size->maximum(),
                  (static_cast<int64_t>(da_get_value(da::DA_OP_MAX_SIZE)) - shift) * sector);
        EXPECT_GT(s.size->maximum(), s.size->minimum());
        EXPECT_GE(s.size->getValue(), s.size->minimum());
        EXPECT_LE(s.size->getValue(), s.size->maximum());
        const uint64_t cylinder = DaTesting::SfdiskCylinder(Device(edit.computer));
        for (FXQSpinnerDA* spinner : s.all()) {
            EXPECT_EQ(spinner->getStep(), static_cast<int64_t>(cylinder) * sector);
        }
        // The size shown is the resolved size in bytes, whole beyond 2^32; the three values
        // fill the free area.
        const da_placement& p = edit.placed();
        EXPECT_EQ(s.size->getValue(), static_cast<int64_t>(p.size) * sector);
        EXPECT_EQ(s.size->getDisplayValue(), static_cast<int64_t>(p.size));
        EXPECT_EQ(s.before->getValue() + s.size->getValue() + s.after->getValue(),
                  static_cast<int64_t>(p.area_size) * sector);
        if (c.bytes > (1ull << 33)) {
            EXPECT_GT(s.size->getValue(), int64_t{1} << 41);
        }
        // The first choice lies at the lowest start: at the minimum before, the maximum after.
        EXPECT_TRUE(s.before->atLow());
        EXPECT_EQ(s.before->getValue(), s.before->minimum());
        // The limits moved the start only for a moment.
        EXPECT_EQ(edit.placed().start, p.start);
        (void)da_set_value(da::DA_OP_END, 0);
    }
}

// The bounds of a spinner of another command, and a spinner with none.
TEST(FXQSpinnerDA, OtherCommandsHaveThePlainBoundsAndNoCommandDisables) {
    OpenEdit edit(kDisks[0]);
    ASSERT_TRUE(edit.ready());
    Spinners s;
    auto* other = new FXQSpinnerDA(s.holder, 12, 101, 197, nullptr, 0, FXQSPINNER_SIZE);
    auto* none = new FXQSpinnerDA(s.holder, 12, 0, da::DA_OP_FIT_SIZE, nullptr, 0, FXQSPINNER_SIZE);
    other->create();
    none->create();
    EXPECT_EQ(other->minimum(), 0);
    EXPECT_EQ(other->maximum(), 0x7FFFFFFF);
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(none->isEnabled());
    (void)da_set_value(da::DA_OP_END, 0);
}

TEST(FXQSpinnerDA, SizeTypedBeyondTheLimitsIsClamped) {
    OpenEdit edit(kDisks[0]);
    ASSERT_TRUE(edit.ready());
    Spinners s;
    s.update();
    const int64_t lowest = s.size->minimum();
    const int64_t highest = s.size->maximum();
    // Far beyond 32 bits of sectors: the largest size, not a wrapped one.
    // (The layer's size range counts a logical partition's boot-record track, the size shown
    // does not.)
    const int64_t track = static_cast<int64_t>(da_get_value(da::DA_DISK_SECTORS_PER_TRACK)) * 512;
    s.size->setValueText(u"9000 TB");
    EXPECT_EQ(da_get_value(da::DAV_OP_PARAM_120) * 512, static_cast<uint64_t>(highest));
    s.update();
    EXPECT_LE(s.size->getValue(), highest);
    EXPECT_GE(s.size->getValue(), highest - track);
    s.size->setValueInRange(-1);
    EXPECT_EQ(da_get_value(da::DAV_OP_PARAM_120) * 512, static_cast<uint64_t>(lowest));
    s.update();
    EXPECT_GE(s.size->getValue(), lowest - track);
    EXPECT_TRUE(s.size->atLow());
    EXPECT_TRUE(edit.ready());
    (void)da_set_value(da::DA_OP_END, 0);
}

// More free space before than the area leaves asks for the latest start at which the partition
// still ends in the area; the layer keeps the edit placed there.
TEST(FXQSpinnerDA, FreeBeforeBeyondTheAreaAsksForTheLatestStart) {
    OpenEdit edit(kDisks[0]);
    ASSERT_TRUE(edit.ready());
    Spinners s;
    s.size->setValueInRange(s.size->getStep() * 4);
    s.update();
    const da_placement area = edit.placed();
    s.before->setValueInRange(int64_t{1} << 60);
    EXPECT_EQ(da_manager().error_code, 0u);
    ASSERT_TRUE(edit.ready());
    EXPECT_GT(da_get_value(da::DA_OP_START_WANTED), area.area_start);
    EXPECT_LT(da_get_value(da::DA_OP_START_WANTED), area.area_start + area.area_size);
    s.update();
    EXPECT_TRUE(s.before->atHigh());
    EXPECT_LT(s.after->getValue(), s.after->getStep());
    const da_placement& p = edit.placed();
    EXPECT_GE(p.start, area.area_start);
    EXPECT_LE(p.start + p.size, area.area_start + area.area_size);
    (void)da_set_value(da::DA_OP_END, 0);
}

// A negative free space after is none: the partition moves to the latest start. More than the
// area holds asks for the area start, where the partition stays in the area, and the executed
// table shows it there.
TEST(FXQSpinnerDA, FreeAfterNegativeIsNoneAndBeyondTheAreaStaysInIt) {
    OpenEdit edit(kDisks[0], true);
    ASSERT_TRUE(edit.ready());
    Spinners s;
    // A smaller partition leaves room to move.
    s.size->setValueInRange(s.size->getStep() * 4);
    s.update();
    const da_placement area = edit.placed();
    s.after->setValueInRange(-5);
    EXPECT_EQ(da_manager().error_code, 0u);
    ASSERT_TRUE(edit.ready());
    EXPECT_GT(da_get_value(da::DA_OP_START_WANTED), area.area_start);
    s.update();
    EXPECT_LT(s.after->getValue(), s.after->getStep());
    EXPECT_TRUE(s.before->atHigh() || s.after->atLow());

    s.after->setValueInRange(int64_t{1} << 60);
    EXPECT_EQ(da_get_value(da::DA_OP_START_WANTED), area.area_start);
    ASSERT_TRUE(edit.ready());
    const da_placement placed = edit.placed();
    EXPECT_GE(placed.start, area.area_start);
    EXPECT_LE(placed.start + placed.size, area.area_start + area.area_size);
    (void)da_set_value(da::DA_OP_END, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const std::vector<DaTesting::OracleEntry> table =
        DaTesting::SfdiskEntries(edit.computer.Image(1));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].start, placed.start);
    EXPECT_EQ(table[1].size, placed.size);
}

// Values set through the spinners and executed: the table holds the partition at the start and
// with the size the spinners show.
TEST(FXQSpinnerDA, ExecutedValuesAreWhatSfdiskShows) {
    for (const DiskCase& c : kDisks) {
        SCOPED_TRACE(c.name);
        OpenEdit edit(c, true);
        if (c.sectorSize != 512 && edit.computer.Loop(1) == nullptr)
            GTEST_SKIP() << "no loop device";
        ASSERT_TRUE(edit.ready());
        Spinners s;
        s.update();
        const int64_t sector = c.sectorSize;
        const da_placement area = edit.placed();
        // Three cylinders of size, typed; two steps of free space before, by the arrows.
        const int64_t cylinder = s.size->getStep();
        s.size->setValueInRange(3 * cylinder);
        s.update();
        s.before->increment();
        s.update();
        s.before->increment();
        s.update();
        const int64_t shownBefore = s.before->getValue();
        const int64_t shownSize = s.size->getValue();
        // Whole cylinders apart; the layer's alignment and a logical partition's boot-record
        // track take their share.
        EXPECT_GE(shownBefore, 2 * cylinder);
        EXPECT_LE(shownBefore, 2 * cylinder + s.before->minimum());
        EXPECT_LE(shownSize, 3 * cylinder);
        EXPECT_GT(shownSize, 2 * cylinder);
        EXPECT_TRUE(edit.ready());
        EXPECT_EQ(shownBefore + shownSize + s.after->getValue(),
                  static_cast<int64_t>(area.area_size) * sector);
        (void)da_set_value(da::DA_OP_END, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        const std::vector<DaTesting::OracleEntry> table =
            DaTesting::SfdiskEntries(Device(edit.computer));
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(static_cast<int64_t>(table[1].start),
                  static_cast<int64_t>(area.area_start) + shownBefore / sector);
        EXPECT_EQ(static_cast<int64_t>(table[1].size), shownSize / sector);
    }
}

// The limit of the free space before is the gap the layer leaves at the earliest start; it
// follows the kind (a logical partition starts a track later) and is what a free space of 0
// shows.
TEST(FXQSpinnerDA, FreeBeforeMinimumFollowsTheKind) {
    OpenEdit edit(kDisks[0]);
    ASSERT_TRUE(edit.ready());
    Spinners s;
    s.size->setValueInRange(s.size->getStep() * 4);
    std::vector<int64_t> minima;
    for (const uint64_t primary : {0u, 1u}) {
        SCOPED_TRACE(primary);
        (void)da_set_value(da::DA_OP_PRIMARY, primary);
        ASSERT_TRUE(edit.ready());
        s.before->setValueInRange(s.before->getStep() * 3);
        s.update();
        const uint64_t start = edit.placed().start;
        minima.push_back(s.before->minimum());
        // Working out the limit left the partition where it was.
        EXPECT_EQ(edit.placed().start, start);
        s.before->setValueInRange(0);
        s.update();
        EXPECT_EQ(s.before->getValue(), minima.back());
        EXPECT_TRUE(s.before->atLow());
    }
    EXPECT_EQ(minima[0] - minima[1],
              static_cast<int64_t>(da_get_value(da::DA_DISK_SECTORS_PER_TRACK)) * 512);
    (void)da_set_value(da::DA_OP_END, 0);
}

// While the edit is not valid the text keeps what the user typed; only the flags follow.
TEST(FXQSpinnerDA, InvalidEditKeepsTheTypedText) {
    ImageComputer computer({Disk(kDisks[0])});
    Spinners s;
    s.size->getTextField()->setText(u"123 MB");
    s.update();
    EXPECT_EQ(std::u16string(s.size->getTextField()->getText().text()), u"123 MB");
    EXPECT_TRUE(s.size->atLow());
    EXPECT_TRUE(s.size->atHigh());
}

}  // namespace CORVALEN_UNIT
}  // namespace
