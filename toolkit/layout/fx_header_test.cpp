// Headers: the item operations and their index checks (swapItems included) as tables, the
// place of items, default sizes, and divider drags and button presses through the scripted
// mouse, with and without tracking; the painting: items without text against the raised and
// sunken bands ImageMagick draws (AE 0), labels shortened with "...", sort arrows, and the
// font-based extent across the axis.
#include "toolkit/layout/fx_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "platform/hook_slot.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/testing/mdi_pictures.h"
#include "toolkit/window/fx_shell.h"

namespace {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;

[[noreturn]] void Throw(const char* message) {
    throw std::runtime_error(message);
}

FXString Wide(const char* text) {
    std::u16string units(text, text + std::char_traits<char>::length(text));
    return FXString(units.c_str());
}

struct HeaderScene {
    HeaderScene(AppOnScreen& screen, uint32_t options) : screen(screen) {
        GrSetCursor(nullptr);
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        header = new FXHeader(shell, target, 4, options);
        header->appendItem(Wide("one"), nullptr, 50);
        header->appendItem(Wide("two"), nullptr, 60);
        header->appendItem(Wide("three"), nullptr, 40);
        shell->create();
        shell->show();
        header->position(20, 20, 200, 20);
        screen.Settle();
        screen.log.clear();
    }
    ~HeaderScene() { delete shell; }
    // What the target heard of one type: the item indexes.
    std::vector<int> Heard(uint32_t type) const {
        std::vector<int> out;
        for (const Received& r : screen.log) {
            if (r.window == target && r.type == type) {
                out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(r.argument)));
            }
        }
        return out;
    }
    AppOnScreen& screen;
    ToolkitTesting::RecordingWindow* target;
    FXShell* shell;
    FXHeader* header;
};

// Changes the held buttons where the pointer is.
void Buttons(AppOnScreen& screen, uint32_t buttons) {
    ASSERT_TRUE(screen.mouse().SendPs2(buttons, 0, 0));
    screen.RunQueued();
}

FramebufferMode Screen() {
    return FramebufferMode::Standard(32, 320, 200);
}

// Dragging the divider after item 0 (at x 70 on the screen) right by 30 pixels in steps.
TEST(FXHeader, DividerDragWithAndWithoutTracking) {
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        AppOnScreen screen(Screen());
        HeaderScene s(screen, tracking ? HEADER_TRACKING : 0);
        screen.PointerTo(70, 30);
        Buttons(screen, Platform::kMouseLeft);
        int steps = 0;
        for (int x = 72; x <= 100; x += 4) {
            screen.PointerTo(x, 30, Platform::kMouseLeft);
            ++steps;
            EXPECT_EQ(s.header->getItemSize(0), tracking ? 50 + x - 70 : 50) << x;
        }
        EXPECT_EQ(s.Heard(SEL_CHANGED).size(), tracking ? static_cast<size_t>(steps) : 0u);
        Buttons(screen, 0);
        EXPECT_EQ(s.header->getItemSize(0), 80);
        EXPECT_EQ(s.header->getItemOffset(1), 80);
        EXPECT_EQ(s.Heard(SEL_CHANGED),
                  std::vector<int>(tracking ? static_cast<size_t>(steps) : 1u, 0));
        // Dragged to the left of the item's start: size 0, never negative.
        screen.log.clear();
        Buttons(screen, Platform::kMouseLeft);
        screen.PointerTo(5, 30, Platform::kMouseLeft);
        Buttons(screen, 0);
        EXPECT_EQ(s.header->getItemSize(0), 0);
        EXPECT_TRUE(s.Heard(SEL_COMMAND).empty());
    }
}

// Without tracking the divider band is drawn inverted across the whole parent, moved by
// drawing it again at the old place and at the new one, and erased at release: the parent's
// pixels outside the header come back as they were.
TEST(FXHeader, DividerBandLeavesTheParentAsItWas) {
    AppOnScreen screen(Screen());
    HeaderScene s(screen, 0);
    const auto rgb = [&] { return screen.display.framebuffer.Rgb(); };
    const auto pixel = [](const std::vector<uint8_t>& bytes, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
        return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 3);
    };
    // Everything of the shell but the header's own rectangle.
    const auto outside = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int differ = 0;
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool header = 20 <= x && x < 220 && 20 <= y && y < 40;
                differ += !header && pixel(a, x, y) != pixel(b, x, y) ? 1 : 0;
            }
        }
        return differ;
    };
    const std::vector<uint8_t> before = rgb();
    screen.PointerTo(70, 30);
    Buttons(screen, Platform::kMouseLeft);
    std::vector<uint8_t> shown = rgb();
    // The band: 2 pixels wide at the divider, the shell's whole height.
    EXPECT_EQ(outside(before, shown), 2 * 160);
    EXPECT_NE(pixel(shown, 70, 100), pixel(before, 70, 100));
    EXPECT_NE(pixel(shown, 71, 5), pixel(before, 71, 5));
    EXPECT_EQ(pixel(shown, 72, 100), pixel(before, 72, 100));
    screen.PointerTo(90, 30, Platform::kMouseLeft);
    shown = rgb();
    EXPECT_EQ(outside(before, shown), 2 * 160);
    EXPECT_EQ(pixel(shown, 70, 100), pixel(before, 70, 100));
    EXPECT_NE(pixel(shown, 90, 100), pixel(before, 90, 100));
    Buttons(screen, 0);
    EXPECT_EQ(s.header->getItemSize(0), 70);
    EXPECT_EQ(outside(before, rgb()), 0);
}

// A press on a button item and a release outside sends nothing; moving back before the
// release sends the command.
TEST(FXHeader, ButtonItemsSendCommands) {
    AppOnScreen screen(Screen());
    HeaderScene s(screen, HEADER_BUTTON);
    screen.PointerTo(100, 30);
    Buttons(screen, Platform::kMouseLeft);
    EXPECT_TRUE(s.header->pressed);
    EXPECT_EQ(s.header->active, 1);
    screen.PointerTo(100, 60, Platform::kMouseLeft);
    EXPECT_FALSE(s.header->pressed);
    Buttons(screen, 0);
    EXPECT_TRUE(s.Heard(SEL_COMMAND).empty());
    screen.PointerTo(100, 30);
    Buttons(screen, Platform::kMouseLeft);
    screen.PointerTo(100, 60, Platform::kMouseLeft);
    screen.PointerTo(100, 30, Platform::kMouseLeft);
    EXPECT_TRUE(s.header->pressed);
    Buttons(screen, 0);
    EXPECT_EQ(s.Heard(SEL_COMMAND), std::vector<int>{1});
    EXPECT_TRUE(s.Heard(SEL_CHANGED).empty());
}

TEST(FXHeader, ItemOperationsAndIndexChecks) {
    AppOnScreen screen(Screen());
    HeaderScene s(screen, 0);
    FXHeader* h = s.header;
    Platform::ScopedHook<FXFatalHandler> catcher(fxfatalhandlerslot(), &Throw);
    const struct {
        std::function<void()> call;
        const char* message;
    } misuse[] = {
        {[&] { h->swapItems(0, 3); }, "FXHeader::swapItems: index out of range.\n"},
        {[&] { h->swapItems(-1, 0); }, "FXHeader::swapItems: index out of range.\n"},
        {[&] { h->retrieveItem(3); }, "FXHeader::retrieveItem: index out of range.\n"},
        {[&] { h->insertItem(4, Wide("x")); }, "FXHeader::insertItem: index out of range.\n"},
        {[&] { h->insertItem(0, nullptr); }, "FXHeader::insertItem: item is NULL.\n"},
        {[&] { h->replaceItem(0, nullptr); }, "FXHeader::replaceItem: item is NULL.\n"},
        {[&] { h->removeItem(-1); }, "FXHeader::removeItem: index out of range.\n"},
        {[&] { h->setItemSize(5, 1); }, "FXHeader::setItemSize: index out of range.\n"},
        {[&] { h->getItemOffset(3); }, "FXHeader::getItemOffset: index out of range.\n"},
        {[&] { h->setArrowDir(3, 0); }, "FXHeader::setArrowDir: index out of range.\n"},
        {[&] { h->getItemData(-2); }, "FXHeader::getItemData: index out of range.\n"},
    };
    for (const auto& c : misuse) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    ASSERT_EQ(h->getNumItems(), 3);
    // swapItems exchanges and reports both indexes.
    h->swapItems(0, 2, true);
    EXPECT_EQ(h->getItemSize(0), 40);
    EXPECT_EQ(h->getItemSize(2), 50);
    EXPECT_EQ(s.Heard(SEL_CHANGED), (std::vector<int>{0, 2}));
    // replaceItem keeps the column's size.
    h->replaceItem(1, new FXHeaderItem(Wide("new"), nullptr, 999), true);
    EXPECT_EQ(h->getItemSize(1), 60);
    EXPECT_EQ(s.Heard(SEL_REPLACED), std::vector<int>{1});
    h->setItemSize(1, -5);
    EXPECT_EQ(h->getItemSize(1), 0);
    h->setItemSize(1, 60);
    // Places: 40, 60, 50 from the left padding; the offset leaves the padding out.
    const struct {
        int position;
        int index;
    } at[] = {{-1, -1}, {0, 0}, {39, 0}, {40, 1}, {99, 1}, {100, 2}, {149, 2}, {150, -1}};
    for (const auto& c : at) {
        EXPECT_EQ(h->getItemAt(c.position), c.index) << c.position;
    }
    EXPECT_EQ(h->getItemOffset(0), 0);
    EXPECT_EQ(h->getItemOffset(2), 100);
    EXPECT_EQ(h->getDefaultWidth(), 150);
    h->insertItem(0, Wide("first"), nullptr, -7, nullptr, true);
    EXPECT_EQ(h->getItemSize(0), 0);
    EXPECT_EQ(s.Heard(SEL_INSERTED), std::vector<int>{0});
    h->removeItem(0, true);
    h->clearItems(true);
    EXPECT_EQ(s.Heard(SEL_DELETED), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(h->getNumItems(), 0);
    EXPECT_EQ(h->getDefaultWidth(), 0);
    EXPECT_EQ(h->getDefaultHeight(), 0);
}

// ---- Painting ----

// The plain drawing: a theme that leaves the header to paint itself.
bool PlainTheme(AppOnScreen& screen) {
    return MdiTesting::UseTheme(screen, [](FXApp*) -> FXTheme* { return new FXTheme; });
}

// The pixel at (x, y) of the screen's RGB bytes as a colour value (red in the low byte).
FXColor PixelAt(const std::vector<uint8_t>& rgb, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
    return rgb[at] | (rgb[at + 1] << 8) | (rgb[at + 2] << 16);
}

FXColor Opaque(FXColor color) {
    return color & 0xFFFFFF;
}

std::string Band(bool sunken, FXColor hilite, FXColor shadow, int x, int y, int w, int h) {
    using gr_testing::FilledRectangle;
    const std::string topLeft = [&](FXColor c) {
        return FilledRectangle(c, x, y, w, 1) + FilledRectangle(c, x, y, 1, h);
    }(sunken ? shadow : hilite);
    const std::string bottomRight = [&](FXColor c) {
        return FilledRectangle(c, x, y + h - 1, w, 1) + FilledRectangle(c, x + w - 1, y, 1, h);
    }(sunken ? hilite : shadow);
    // The shadow goes first, the hilite takes the two corners they share.
    return sunken ? topLeft + bottomRight : bottomRight + topLeft;
}

// Items without text are their bands only: raised ones, the pressed button item sunken, and the
// room after the last item one raised band of its own; hidden room before the left padding
// is the back colour.
TEST(FXHeader, ItemsWithoutTextAgainstTheDrawnBands) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    struct Case {
        const char* name;
        int32_t pressed;  // item pressed, -1 for none
        int32_t padleft;
        int32_t items;
    };
    const Case cases[] = {
        {"plain", -1, 0, 3},
        {"pressed middle", 1, 0, 3},
        {"padded, first pressed", 0, 6, 3},
        {"no items", -1, 0, 0},
    };
    const int sizes[] = {50, 60, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(Screen());
        ASSERT_TRUE(PlainTheme(screen));
        GrSetCursor(nullptr);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        auto* header = new FXHeader(shell, nullptr, 0, HEADER_BUTTON, 0, 0, 0, 0, c.padleft);
        for (int i = 0; i < c.items; ++i) {
            header->appendItem(FXString(), nullptr, sizes[i]);
        }
        shell->create();
        shell->show();
        header->position(20, 20, 200, 20);
        screen.Settle();
        if (c.pressed >= 0) {
            // The pointer held down in the middle of the item.
            screen.PointerTo(
                20 + c.padleft + header->getItemOffset(c.pressed) + sizes[c.pressed] / 2, 30);
            Buttons(screen, Platform::kMouseLeft);
            ASSERT_EQ(header->active, c.pressed);
            ASSERT_TRUE(header->pressed);
        }
        screen.app.core()->refresh();
        screen.Settle();

        const FXColor hilite = header->getHiliteColor();
        const FXColor shadow = header->getShadowColor();
        std::string picture =
            " -size 200x20 xc:'" + gr_testing::MagickColor(header->getBackColor()) + "'";
        int at = c.padleft;
        for (int i = 0; i < c.items; ++i) {
            picture += Band(i == c.pressed, hilite, shadow, at, 0, sizes[i], 20);
            at += sizes[i];
        }
        picture += Band(false, hilite, shadow, at, 0, 200 - at, 20);
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        gr_testing::Convert(picture + " +antialias " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") +
                            "' -crop 200x20+20+20 +repage -alpha off " + files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        delete shell;
    }
}

// One horizontal header per caption, stacked on the screen, so that two captions can be
// compared as pictures.
struct CaptionScene {
    explicit CaptionScene(AppOnScreen& screen) : screen(screen) {
        EXPECT_TRUE(PlainTheme(screen));
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        shell->create();
        shell->show();
    }
    ~CaptionScene() { delete shell; }
    FXHeader* Add(const FXString& label, int32_t size, uint8_t arrow = 2) {
        auto* header = new FXHeader(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1);
        header->appendItem(label, nullptr, size);
        header->setArrowDir(0, arrow);
        header->create();
        header->position(10, 10 + 22 * static_cast<int>(headers.size()), 150, 20);
        header->show();
        headers.push_back(header);
        return header;
    }
    void Show() {
        screen.app.core()->refresh();
        screen.Settle();
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        rgb = screen.display.framebuffer.Rgb();
    }
    // The picture of the first `w` pixels of header i.
    std::string Crop(size_t i, int w) {
        const std::string name = files.File("crop" + std::to_string(i) + ".png");
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + std::to_string(w) +
                            "x20+10+" + std::to_string(10 + 22 * i) + " +repage -alpha off " +
                            name);
        return name;
    }
    AppOnScreen& screen;
    FXShell* shell;
    std::vector<FXHeader*> headers;
    TestSupport::Sandbox files;
    std::vector<uint8_t> rgb;
};

// A caption too long for its item shows the longest prefix that leaves room for "...", then
// the dots, exactly as the shortened caption would be drawn whole; narrower still only the
// first character, and nothing when even that does not fit.
TEST(FXHeader, LongCaptionsEndInDots) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(Screen());
    CaptionScene scene(screen);
    const FXString label = Wide("Partitions and volumes");
    const FXFont* font = scene.Add(label, 120)->getFont();
    const int32_t dots = font->getTextWidth(Wide("..."));
    const auto width = [&](const char* text) { return font->getTextWidth(Wide(text)); };
    ASSERT_GT(width("Partitions and volumes"), 120 - 4);
    // The item's room for text is its size less 4 (no border here); the cut is picked by
    // widths alone, whatever the glyphs look like.
    const std::string full = "Partitions and volumes";
    std::string prefix = full;
    while (!prefix.empty() && width(prefix.c_str()) + dots > 120 - 4) {
        prefix.pop_back();
    }
    ASSERT_FALSE(prefix.empty());
    scene.Add(Wide((prefix + "...").c_str()), 120);
    // Too narrow for "P..." but wide enough for "P"; then too narrow for "P".
    const int32_t one = width("P");
    const int32_t narrow = one + 4;
    scene.Add(label, narrow);
    scene.Add(Wide("P"), narrow);
    scene.Add(label, one + 4 - 1);
    scene.Add(FXString(), one + 4 - 1);
    scene.Show();
    EXPECT_EQ(gr_testing::DifferentPixels(scene.Crop(0, 150), scene.Crop(1, 150)), 0);
    EXPECT_EQ(gr_testing::DifferentPixels(scene.Crop(2, 150), scene.Crop(3, 150)), 0);
    EXPECT_EQ(gr_testing::DifferentPixels(scene.Crop(4, 150), scene.Crop(5, 150)), 0);
    // The text is really there: the caption's pixels hold the text colour, and none of them lie
    // past the item's room.
    const FXColor text = Opaque(scene.headers[0]->getTextColor());
    int inked = 0;
    int rightmost = -1;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 160; ++x) {
            if (PixelAt(scene.rgb, x, y) == text) {
                ++inked;
                rightmost = std::max(rightmost, x - 10);
            }
        }
    }
    EXPECT_GT(inked, 10);
    EXPECT_LT(rightmost, 120 - 2);
    EXPECT_GE(rightmost, 2 + width(prefix.c_str()));  // the dots' ink
}

// Sort arrows: a triangle of odd side (font height - 3), outlined, vertically centred, 8 pixels
// after the caption; up has its apex at the top and a hilite base, down its apex at the bottom
// and a shadow top side; the left edge is shadow, the right edge hilite. Without room, none.
TEST(FXHeader, SortArrows) {
    AppOnScreen screen(Screen());
    CaptionScene scene(screen);
    FXHeader* up = scene.Add(FXString(), 60, 1);
    scene.Add(FXString(), 60, 0);
    FXHeader* after = scene.Add(Wide("Size"), 80, 1);
    const int32_t s = (up->getFont()->getFontHeight() - 3) | 1;
    ASSERT_GE(s, 5);
    scene.Add(FXString(), s + 4, 1);  // room s: the arrow needs more
    scene.Show();
    const FXColor hilite = Opaque(up->getHiliteColor());
    const FXColor shadow = Opaque(up->getShadowColor());
    const FXColor back = Opaque(up->getBackColor());
    // Band: padding 1 above and below, no border: top = 1 + (18 - s) / 2.
    const auto check = [&](size_t i, int left, bool pointsUp) {
        SCOPED_TRACE(i);
        const int x0 = 10 + left;
        const int y0 = 10 + 22 * static_cast<int>(i);
        const int top = y0 + 1 + (18 - s) / 2;
        const int bottom = top + s - 1;
        const int middle = x0 + s / 2;
        EXPECT_EQ(PixelAt(scene.rgb, middle, pointsUp ? top : bottom), hilite);
        EXPECT_EQ(PixelAt(scene.rgb, middle, pointsUp ? top - 1 : bottom + 1), back);
        const int flat = pointsUp ? bottom : top;
        EXPECT_EQ(PixelAt(scene.rgb, x0 - 1, flat), back);
        EXPECT_EQ(PixelAt(scene.rgb, x0 + s, flat), back);
        for (int x = x0 + 1; x < x0 + s - 1; ++x) {
            EXPECT_EQ(PixelAt(scene.rgb, x, flat), pointsUp ? hilite : shadow) << x;
        }
        // Halfway up the sides: the outline only, the inside left in the back colour.
        const int row = (top + bottom) / 2;
        int first = -1;
        int last = -1;
        for (int x = x0; x < x0 + s; ++x) {
            if (PixelAt(scene.rgb, x, row) != back) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        ASSERT_GE(first, 0);
        EXPECT_EQ(PixelAt(scene.rgb, first, row), shadow);
        EXPECT_EQ(PixelAt(scene.rgb, last, row), hilite);
        EXPECT_EQ(PixelAt(scene.rgb, (first + last) / 2, row), back);
    };
    check(0, 2, true);
    check(1, 2, false);
    check(2, 2 + after->getFont()->getTextWidth(Wide("Size")) + 8, true);
    for (int y = 10 + 66 + 1; y < 10 + 66 + 19; ++y) {
        for (int x = 11; x < 10 + s + 4 - 1; ++x) {
            EXPECT_EQ(PixelAt(scene.rgb, x, y), back) << x << "," << y;
        }
    }
}

// Across the axis a header is as big as its largest item's natural extent: the font (or the
// icon) plus paddings and borders for horizontal ones, label width + 4 plus borders for
// vertical ones; no items give 0 x 0.
TEST(FXHeader, ExtentAcrossTheAxis) {
    AppOnScreen screen(Screen());
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
    struct Case {
        uint32_t options;
        int32_t padtop, padbottom;
        const char* labels[2];
    };
    const Case cases[] = {
        {0, 0, 0, {"a", "Wide caption"}},
        {FRAME_RAISED, 2, 3, {"a", "Wide caption"}},
        {FRAME_DOUBLE_SUNKEN, 1, 0, {"", "x"}},
        {HEADER_VERTICAL, 4, 4, {"a", "Wide caption"}},
        {HEADER_VERTICAL | FRAME_DOUBLE_RAISED, 0, 0, {"Wide caption", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto* header =
            new FXHeader(shell, nullptr, 0, c.options, 0, 0, 0, 0, 0, 0, c.padtop, c.padbottom);
        const FXFont* font = header->getFont();
        EXPECT_EQ(header->getDefaultWidth(), 0);
        EXPECT_EQ(header->getDefaultHeight(), 0);
        header->appendItem(Wide(c.labels[0]), nullptr, 30);
        header->appendItem(Wide(c.labels[1]), nullptr, 25);
        const int32_t b = header->getBorderWidth();
        if ((c.options & HEADER_VERTICAL) != 0) {
            EXPECT_EQ(header->getDefaultWidth(),
                      font->getTextWidth(Wide("Wide caption")) + 2 * b + 4);
            EXPECT_EQ(header->getDefaultHeight(), 55);
        } else {
            EXPECT_EQ(header->getDefaultWidth(), 55);
            EXPECT_EQ(header->getDefaultHeight(),
                      font->getFontHeight() + c.padtop + c.padbottom + 2 * b);
        }
        delete header;
    }
    delete shell;
}

}  // namespace
