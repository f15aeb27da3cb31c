// Icon items in a list over a scripted browser: the icon and text rectangles of a cell for
// every view style and alignment, natural widths and heights as the Part's numbers give them,
// the cell kinds the columns ask for (formatted cells take outside text quoted), and what a
// repeated text leaves alone.
#include "widgetlib/iconlist/fxq_icon_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

// Each char becomes one UTF-16 unit with no decoding, so this suits the ASCII literals of these
// tests; a multi-byte character would come out as several units.
FXString Wide(const std::string& text) {
    std::u16string units(text.begin(), text.end());
    return FXString(units.c_str());
}

bool Same(const FXRectangle& a, const FXRectangle& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Text for failure messages: R(2, 2, 16, 16) reads "2,2 16x16".
std::string Show(const FXRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// Brace initialization refuses to narrow an int, hence the explicit casts. Coordinates have to fit
// 16 signed bits; the cells here stay in the low hundreds.
FXRectangle R(int x, int y, int w, int h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

// A list of one folder with one item, and icons of the three sizes.
struct ItemScene {
    // screen and list are taken from f, so f has to stay declared before them. The item is added
    // under the folder's id, and showing that folder is what puts it into the list.
    ItemScene() : f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS), screen(f.screen), list(f.list) {
        const int folder = f.browser->add(0, true);
        f.browser->add(folder, false);
        // The icons carry no pixel data. Only their sizes matter here, because the tests compare
        // rectangles and pointers, not painting.
        small = std::make_unique<FXIcon>(&screen.app, nullptr, 0, IMAGE_OWNED, 16, 16);
        large = std::make_unique<FXIcon>(&screen.app, nullptr, 0, IMAGE_OWNED, 32, 32);
        huge = std::make_unique<FXIcon>(&screen.app, nullptr, 0, IMAGE_OWNED, 48, 48);
        f.Show(folder, FXQIconList::VIEW_LIST);
    }

    // Gives null for an empty list or an item of another class, so each test asserts the result
    // before using it.
    FXQIconItem* Item() const {
        auto it = list->begin();
        return it.atEnd() ? nullptr : dynamic_cast<FXQIconItem*>(*it);
    }
    // Slot 0 is the main icon; the list's updateItem puts overlays in the slots from 1 up. The
    // last argument is the size index that getIconSizeIndex answers: 0 for list and details, 1 for
    // icons, 2 for tiles and category.
    void Icons(FXQIconItem* item, int32_t key) {
        item->setIcon(key, 0, small.get(), 0);
        item->setIcon(key, 0, large.get(), 1);
        item->setIcon(key, 0, huge.get(), 2);
    }
    // Goes straight to the header and past the list's addColumn and initColumns, so the column has
    // exactly the flags and width given here. The result is the header index, not the key.
    int32_t AddColumn(int32_t key, uint32_t flags, int32_t width) {
        FXQIconList::Column column;
        column.key = key;
        column.flags = flags;
        column.defaultWidth = width;
        column.title = Wide("c" + std::to_string(key));
        list->getHeader()->appendColumn(column, false);
        return list->getHeader()->findColumn(key);
    }
    FXFont* Font() const { return list->getFont(); }
    int32_t Width(const std::string& text) const { return Font()->getTextWidth(Wide(text)); }

    IconListTesting::ListFixture f;
    WidgetlibTesting::QuelmarOnScreen& screen;
    FXQIconList* list;
    std::unique_ptr<FXIcon> small;
    std::unique_ptr<FXIcon> large;
    std::unique_ptr<FXIcon> huge;
};

// One item runs through the whole table. Each row sets the style, text and icons, lays out a
// single cell in a given rectangle and compares the icon and text rectangles it stored.
TEST(FXQIconItem, CellRectanglesPerStyleAndAlignment) {
    ItemScene scene;
    FXQIconItem* item = scene.Item();
    ASSERT_NE(item, nullptr);
    scene.AddColumn(5, COLUMN_CENTER, 120);
    scene.AddColumn(6, COLUMN_RIGHT, 120);
    // Expected values are built from measured font sizes, so the table holds whatever font the
    // machine supplies.
    const int32_t fh = scene.Font()->getFontHeight();
    const int32_t tw = scene.Width("Disk");
    const int32_t wide = scene.Width("A rather long partition label");
    struct Case {
        const char* name;
        int32_t style;
        int32_t key;
        bool icon;
        std::string text;
        FXRectangle cell;
        FXRectangle iconRect;
        FXRectangle textRect;
    };
    // Width left for text in a details cell without icon: the cell spans x 100 to 220 and keeps 2
    // pixels free on each side, so 116 remain from x 102. A text 30 wide would start at 102 + 43 =
    // 145 when centred and at 102 + 86 = 188 when flush right.
    const int32_t room = 100 + 120 - 102 - 2;
    // How the numbers arise: in a list cell the 16 pixel icon sits at x 2, and the text follows
    // after a gap of 2, at x 20. In icons style the 32 pixel icon is centred in 100, at x 34, with
    // the text below it at 2 + 32 + 2 = 36. Tiles and category leave a gap of 4 after the 48 pixel
    // icon, so text starts at x 54. Thumbnails leave both rectangles empty.
    const std::vector<Case> cases = {
        {"list with icon", 1, 0, true, "Disk", R(0, 0, 200, 20), R(2, 2, 16, 16),
         R(20, (20 - fh) / 2, tw, fh)},
        {"list without icon", 1, 0, false, "Disk", R(0, 0, 200, 24), R(0, 0, 0, 0),
         R(2, (24 - fh) / 2, tw, fh)},
        {"details centred", 2, 5, false, "Disk", R(100, 0, 120, 20), R(0, 0, 0, 0),
         R(102 + (room - tw) / 2, (20 - fh) / 2, tw, fh)},
        {"details right", 2, 6, false, "Disk", R(100, 0, 120, 20), R(0, 0, 0, 0),
         R(102 + room - tw, (20 - fh) / 2, tw, fh)},
        {"details right, too wide", 2, 6, false, "A rather long partition label",
         R(100, 0, 120, 20), R(0, 0, 0, 0), R(102, (20 - fh) / 2, 0, fh)},
        {"icons", 3, 0, true, "Disk", R(0, 0, 100, 80), R(34, 2, 32, 32),
         R(2 + (96 - tw) / 2, 36, tw, fh)},
        {"icons without icon", 3, 0, false, "Disk", R(0, 0, 100, 80), R(0, 0, 0, 0),
         R(2 + (96 - tw) / 2, 2, tw, fh)},
        {"tiles", 5, 0, true, "Disk", R(0, 0, 196, 52), R(2, 2, 48, 48),
         R(54, (52 - fh) / 2, tw, fh)},
        {"category", 6, 0, true, "Disk", R(0, 0, 196, 60), R(2, 6, 48, 48),
         R(54, (60 - fh) / 2, tw, fh)},
        {"thumbnails", 4, 0, true, "Disk", R(0, 0, 100, 100), R(0, 0, 0, 0), R(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        scene.list->setViewStyle(c.style, false);
        item->setText(c.key, Wide(c.text));
        // Null is set on purpose where a row wants no icon: the item is shared, and the icons of
        // the row before would otherwise still be there.
        item->setIcon(c.key, 0, c.icon ? scene.small.get() : nullptr, 0);
        item->setIcon(c.key, 0, c.icon ? scene.large.get() : nullptr, 1);
        item->setIcon(c.key, 0, c.icon ? scene.huge.get() : nullptr, 2);
        item->layoutCell(c.key, c.cell);
        const FXQIconItem::Cell* cell = item->findCell(c.key);
        ASSERT_NE(cell, nullptr) << c.name;
        FXRectangle text = c.textRect;
        // tw was measured before the style changed, so the width is taken again with the font the
        // list has now. The x needs no change, since text in these styles starts at a fixed
        // distance from the icon.
        if (c.style >= 5 && c.textRect.w > 0) {
            // The tile and category styles' own font (bold in the category style).
            const int32_t own = scene.Width(c.text);
            text.w = static_cast<int16_t>(own);
        }
        // Where the text is cut depends on the font, so this row's x and width are only checked
        // against bounds. They are then copied into the expectation, which leaves the comparison
        // below to check y and height.
        if (std::string(c.name) == "details right, too wide") {
            // Never left of x: the cut text keeps to the room, flush right within it.
            EXPECT_GT(cell->textRect.w, 0) << c.name;
            EXPECT_LT(cell->textRect.w, wide) << c.name;
            EXPECT_GE(cell->textRect.x, 102) << c.name;
            EXPECT_LE(cell->textRect.x + cell->textRect.w, 102 + room) << c.name;
            // The right edge may fall short of 218 by at most the width of a "W", the space a
            // character that no longer fitted can leave.
            EXPECT_GE(cell->textRect.x + cell->textRect.w, 102 + room - scene.Width("W")) << c.name;
            text.x = cell->textRect.x;
            text.w = cell->textRect.w;
        }
        EXPECT_TRUE(Same(cell->iconRect, c.iconRect))
            << c.name << ": icon " << Show(cell->iconRect) << " want " << Show(c.iconRect);
        EXPECT_TRUE(Same(cell->textRect, text))
            << c.name << ": text " << Show(cell->textRect) << " want " << Show(text);
    }
    // The check column's icon is one frame of the check picture.
    scene.list->setViewStyle(2, false);
    FXImage* check = scene.list->getCheckImage();
    ASSERT_NE(check, nullptr);
    item->layoutCell(ICONITEM_CHECK_KEY, R(0, 0, 30, 20));
    // The picture stacks 12 frames, so one frame is a twelfth of its height. It is centred in the
    // 20 pixel cell: a frame 16 high would sit at y 2.
    const int32_t frame = check->getHeight() / 12;
    EXPECT_TRUE(Same(item->findCell(ICONITEM_CHECK_KEY)->iconRect,
                     R(2, (20 - frame) / 2, check->getWidth(), frame)));
}

TEST(FXQIconItem, TextRectanglesOfTheEditor) {
    ItemScene scene;
    FXQIconItem* item = scene.Item();
    ASSERT_NE(item, nullptr);
    item->setText(0, Wide("Disk"));
    scene.Icons(item, 0);
    const int32_t fh = scene.Font()->getFontHeight();
    item->position(0, 0, 200, 24);
    scene.list->setViewStyle(1, false);
    item->layoutCell(0, R(0, 0, 200, 24));
    // The editor's rectangle starts where the text does but ignores the text's length: it runs to
    // 2 pixels before the right edge, 178 wide here.
    EXPECT_TRUE(Same(item->getTextRect(0), R(20, (24 - fh) / 2, 200 - 20 - 2, fh)));
    scene.list->setViewStyle(5, false);
    item->layoutCell(0, R(0, 0, 200, 24));
    const FXRectangle icon = item->findCell(0)->iconRect;
    // In tiles the editor takes the height below a 2 pixel margin instead of one line. With the
    // icon at x 2 and 48 wide, it would start at x 54 and be 144 wide.
    EXPECT_TRUE(
        Same(item->getTextRect(0), R(icon.x + icon.w + 4, 2, 200 - icon.x - icon.w - 6, 24 - 2)));
    scene.list->setViewStyle(4, false);
    // A style that lays out no text, and a key the item has no cell for, both give an empty
    // rectangle and not an error.
    EXPECT_TRUE(Same(item->getTextRect(0), R(0, 0, 0, 0)));
    EXPECT_TRUE(Same(item->getTextRect(99), R(0, 0, 0, 0)));
}

TEST(FXQIconItem, NaturalWidthsAndHeights) {
    ItemScene scene;
    FXQIconItem* item = scene.Item();
    ASSERT_NE(item, nullptr);
    item->setText(0, Wide("Disk"));
    scene.Icons(item, 0);
    const int32_t fh = scene.Font()->getFontHeight();
    scene.list->setViewStyle(2, false);
    // Icon, gap of 2, text and 9 pixels of padding. An unknown key still gets the padding, so its
    // answer is 9 and not 0.
    EXPECT_EQ(item->getNaturalWidth(0), 16 + 2 + scene.Width("Disk") + 9);
    EXPECT_EQ(item->getNaturalWidth(12345), 9);
    EXPECT_EQ(item->getNaturalWidth(ICONITEM_CHECK_KEY),
              scene.list->getCheckImage()->getWidth() + 4);
    EXPECT_EQ(item->getDefaultWidth(), item->getNaturalWidth(0));

    struct Case {
        int32_t style;
        bool icon;
        int32_t width;
        int32_t expected;
    };
    // One line of text in every case: "Disk" fits each width.
    const std::vector<Case> cases = {
        {1, true, 200, std::max(16 + 4, fh + 4)}, {2, false, 200, fh + 4},
        {3, true, 100, 32 + 4 + fh + 6},          {3, false, 100, fh + 6},
        {5, true, 196, std::max(48 + 4, fh + 4)}, {6, false, 196, fh + 4},
    };
    for (const Case& c : cases) {
        scene.list->setViewStyle(c.style, false);
        for (int32_t size = 0; size < 3; ++size) {
            item->setIcon(0, 0,
                          c.icon ? (size == 0   ? scene.small.get()
                                    : size == 1 ? scene.large.get()
                                                : scene.huge.get())
                                 : nullptr,
                          size);
        }
        EXPECT_EQ(item->getHeightForWidth(c.width), c.expected) << "style " << c.style;
    }
    // In the category style an item without icon keeps 48 + 4 pixels for one, and the bar's
    // width: a text that just fits 196 - 8 pixels takes two lines there.
    scene.list->setViewStyle(6, false);
    FXFont* font = scene.Font();
    std::string words = "w";
    // Stops at the longest text that still fits 188 pixels, so any narrower room forces a second
    // line.
    while (font->getTextWidth(Wide(words + " w")) <= 196 - 8) {
        words += " w";
    }
    item->setText(0, Wide(words));
    FXScrollbar* bar = scene.list->verticalScrollBar();
    const int32_t barWidth = bar != nullptr ? bar->getWidth() : 0;
    FXQIconItemTextSimple oracle;
    oracle.setText(Wide(words));
    // The simple text class breaks the same words at the width the item should use, 136 less the
    // bar, so the expected line count needs no font numbers. The check that follows makes sure the
    // text really wraps; with one line the case would prove nothing.
    oracle.layout(font, 196 - 4 - 48 - 8 - barWidth, 2, false);
    EXPECT_GE(oracle.getLineCount(), 2);
    EXPECT_EQ(item->getHeightForWidth(196), oracle.getLineCount() * font->getFontHeight() + 4);
}

TEST(FXQIconItem, SettingTheSameTextNeitherRepaintsNorLaysOut) {
    ItemScene scene;
    FXQIconItem* item = scene.Item();
    ASSERT_NE(item, nullptr);
    item->setText(0, Wide("Disk"));
    item->layout();
    // layout() must have cleared the flag first, or the checks after it could not tell a new
    // request from an old one.
    ASSERT_EQ(item->getFlags() & TERMINAL_LAYOUT, 0U);
    item->setText(0, Wide("Disk"));
    EXPECT_EQ(item->getFlags() & TERMINAL_LAYOUT, 0U);
    item->setText(0, Wide("Disk 2"));
    EXPECT_NE(item->getFlags() & TERMINAL_LAYOUT, 0U);
    EXPECT_EQ(item->getText(0), Wide("Disk 2"));
    EXPECT_EQ(item->getText(77), FXString());
}

TEST(FXQIconItem, CellKindsFollowTheColumnsAndFormattedCellsQuoteOutsideText) {
    ItemScene scene;
    FXQIconItem* item = scene.Item();
    ASSERT_NE(item, nullptr);
    scene.AddColumn(8, COLUMN_PROGRESS, 60);
    scene.AddColumn(9, COLUMN_FORMATTED, 60);
    EXPECT_NE(dynamic_cast<FXQIconItemProgress*>(item->getCell(8)->content.get()), nullptr);
    EXPECT_TRUE(item->getCell(9)->content->isFormatted());
    // The check cell exists but has no content object, so code that goes through cells has to test
    // content before using it, as updateItem does.
    EXPECT_EQ(item->getCell(ICONITEM_CHECK_KEY)->content, nullptr);

    // A volume label that looks like markup, in a cell that turns formatted: shown as written.
    item->setText(0, Wide("<a href=\"x\">label</a>"));
    scene.Icons(item, 0);
    ASSERT_FALSE(item->getCell(0)->content->isFormatted());
    scene.list->setFormattedText(true);
    // The cell is fetched again because getCell is where the content changes kind after the
    // setting was switched. The assertion on the kind also guards the static_cast below.
    FXQIconItem::Cell* cell = item->getCell(0);
    ASSERT_TRUE(cell->content->isFormatted());
    EXPECT_EQ(item->getIcon(0), scene.small.get());  // the icons stay with the cell
    auto* formatted = static_cast<FXQIconItemFormatted*>(cell->content.get());
    formatted->layout(nullptr, 500, 2, false);
    EXPECT_LE(formatted->getLayout()->links().size(), 1U);
    // Finding the tag in the flat text shows that it was taken as characters; a parsed tag would
    // not appear there.
    EXPECT_NE(formatted->getLayout()->flatText().unicodeString().indexOf(u"<a href"), -1);

    // Outside text through setPlainText is quoted; markup the list sets on purpose stays.
    item->setPlainText(9, Wide("<b>bold?</b>"));
    auto* plain = static_cast<FXQIconItemFormatted*>(item->getCell(9)->content.get());
    EXPECT_NE(plain->getLayout()->flatText().unicodeString().indexOf(u"<b>"), -1);
    item->setText(9, Wide("<b>bold</b>"));
    // The same cell now parses its text: the tag is gone from the flat text while the word stays.
    // plain is reused here, so the test also relies on setText keeping the content object.
    EXPECT_EQ(plain->getLayout()->flatText().unicodeString().indexOf(u"<b>"), -1);
    EXPECT_NE(plain->getLayout()->flatText().unicodeString().indexOf(u"bold"), -1);

    // Back to simple text at the next getCell.
    scene.list->setFormattedText(false);
    EXPECT_FALSE(item->getCell(0)->content->isFormatted());
}

}  // namespace CORVALEN_UNIT
}  // namespace
