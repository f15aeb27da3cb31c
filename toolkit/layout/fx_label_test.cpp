// Labels and their word layout over the fixed 8-pixel face of the built font container: lines
// against `fold -s`, hard breaks and a final line feed, the fallback without a line-break
// iterator, single-line cutting with and without "...", path shortening, the sections and the
// hot key, the placement table, justification against icon position, and disabled text.
#include "toolkit/layout/fx_label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_word_layout.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr int kAdvance = 8;  // the fixed face ("Courier", the Sony 8x16 font)

FXFontDesc Fixed() {
    FXFontDesc desc;
    desc.setFace(FXString(u"courier"));
    desc.size = 140;
    desc.weight = 400;
    desc.slant = 1;
    desc.flags = 1;
    return desc;
}

std::string Narrow(const FXString& text, int32_t start, int32_t end) {
    std::string out;
    for (int32_t i = start; i < end; ++i) {
        out += static_cast<char>(text.text()[i]);
    }
    return out;
}

FXString Wide(const std::string& text) {
    std::u16string units(text.begin(), text.end());
    return FXString(units.c_str(), static_cast<int32_t>(units.size()));
}

class Labels : public ::testing::Test {
protected:
    Labels() : font(&screen.app, Fixed()) {
        font.create();
        EXPECT_EQ(font.getTextWidth(FXString(u"abc")), 3 * kAdvance);
    }
    // A created label of the size given, laid out.
    FXLabel* Make(const FXString& text, uint32_t options, int w, int h, FXIcon* icon = nullptr,
                  int pad = 0) {
        auto* label = new FXLabel(screen.root, text, icon, options, 0, 0, 0, 0, pad, pad, pad, pad);
        label->setFont(&font);
        label->create();
        label->position(0, 0, w, h);
        label->layout();
        return label;
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 200, 60)};
    FXFontDevice font;
    TestSupport::Sandbox box;
};

// Random texts of words shorter than the width break into the lines fold -s gives.
TEST_F(Labels, WordLayoutLinesEqualFold) {
    std::mt19937 random(82);
    int compared = 0;
    for (int n = 0; n < 60; ++n) {
        const int columns = 8 + static_cast<int>(random() % 20);
        std::string text;
        const int words = 1 + static_cast<int>(random() % 14);
        for (int w = 0; w < words; ++w) {
            if (w > 0) {
                text += ' ';
            }
            const int length = 1 + static_cast<int>(random() % (columns - 1));
            for (int i = 0; i < length; ++i) {
                text += static_cast<char>('a' + random() % 26);
            }
        }
        box.WriteFile("text", text);
        std::istringstream folded(TestSupport::ShellChecked(
            "fold -s -w " + std::to_string(columns) + " '" + box.File("text") + "'"));
        std::vector<std::string> want;
        for (std::string line; std::getline(folded, line);) {
            want.push_back(line);
        }
        FXWordLayout layout(&screen.app, &font);
        const FXString wide = Wide(text);
        layout.setText(wide);
        layout.layout(columns * kAdvance);
        std::vector<std::string> got;
        for (const auto& line : layout.lines()) {
            got.push_back(Narrow(wide, line.start, line.end));
        }
        EXPECT_EQ(got, want) << text << " at " << columns;
        ++compared;
    }
    EXPECT_EQ(compared, 60);
}

// Hard breaks end lines; a final line feed's line is stored once and an empty last line (at
// the text's end) follows it, so that the layout is as high as its paragraphs.
TEST_F(Labels, HardBreaksAndAFinalLineFeed) {
    const struct {
        const char* text;
        int columns;
        std::vector<std::string> lines;
        int paragraphs;
    } kCases[] = {
        {"one two\nthree", 20, {"one two", "three"}, 2},
        {"one two\nthree", 4, {"one ", "two", "three"}, 2},
        {"abc\n", 20, {"abc", ""}, 2},
        {"a\n\nb", 20, {"a", "", "b"}, 3},
        {"\n", 20, {"", ""}, 2},
        {"plain", 20, {"plain"}, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        FXWordLayout layout(&screen.app, &font);
        const FXString wide = Wide(c.text);
        layout.setText(wide);
        layout.layout(c.columns * kAdvance);
        std::vector<std::string> got;
        for (const auto& line : layout.lines()) {
            got.push_back(Narrow(wide, line.start, line.end));
            EXPECT_LE(line.end, wide.length());
        }
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(layout.paragraphs(), c.paragraphs);
        EXPECT_EQ(layout.getNaturalHeight(), c.paragraphs * font.getFontHeight());
        EXPECT_EQ(layout.getHeight(), static_cast<int>(c.lines.size()) * font.getFontHeight());
    }
    // The widest paragraph, the widest segment, and the height for a width, which keeps the
    // present lines.
    FXWordLayout layout(&screen.app, &font);
    layout.setText(FXString(u"aa bbbb\nc"));
    layout.layout(100 * kAdvance);
    EXPECT_EQ(layout.getMaxWidth(), 7 * kAdvance);
    EXPECT_EQ(layout.getMaxWordWidth(), 4 * kAdvance);
    EXPECT_EQ(layout.getHeightForWidth(4 * kAdvance), 3 * font.getFontHeight());
    EXPECT_EQ(layout.lines().size(), 2u);
}

// Without a line-break iterator the segments are the paragraphs of the new text, never those
// of an older, longer one.
TEST_F(Labels, NoIteratorMeansOneSegmentPerParagraph) {
    FXWordLayout layout(nullptr, &font);
    layout.setText(FXString(u"a much longer text than the next"));
    layout.setText(FXString(u"ab\ncd"));
    ASSERT_EQ(layout.segments().size(), 2u);
    EXPECT_EQ(layout.segments()[0].end, 2);
    EXPECT_EQ(layout.segments()[1].start, 3);
    EXPECT_EQ(layout.segments()[1].end, 5);
    layout.layout(1000);
    EXPECT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(layout.getMaxWidth(), 2 * kAdvance);
}

// One line: a caption exactly as wide as the area shows whole; a pixel less cuts it, and with
// TEXT_ELLIPSIS room is kept for "...".
TEST_F(Labels, SingleLineCutting) {
    const struct {
        uint32_t style;
        int width;
        int visible;
        int textWidth;
        bool dots;
    } kCases[] = {
        {TEXT_NO_WRAP, 10 * kAdvance, 10, 10 * kAdvance, false},
        {TEXT_NO_WRAP, 10 * kAdvance - 1, 9, 9 * kAdvance, false},
        {TEXT_ELLIPSIS, 10 * kAdvance, 10, 10 * kAdvance, false},
        {TEXT_ELLIPSIS, 10 * kAdvance - 1, 6, 9 * kAdvance, true},
        {TEXT_ELLIPSIS, 2 * kAdvance, 0, 3 * kAdvance, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        FXLabel* label = Make(FXString(u"0123456789"), 0, c.width, 20);
        label->setTextStyle(c.style);
        label->layout();
        EXPECT_EQ(label->wordLayout(), nullptr);
        EXPECT_EQ(label->visibleLength(), c.visible);
        EXPECT_EQ(label->textWidth(), c.textWidth);
        EXPECT_EQ((label->getLabelState() & LABEL_ELLIPSIS_SHOWN) != 0, c.dots);
        delete label;
    }
    // A line feed brings the word layout back even with TEXT_NO_WRAP.
    FXLabel* label = Make(FXString(u"ab\ncd"), 0, 100, 40);
    label->setTextStyle(TEXT_NO_WRAP);
    EXPECT_NE(label->getLabelState() & LABEL_USE_WORD_LAYOUT, 0u);
    label->layout();
    EXPECT_EQ(label->textHeight(), 2 * font.getFontHeight());
    delete label;
}

// Five slashes: the last two components stay as the suffix, the prefixes up to the third,
// second and first slash are tried in turn, then the last component alone; the caption stays
// whole, and a label widened again shows the whole path.
TEST_F(Labels, PathShortening) {
    const FXString path(u"/alpha/beta/gamma/delta/omega");  // 29 code units
    const struct {
        int columns;
        const char16_t* shown;
    } kCases[] = {
        {29, u"/alpha/beta/gamma/delta/omega"},
        {28, u"/alpha/beta/.../delta/omega"},
        {25, u"/alpha/.../delta/omega"},
        {18, u"/.../delta/omega"},
        {12, u"/.../omega"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.columns);
        int32_t width = 0;
        EXPECT_EQ(fxshortenPath(path, &font, c.columns * kAdvance, width),
                  c.columns == 29 ? FXString(u"/alpha/beta/.../delta/omega") : FXString(c.shown));
        FXLabel* label = Make(path, 0, c.columns * kAdvance, 20);
        label->setTextStyle(TEXT_PATH_ELLIPSIS | TEXT_NO_WRAP);
        label->layout();
        EXPECT_EQ(label->getShownText(), FXString(c.shown));
        EXPECT_EQ(label->getText(), path);
        EXPECT_EQ(label->visibleLength(), FXString(c.shown).length());
        label->resize(40 * kAdvance, 20);
        label->layout();
        EXPECT_EQ(label->getShownText(), path);
        delete label;
    }
    // Fewer than three slashes: unchanged.
    int32_t width = 0;
    EXPECT_EQ(fxshortenPath(FXString(u"/usr/local"), &font, 8, width), FXString(u"/usr/local"));
    EXPECT_EQ(width, 10 * kAdvance);
}

TEST_F(Labels, SectionsAndHotKey) {
    const FXString text(u"&File\tOpen a file\tOpens a file from the disk");
    FXLabel* label = Make(text, 0, 100, 20);
    EXPECT_EQ(label->getText(), FXString(u"File"));
    EXPECT_EQ(label->getTipText(), FXString(u"Open a file"));
    EXPECT_EQ(label->getHelpText(), FXString(u"Opens a file from the disk"));
    EXPECT_EQ(label->getHotKey(), fxmnemonickey(text));
    EXPECT_NE(label->getHotKey(), 0u);
    EXPECT_EQ(label->getHotOffset(), 0);
    FXLabel* doubled = Make(FXString(u"&&File"), 0, 100, 20);
    EXPECT_EQ(doubled->getHotKey(), 0u);
    EXPECT_EQ(doubled->getHotOffset(), -1);
    // setText takes the caption only; the hot key follows the new text.
    label->setText(FXString(u"Sa&ve\tignored"));
    EXPECT_EQ(label->getText(), FXString(u"Save"));
    EXPECT_EQ(label->getTipText(), FXString(u"Open a file"));
    EXPECT_EQ(label->getHotOffset(), 2);
    // The string-value commands.
    FXString got;
    label->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETSTRINGVALUE), &got);
    EXPECT_EQ(got, FXString(u"Save"));
    FXString next(u"Next");
    label->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &next);
    EXPECT_EQ(label->getText(), FXString(u"Next"));
    delete label;
    delete doubled;
}

// Icon and text placed by the table: width 100 (L = 2, R = 98 with padding 2), height 40
// (T = 2, B = 38), a 12 x 10 icon and the text "abcd" (32 x 16).
TEST_F(Labels, PlacementTable) {
    std::string pixels(12 * 10 * 3, '\x40');
    auto* bytes = static_cast<uint8_t*>(std::malloc(pixels.size()));
    std::memcpy(bytes, pixels.data(), pixels.size());
    FXIcon icon(&screen.app, bytes, 0, IMAGE_OWNED | IMAGE_KEEP, 12, 10);
    const struct {
        uint32_t options;
        int ix, tx, iy, ty;
    } kCases[] = {
        {JUSTIFY_LEFT | ICON_BEFORE_TEXT, 2, 18, 15, 12},
        {JUSTIFY_LEFT | ICON_AFTER_TEXT, 38, 2, 15, 12},
        {JUSTIFY_LEFT, 2, 2, 15, 12},
        {JUSTIFY_RIGHT | ICON_BEFORE_TEXT, 50, 66, 15, 12},
        {JUSTIFY_RIGHT | ICON_AFTER_TEXT, 86, 50, 15, 12},
        {JUSTIFY_RIGHT, 86, 66, 15, 12},
        {JUSTIFY_LEFT | JUSTIFY_RIGHT | ICON_BEFORE_TEXT, 2, 66, 15, 12},
        {JUSTIFY_LEFT | JUSTIFY_RIGHT | ICON_AFTER_TEXT, 86, 2, 15, 12},
        {JUSTIFY_LEFT | JUSTIFY_RIGHT, 2, 2, 15, 12},
        {ICON_BEFORE_TEXT, 26, 42, 15, 12},
        {ICON_AFTER_TEXT, 62, 26, 15, 12},
        {0, 44, 34, 15, 12},
        {JUSTIFY_TOP | ICON_ABOVE_TEXT, 44, 34, 2, 12},
        {JUSTIFY_BOTTOM | ICON_BELOW_TEXT, 44, 34, 28, 12},
        {JUSTIFY_TOP | JUSTIFY_BOTTOM | ICON_ABOVE_TEXT, 44, 34, 2, 22},
        {ICON_ABOVE_TEXT, 44, 34, 7, 17},  // no gap between them vertically
        {ICON_BELOW_TEXT, 44, 34, 23, 7},
        {JUSTIFY_TOP, 44, 34, 2, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options);
        FXLabel* label = Make(FXString(u"abcd"), c.options, 100, 40, &icon, 2);
        EXPECT_EQ(label->iconX(), c.ix);
        EXPECT_EQ(label->textX(), c.tx);
        EXPECT_EQ(label->iconY(), c.iy);
        EXPECT_EQ(label->textY(), c.ty);
        delete label;
    }
    // No gap beside an empty caption.
    FXLabel* bare = Make(FXString(), ICON_BEFORE_TEXT, 100, 40, &icon, 2);
    EXPECT_EQ(bare->getDefaultWidth(), 12 + 4);
    FXLabel* both = Make(FXString(u"abcd"), ICON_BEFORE_TEXT, 100, 40, &icon, 2);
    EXPECT_EQ(both->getDefaultWidth(), 12 + 4 + 32 + 4);
    EXPECT_EQ(both->getDefaultHeight(), 16 + 4);
    delete bare;
    delete both;
}

TEST_F(Labels, JustifyRepaintsIconPositionRecalculates) {
    FXLabel* label = Make(FXString(u"abcd"), JUSTIFY_LEFT, 100, 40);
    label->clearFlags(FLAG_DIRTY | FLAG_RECALC);
    label->setJustify(JUSTIFY_RIGHT);
    EXPECT_EQ(label->getJustify(), JUSTIFY_RIGHT);
    EXPECT_EQ(label->flags() & (FLAG_DIRTY | FLAG_RECALC), 0u);
    label->setIconPosition(ICON_AFTER_TEXT);
    EXPECT_EQ(label->getIconPosition(), ICON_AFTER_TEXT);
    EXPECT_NE(label->flags() & FLAG_RECALC, 0u);
    EXPECT_NE(label->flags() & FLAG_DIRTY, 0u);
    delete label;
}

// Enabled, the glyphs are in the text colour; disabled, the same pixels are in the shadow
// colour, with no highlight pixel left (the highlight pass's cells were filled with the back
// colour under the shadow pass), and the rest is the back colour.
TEST_F(Labels, DisabledTextIsShadowOverAClearedBackground) {
    const FXColor kBack = 0xFF808080;
    std::vector<FXColor> pictures[2];
    for (const bool enabled : {true, false}) {
        FXLabel* label = Make(FXString(u"Hello"), JUSTIFY_LEFT | JUSTIFY_TOP, 60, 20);
        label->setBackColor(kBack);
        label->setTextColor(FXResourceRef(FXColor{0xFF0000FF}));
        label->setHiliteColor(0xFFFFFFFF);
        label->setShadowColor(0xFF00FF00);
        if (!enabled) {
            label->disable();
        }
        FXImage canvas(&screen.app, nullptr, 0, 60, 20);
        canvas.create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
        dc->setForeground(0xFF123456);
        dc->fillRectangle(0, 0, 60, 20);
        label->drawDefault(dc, FXRectangle{0, 0, 60, 20});
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 60; ++x) {
                pictures[enabled ? 0 : 1].push_back(dc->readPixel(x, y) | 0xFF000000u);
            }
        }
        FXPaintDevice::endAndDelete(dc);
        delete label;
    }
    int glyph = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        const FXColor on = pictures[0][i];
        const FXColor off = pictures[1][i];
        EXPECT_TRUE(on == kBack || on == 0xFF0000FF) << i;
        EXPECT_EQ(off, on == kBack ? kBack : 0xFF00FF00u) << i;
        glyph += on == 0xFF0000FF ? 1 : 0;
    }
    EXPECT_GT(glyph, 40);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Takes the focus; keeps the text the queries answer with.
class Focusable : public FXFrame {
public:
    explicit Focusable(FXWindow* parent) : FXFrame(parent, 0) {}
    bool canFocus() const override { return true; }
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND && FXSELID(selector) == ID_SETSTRINGVALUE) {
            answered = *static_cast<FXString*>(argument);
        }
        return 1;
    }
    FXString answered;
};

// The hot key moves the focus to the first enabled window that takes it after the label,
// inside a composite that follows it; the queries answer with the tip and help only while
// their flags are up.
TEST_F(Labels, HotKeyFocusAndQueries) {
    auto* label = Make(FXString(u"&Name\tThe tip\tThe help"), 0, 60, 20);
    auto* group = new FXComposite(screen.root, 0, 0, 0, 10, 10);
    auto* off = new Focusable(group);
    off->disable();
    auto* on = new Focusable(group);
    for (FXWindow* w :
         {static_cast<FXWindow*>(group), static_cast<FXWindow*>(off), static_cast<FXWindow*>(on)}) {
        w->show();
    }
    EXPECT_EQ(label->handle(label, FXSEL(SEL_KEY_PRESS, ID_HOTKEY), nullptr), 1);
    EXPECT_EQ(group->getFocusChild(), on);
    EXPECT_EQ(label->handle(label, FXSEL(SEL_KEY_RELEASE, ID_HOTKEY), nullptr), 1);

    label->clearFlags(FLAG_TIP | FLAG_HELP);
    EXPECT_EQ(label->handle(on, FXSEL(SEL_UPDATE, ID_QUERY_TIP), nullptr), 0);
    label->setFlags(FLAG_TIP | FLAG_HELP);
    EXPECT_EQ(label->handle(on, FXSEL(SEL_UPDATE, ID_QUERY_TIP), nullptr), 1);
    EXPECT_EQ(on->answered, FXString(u"The tip"));
    EXPECT_EQ(label->handle(on, FXSEL(SEL_UPDATE, ID_QUERY_HELP), nullptr), 1);
    EXPECT_EQ(on->answered, FXString(u"The help"));
    label->setTipText(FXString(u"Other"));
    EXPECT_EQ(label->flags() & FLAG_TIP, 0u);
    EXPECT_EQ(label->handle(on, FXSEL(SEL_UPDATE, ID_QUERY_TIP), nullptr), 0);
    delete group;
    delete label;
}

// The hot-key character is underlined one pixel below the baseline, under its own cell only;
// the hover underline spans the text.
TEST_F(Labels, Underlines) {
    const FXColor kBack = 0xFF808080;
    const auto underline = [&](FXLabel* label) {
        FXImage canvas(&screen.app, nullptr, 0, 80, 20);
        canvas.create();
        FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
        label->drawDefault(dc, FXRectangle{0, 0, 80, 20});
        std::string row;
        const int y = label->textY() + font.getFontAscent() + 1;
        for (int x = 0; x < 80; ++x) {
            row += (dc->readPixel(x, y) | 0xFF000000u) == kBack ? '.' : '#';
        }
        FXPaintDevice::endAndDelete(dc);
        return row;
    };
    FXLabel* label = Make(FXString(u"Fi&le"), JUSTIFY_LEFT | JUSTIFY_TOP, 80, 20);
    label->setBackColor(kBack);
    const std::string hot = underline(label);
    EXPECT_EQ(hot.substr(16, 8), "########");
    EXPECT_EQ(hot.substr(0, 16).find('#'), std::string::npos);
    EXPECT_EQ(hot.substr(24).find('#'), std::string::npos);
    delete label;
}

// An icon without alpha drawn by a label shows its pixels (its shape mask covers it), also with
// the opaque-blend option the label sets around drawing it.
TEST_F(Labels, IconWithoutAlphaShows) {
    const size_t bytes = 8 * 6 * 3;
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    for (size_t i = 0; i < bytes; i += 3) {
        pixels[i] = 0x20;
        pixels[i + 1] = 0xC0;
        pixels[i + 2] = 0x60;
    }
    FXIcon icon(&screen.app, pixels, 0, IMAGE_OWNED | IMAGE_KEEP, 8, 6);
    FXLabel* label = Make(FXString(), JUSTIFY_LEFT | JUSTIFY_TOP, 20, 10, &icon);
    label->setBackColor(0xFF000000);
    FXImage canvas(&screen.app, nullptr, 0, 20, 10);
    canvas.create();
    FXPaintDevice* dc = FXPaintDevice::beginDrawable(&canvas);
    label->drawDefault(dc, FXRectangle{0, 0, 20, 10});
    EXPECT_EQ(dc->readPixel(3, 3) | 0xFF000000u, fxrgb(0x20, 0xC0, 0x60));
    EXPECT_EQ(dc->readPixel(12, 3) | 0xFF000000u, 0xFF000000u);
    FXPaintDevice::endAndDelete(dc);
    delete label;
}

}  // namespace CORVALEN_UNIT
}  // namespace
