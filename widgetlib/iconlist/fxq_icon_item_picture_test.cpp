// An icon item painted by its list on the memory framebuffer at 16 and 32 bits, against the
// picture ImageMagick assembles from the cell rectangles and the style colours: the row or
// item background, the icon, the selection behind the text. The text's surround (where the
// glyphs and the focus frame go) is masked in both pictures and checked by probes instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {
namespace CORVALEN_UNIT {

// The lowest byte is the first channel: 0xE0, then 0x80, then 0x20. The icon fill and the pixel
// probe below both use this order, so they must change together.
constexpr uint32_t kIconColor = 0xFF2080E0;
// Painted at the same places over the screenshot and the expected picture, so those pixels compare
// equal whatever the list drew there.
constexpr uint32_t kMask = 0xFFFF00FF;

// The item's states as the test sets them, not the browser's.
class ScriptedList : public FXQIconList {
public:
    using FXQIconList::FXQIconList;
    // The answers ignore the item asked about, which is enough because the scene puts a single
    // item in the folder. Set the fields before the list repaints, or the picture shows the
    // earlier state.
    bool isSelected(const FXQBrowserViewItem*) override { return selected; }
    bool isEnabled(const FXQBrowserViewItem*) override { return enabled; }
    bool isFocused(const FXQBrowserViewItem*) override { return focused; }
    int32_t getCheck(const FXQBrowserViewItem*) override { return checked; }
    int32_t checked = 0;
    bool selected = false;
    bool enabled = true;
    bool focused = false;
};

// For ASCII only: each byte becomes one UTF-16 unit, so a multi-byte UTF-8 character would turn
// into several units.
FXString Wide(const std::string& text) {
    std::u16string units(text.begin(), text.end());
    return FXString(units.c_str());
}

// The colour as a screen of that depth keeps it (5-6-5 at 16 bits: the low bits cut).
uint32_t OnScreen(uint32_t color, int depth) {
    // The alpha byte is dropped in both branches because the probed pixels carry 24 bits. Colours
    // from the style or the constants must pass through here before they are compared with a
    // probe.
    if (depth != 16) {
        return color & 0xFFFFFF;
    }
    // Five bits stay in the outer bytes and six in the middle one, so white 0xFFFFFF becomes
    // 0xF8FCF8. The comparison relies on the framebuffer giving the cut bits back as zeros.
    return color & 0xF8FCF8;
}

// The process id keeps test processes running at the same time from overwriting each other's
// pictures. Within one process the file names repeat, so each scene replaces the files of the one
// before.
std::string Dir() {
    const std::string dir = "/tmp/iconitem102/paint-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

// A list of one item in a shell of the whole screen, at the depth and in the view style.
struct PictureScene {
    PictureScene(int depth, int32_t style)
        : screen(Platform::FramebufferMode::Standard(depth, 320, 240)) {
        // The item's whole rectangle is compared pixel by pixel, so a pointer picture lying over
        // it would count as a difference.
        GrSetCursor(nullptr);
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 240);
        browser = ViewsTesting::MakeScriptedBrowser(&screen.app);
        list = new ScriptedList(shell, browser,
                                ICONLIST_DEFAULT_COLUMNS | VSCROLLER_NEVER | HSCROLLER_NEVER);
        list->addViewStyle(style);
        const int folder = browser->add(0, true);
        browser->add(folder, false);
        // The folder item lives only until the constructor returns; the browser is lent the
        // pointer for the call below.
        const std::unique_ptr<ViewsTesting::ScriptItem> current(browser->make(folder));
        browser->setCurrentFolder(current.get(), false);
        shell->create();
        shell->show();
        shell->position(0, 0, 320, 240);
        // The list covers the shell from 0,0, so its view coordinates serve directly as screenshot
        // coordinates when the tests crop and probe.
        list->position(0, 0, 320, 240);
    }
    // The shell goes first, while the application inside `screen` still exists; the members are
    // destroyed after this body.
    ~PictureScene() { delete shell; }

    // One pass of updates can cause further layout or painting, so the cycle runs four times. Each
    // round asks for a refresh, runs update passes until one reports nothing left, then lets the
    // screen settle. The inner loop has no bound of its own and ends only when updatePass answers
    // false.
    void Settle() {
        for (int round = 0; round < 4; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
    }
    // Null when the list is empty or its first entry is of another type, so callers settle the
    // scene first and check the result.
    FXQIconItem* Item() const {
        auto it = list->begin();
        return it.atEnd() ? nullptr : dynamic_cast<FXQIconItem*>(*it);
    }

    // Declared first so that it is constructed before the windows that need its application and
    // destroyed after the browser reference.
    WidgetlibTesting::QuelmarOnScreen screen;
    FXShell* shell;
    Processor::ObjectRef<ViewsTesting::ScriptedBrowser> browser;
    ScriptedList* list;
};

struct Scene {
    const char* name;
    int32_t style;
    bool selected;
    bool enabled;
    // `focused` is the item's own focus, which brings the focus frame. `listFocus` is the list
    // window's and picks between the two sets of selection colours.
    bool focused;
    bool listFocus;
    bool icon;
};

TEST(FXQIconItemPicture, ItemsAsImageMagickAssemblesThemOutsideTheText) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    const std::vector<Scene> scenes = {
        {"details", 2, false, true, false, false, true},
        {"details selected, list focused", 2, true, true, true, true, false},
        {"details selected, list unfocused", 2, true, true, false, false, false},
        {"details disabled", 2, false, false, false, false, false},
        {"list", 1, false, true, false, false, true},
        {"icons selected, focused", 3, true, true, true, true, true},
        {"icons unfocused", 3, false, true, false, false, true},
        {"tiles selected", 5, true, true, false, true, true},
        {"category", 6, false, true, false, false, true},
    };
    const std::string dir = Dir();
    for (const int depth : {16, 32}) {
        for (const Scene& s : scenes) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(depth) + " bits");
            // A new application, list and item for each scene and depth, so no flag or layout
            // carries over from the previous one.
            PictureScene scene(depth, s.style);
            WidgetlibTesting::QuelmarOnScreen& screen = scene.screen;
            ScriptedList* list = scene.list;
            list->selected = s.selected;
            list->enabled = s.enabled;
            list->focused = s.focused;
            FXIcon small(&screen.app, nullptr, 0, IMAGE_OWNED | IMAGE_KEEP, 16, 16);
            FXIcon large(&screen.app, nullptr, 0, IMAGE_OWNED | IMAGE_KEEP, 32, 32);
            FXIcon huge(&screen.app, nullptr, 0, IMAGE_OWNED | IMAGE_KEEP, 48, 48);
            // All three sizes get the same flat colour, so whichever one a view style draws, the
            // expected icon is a plain rectangle of kIconColor.
            for (FXIcon* icon : {&small, &large, &huge}) {
                uint8_t* p = icon->getData();
                const int channels = icon->getChannels();
                for (int i = 0; i < icon->getWidth() * icon->getHeight(); ++i) {
                    p[i * channels + 0] = kIconColor & 0xFF;
                    p[i * channels + 1] = (kIconColor >> 8) & 0xFF;
                    p[i * channels + 2] = (kIconColor >> 16) & 0xFF;
                    // Only a four-channel buffer has an alpha byte to make opaque; with three
                    // channels this index would already be the next pixel.
                    if (channels == 4) {
                        p[i * channels + 3] = 0xFF;
                    }
                }
            }
            scene.Settle();
            FXQIconItem* item = scene.Item();
            ASSERT_NE(item, nullptr);
            item->setText(0, Wide("Disk 1"));
            if (s.icon) {
                item->setIcon(0, 0, &small, 0);
                item->setIcon(0, 0, &large, 1);
                item->setIcon(0, 0, &huge, 2);
            }
            // The flag is set directly, without moving the focus, and before the repaint below,
            // since the selection colours depend on it.
            if (s.listFocus) {
                list->setFlags(FLAG_FOCUSED);
            } else {
                list->clearFlags(FLAG_FOCUSED);
            }
            // Text and icons were set after the first layout, so the cells must be laid out again
            // before their rectangles are read below.
            item->markLayout();
            list->update();
            scene.Settle();
            const int32_t w = item->getWidth();
            const int32_t h = item->getHeight();
            ASSERT_GT(w, 0);
            ASSERT_GT(h, 0);
            FXQRect place{0, 0, w, h};
            // Turns the item's own rectangle into view coordinates in place; its corner is the
            // crop offset and the origin of the probes.
            item->rectToView(place);

            // The colours the Part gives for this state.
            const FXQIconList::Style& style = list->getActiveStyle();
            const auto color = [&](int index) { return style.colors[index]; };
            // The expected colours are worked out here without asking the item. As used below,
            // index 0 is the background and 1 the text, 3 and 5 are the selection's background and
            // text with list focus, 4 and 6 those without it, and 9 is disabled text.
            uint32_t rowBack = color(0);
            uint32_t textBack = color(0);
            uint32_t textColor = color(1);
            if (s.selected) {
                textBack = color(s.listFocus ? 3 : 4);
                textColor = color(s.listFocus ? 5 : 6);
                // In style 2 the selection fills the whole row; in the other styles it lies only
                // behind the text.
                if (s.style == 2) {
                    rowBack = textBack;
                }
            }
            // Comes after the selection, so disabled text colour would win over selected text
            // colour, while the backgrounds stay as chosen.
            if (!s.enabled) {
                textColor = color(9);
            }
            // Later rectangles cover earlier ones, so the order matters: row background, then
            // icon, then the background behind the text.
            std::string draw = gr_testing::FilledRectangle(rowBack, 0, 0, w, h);
            // Kept apart from `draw` because it goes over both pictures, and over the expected one
            // only after the colours are reduced to the screen's depth.
            std::string mask;
            for (const auto& [key, cell] : item->getCells()) {
                int32_t dx = 0;
                int32_t width = w;
                if (s.style == 2) {
                    dx = 0;
                    width = list->getColumnWidth(key);
                    // A column without width shows nothing, so its cell must add nothing to the
                    // expected picture.
                    if (width <= 0) {
                        continue;
                    }
                }
                (void)width;
                const FXRectangle& i = cell->iconRect;
                if (i.w > 0 && s.icon) {
                    draw += gr_testing::FilledRectangle(kIconColor, dx + i.x, i.y, i.w, i.h);
                    if (s.selected) {
                        // Drawn shaded: checked by a probe below.
                        mask += gr_testing::FilledRectangle(kMask, dx + i.x, i.y, i.w, i.h);
                    }
                }
                const FXRectangle& t = cell->textRect;
                if (cell->content && !cell->content->isEmpty()) {
                    // The text background reaches two pixels past the text rectangle on each side:
                    // a text at 10,8 of 50 by 12 gives 8,6 of 54 by 16.
                    draw +=
                        gr_testing::FilledRectangle(textBack, t.x - 2, t.y - 2, t.w + 4, t.h + 4);
                    // The mask reaches only one pixel out, so a ring one pixel wide of the text
                    // background is still compared.
                    mask += gr_testing::FilledRectangle(kMask, t.x - 1, t.y - 1, t.w + 2, t.h + 2);
                    // Here the focus frame runs around the text, so the mask grows over that ring
                    // too. Style 2 has its frame around the row, masked after the loop.
                    if (s.focused && s.style != 2 && s.style != 6) {
                        mask +=
                            gr_testing::FilledRectangle(kMask, t.x - 2, t.y - 2, t.w + 4, t.h + 4);
                    }
                }
            }
            if (s.focused && s.style == 2) {
                // The row's focus frame.
                mask += gr_testing::FilledRectangle(kMask, 0, 0, w, 1) +
                        gr_testing::FilledRectangle(kMask, 0, h - 1, w, 1) +
                        gr_testing::FilledRectangle(kMask, 0, 0, 1, h) +
                        gr_testing::FilledRectangle(kMask, w - 1, 0, 1, h);
            }
            const std::string shot = dir + "/shot.png";
            ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            const std::string shown = dir + "/shown.png";
            const std::string expected = dir + "/expected.png";
            // +repage drops the crop's offset, so the mask coordinates count from the item's
            // corner. +antialias keeps the rectangle edges hard; blended edges would show up as
            // differences.
            gr_testing::Convert("'" + shot + "' -crop " + size + "+" + std::to_string(place.x) +
                                "+" + std::to_string(place.y) + " +repage +antialias" + mask +
                                " -alpha off '" + shown + "'");
            // The mask must follow the reduction to the screen's depth. Reduced to 5-6-5 it would
            // no longer equal the full-depth mask laid over the screenshot. The black canvas is
            // wholly covered by the row rectangle.
            gr_testing::Convert("-size " + size + " xc:black +antialias" + draw + " " +
                                gr_testing::QuantiseToScreen(depth) + mask + " -alpha off '" +
                                expected + "'");
            EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);

            // The text by probes: some pixels of the label in the text colour, on the text
            // background where no glyph is.
            const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
            const auto pixel = [&](int x, int y) {
                // Three bytes a pixel in rows of 320, the screen width given to the scene: the
                // pixel at 10,2 starts at (2 * 320 + 10) * 3 = 1950.
                const size_t at = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3;
                return static_cast<uint32_t>(rgb[at]) | static_cast<uint32_t>(rgb[at + 1]) << 8 |
                       static_cast<uint32_t>(rgb[at + 2]) << 16;
            };
            const FXQIconItem::Cell* name = item->findCell(0);
            ASSERT_NE(name, nullptr);
            const FXRectangle& t = name->textRect;
            int glyphs = 0;
            for (int y = t.y; y < t.y + t.h; ++y) {
                for (int x = t.x; x < t.x + t.w; ++x) {
                    // Only exact matches count, so blended glyph edges are left out; the limit
                    // below is low for that reason.
                    glyphs += pixel(place.x + x, place.y + y) == OnScreen(textColor, depth);
                }
            }
            EXPECT_GT(glyphs, 5);
            if (s.icon && s.selected) {
                // A selected item's icon is shaded: part of it keeps the icon's colour.
                const FXRectangle& i = name->iconRect;
                int kept = 0;
                for (int y = i.y; y < i.y + i.h; ++y) {
                    for (int x = i.x; x < i.x + i.w; ++x) {
                        kept += pixel(place.x + x, place.y + y) == OnScreen(kIconColor, depth);
                    }
                }
                // For an icon rectangle of 16 by 16 the count must lie between 65 and 191 of 256:
                // fully plain and fully covered icons both fail.
                EXPECT_GT(kept, i.w * i.h / 4);
                EXPECT_LT(kept, i.w * i.h * 3 / 4);
            }
            // This pixel lies under the mask, so the picture comparison did not see it. Where the
            // focus frame may cross it, the value is compared with itself and the check passes
            // whatever the colour.
            EXPECT_EQ(pixel(place.x + t.x - 1, place.y + t.y - 1) & 0xFFFFFF,
                      s.focused && s.style != 2 && s.style != 6
                          ? pixel(place.x + t.x - 1, place.y + t.y - 1)
                          : OnScreen(textBack, depth));
        }
    }
}

// The check column shows frame (4 when checked) + (3 disabled, else 1 focused) of the check
// picture: the frame ImageMagick crops from the same picture and lays over the row.
TEST(FXQIconItemPicture, CheckFramesFollowCheckDisabledAndFocus) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    const std::string dir = Dir();
    const std::string art = dir + "/check.png";
    {
        // The built-in picture is written out so ImageMagick cuts its frames from the same bytes
        // the list uses. The inner block closes the stream, and so flushes the file, before
        // convert reads it.
        std::ofstream out(art, std::ios::binary);
        out.write(reinterpret_cast<const char*>(fxIconListCheckArt.data),
                  static_cast<std::streamsize>(fxIconListCheckArt.size));
    }
    struct Case {
        int32_t checked;
        bool enabled;
        bool focused;
        int frame;
    };
    // The frames are written out by hand, not computed: checked and disabled is 4 + 3 = 7, checked
    // and focused 4 + 1 = 5. Disabled and focused gives 3, since disabled takes precedence.
    const std::vector<Case> cases = {
        {0, true, false, 0},  {1, true, false, 4}, {0, true, true, 1},
        {1, false, false, 7}, {0, false, true, 3}, {1, true, true, 5},
    };
    // At 32 bits only: at 16 bits the graphics layer dithers pictures when it makes them, which
    // ImageMagick's frame does not show.
    for (const int depth : {32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("frame " + std::to_string(c.frame) + " at " + std::to_string(depth));
            PictureScene scene(depth, 2);
            WidgetlibTesting::QuelmarOnScreen& screen = scene.screen;
            ScriptedList* list = scene.list;
            list->checked = c.checked;
            list->enabled = c.enabled;
            list->focused = c.focused;
            // The check column first in the row, as a list that shows check boxes puts it.
            FXQIconList::Column check;
            check.key = ICONITEM_CHECK_KEY;
            ASSERT_TRUE(list->initColumns(check));
            FXQHeader* header = list->getHeader();
            header->insertColumn(0, check, false);
            // The column is looked up by key again, and the size and visibility calls below use
            // the index found.
            const int32_t index = header->findColumn(ICONITEM_CHECK_KEY);
            ASSERT_GE(index, 0);
            header->setItemSize(index, 24);
            header->showColumn(index, true);
            scene.Settle();
            FXQIconItem* item = scene.Item();
            ASSERT_NE(item, nullptr);
            // The column was put straight into the header, so the item is told of it here; its
            // check cell is read only after the next settle.
            item->columnInserted(ICONITEM_CHECK_KEY);
            list->update();
            scene.Settle();
            ASSERT_GT(list->getColumnWidth(ICONITEM_CHECK_KEY), 0);
            const FXQIconItem::Cell* cell = item->findCell(ICONITEM_CHECK_KEY);
            ASSERT_NE(cell, nullptr);
            const FXRectangle i = cell->iconRect;
            ASSERT_GT(i.w, 0);
            FXQRect place = Widen(i);
            item->rectToView(place);
            // The crop must lie within the screen, or it would come out smaller than the expected
            // frame.
            ASSERT_LT(place.x + place.w, 320);
            ASSERT_LT(place.y + place.h, 240);
            const std::string shot = dir + "/check-shot.png";
            ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));
            const std::string size = std::to_string(i.w) + "x" + std::to_string(i.h);
            const std::string shown = dir + "/check-shown.png";
            const std::string expected = dir + "/check-expected.png";
            gr_testing::Convert("'" + shot + "' -crop " + size + "+" + std::to_string(place.x) +
                                "+" + std::to_string(place.y) + " +repage -alpha off '" + shown +
                                "'");
            // The item is not selected in this test, so the row behind the check picture has the
            // plain background colour.
            const uint32_t back = list->getActiveStyle().colors[0];
            // The frames are stacked downwards, each as high as the icon rectangle: at a height of
            // 16, frame 5 starts at row 80.
            const std::string frame =
                "'" + art + "' -crop " + size + "+0+" + std::to_string(c.frame * i.h) + " +repage";
            // The picture is decoded with its alpha laid over the window colour.
            gr_testing::Convert("-size " + size + " xc:'" + gr_testing::MagickColor(back) +
                                "' \\( " + frame + " \\) -compose over -composite " +
                                gr_testing::QuantiseToScreen(depth) + " -alpha off '" + expected +
                                "'");
            EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
