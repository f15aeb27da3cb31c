// Tree lists painted on the memory framebuffer at 16 and 32 bits, scrolled to odd offsets,
// against the picture ImageMagick assembles from the painting rules' numbers: check-box and
// expander-box frames cut from the generated strips with -crop and blended by the device's
// rule, the dotted connector lines through the 50 % stipple anchored at the scroll offset's
// parity, the selection box and the loading frame of an item whose expansion a derived list
// declines. The labels are masked in both pictures; that they are painted is probed. Then the
// icons read back from the screen as items are expanded, collapsed, opened and selected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_stipples.h"
#include "toolkit/widgets/fx_tree_list.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

// Rectangles in the expected picture's canvas, which has a margin of kMargin on every side so
// that rows scrolled partly out of the viewport still lie at positive coordinates.
constexpr int kMargin = 16;
constexpr int kWidth = 60;
constexpr int kHeight = 60;

std::string Box(int x, int y, int w, int h) {
    x += kMargin;
    y += kMargin;
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + w - 1) + "," +
           std::to_string(y + h - 1);
}

// One opaque strip frame at (x, y) of the canvas, blended by the device's integer rule (an
// opaque pixel comes out x 255 / 256).
std::string Frame(const std::string& source, int x, int y, int w, int h,
                  const std::string& quantise) {
    return gr_testing::BlendByDeviceRule(source, x, y, w, h, quantise);
}

// A list that declines expansion and marks the item loading, as a lazily loading tree does.
class LazyTree : public FXTreeList {
public:
    using FXTreeList::FXTreeList;
    bool canExpandItem(FXTreeItem* item, bool) override {
        item->setLoading(true);
        return false;
    }
};

TEST(FXTreeListPicture, RowsWithBoxesLinesAndCheckBoxes) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    const std::string art = CORVALEN_ART_DIR;
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        ToolkitTesting::ShellScene scene(depth);
        ToolkitTesting::AppOnScreen& screen = scene.screen;
        FXShell* shell = scene.shell;
        auto* list = new LazyTree(shell, 0, nullptr, 0,
                                  TREELIST_SELECT_MULTIPLE | TREELIST_LINES | TREELIST_BOXES |
                                      TREELIST_CHECKBOXES | VSCROLLER_NEVER | HSCROLLER_NEVER);
        FXTreeItem* a = list->addItemLast(nullptr, u"A");
        FXTreeItem* a1 = list->addItemLast(a, u"A1");
        FXTreeItem* a1x = list->addItemLast(a1, u"A1x");
        FXTreeItem* a2 = list->addItemLast(a, u"A2");
        FXTreeItem* a3 = list->addItemLast(a, u"A3");
        FXTreeItem* c = list->addItemLast(nullptr, u"Cc");
        a->setExpanded(true);
        a1->setExpanded(true);
        a2->setHasItems(true);
        EXPECT_FALSE(list->expandTree(a2, true)) << "the derived list declines";
        a->setCheck(1);
        a1->setCheck(2);
        list->disableItem(a1x);
        a2->setCheck(0);
        a3->setCheck(1);
        a3->setCheckReadOnly(true);
        list->selectItem(c);
        shell->create();
        shell->show();
        list->position(10, 10, kWidth, kHeight);
        screen.Settle();
        list->setPosition(-1, -3);
        int32_t px = 0;
        int32_t py = 0;
        list->getPosition(px, py);
        ASSERT_EQ(px, -1);
        ASSERT_EQ(py, -3);
        screen.PaintAll(list);
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

        FXFont* font = list->getFont();
        const int fh = font->getFontHeight();
        const std::string checks = art + (fh <= 16 ? "/tree_checks_13.png" : "/tree_checks_16.png");
        const int cs = fh <= 16 ? 13 : 16;
        const std::string quantise = gr_testing::QuantiseToScreen(static_cast<int>(depth));
        const FXColor back = list->getBackColor();
        std::string picture = " -size " + std::to_string(kWidth + 2 * kMargin) + "x" +
                              std::to_string(kHeight + 2 * kMargin) + " xc:'" +
                              gr_testing::MagickColor(back) + "'";
        std::string mask;
        std::string lineMask;
        struct Row {
            FXTreeItem* item;
            int frame;  // check frame
            int box;    // expander frame, -1 none
        };
        const std::vector<Row> rows = {{a, 4, -1}, {a1, 8, 1},  {a1x, 3, -1},
                                       {a2, 0, 2}, {a3, 7, -1}, {c, 3, -1}};
        std::string blends;
        // At 16 bits the screen dithers images in its own way: there the strip frames are
        // masked too, and the frames are compared at 32 bits only.
        std::string frameMask;
        const auto maskFrame = [&](int x, int y, int w, int h) {
            if (depth == 16) {
                frameMask += " -draw 'rectangle " + std::to_string(x) + "," + std::to_string(y) +
                             " " + std::to_string(x + w - 1) + "," + std::to_string(y + h - 1) +
                             "'";
            }
        };
        for (const Row& r : rows) {
            FXTreeItem* item = r.item;
            const int h = item->getHeight(list);
            const int x = px + item->getX();
            const int y = py + item->getY();
            const int my = y + h / 2;
            const int cx = x - 8 + 2;
            const int tw = font->getTextWidth(item->getText());
            const int tx = x + cs + 4 + 4;
            if (item->isSelected()) {
                picture += " -fill '" + gr_testing::MagickColor(list->getInactiveSelBackColor()) +
                           "' -draw 'rectangle " + Box(tx - 3, y, tw + 5, h) + "'";
            }
            blends +=
                Frame("'" + checks + "' -crop " + std::to_string(cs) + "x" + std::to_string(cs) +
                          "+0+" + std::to_string(r.frame * cs) + " +repage",
                      kMargin + x + 2, kMargin + y + (h - cs) / 2, cs, cs, quantise);
            maskFrame(x + 2, y + (h - cs) / 2, cs, cs);
            mask += " -draw 'rectangle " + Box(tx, y + (h - fh) / 2, tw, fh) + "'";
            if (item->getParent() == nullptr) {
                continue;
            }
            if (r.box >= 0) {
                blends += Frame("'" + art + "/tree_boxes.png' -crop 9x9+0+" +
                                    std::to_string(r.box * 9) + " +repage",
                                kMargin + cx - 4, kMargin + my - 4, 9, 9, quantise);
                maskFrame(cx - 4, my - 4, 9, 9);
            }
            for (FXTreeItem* p = item->getParent(); p != nullptr; p = p->getParent()) {
                if (p->getNext() != nullptr && p->getParent() != nullptr) {
                    lineMask += " -draw 'rectangle " + Box(px + p->getX() - 6, y, 1, h) + "'";
                }
            }
            if (r.box >= 0) {
                lineMask += " -draw 'rectangle " + Box(cx, y, 1, my - 5 - y + 1) + "'";
                if (item->getNext() != nullptr) {
                    lineMask += " -draw 'rectangle " + Box(cx, my + 5, 1, y + h - my - 5) + "'";
                }
            } else {
                lineMask += " -draw 'rectangle " + Box(cx, y, 1, my - y + 1) + "'";
                if (item->getNext() != nullptr) {
                    lineMask += " -draw 'rectangle " + Box(cx, my, 1, y + h - my) + "'";
                }
                lineMask += " -draw 'rectangle " + Box(cx, my, x - cx, 1) + "'";
            }
        }
        uint8_t bits[8];
        fxstipplebits(kFXStippleGray, bits);
        const std::string tile = files.File("gray.png");
        gr_testing::MakeStippleTile(tile, bits, list->getLineColor(), back, false, px & 1, py & 1);
        const std::string size =
            std::to_string(kWidth + 2 * kMargin) + "x" + std::to_string(kHeight + 2 * kMargin);
        picture += " \\( -size " + size + " tile:'" + tile + "' \\) \\( -size " + size +
                   " xc:black -fill white" + lineMask + " \\) -alpha off -compose over -composite";
        // The labels' rectangles in the cropped picture's coordinates, masked in both pictures.
        std::string shownMask;
        for (const Row& r : rows) {
            const int h = r.item->getHeight(list);
            const int x = px + r.item->getX();
            const int y = py + r.item->getY();
            const int tw = font->getTextWidth(r.item->getText());
            const int tx = x + cs + 8;
            const int ty = y + (h - fh) / 2;
            shownMask += " -draw 'rectangle " + std::to_string(tx) + "," + std::to_string(ty) +
                         " " + std::to_string(tx + tw - 1) + "," + std::to_string(ty + fh - 1) +
                         "'";
        }
        gr_testing::Convert(picture + blends + " -crop " + std::to_string(kWidth) + "x" +
                            std::to_string(kHeight) + "+" + std::to_string(kMargin) + "+" +
                            std::to_string(kMargin) + " +repage" + quantise + " -fill magenta" +
                            shownMask + frameMask + " " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + std::to_string(kWidth) +
                            "x" + std::to_string(kHeight) + "+10+10 +repage -alpha off" + quantise +
                            " -fill magenta" + shownMask + frameMask + " " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
        (void)mask;
        // The labels are painted: more than one colour inside the first rows' text rectangles.
        for (const Row& r : {rows[1], rows[3]}) {
            const int h = r.item->getHeight(list);
            const int tw = font->getTextWidth(r.item->getText());
            const int tx = 10 + px + r.item->getX() + cs + 8;
            const int ty = 10 + py + r.item->getY() + (h - fh) / 2;
            const std::string crop = "convert '" + files.File("screen.png") + "' -crop " +
                                     std::to_string(std::min(tw, 10 + kWidth - tx)) + "x" +
                                     std::to_string(fh) + "+" + std::to_string(tx) + "+" +
                                     std::to_string(ty) + " +repage";
            EXPECT_GE(std::stoi(TestSupport::ShellChecked(crop + " -format %k info:")), 2);
        }
    }
}

// The screen's pixels in a rectangle, as 0xBBGGRR words (the channel order of FXColor).
std::vector<uint32_t> ScreenPixels(const ToolkitTesting::AppOnScreen& screen, int x, int y, int w,
                                   int h) {
    const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
    const int width = static_cast<int>(screen.display.framebuffer.mode().width);
    std::vector<uint32_t> out;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            const size_t at = 3 * static_cast<size_t>(j * width + i);
            out.push_back(rgb[at] | rgb[at + 1] << 8 | static_cast<uint32_t>(rgb[at + 2]) << 16);
        }
    }
    return out;
}

// Within one step of the device's blend rule on every channel.
bool Near(uint32_t shown, FXColor colour) {
    for (const int shift : {0, 8, 16}) {
        const int a = static_cast<int>(shown >> shift & 0xFF);
        const int b = static_cast<int>(colour >> shift & 0xFF);
        if (std::abs(a - b) > 1) {
            return false;
        }
    }
    return true;
}

// Expanding and collapsing an item (with children or without), opening, closing, selecting and
// deselecting it: the target hears of each, and the screen shows the change without a forced
// repaint (it equals a full repaint afterwards). The icon of each row is its open icon while it
// is expanded, its closed one otherwise; a selected item's icon is shaded, half its pixels in
// the selection colour in a checkerboard, the other half the icon's own.
TEST(FXTreeListPicture, ExpansionOpeningAndSelectionShowAndTell) {
    constexpr int kIcon = 8;
    constexpr FXColor kOpen = 0xFF0000FF;    // red
    constexpr FXColor kClosed = 0xFFFF0000;  // blue
    ToolkitTesting::ShellScene scene(32);
    ToolkitTesting::AppOnScreen& screen = scene.screen;
    ToolkitTesting::RecordingWindow* target = screen.Child(0, 190, 10, 10);
    target->answer = 0;
    std::vector<uint32_t> open(kIcon * kIcon, kOpen);
    std::vector<uint32_t> closed(kIcon * kIcon, kClosed);
    FXIcon openIcon(&screen.app, reinterpret_cast<uint8_t*>(open.data()), 0, IMAGE_ALPHA, kIcon,
                    kIcon);
    FXIcon closedIcon(&screen.app, reinterpret_cast<uint8_t*>(closed.data()), 0, IMAGE_ALPHA, kIcon,
                      kIcon);
    auto* list = new FXTreeList(scene.shell, 0, target, 7,
                                TREELIST_SELECT_MULTIPLE | VSCROLLER_NEVER | HSCROLLER_NEVER);
    FXTreeItem* a = list->addItemLast(nullptr, u"A", &openIcon, &closedIcon);
    list->addItemLast(a, u"A1", &openIcon, &closedIcon);
    FXTreeItem* leaf = list->addItemLast(nullptr, u"L", &openIcon, &closedIcon);
    leaf->setHasItems(true);
    FXTreeItem* b = list->addItemLast(nullptr, u"B", &openIcon, &closedIcon);
    scene.shell->create();
    openIcon.create();
    closedIcon.create();
    scene.shell->show();
    list->position(10, 10, 200, 160);
    screen.PaintAll(list);
    const FXColor selection = screen.app.getSelbackColor();
    const auto name = [](const FXTreeItem* item) {
        std::string out;
        for (int32_t i = 0; i < item->getText().length(); ++i) {
            out += static_cast<char>(item->getText().text()[i]);
        }
        return out;
    };

    const struct {
        const char* step;
        std::function<bool()> act;
        const char* told;
    } steps[] = {
        {"expand A", [&] { return list->expandTree(a, true); }, "47:A"},
        {"collapse A", [&] { return list->collapseTree(a, true); }, "48:A"},
        {"expand the leaf", [&] { return list->expandTree(leaf, true); }, "47:L"},
        {"collapse the leaf", [&] { return list->collapseTree(leaf, true); }, "48:L"},
        {"open B", [&] { return list->openItem(b, true); }, "45:B"},
        {"close B", [&] { return list->closeItem(b, true); }, "46:B"},
        {"select B", [&] { return list->selectItem(b, true); }, "41:B"},
        {"select A", [&] { return list->selectItem(a, true); }, "41:A"},
        {"deselect B", [&] { return list->deselectItem(b, true); }, "40:B"},
        {"expand the selected A", [&] { return list->expandTree(a, true); }, "47:A"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        screen.log.clear();
        EXPECT_TRUE(step.act());
        std::string told;
        for (const ToolkitTesting::Received& r : screen.log) {
            if (r.window == target &&
                (r.type == SEL_EXPANDED || r.type == SEL_COLLAPSED || r.type == SEL_OPENED ||
                 r.type == SEL_CLOSED || r.type == SEL_SELECTED || r.type == SEL_DESELECTED)) {
                told += (told.empty() ? "" : " ") + std::to_string(r.type) + ":" +
                        name(static_cast<FXTreeItem*>(r.argument));
            }
        }
        EXPECT_EQ(told, step.told);
        screen.Settle();
        const std::vector<uint32_t> shown = ScreenPixels(screen, 10, 10, 200, 160);
        for (FXTreeItem* at = list->getFirstItem(); at != nullptr; at = at->getBelow()) {
            if (at->getParent() != nullptr && !at->getParent()->isExpanded()) {
                continue;
            }
            SCOPED_TRACE(name(at));
            const int h = at->getHeight(list);
            const std::vector<uint32_t> icon = ScreenPixels(
                screen, 10 + at->getX() + 2, 10 + at->getY() + (h - kIcon) / 2, kIcon, kIcon);
            const FXColor own = at->isExpanded() ? kOpen : kClosed;
            int selected = 0;
            int plain = 0;
            for (size_t i = 0; i < icon.size(); ++i) {
                const bool inSelection = icon[i] == (selection & 0xFFFFFF);
                selected += inSelection ? 1 : 0;
                plain += Near(icon[i], own) ? 1 : 0;
                if (at->isSelected() && i % kIcon != 0) {
                    EXPECT_NE(inSelection, icon[i - 1] == (selection & 0xFFFFFF))
                        << "a checkerboard, at " << i;
                }
            }
            EXPECT_EQ(selected, at->isSelected() ? kIcon * kIcon / 2 : 0);
            EXPECT_EQ(plain, at->isSelected() ? kIcon * kIcon / 2 : kIcon * kIcon);
        }
        // Rows that moved or appeared are painted too: a full repaint changes nothing.
        screen.PaintAll(list);
        EXPECT_EQ(ScreenPixels(screen, 10, 10, 200, 160), shown);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
