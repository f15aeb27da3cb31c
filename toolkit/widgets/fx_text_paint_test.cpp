// What the text editor paints after an edit, a scroll and a lost selection, recorded row by row
// through the paint chain: an edit repaints only the rows it changed (nothing when it lies above
// or below the visible rows), a change reaching in from above only the rows down to its end,
// the screen after each of them equals a full repaint; drawTextRange draws the columns between
// two positions; detach lets the font go.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/fixed_font.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr int32_t kW = 200;

// One drawn row: the text row (not the table index), the window x range and the columns asked.
struct Drawn {
    int32_t row;
    int32_t left;
    int32_t right;
    int32_t firstCol;
    int32_t lastCol;
};

class RecordingText : public FXText {
public:
    using FXText::FXText;
    void drawTextRow(FXDC* dc, int32_t row, int32_t left, int32_t right, int32_t firstCol,
                     int32_t lastCol) override {
        drawn.push_back({getTopRow() + row, left, right, firstCol, lastCol});
        FXText::drawTextRow(dc, row, left, right, firstCol, lastCol);
    }
    std::set<int32_t> Rows() const {
        std::set<int32_t> rows;
        for (const Drawn& d : drawn) {
            rows.insert(d.row);
        }
        return rows;
    }
    // The visible-row table as it is, and as a full recount makes it.
    std::vector<int32_t> Table() const { return {visibleRows, visibleRows + nvisrows + 1}; }
    std::vector<int32_t> Recounted() {
        const std::vector<int32_t> kept = Table();
        keepPos = topPos;
        setFlags(FLAG_RECALC);
        recount();
        std::vector<int32_t> fresh = Table();
        return fresh;
    }
    std::vector<Drawn> drawn;
};

std::set<int32_t> Range(int32_t a, int32_t b) {
    std::set<int32_t> rows;
    for (int32_t r = a; r <= b; ++r) {
        rows.insert(r);
    }
    return rows;
}

class Painting : public ::testing::Test {
protected:
    Painting() { shell = ToolkitTesting::MakeTestShell(screen, 400, 300); }
    ~Painting() override { delete shell; }

    RecordingText* Make(uint32_t options, const std::u16string& s, int32_t x = 0) {
        auto* text =
            new RecordingText(shell, nullptr, 0, options | VSCROLLER_NEVER | HSCROLLER_NEVER);
        text->create();
        fh = text->getFont()->getFontHeight();
        kH = 10 * fh + 4;  // ten whole rows inside the margins of 2, and two pixels of an 11th
        text->position(x, 0, kW, kH);
        text->show();
        text->setText(FXString(s.data(), static_cast<int32_t>(s.size())));
        text->layout();
        Paint();
        return text;
    }
    // Runs the paint chain for what is marked, and forgets what was recorded.
    void Paint() { screen.PaintAll(); }
    std::string Shot(const std::string& name) {
        const std::string file = box.File(name + ".png");
        EXPECT_TRUE(screen.display.framebuffer.WritePng(file));
        return file;
    }
    // The screen equals a full repaint of the text at its present position.
    void ExpectFullRepaintLooksTheSame(FXText* text, const std::string& name) {
        const std::string shown = Shot(name + "-shown");
        FXPaintDevice* dc = FXPaintDevice::beginWindow(text);
        text->drawDefault(dc, FXRectangle(0, 0, kW, kH));
        FXPaintDevice::endAndDelete(dc);
        EXPECT_EQ(gr_testing::DifferentPixels(shown, Shot(name + "-full")), 0);
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 400, 300)};
    FXComposite* shell = nullptr;
    int32_t fh = 0;
    int32_t kH = 0;
    TestSupport::Sandbox box;
};

// 100 lines "line a".."line v" of seven units each.
std::u16string Lines(int n = 100) {
    std::u16string s;
    for (int i = 0; i < n; ++i) {
        s += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\n";
    }
    return s;
}

// With the view at row 50 (rows 50 to 59 shown whole, two pixels of 60), each edit repaints
// exactly the rows it changed on the screen, and the screen then equals a full repaint. A
// rectangle that ends on a row's top also draws that row (the last row is the rectangle's
// bottom divided by the row height), so a one-row repaint draws two.
TEST_F(Painting, EditsRepaintOnlyTheRowsTheyChange) {
    CORVALEN_REQUIRE_TOOL("compare");
    const struct {
        const char* name;
        int32_t pos;
        int32_t removed;
        std::u16string inserted;
        int32_t first, last;  // text rows repainted, after the edit; -1 for none
    } cases[] = {
        {"ten lines deleted above: nothing", 0, 70, u"", -1, -1},
        {"a line inserted above: nothing", 7, 0, u"new\n", -1, -1},
        {"below the visible rows: nothing", 7 * 80, 3, u"xyz", -1, -1},
        {"one letter inside row 53: that row", 7 * 53 + 2, 0, u"Q", 53, 54},
        {"a line feed inside row 53: from it to the bottom", 7 * 53 + 2, 0, u"\n", 53, 60},
        {"row 55 removed: from it to the bottom", 7 * 55, 7, u"", 55, 60},
        {"from row 45 into row 52 joined into one line: the top rows down to its end", 7 * 45,
         7 * 7 + 3, u"joined ", 43, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingText* text = Make(0, Lines());
        text->setPosition(0, -50 * fh);
        Paint();
        ASSERT_EQ(text->getTopRow(), 50);
        const std::string before = Shot("before");
        text->drawn.clear();
        text->replaceText(c.pos, c.removed,
                          FXString(c.inserted.data(), static_cast<int32_t>(c.inserted.size())));
        Paint();
        EXPECT_EQ(text->Rows(), c.first < 0 ? std::set<int32_t>{} : Range(c.first, c.last));
        if (c.first < 0) {
            EXPECT_EQ(gr_testing::DifferentPixels(before, Shot("after")), 0);
        }
        ExpectFullRepaintLooksTheSame(text, "edit");
        const std::vector<int32_t> table = text->Table();
        EXPECT_EQ(table, text->Recounted());
        delete text;
    }
}

// Wrapped rows: a change inside a row that rewraps the rest of its line repaints from that
// row down, and the view stays in step with a recount.
TEST_F(Painting, WrappedEditRepaintsFromItsRow) {
    CORVALEN_REQUIRE_TOOL("compare");
    std::u16string s;
    for (int i = 0; i < 30; ++i) {
        s += u"aaaa bbbb cccc dddd eeee ffff gggg hhhh\n";
    }
    RecordingText* text = Make(TEXT_WORDWRAP, s);
    Paint();
    const int32_t rows = text->getNumRows();
    ASSERT_GT(rows, 30);
    text->drawn.clear();
    // Into the first row: the words move along, the rows below stay.
    text->replaceText(2, 0, FXString(u"zz"));
    Paint();
    ASSERT_FALSE(text->Rows().empty());
    EXPECT_EQ(*text->Rows().begin(), 0);
    ExpectFullRepaintLooksTheSame(text, "wrapped");
    const std::vector<int32_t> table = text->Table();
    EXPECT_EQ(table, text->Recounted());
    delete text;
}

// Scrolling moves the kept rows in the table and finds only the new ones; the table equals a
// recount's and the screen a full repaint after each step, also for jumps past the table.
TEST_F(Painting, ScrollingKeepsTheTableInStep) {
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t options : {0u, TEXT_WORDWRAP}) {
        SCOPED_TRACE(options);
        std::u16string s;
        for (int i = 0; i < 60; ++i) {
            s += std::u16string(static_cast<size_t>(i % 50), u'x') + u" y\n";
        }
        RecordingText* text = Make(options, s);
        int step = 0;
        for (const int32_t row : {3, 5, 4, 1, 20, 17, 0, 12, 200, 190}) {
            SCOPED_TRACE(row);
            text->setPosition(0, -row * fh);
            Paint();
            const std::vector<int32_t> table = text->Table();
            EXPECT_EQ(table, text->Recounted());
            ExpectFullRepaintLooksTheSame(text, "scroll" + std::to_string(step++));
        }
        delete text;
    }
}

// updateRange repaints from one position to the other: inside a row only the columns between
// them, across rows those rows whole.
TEST_F(Painting, UpdateRangeRepaintsBetweenTwoPositions) {
    RecordingText* text = Make(0, Lines(20));
    text->drawn.clear();
    text->updateRange(7 * 2 + 4, 7 * 2 + 1);  // "line c": units 1 to 4
    Paint();
    EXPECT_EQ(text->Rows(), Range(2, 3));  // and the row its bottom touches
    ASSERT_FALSE(text->drawn.empty());
    FXFont* f = text->getFont();
    EXPECT_EQ(text->drawn.front().left, 3 + f->getTextWidth(u"l", 1));      // margin 3, one unit in
    EXPECT_EQ(text->drawn.front().right, 3 + f->getTextWidth(u"line", 4));  // up to unit 4
    text->drawn.clear();
    text->updateRange(7 * 3 + 5, 7 * 6 + 1);
    Paint();
    EXPECT_EQ(text->Rows(), Range(3, 7));
    text->drawn.clear();
    text->updateRange(7 * 30, 7 * 40);  // past the text: nothing
    Paint();
    EXPECT_TRUE(text->Rows().empty());
    delete text;
}

// When another window takes the primary selection, the former range is drawn again without
// its highlight.
TEST_F(Painting, LosingTheSelectionRepaintsIt) {
    CORVALEN_REQUIRE_TOOL("compare");
    RecordingText* text = Make(0, Lines(20));
    RecordingText* other = Make(0, Lines(3), kW);
    text->setAnchorPos(7 * 2 + 1);
    text->extendSelection(7 * 4 + 3);
    ASSERT_TRUE(text->hasSelection());
    Paint();
    const std::string selected = Shot("selected");
    text->drawn.clear();
    other->setAnchorPos(0);
    other->extendSelection(4);
    ASSERT_TRUE(other->hasSelection());
    Paint();
    EXPECT_EQ(text->Rows(), Range(2, 5));
    EXPECT_GT(gr_testing::DifferentPixels(selected, Shot("lost")), 0);
    ExpectFullRepaintLooksTheSame(text, "lost");
    delete other;
    delete text;
}

// drawTextRange: the first row from from's column, the rows between whole, the last row up to
// the unit before to; nothing outside the visible rows.
TEST_F(Painting, DrawTextRangeDrawsTheColumnsBetween) {
    RecordingText* text = Make(0, Lines(20));
    const auto range = [&](int32_t from, int32_t to) {
        text->drawn.clear();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(text);
        text->drawTextRange(dc, from, to);
        FXPaintDevice::endAndDelete(dc);
        std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
        for (const Drawn& d : text->drawn) {
            out.emplace_back(d.row, d.firstCol, d.lastCol);
        }
        return out;
    };
    using Rows = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
    constexpr int32_t kAll = 2147483647;
    EXPECT_EQ(range(7 + 2, 7 + 5), (Rows{{1, 2, 4}}));
    EXPECT_EQ(range(7 * 3 + 5, 7 * 5 + 2), (Rows{{3, 5, kAll}, {4, 0, kAll}, {5, 0, 1}}));
    EXPECT_EQ(range(7 * 5 + 2, 7 * 3 + 5), (Rows{{3, 5, kAll}, {4, 0, kAll}, {5, 0, 1}}));
    EXPECT_EQ(range(7 * 2, 7 * 3), (Rows{{2, 0, kAll}}));
    EXPECT_EQ(range(7 * 15, 7 * 18), Rows{});  // below the ten visible rows
    delete text;
}

// A measuring font that counts its detachments.
class CountingFont : public ToolkitTesting::FixedFont {
public:
    using FixedFont::FixedFont;
    void detach() override {
        ++detached;
        FixedFont::detach();
    }
    int detached = 0;
};

// Detaching lets the font go with the window; the update message of id 0 is answered.
TEST_F(Painting, DetachAndUpdate) {
    CountingFont font(&screen.app, 6, 10);
    auto* text = new RecordingText(shell, nullptr, 0, 0);
    text->setFont(&font);
    text->create();
    text->position(0, 0, 100, 50);
    EXPECT_EQ(text->handle(text, FXSEL(SEL_UPDATE, 0), nullptr), 1);
    text->detach();
    EXPECT_FALSE(text->isCreated());
    EXPECT_EQ(font.detached, 1);
    delete text;
}

}  // namespace CORVALEN_UNIT
}  // namespace
