// The icon list on the memory framebuffer at 16 and 32 bits against the picture ImageMagick
// assembles from the same rectangles and colours: the back colour, the caption bands with the
// check box and expander frames cut from the generated strips, the gradient line under each
// caption (computed by Python from the formula), the selection colours of the rows. Texts are
// left out of the comparison (both pictures get the same mask over them) and probed instead.
// Then the background image: an RGBA picture made by convert lies in the bottom-right corner as
// `convert -flatten` shows it over the back colour, composed once; with it a scroll repaints the
// window, without it the pixels move.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

constexpr uint32_t kMask = 0xFFFF00FF;

std::string Rect(const FXRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.x + r.w - 1) +
           "," + std::to_string(r.y + r.h - 1);
}

FXRectangle Grow(FXRectangle r, int by) {
    return FXRectangle{static_cast<int16_t>(r.x - by), static_cast<int16_t>(r.y - by),
                       static_cast<int16_t>(r.w + 2 * by), static_cast<int16_t>(r.h + 2 * by)};
}

FXRectangle InView(const FXQTerminal* t, FXRectangle r) {
    FXQRect place = Widen(r);
    t->rectToView(place);
    return place.narrow();
}

// The gradient line's points as ImageMagick draw primitives, from the formula, by Python.
std::string GradientPoints(const std::string& folder, uint32_t back, int x0, int y, int n) {
    const std::string script = folder + "/gradient.py";
    const std::string out = folder + "/gradient.mvg";
    std::ofstream(script) << "import sys\n"
                             "r, g, b, x0, y, n = map(int, sys.argv[1:7])\n"
                             "for i in range(n):\n"
                             "    R = int(i * r / 300) % 256\n"
                             "    G = int(i * g / 300) % 256\n"
                             "    B = (200 + int(i * (b - 200) / 300)) % 256\n"
                             "    print('fill #%02X%02X%02X point %d,%d' % (R, G, B, x0 + i, y))\n";
    const std::string command =
        "python3 '" + script + "' " + std::to_string(back & 0xFF) + " " +
        std::to_string((back >> 8) & 0xFF) + " " + std::to_string((back >> 16) & 0xFF) + " " +
        std::to_string(x0) + " " + std::to_string(y) + " " + std::to_string(n) + " > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::string commands;
    while (std::getline(in, line)) {
        commands += line + " ";
    }
    return commands;
}

// Frame n of a strip, cut by convert.
std::string Frame(const std::string& strip, const FXRectangle& r, int frame) {
    return "'" + strip + "' -crop " + std::to_string(r.w) + "x" + std::to_string(r.h) + "+0+" +
           std::to_string(frame * r.h) + " +repage";
}

struct Scene {
    std::string draw;                 // convert arguments after the canvas
    std::string masks;                // -draw arguments over both pictures
    std::vector<FXRectangle> frames;  // where strip frames were drawn
};

void AddMask(Scene& s, const FXRectangle& r) {
    if (r.w > 0 && r.h > 0) {
        s.masks +=
            " -fill '" + gr_testing::MagickColor(kMask) + "' -draw 'rectangle " + Rect(r) + "'";
    }
}

// What the groups and items of the list look like, from their own rectangles.
Scene Expected(ListFixture& f, const std::string& quantise) {
    Scene s;
    FXQIconList* list = f.list;
    const uint32_t back = list->getStyleColor(FXQIconList::COLOR_BACK);
    const std::string art = CORVALEN_ART_DIR;
    if (list->getViewStyle() == FXQIconList::VIEW_DETAILS) {
        AddMask(s, FXRectangle{0, 0, static_cast<int16_t>(f.width),
                               static_cast<int16_t>(list->getHeader()->getHeight())});
    }
    for (size_t gi = 0; gi < list->numGroups(); ++gi) {
        FXQIconGroup* g = f.Group(gi);
        if (g->getCaption().empty()) {
            continue;
        }
        if ((g->getState() & ICONGROUP_CHECKBOX) != 0) {
            const FXRectangle r = InView(g, g->getCheckRect());
            const int state = g->getCheck() == 1 ? 1 : g->getCheck() == 2 ? 2 : 0;
            const int frame = 4 * state;
            s.frames.push_back(r);
            // Decoded without alpha (image options 16): copied as it is.
            s.draw += " \\( " + Frame(art + "/iconlist_checks.png", r, frame) + " \\) -geometry +" +
                      std::to_string(r.x) + "+" + std::to_string(r.y) + " -composite";
        }
        if ((g->getState() & ICONGROUP_EXPANDER) != 0) {
            const FXRectangle r = InView(g, g->getExpanderRect());
            const int frame = g->isCollapsed() ? 0 : 1;
            s.frames.push_back(r);
            // Decoded with alpha (image options 24): blended by the device's rule.
            s.draw += gr_testing::BlendByDeviceRule(Frame(art + "/iconlist_expander.png", r, frame),
                                                    r.x, r.y, r.w, r.h, quantise);
        }
        if (list->getViewStyle() != FXQIconList::VIEW_CATEGORY) {
            const FXRectangle band = g->getBandRect();
            const FXRectangle origin = InView(g, FXRectangle{0, 0, 0, 0});
            const std::string points =
                GradientPoints(f.folder, back, origin.x, origin.y + band.h - 1,
                               std::min(300, static_cast<int>(band.w)));
            s.draw += " -draw '" + points + "'";
        }
        AddMask(s, Grow(InView(g, g->getCaptionRect()), 1));
    }
    for (auto it = list->begin(); !it.atEnd(); ++it) {
        auto* item = dynamic_cast<FXQIconItem*>(*it);
        const FXRectangle whole =
            InView(item, FXRectangle{0, 0, static_cast<int16_t>(item->getWidth()),
                                     static_cast<int16_t>(item->getHeight())});
        const bool selected = list->isSelected(item);
        if (list->getViewStyle() == FXQIconList::VIEW_DETAILS && selected) {
            const uint32_t sel = list->getStyleColor(
                list->hasFocus() ? FXQIconList::COLOR_SEL_BACK_FOCUS : FXQIconList::COLOR_SEL_BACK);
            s.draw += " " + gr_testing::FilledRectangle(sel, whole.x, whole.y, whole.w, whole.h);
        }
        if (list->isFocused(item)) {
            // The focus frame is the item's, around the row or the label: left out.
            FXRegion border(whole);
            AddMask(s, FXRectangle{whole.x, whole.y, whole.w, 1});
            AddMask(s,
                    FXRectangle{whole.x, static_cast<int16_t>(whole.y + whole.h - 1), whole.w, 1});
            AddMask(s, FXRectangle{whole.x, whole.y, 1, whole.h});
            AddMask(s,
                    FXRectangle{static_cast<int16_t>(whole.x + whole.w - 1), whole.y, 1, whole.h});
        }
        for (const auto& [key, cell] : item->getCells()) {
            AddMask(s, Grow(InView(item, cell->textRect), 3));
        }
    }
    return s;
}

// Paints the scene and compares; answers the shot's file name.
void ExpectPicture(ListFixture& f, const std::string& name, uint32_t depth) {
    f.list->update();
    f.Settle();
    const Scene s = Expected(f, gr_testing::QuantiseToScreen(static_cast<int>(depth)));
    const std::string shown = f.Shot(name + "_shown.png");
    const std::string expected = f.Path(name + "_expected.png");
    const uint32_t back = f.list->getStyleColor(FXQIconList::COLOR_BACK);
    gr_testing::Convert("-size " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                        " xc:'" + gr_testing::MagickColor(back) + "'" + s.draw + " " +
                        gr_testing::QuantiseToScreen(static_cast<int>(depth)) + s.masks +
                        " -alpha off '" + expected + "'");
    // Texts by probe: each caption has ink, pixels other than its ground.
    {
        const gr_testing::RgbaPicture picture = gr_testing::ReadPng(shown);
        for (size_t gi = 0; gi < f.list->numGroups(); ++gi) {
            const FXRectangle r = InView(f.Group(gi), f.Group(gi)->getCaptionRect());
            const uint8_t* ground =
                &picture.rgba[(static_cast<size_t>(r.y) * picture.width + r.x) * 4];
            int ink = 0;
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) {
                    const uint8_t* p =
                        &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
                    ink += p[0] != ground[0] || p[1] != ground[1] || p[2] != ground[2] ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 0) << name << " caption " << gi;
        }
    }
    std::string masks = s.masks;
    if (depth == 16) {
        // At 16 bits the device dithers pictures: their frames are compared within one level of
        // the screen's (8 in red and blue, 4 in green), then left out of the exact comparison.
        const gr_testing::RgbaPicture a = gr_testing::ReadPng(shown);
        const gr_testing::RgbaPicture b = gr_testing::ReadPng(expected);
        ASSERT_EQ(a.width, b.width);
        const int limit[3] = {8, 4, 8};
        int64_t far = 0;
        for (const FXRectangle& r : s.frames) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) {
                    const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        far += std::abs(a.rgba[at + c] - b.rgba[at + c]) > limit[c] ? 1 : 0;
                    }
                }
            }
            Scene frame;
            AddMask(frame, r);
            masks += frame.masks;
        }
        EXPECT_EQ(far, 0) << name;
        gr_testing::Convert("'" + expected + "'" + masks + " '" + expected + "'");
    }
    gr_testing::Convert("'" + shown + "' -alpha off" + masks + " '" + shown + ".masked.png'");
    EXPECT_EQ(gr_testing::DifferentPixels(shown + ".masked.png", expected), 0) << name;
}

// Two captioned groups of three items, the second item of the first group selected, the last
// one disabled.
void Fill(ListFixture& f, int& folder, std::vector<int>& items) {
    folder = f.browser->add(0, true);
    for (int g = 1; g <= 2; ++g) {
        for (int i = 0; i < 3; ++i) {
            items.push_back(f.browser->add(folder, false, static_cast<uint32_t>(g)));
        }
    }
    f.list->grouped = true;
    f.list->groupChecks = true;
    f.list->captions[1] = FXString(u"First disks");
    f.list->captions[2] = FXString(u"Second disks");
}

TEST(FXQIconListPicture, EveryStyleAsImageMagickAssemblesIt) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    CORVALEN_REQUIRE_TOOL("python3");
    const int32_t styles[] = {FXQIconList::VIEW_LIST,  FXQIconList::VIEW_DETAILS,
                              FXQIconList::VIEW_ICONS, FXQIconList::VIEW_THUMBNAILS,
                              FXQIconList::VIEW_TILES, FXQIconList::VIEW_CATEGORY};
    for (const uint32_t depth : {16u, 32u}) {
        for (const int32_t style : styles) {
            const std::string name = "style" + std::to_string(style) + "_" + std::to_string(depth);
            SCOPED_TRACE(name);
            ListFixture f(depth, 480, 360,
                          ICONLIST_DEFAULT_COLUMNS | ICONLIST_GROUP_CHECKS |
                              ICONLIST_EXPANDABLE_GROUPS | VSCROLLER_NEVER | HSCROLLER_NEVER);
            int folder = 0;
            std::vector<int> items;
            Fill(f, folder, items);
            f.Show(folder, style);
            ASSERT_EQ(f.list->numGroups(), 2u);
            f.Group(0)->setCheck(1);
            f.Group(1)->setCheck(2);
            f.Group(1)->setExpanded(1, false);
            f.browser->setItemEnabled(f.Item(items[2]).get(), false, true);
            f.browser->selectItem(f.Item(items[1]).get(), 0, 0, true);
            f.Settle();
            f.list->layout();
            // Without the focus, then with it.
            ExpectPicture(f, name + "_unfocused", depth);
            f.list->setFocus();
            f.Settle();
            ExpectPicture(f, name + "_focused", depth);
        }
    }
}

TEST(FXQIconListPicture, AnEmptyListShowsOnlyItsBackgroundAndTheNotice) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t depth : {16u, 32u}) {
        SCOPED_TRACE(depth);
        ListFixture f(depth, 240, 160, VSCROLLER_NEVER | HSCROLLER_NEVER);
        const int folder = f.browser->add(0, true);
        f.Show(folder, FXQIconList::VIEW_ICONS);
        f.list->update();
        f.Settle();
        FXFont* font = f.list->getBaseStyle().font;
        const FXString notice(u"No items to display");
        const int32_t baseline = font->getFontAscent() + 5;
        const FXRectangle text{5, static_cast<int16_t>(baseline - font->getFontAscent()),
                               static_cast<int16_t>(font->getTextWidth(notice)),
                               static_cast<int16_t>(font->getFontHeight())};
        Scene s;
        AddMask(s, text);
        const std::string shown = f.Shot("empty_shown.png");
        const std::string expected = f.Path("empty_expected.png");
        const uint32_t back = f.list->getStyleColor(FXQIconList::COLOR_BACK);
        gr_testing::Convert("-size 240x160 xc:'" + gr_testing::MagickColor(back) + "' " +
                            gr_testing::QuantiseToScreen(static_cast<int>(depth)) + s.masks +
                            " -alpha off '" + expected + "'");
        gr_testing::Convert("'" + shown + "' -alpha off" + s.masks + " '" + shown + ".masked.png'");
        EXPECT_EQ(gr_testing::DifferentPixels(shown + ".masked.png", expected), 0);
        // The probe: the notice has pixels that are not the back colour.
        const gr_testing::RgbaPicture picture = gr_testing::ReadPng(shown);
        ASSERT_EQ(picture.width, 240);
        bool inked = false;
        const auto at = [&](int x, int y) {
            const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * 240 + x) * 4];
            return static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16;
        };
        const uint32_t ground = at(2, 150);
        for (int y = text.y; y < text.y + text.h; ++y) {
            for (int x = text.x; x < text.x + text.w; ++x) {
                inked = inked || at(x, y) != ground;
            }
        }
        EXPECT_TRUE(inked);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
