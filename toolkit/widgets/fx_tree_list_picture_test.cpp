// Tree lists painted on the memory framebuffer at 16 and 32 bits, scrolled to odd offsets,
// against the picture ImageMagick assembles from the painting rules' numbers: check-box and
// expander-box frames cut from the generated strips with -crop and blended by the device's
// rule, the dotted connector lines through the 50 % stipple anchored at the scroll offset's
// parity, the selection box and the loading frame of an item whose expansion a derived list
// declines. The labels are masked in both pictures; that they are painted is probed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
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

}  // namespace CORVALEN_UNIT
}  // namespace
