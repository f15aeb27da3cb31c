// The icon list's background image: an RGBA picture made by convert lies in the bottom-right
// corner as `convert -background <colour> -flatten` shows it (within one level), composed once
// for all the paints after it; with it a scroll repaints the window (the picture stays in the
// corner), without it the pixels move with the content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

constexpr int kW = 240;
constexpr int kH = 160;
constexpr int kImageW = 64;
constexpr int kImageH = 48;

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The largest channel difference between the shot's region at (x, y) and a picture of its size.
int MostApart(const gr_testing::RgbaPicture& shot, int x0, int y0,
              const gr_testing::RgbaPicture& picture) {
    int most = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* a = &shot.rgba[(static_cast<size_t>(y0 + y) * shot.width + x0 + x) * 4];
            const uint8_t* b = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                most = std::max(most, std::abs(a[c] - b[c]));
            }
        }
    }
    return most;
}

// Rows [from, from + count) of a shot, the first `width` pixels of each, as one block of bytes.
std::vector<uint8_t> Rows(const gr_testing::RgbaPicture& shot, int from, int count, int width) {
    std::vector<uint8_t> out;
    for (int y = from; y < from + count; ++y) {
        const auto begin = shot.rgba.begin() + (static_cast<ptrdiff_t>(y) * shot.width) * 4;
        out.insert(out.end(), begin, begin + static_cast<ptrdiff_t>(width) * 4);
    }
    return out;
}

struct Background {
    std::vector<uint8_t> png;
    std::string flattened;
};

Background MakeBackground(ListFixture& f, uint32_t back) {
    const std::string made = f.Path("background.png");
    gr_testing::Convert("-size " + std::to_string(kImageW) + "x" + std::to_string(kImageH) +
                        " gradient:'rgba(255,32,0,0.15)'-'rgba(0,64,255,0.95)' -depth 8 -define "
                        "png:color-type=6 '" +
                        made + "'");
    Background b;
    b.png = ReadFile(made);
    b.flattened = f.Path("flattened.png");
    // Flattened from the 8-bit picture, which is what the list reads.
    gr_testing::Convert("'" + made + "' -background '" + gr_testing::MagickColor(back) +
                        "' -flatten -alpha off '" + b.flattened + "'");
    return b;
}

void Fill(ListFixture& f, int items) {
    const int folder = f.browser->add(0, true);
    for (int i = 0; i < items; ++i) {
        f.browser->add(folder, false);
    }
    f.Show(folder, FXQIconList::VIEW_LIST);
}

TEST(FXQIconListBackground, AnAlphaPictureLiesBottomRightAsFlattenShowsItComposedOnce) {
    CORVALEN_REQUIRE_TOOL("convert");
    ListFixture f(32, kW, kH, VSCROLLER_NEVER | HSCROLLER_NEVER);
    const int folder = f.browser->add(0, true);
    f.Show(folder, FXQIconList::VIEW_ICONS);
    const uint32_t back = f.list->getBackColor();
    const Background b = MakeBackground(f, back);
    auto image = std::make_unique<FXPNGImage>(&f.screen.app, b.png.data(),
                                              static_cast<uint32_t>(b.png.size()),
                                              IMAGE_ALPHA | IMAGE_KEEP, 1, 1);
    f.list->setBackgroundImage(image.get());
    f.list->layout();
    for (int pass = 0; pass < 3; ++pass) {
        f.list->update();
        f.Settle();
    }
    const FXRectangle r = f.list->getBackImageRect();
    EXPECT_EQ(r.x, kW - kImageW);
    EXPECT_EQ(r.y, kH - kImageH);
    EXPECT_EQ(r.w, kImageW);
    EXPECT_EQ(r.h, kImageH);
    const gr_testing::RgbaPicture shot = gr_testing::ReadPng(f.Shot("shown.png"));
    const gr_testing::RgbaPicture flat = gr_testing::ReadPng(b.flattened);
    ASSERT_EQ(flat.width, kImageW);
    EXPECT_LE(MostApart(shot, kW - kImageW, kH - kImageH, flat), 1);
    // The rest of the window is the back colour.
    const uint8_t* left = &shot.rgba[(static_cast<size_t>(kH - 1) * kW + 2) * 4];
    EXPECT_EQ(left[0] | left[1] << 8 | left[2] << 16, static_cast<int>(back & 0xFFFFFF));
    // Three paints, one composition.
    EXPECT_EQ(f.list->getBackImageCompositions(), 1);
    // A new back colour makes a new copy, once.
    f.list->setBackColor(0xFF203040);
    f.list->update();
    f.Settle();
    f.list->update();
    f.Settle();
    EXPECT_EQ(f.list->getBackImageCompositions(), 2);
    f.list->setBackgroundImage(nullptr);
}

TEST(FXQIconListBackground, WithAPictureAScrollRepaintsWithoutItThePixelsMove) {
    CORVALEN_REQUIRE_TOOL("convert");
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "with a picture" : "plain");
        ListFixture f(32, kW, kH, HSCROLLER_NEVER);
        Fill(f, 40);
        const uint32_t back = f.list->getBackColor();
        const Background b = MakeBackground(f, back);
        auto image = std::make_unique<FXPNGImage>(&f.screen.app, b.png.data(),
                                                  static_cast<uint32_t>(b.png.size()),
                                                  IMAGE_ALPHA | IMAGE_KEEP, 1, 1);
        if (withPicture) {
            f.list->setBackgroundImage(image.get());
        }
        f.list->layout();
        f.list->update();
        f.Settle();
        ASSERT_GT(f.list->getContentHeight(), kH);
        const gr_testing::RgbaPicture before = gr_testing::ReadPng(f.Shot("before.png"));
        constexpr int kStep = 20;
        f.list->setPosition(0, -kStep);
        f.Settle();
        int32_t px = 0;
        int32_t py = 0;
        f.list->getPosition(px, py);
        ASSERT_EQ(py, -kStep);
        const gr_testing::RgbaPicture after = gr_testing::ReadPng(f.Shot("after.png"));
        const int bar = f.list->verticalScrollBar()->getWidth();
        if (withPicture) {
            // The picture stays in the corner (left of the bar): the window was painted anew.
            const gr_testing::RgbaPicture flat = gr_testing::ReadPng(b.flattened);
            gr_testing::RgbaPicture part;
            part.width = kImageW - bar;
            part.height = 8;
            for (int y = 0; y < part.height; ++y) {
                for (int x = 0; x < part.width; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        part.rgba.push_back(
                            flat.rgba[(static_cast<size_t>(kImageH - 8 + y) * kImageW + x) * 4 +
                                      c]);
                    }
                }
            }
            EXPECT_LE(MostApart(after, kW - kImageW, kH - 8, part), 1);
        } else {
            // Every row moved up by the step (the bar's thumb aside).
            EXPECT_TRUE(Rows(after, 0, kH - kStep, kW - bar) ==
                        Rows(before, kStep, kH - kStep, kW - bar));
        }
        f.list->setBackgroundImage(nullptr);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
