// The layout's small operations: the code units that allow no break after them, the line
// feeds and blanks around elements in the plain-text export, the focus fill with its fill
// style, where one rectangle lies from another (a table of cases), a control's verb id and the
// embedded window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

using Layout = FXQTextLayout;
using Rect = Layout::PageRect;

TEST(FXQTextLayoutUtilities, NoBreakAfterLineEndsSeparatorsAndThePrivateMarks) {
    PageFixture page;
    const struct {
        char16_t unit;
        bool allowed;
    } kCases[] = {{u'\n', false},  {0x2028, false}, {0x200B, false}, {0xF801, false},
                  {0xF804, false}, {0xF808, false}, {0xF800, true},  {0xF809, true},
                  {u' ', true},    {u'a', true},    {u'\t', true},   {0x2029, true},
                  {0x200C, true}};
    for (const auto& c : kCases) {
        EXPECT_EQ(page.layout.isBreakAllowed(c.unit), c.allowed) << std::hex << int(c.unit);
    }
    // Every unit of the private range F801..F808 and nothing around it.
    int refused = 0;
    for (char32_t u = 0xF700; u < 0xF900; ++u) {
        refused += page.layout.isBreakAllowed(static_cast<char16_t>(u)) ? 0 : 1;
    }
    EXPECT_EQ(refused, 8);
}

TEST(FXQTextLayoutUtilities, LineFeedsAndBlanksAroundElements) {
    EXPECT_TRUE(Layout::endsWithNewline(FXString()));
    EXPECT_TRUE(Layout::endsWithNewline(FXString(u"a\n")));
    EXPECT_FALSE(Layout::endsWithNewline(FXString(u"a")));
    EXPECT_FALSE(Layout::endsWithNewline(FXString(u"\na")));
    const struct {
        const char16_t* before;
        uint32_t flags;
        const char* opened;  // after openBlock
        const char* closed;  // after openBlock then closeBlock
    } kCases[] = {
        {u"", Layout::kTable, "", ""},
        {u"", Layout::kTableLike, "", "\n"},
        {u"x", Layout::kTable, "x\n", "x\n"},
        {u"x", Layout::kTableLike, "x\n", "x\n\n"},
        {u"x\n", Layout::kTable, "x\n", "x\n"},
        {u"x", Layout::kParagraph, "x", "x\n"},
        {u"x", Layout::kRow, "x", "x\n"},
        {u"x", Layout::kCell, "x", "x "},
        {u"x", Layout::kCell | Layout::kParagraph, "x", "x \n"},
        {u"x", Layout::kHtml, "x", "x"},
        {u"", 0, "", ""},
    };
    for (const auto& c : kCases) {
        Layout::Block element;
        element.flags = c.flags;
        FXString text(c.before);
        FXString& same = Layout::openBlock(text, element);
        EXPECT_EQ(&same, &text);
        EXPECT_EQ(utf8(text), c.opened) << std::hex << c.flags;
        Layout::closeBlock(text, element);
        EXPECT_EQ(utf8(text), c.closed) << std::hex << c.flags;
    }
}

// A page's plain text goes through the same steps: a table on a line of its own, each cell
// followed by a blank, each row by a line feed.
TEST(FXQTextLayoutUtilities, PlainTextOfAPageUsesThem) {
    PageFixture page;
    page.layout.setText(
        FXString(u"lead<table><tr><td>a</td><td>b</td></tr>"
                 u"<tr><td>c</td></tr></table><p>tail</p>"));
    page.layout.layout(400, 0);
    EXPECT_EQ(utf8(page.layout.getText()), "lead\na b \nc \ntail");
}

TEST(FXQTextLayoutUtilities, RelativePositionTable) {
    PageFixture page;
    const struct {
        Rect a;
        Rect b;
        uint32_t bits;
    } kCases[] = {
        // Same centre, even when one is far larger; overlapping.
        {{10, 10, 10, 10}, {0, 0, 30, 30}, 16},
        {{0, 0, 30, 30}, {10, 10, 10, 10}, 16},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 16},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 16},
        // Empty rectangles with one centre.
        {{4, 4, 0, 0}, {4, 4, 0, 0}, 16},
        // Directly right and below: 2 | 1.
        {{20, 20, 10, 10}, {0, 0, 10, 10}, 3},
        {{0, 0, 10, 10}, {20, 20, 10, 10}, 12},
        {{20, 0, 10, 10}, {0, 0, 10, 10}, 2},
        {{0, 0, 10, 10}, {20, 0, 10, 10}, 4},
        {{0, 20, 10, 10}, {0, 0, 10, 10}, 1},
        {{0, 0, 10, 10}, {0, 20, 10, 10}, 8},
        {{20, 0, 10, 10}, {0, 20, 10, 10}, 2 | 8},
        // Touching edges do not overlap.
        {{10, 0, 10, 10}, {0, 0, 10, 10}, 2},
        // Centre to the right but the left edge not: no horizontal bit (a wide b around it).
        {{0, 40, 50, 10}, {0, 0, 10, 10}, 1},
        // Centre to the left but the right edge not.
        {{0, 40, 50, 10}, {40, 0, 10, 10}, 1},
        // Halves truncate toward zero: widths 3 and 2 at x 0 and 1 share the centre x 1.
        {{0, 20, 3, 4}, {1, 0, 2, 4}, 1},
        // Negative coordinates.
        {{-30, -30, 10, 10}, {0, 0, 10, 10}, 12},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(page.layout.relativePosition(c.a, c.b), c.bits)
            << c.a.x << "," << c.a.y << "," << c.a.w << "," << c.a.h << " / " << c.b.x << ","
            << c.b.y << "," << c.b.w << "," << c.b.h;
    }
    Layout::Block a;
    Layout::Block b;
    a.x = 20, a.y = 20, a.w = 10, a.h = 10;
    b.w = 10, b.h = 10;
    EXPECT_EQ(page.layout.relativePositionOf(&a, &b), 3u);
    EXPECT_EQ(page.layout.relativePositionOf(&b, &a), 12u);
    EXPECT_EQ(page.layout.relativePositionOf(nullptr, &a), 0u);
    EXPECT_EQ(page.layout.relativePositionOf(&a, nullptr), 0u);
}

// A device that records the fill style of every rectangle fill.
class StyleRecorder : public FXPaintDevice {
public:
    explicit StyleRecorder(FXImage* image) : FXPaintDevice(image, false) {}
    void fillRectangle(int32_t x, int32_t y, int32_t w, int32_t h) override {
        fills.push_back(std::to_string(getFillStyle()) + "@" + std::to_string(x) + "," +
                        std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h));
        FXPaintDevice::fillRectangle(x, y, w, h);
    }
    std::vector<std::string> fills;
};

TEST(FXQTextLayoutUtilities, FocusAreaFillsInTheForegroundAndKeepsTheFillStyle) {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 64, 48));
    Layout layout(nullptr, 0, &screen.app);
    FXImage image(&screen.app, nullptr, 0, 20, 20);
    image.create();
    StyleRecorder device(&image);
    ASSERT_TRUE(device.begin(FXRectangle{}));
    device.setForeground(0xFFFFFFFFu);
    device.fillRectangle(0, 0, 20, 20);
    device.setForeground(0xFF2040C0u);
    layout.drawFocusArea(FXRectangle{3, 4, 5, 6}, device);
    ASSERT_EQ(device.fills.size(), 2u);
    EXPECT_EQ(device.fills[1], "10@3,4,5,6");
    EXPECT_EQ(device.getFillStyle(), FILL_SOLID);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 4 && y < 10;
            EXPECT_EQ(device.readPixel(x, y) & 0xFFFFFFu, inside ? 0x2040C0u : 0xFFFFFFu)
                << x << "," << y;
        }
    }
    // Another fill style in force comes back afterwards.
    device.setFillStyle(FILL_OPAQUESTIPPLED);
    layout.drawFocusArea(FXRectangle{0, 0, 2, 2}, device);
    ASSERT_EQ(device.fills.size(), 3u);
    EXPECT_EQ(device.fills[2], "10@0,0,2,2");
    EXPECT_EQ(device.getFillStyle(), FILL_OPAQUESTIPPLED);
    device.setFillStyle(FILL_SOLID);
    device.end();
}

TEST(FXQTextLayoutUtilities, ControlVerbIdIsTheLayoutsVerbId) {
    PageFixture page;
    const int32_t id = controlVerbId(nullptr, page.layout, FXString(u"clone_bootable"));
    EXPECT_EQ(id, page.layout.getVerbId("clone_bootable"));
    EXPECT_EQ(controlVerbId(nullptr, page.layout, FXString(u"clone_bootable")), id);
    EXPECT_NE(controlVerbId(nullptr, page.layout, FXString(u"other")), id);
}

// A window that counts its creations.
class CountingWindow : public FXWindow {
public:
    CountingWindow(FXWindow* parent) : FXWindow(parent, 0) {}
    void create() override {
        ++created;
        FXWindow::create();
    }
    int created = 0;
};

TEST(FXQTextLayoutUtilities, EmbeddedWindowCreatedAtOnceOnlyWhenTheLayoutIs) {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 64, 48));
    Layout layout(nullptr, 0, &screen.app);
    auto* first = new CountingWindow(screen.root);
    auto* second = new CountingWindow(screen.root);
    layout.setEmbeddedWindow(first);
    EXPECT_EQ(layout.getEmbeddedWindow(), first);
    EXPECT_EQ(first->created, 0);  // the layout is not created
    layout.create();
    layout.setEmbeddedWindow(first);  // the same window: nothing
    EXPECT_EQ(first->created, 0);
    layout.setEmbeddedWindow(second);
    EXPECT_EQ(layout.getEmbeddedWindow(), second);
    EXPECT_EQ(second->created, 1);
    layout.setEmbeddedWindow(nullptr);
    EXPECT_EQ(layout.getEmbeddedWindow(), nullptr);
    layout.destroy();
    delete first;
    delete second;
}

TEST(FXQTextLayoutUtilities, AnchorIsTheActiveLink) {
    FixedFontLayout page(testApp(), 6);
    EXPECT_EQ(page.getAnchor(), nullptr);
    page.setText(utf16("<a verb='one'><p>one</p></a><p>after</p>"));
    page.layout(100, 0);
    const Layout::Block& link = page.root().children.front();
    EXPECT_TRUE(page.hover(link.x + 3, link.y + 3));
    ASSERT_NE(page.getActive(), nullptr);
    EXPECT_EQ(page.getAnchor(), page.getActive());
    page.setActive(nullptr);
    EXPECT_EQ(page.getAnchor(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
