// The follow box's values and drags: the clamps of both ends as a table, drags of the grips and
// the box through press, motion and release, one changed message per step that moves an end,
// the zones and their cursors, the int commands, and the box's place against Python's integer
// arithmetic for values up to 2^40.
#include "widgetlib/widgets/fxq_follow_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/oracle.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// With the lower grip or the movable box among the options, the commands read the lower end, so a
// box with kAll reports lower.
constexpr uint32_t kAll = FOLLOWBOX_LOWER_GRIP | FOLLOWBOX_UPPER_GRIP | FOLLOWBOX_MOVABLE;
constexpr uint32_t kSelector = 77;

// Records what the box tells it.
class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        seen.push_back({FXSELTYPE(selector), FXSELID(selector), argument});
        return 0;
    }
    struct Seen {
        uint32_t type;
        uint32_t id;
        void* argument;
    };
    // Counts a message when its type, its id and its null argument all match, so a changed message
    // that carried data would not count and the test's total would fall short.
    int changes() const {
        int n = 0;
        for (const Seen& s : seen) {
            n += s.type == SEL_CHANGED && s.id == kSelector && s.argument == nullptr ? 1 : 0;
        }
        return n;
    }
    std::vector<Seen> seen;
};

// A follow box whose values a test sets directly, and which records the value operations the
// drags call.
class Probe : public FXQFollowBox {
public:
    Probe(FXWindow* parent, FXObject* target, uint32_t options)
        : FXQFollowBox(parent, target, kSelector, options) {}
    // Writes the fields past setLower and setUpper, so no clamp runs and calls stays empty. A test
    // can thus start from a state that breaks the limits, such as a box 100 to 500 with a least
    // length of 4000. The layout at the end brings the pixel fields into line; without it a drag
    // would start from the old place.
    void put(uint64_t lower, uint64_t upper, uint64_t minLength, uint64_t maxLength,
             uint64_t total) {
        lower_ = lower;
        upper_ = upper;
        minLength_ = minLength;
        maxLength_ = maxLength;
        total_ = total;
        layout();
    }
    // The call is noted before it is passed on, with the value as asked for, so a request that is
    // clamped or changes nothing is on record too.
    bool setLower(uint64_t value) override {
        calls.push_back("setLower " + std::to_string(value));
        return FXQFollowBox::setLower(value);
    }
    bool setUpper(uint64_t value) override {
        calls.push_back("setUpper " + std::to_string(value));
        return FXQFollowBox::setUpper(value);
    }
    void setBoxLength(uint64_t length) override {
        calls.push_back("setBoxLength " + std::to_string(length));
    }
    std::vector<std::string> calls;
};

// 242 pixels without a border: margins 10, grips 6, the least box width 10, so the scale is 200
// pixels: 100 units a pixel for a total of 20000, value 0 at x = 16.
constexpr int32_t kWidth = 242;
constexpr int32_t kHeight = 40;

// A screen with one Probe that reports to target, driven by events passed straight to handle. The
// drag tests use its pixel arithmetic: with the starting values, a move of n pixels asks for a
// change of 100 * n units.
struct Fixture {
    explicit Fixture(uint32_t options, int32_t width = kWidth, uint32_t frame = 0)
        : screen(FramebufferMode::Standard(32, 320, 64)) {
        holder = screen.Child(0, 0, 320, 64);
        box = new Probe(holder, &target, options | frame);
        box->create();
        box->position(0, 0, width, kHeight);
        // Lays out at once, since the getters and hitTest read pixel fields that come from the
        // layout.
        box->layout();
    }
    // A new box in place of the first, on the same screen.
    void remake(uint32_t options) {
        // The old box goes first, so the two do not share the holder. The target stays, and with
        // it the messages it has seen; a frame or width given to the constructor is not carried
        // over.
        delete box;
        box = new Probe(holder, &target, options);
        box->create();
        box->position(0, 0, kWidth, kHeight);
        box->layout();
    }
    // The default y of 20 is half of kHeight, well inside the bar. Positions are narrowed to 16
    // bits, as the event stores them.
    FXEvent at(int32_t x, int32_t y = 20) {
        FXEvent event;
        event.win_x = static_cast<int16_t>(x);
        event.win_y = static_cast<int16_t>(y);
        return event;
    }
    void motion(int32_t x) {
        FXEvent event = at(x);
        box->handle(&screen.app, FXSEL(SEL_MOTION, 0), &event);
    }
    // Hovers at the press point, presses, moves through the points and releases at the last.
    void drag(int32_t from, const std::vector<int32_t>& through) {
        // The hover sets the zone that the press will drag, so it has to come before the press.
        motion(from);
        FXEvent press = at(from);
        box->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &press);
        for (const int32_t x : through) {
            motion(x);
        }
        // With no points to move through, the release falls where the press was, which makes the
        // drag a plain click.
        FXEvent release = at(through.empty() ? from : through.back());
        box->handle(&screen.app, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &release);
    }
    AppOnScreen screen;
    Target target;
    FXWindow* holder = nullptr;
    Probe* box = nullptr;
};

// The place follows from the starting values: 10000 * 200 / 20000 = 100 pixels after x = 16 gives
// 116, and the width is the least width 10 plus 50 pixels for the length of 5000. Without grips
// their 12 pixels go to the scale, so 242 - 20 - 10 = 212.
TEST(FXQFollowBox, StartsAsDescribedAndPlacesTheBox) {
    Fixture f(kAll);
    EXPECT_EQ(f.box->getLower(), 10000u);
    EXPECT_EQ(f.box->getUpper(), 15000u);
    EXPECT_EQ(f.box->getMinLength(), 4000u);
    EXPECT_EQ(f.box->getMaxLength(), 20000u);
    EXPECT_EQ(f.box->getTotal(), 20000u);
    EXPECT_EQ(f.box->getDefaultHeight(), 40);
    EXPECT_EQ(f.box->getAreaX(), 16);
    EXPECT_EQ(f.box->getScaleWidth(), 200);
    EXPECT_EQ(f.box->getBoxX(), 116);
    EXPECT_EQ(f.box->getBoxWidth(), 60);
    EXPECT_TRUE(f.box->getMoveCursor()->created());
    f.remake(0);
    EXPECT_EQ(f.box->getLeftGrip(), 0);
    EXPECT_EQ(f.box->getRightGrip(), 0);
    EXPECT_EQ(f.box->getScaleWidth(), 212);
}

TEST(FXQFollowBox, BothEndsKeepTheirLimitsAndStayInsideTheRange) {
    // The first five numbers are the state put in place unclamped; value then goes to one setter,
    // and changed is the result it must return.
    struct Case {
        const char* name;
        uint64_t lower, upper, minLength, maxLength, total;
        bool lowerEnd;  // setLower, else setUpper
        uint64_t value;
        bool changed;
        uint64_t wantLower, wantUpper;
    };
    // The limits apply to the length as seen from the other end. With upper 15000 and lengths 1000
    // to 3000, a lower of 2000 becomes 15000 - 3000 = 12000. Where a limit and the range disagree,
    // the range wins: 18000 + 4000 is past 20000, so upper stays at 20000 and the setter returns
    // false. The last row would fail if values were cut to 32 bits, as 2^40 would turn into 0.
    const Case cases[] = {
        {"lower above upper goes to upper - minLength", 10000, 15000, 4000, 20000, 20000, true,
         17000, true, 11000, 15000},
        {"lower too close to upper", 10000, 15000, 4000, 20000, 20000, true, 12000, true, 11000,
         15000},
        {"lower too far from upper", 10000, 15000, 1000, 3000, 20000, true, 2000, true, 12000,
         15000},
        {"lower inside the limits", 10000, 15000, 1000, 20000, 20000, true, 3000, true, 3000,
         15000},
        {"lower unchanged", 10000, 15000, 4000, 20000, 20000, true, 10000, false, 10000, 15000},
        {"minLength beyond upper: lower stops at 0", 100, 500, 4000, 20000, 20000, true, 300, true,
         0, 500},
        {"upper beyond total", 10000, 15000, 4000, 20000, 20000, false, 30000, true, 10000, 20000},
        {"upper below lower goes to lower + minLength", 10000, 15000, 4000, 20000, 20000, false,
         5000, true, 10000, 14000},
        {"upper too far from lower", 10000, 12000, 1000, 3000, 20000, false, 19000, true, 10000,
         13000},
        {"lower + minLength beyond total: upper stays at total", 18000, 20000, 4000, 20000, 20000,
         false, 19000, false, 18000, 20000},
        {"values beyond 32 bits", 1ull << 40, (1ull << 40) + 5000, 4000, 1ull << 41, 1ull << 42,
         false, (1ull << 41) + 7, true, 1ull << 40, (1ull << 41) + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each row, so no row starts from the values another left behind.
        Fixture f(kAll);
        f.box->put(c.lower, c.upper, c.minLength, c.maxLength, c.total);
        const bool changed = c.lowerEnd ? f.box->setLower(c.value) : f.box->setUpper(c.value);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(f.box->getLower(), c.wantLower);
        EXPECT_EQ(f.box->getUpper(), c.wantUpper);
        EXPECT_LE(f.box->getLower(), f.box->getUpper());
        EXPECT_LE(f.box->getUpper(), f.box->getTotal());
    }
}

TEST(FXQFollowBox, TheRangeRaisesTheTotalAndClampsTheBoxAgain) {
    Fixture f(kAll);
    f.box->put(100, 900, 100, 1000, 1000);
    // 5000 - 100 = 4900 is above the total of 1000, so the total grows to it.
    f.box->setRange(100, 5000);
    EXPECT_EQ(f.box->getTotal(), 4900u);
    // 5000 - 1000 = 4000 is below the total, which stays at 4900. The box 100 to 900 is now too
    // short: lower cannot be 1000 below 900 and stops at 0, then upper rises to 0 + 1000.
    f.box->setRange(1000, 5000);
    EXPECT_EQ(f.box->getLower(), 0u);
    EXPECT_EQ(f.box->getUpper(), 1000u);
    // A smaller total keeps the box inside it.
    f.box->put(3000, 4000, 100, 5000, 5000);
    f.box->setTotal(3500);
    EXPECT_EQ(f.box->getUpper(), 3500u);
    EXPECT_LE(f.box->getLower(), f.box->getUpper());
}

TEST(FXQFollowBox, DragsStopAtTheirLimits) {
    struct Case {
        const char* name;
        uint32_t options;
        int32_t from;
        std::vector<int32_t> through;
        uint64_t wantLower, wantUpper;
    };
    // A drag goes by the distance from the press point, not by the pointer's own place. From 112
    // to 60 is -52 pixels, so lower goes from 10000 to 4800; from 178 to 183 is 5 pixels, so upper
    // gains 500. The body dragged from 140 to 160 asks for 12000 and is held at 15000 - 4000 =
    // 11000.
    const Case cases[] = {
        // The right grip (176 ... 181) past the end stops at the total.
        {"right grip past the end", kAll, 178, {300, 400}, 10000, 20000},
        // The left grip (110 ... 115) to the right stops minLength below the upper end.
        {"left grip to the right", kAll, 112, {200, 300}, 11000, 15000},
        {"left grip to the left", kAll, 112, {60}, 4800, 15000},
        {"left grip past the start", kAll, 112, {0}, 0, 15000},
        {"right grip a little", kAll, 178, {183}, 10000, 15500},
        // The press itself moves no end.
        {"right grip pressed and released in place", kAll, 178, {178}, 10000, 15000},
        {"left grip pressed and released in place", kAll, 112, {112}, 10000, 15000},
        // The body moves the lower end only: the box grows or shrinks.
        {"box to the left", kAll, 140, {100}, 6000, 15000},
        {"box to the right", kAll, 140, {160}, 11000, 15000},
        // Zones the options do not allow drag nothing.
        {"box without its option",
         FOLLOWBOX_LOWER_GRIP | FOLLOWBOX_UPPER_GRIP,
         140,
         {100},
         10000,
         15000},
        {"a margin", kAll, 5, {100}, 10000, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.options);
        f.drag(c.from, c.through);
        EXPECT_EQ(f.box->getLower(), c.wantLower);
        EXPECT_EQ(f.box->getUpper(), c.wantUpper);
        // The release must end the drag and give back the pointer grab, also for rows where
        // nothing was dragged.
        EXPECT_FALSE(f.box->isDragging());
        EXPECT_FALSE(f.box->grabbed());
    }
}

TEST(FXQFollowBox, TheBoxBodyCallsOnlySetLower) {
    Fixture f(kAll);
    f.drag(140, {100, 120, 160});
    for (const std::string& call : f.box->calls) {
        // rfind with start 0 can match at the very beginning alone, so this is a prefix test.
        EXPECT_EQ(call.rfind("setLower ", 0), 0u) << call;
    }
    // The loop above would pass on an empty record, so this makes sure the drag reached the
    // setter.
    EXPECT_FALSE(f.box->calls.empty());
}

TEST(FXQFollowBox, ALeftGripDragReclampsTheUpperEndAndAsksForTheLength) {
    Fixture f(kAll);
    f.box->put(10000, 20000, 1000, 20000, 20000);
    // 38 pixels to the right ask for a lower end of 13800. The old length of 10000 would then end
    // at 23800, past the total, so setBoxLength gets what is left, 20000 - 13800 = 6200. The
    // comparison below also fixes the order: length first, then lower, then upper.
    f.drag(112, {150});
    EXPECT_EQ(f.box->getLower(), 13800u);
    // The box would need more room than is left above the new lower end.
    EXPECT_EQ(f.box->calls,
              (std::vector<std::string>{"setBoxLength 6200", "setLower 13800", "setUpper 20000"}));
}

TEST(FXQFollowBox, EachStepThatMovesAnEndSendsOneChangedMessage) {
    Fixture f(kAll);
    // 178 and 178 again move nothing, 180 and 400 move the upper end, 500 is beyond the end.
    f.drag(178, {178, 180, 180, 400, 500});
    // The two messages are for 15000 to 15200 and for 15200 to 20000; the repeated 180 and the
    // step to 500 leave upper as it was.
    EXPECT_EQ(f.target.changes(), 2);
    EXPECT_EQ(f.box->getUpper(), 20000u);
    EXPECT_NE(f.box->flags() & 0x8000u, 0u);
}

TEST(FXQFollowBox, WithoutPixelsForTheScaleADragChangesNothing) {
    // 30 pixels: the margins and the least box width take them all.
    Fixture f(kAll, 30);
    // Margins, grips and least width need 20 + 12 + 10 = 42 pixels, 12 more than the window has,
    // so no pixel is left to stand for a value.
    EXPECT_LE(f.box->getScaleWidth(), 0);
    f.box->put(10000, 15000, 4000, 20000, 20000);
    for (const int32_t from : {11, 14, 20}) {
        f.drag(from, {0, 5, 25, 29});
    }
    EXPECT_EQ(f.box->getLower(), 10000u);
    EXPECT_EQ(f.box->getUpper(), 15000u);
    EXPECT_EQ(f.target.changes(), 0);
}

// Checks both sides of the borders between zones, and points just outside the window.
TEST(FXQFollowBox, HitTestZones) {
    constexpr uint32_t kFramed = FRAME_DOUBLE_SUNKEN;
    struct Case {
        uint32_t frame;
        int32_t x, y, zone;
    };
    // Without a border: left margin up to 10, left grip 110-115, box 116-175, right grip
    // 176-181, right margin from 232. With a border of 2 (and 4 pixels more) every part moves right
    // by 2.
    const Case cases[] = {
        {0, 0, 20, 3},        {0, 10, 20, 3},       {0, 11, 20, 5},       {0, 109, 20, 5},
        {0, 110, 20, 0},      {0, 115, 20, 0},      {0, 116, 20, 2},      {0, 175, 20, 2},
        {0, 176, 20, 1},      {0, 181, 20, 1},      {0, 182, 20, 5},      {0, 231, 20, 5},
        {0, 232, 20, 4},      {0, 241, 20, 4},      {0, 242, 20, 5},      {0, 50, -1, 5},
        {0, 50, 40, 5},       {0x3000, 1, 20, 5},   {0x3000, 2, 20, 3},   {0x3000, 112, 20, 0},
        {0x3000, 117, 20, 0}, {0x3000, 118, 20, 2}, {0x3000, 177, 20, 2}, {0x3000, 178, 20, 1},
        {0x3000, 183, 20, 1}, {0x3000, 184, 20, 5}, {0x3000, 230, 20, 4}, {0x3000, 240, 20, 5},
    };
    for (const uint32_t frame : {0u, kFramed}) {
        // The framed box is 4 pixels wider, so its two borders of 2 leave the same 242 pixels
        // inside and the scale stays at 200.
        Fixture f(kAll, frame == 0 ? kWidth : kWidth + 4, frame);
        for (const Case& c : cases) {
            // A row runs in the pass whose frame value it names; one with a value in neither pass
            // would be skipped without a word.
            if (c.frame != frame) {
                continue;
            }
            EXPECT_EQ(f.box->hitTest(c.x, c.y), c.zone)
                << "frame " << frame << " at " << c.x << "," << c.y;
        }
    }
}

TEST(FXQFollowBox, TheZoneUnderThePointerChoosesTheCursors) {
    Fixture f(kAll);
    FXApp& app = f.screen.app;
    f.motion(112);
    EXPECT_EQ(f.box->getDragZone(), 0);
    EXPECT_EQ(f.box->getDefaultCursor(), app.getDefaultCursor(3));
    EXPECT_EQ(f.box->getDragCursor(), app.getDefaultCursor(3));
    f.motion(178);
    EXPECT_EQ(f.box->getDragZone(), 1);
    EXPECT_EQ(f.box->getDefaultCursor(), app.getDefaultCursor(3));
    f.motion(140);
    EXPECT_EQ(f.box->getDragZone(), 2);
    EXPECT_EQ(f.box->getDefaultCursor(), f.box->getMoveCursor());
    EXPECT_EQ(f.box->getDragCursor(), app.getDefaultCursor(7));
    f.motion(5);
    // hitTest reports the left margin at this point, but a margin cannot be dragged, so the drag
    // zone is none.
    EXPECT_EQ(f.box->getDragZone(), 5);
    EXPECT_EQ(f.box->getDefaultCursor(), app.getDefaultCursor(0));
    // Without their options the grips and the box are plain.
    f.remake(0);
    // Without grips the area starts at 10 and the scale is 212, so the box covers 116 to 178: here
    // 112 is free space, while 140 and 178 are on the box.
    for (const int32_t x : {112, 140, 178}) {
        f.motion(x);
        EXPECT_EQ(f.box->getDragZone(), 5) << x;
        EXPECT_EQ(f.box->getDefaultCursor(), app.getDefaultCursor(0)) << x;
    }
}

TEST(FXQFollowBox, ValueByTheOptionsThroughTheIntCommands) {
    struct Case {
        uint32_t options;
        int32_t value;
        uint64_t wantLower, wantUpper;
        int32_t readBack;
    };
    // With both grips and no movable box, or with no options, a set changes nothing, though the
    // value still reads as lower or upper. In the 14500 row lower is first held at 15000 - 1000 =
    // 14000, and upper then follows at 14000 + 5000 = 19000. If -5 were widened to an unsigned
    // value it would be huge, and lower would end at 14000 instead of 0.
    const Case cases[] = {
        {FOLLOWBOX_LOWER_GRIP, 8000, 8000, 15000, 8000},
        {FOLLOWBOX_MOVABLE, 8000, 8000, 13000, 8000},
        {FOLLOWBOX_MOVABLE, 12000, 12000, 17000, 12000},
        // The lower end keeps minLength below the upper end; the box keeps its length.
        {FOLLOWBOX_MOVABLE, 14500, 14000, 19000, 14000},
        {FOLLOWBOX_UPPER_GRIP, 18000, 10000, 18000, 18000},
        {0, 8000, 10000, 15000, 15000},
        {FOLLOWBOX_UPPER_GRIP | FOLLOWBOX_LOWER_GRIP, 8000, 10000, 15000, 10000},
        // A negative int is 0.
        {FOLLOWBOX_LOWER_GRIP, -5, 0, 15000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.options << std::dec << " " << c.value);
        Fixture f(c.options);
        f.box->put(10000, 15000, 1000, 20000, 20000);
        int32_t value = c.value;
        f.box->handle(&f.screen.app, FXSEL(SEL_COMMAND, 20), &value);
        EXPECT_EQ(f.box->getLower(), c.wantLower);
        EXPECT_EQ(f.box->getUpper(), c.wantUpper);
        // No row expects -1, so a get command that wrote nothing would show up.
        int32_t read = -1;
        f.box->handle(&f.screen.app, FXSEL(SEL_COMMAND, 25), &read);
        EXPECT_EQ(read, c.readBack);
    }
    Fixture f(kAll);
    int32_t range[2] = {500, 30000};
    f.box->handle(&f.screen.app, FXSEL(SEL_COMMAND, 23), range);
    EXPECT_EQ(f.box->getMinLength(), 500u);
    EXPECT_EQ(f.box->getMaxLength(), 30000u);
    // The total grows from 20000 to 30000 - 500.
    EXPECT_EQ(f.box->getTotal(), 29500u);
    int32_t read[2] = {0, 0};
    f.box->handle(&f.screen.app, FXSEL(SEL_COMMAND, 28), read);
    EXPECT_EQ(read[0], 500);
    EXPECT_EQ(read[1], 30000);
    // Values beyond an int read back as the largest int.
    f.box->put(1ull << 40, (1ull << 40) + 10, 0, 1ull << 41, 1ull << 41);
    f.box->handle(&f.screen.app, FXSEL(SEL_COMMAND, 25), read);
    EXPECT_EQ(read[0], INT32_MAX);
}

// The place of the box is found by dividing by the total, so a total of 0 must leave the old place
// as it is. The width changes to 200 so that a box placed anew would be likely to differ.
TEST(FXQFollowBox, ATotalOfZeroPlacesNoBox) {
    Fixture f(kAll);
    const int32_t x = f.box->getBoxX();
    const int32_t w = f.box->getBoxWidth();
    f.box->put(0, 0, 0, 0, 0);
    f.box->position(0, 0, 200, kHeight);
    f.box->layout();
    EXPECT_EQ(f.box->getBoxX(), x);
    EXPECT_EQ(f.box->getBoxWidth(), w);
    // Lets the app settle while the total is still 0, so that its pending work also runs in that
    // state.
    f.screen.Settle();
}

TEST(FXQFollowBox, ThePlaceOfTheBoxAgreesWithPython) {
    CORVALEN_REQUIRE_TOOL("python3");
    // A fixed seed, so a failing case comes back on the next run.
    std::mt19937_64 random(20261228);
    Fixture f(kAll);
    std::ostringstream input;
    std::vector<std::string> ours;
    for (int i = 0; i < 300; ++i) {
        // The total is at least 1, as both sides divide by it, and the two modulos below keep
        // lower <= upper <= total.
        const uint64_t total = 1 + random() % (1ull << 40);
        const uint64_t upper = random() % (total + 1);
        const uint64_t lower = random() % (upper + 1);
        // Fixed parts take 42 pixels, so a width of 43 or more leaves a scale of at least 1.
        const int32_t width = 43 + static_cast<int32_t>(random() % 2000);
        f.box->position(0, 0, width, kHeight);
        // Has to follow position, because its layout works out the scale for the new width that is
        // read below.
        f.box->put(lower, upper, 0, total, total);
        const int32_t areaX = f.box->getAreaX();
        const int32_t scale = f.box->getScaleWidth();
        input << lower << " " << upper << " " << total << " " << scale << " " << areaX << "\n";
        ours.push_back(std::to_string(f.box->getBoxX()) + " " +
                       std::to_string(f.box->getBoxWidth()));
    }
    // Each end is rounded down by itself and the width is their difference. For a box 1 to 2 of
    // total 3 at scale 200 the ends are 66 and 133, so the width is 10 + 67; scaling the length
    // alone would give 10 + 66. Scale and area start come from the box, so this checks the placing
    // and not those two.
    const std::vector<std::string> python =
        ToolkitTesting::OracleLines({"python3", "-c",
                                     "import sys\n"
                                     "for line in sys.stdin:\n"
                                     "    l, u, t, s, a = map(int, line.split())\n"
                                     "    print(l * s // t + a, 10 + u * s // t - l * s // t)\n"},
                                    input.str());
    EXPECT_EQ(ours, python);
}

}  // namespace CORVALEN_UNIT
}  // namespace
