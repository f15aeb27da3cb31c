// The arrow buttons' pictures: the frame sizes and counts the button relies on, four states
// that differ, and glyphs that keep inside their frame; the tree list's strips.
#include "tools/toolkit_art.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

std::string FrameBytes(const toolkit_art::Strip& strip, int frame) {
    const size_t bytes = static_cast<size_t>(strip.width) * (strip.height / strip.frames) * 4;
    return std::string(strip.rgba.begin() + static_cast<long>(bytes * frame),
                       strip.rgba.begin() + static_cast<long>(bytes * (frame + 1)));
}

TEST(ArrowButtonPictures, FrameSizesAndStates) {
    const struct {
        int slot, frameWidth, frameHeight, frames;
    } kCases[] = {{0, 15, 16, 4}, {1, 7, 6, 4},   {2, 15, 16, 4},  {3, 7, 6, 4},
                  {4, 15, 16, 4}, {5, 6, 7, 4},   {6, 15, 16, 4},  {7, 6, 7, 4},
                  {8, 14, 26, 4}, {9, 14, 26, 4}, {10, 10, 10, 16}};
    for (const auto& c : kCases) {
        const toolkit_art::Strip s = toolkit_art::ArrowButtonPicture(c.slot);
        EXPECT_EQ(s.width, c.frameWidth) << c.slot;
        EXPECT_EQ(s.height, c.frameHeight * c.frames) << c.slot;
        EXPECT_EQ(s.frames, c.frames) << c.slot;
        ASSERT_EQ(s.rgba.size(), static_cast<size_t>(s.width) * s.height * 4) << c.slot;
        // Normal, pressed and disabled look different; every frame has some ink.
        EXPECT_NE(FrameBytes(s, 0), FrameBytes(s, 2)) << c.slot;
        EXPECT_NE(FrameBytes(s, 0), FrameBytes(s, 3)) << c.slot;
        for (int f = 0; f < c.frames; ++f) {
            const std::string frame = FrameBytes(s, f);
            bool ink = false;
            for (size_t i = 3; i < frame.size(); i += 4) {
                ink = ink || frame[i] != 0;
            }
            EXPECT_TRUE(ink) << c.slot << " frame " << f;
        }
    }
}

TEST(ArrowButtonPictures, GlyphsPointTheirWay) {
    // The widest row (or column) of each glyph lies at the side away from its tip.
    auto alpha = [](const toolkit_art::Strip& s, int x, int y) {
        return s.rgba[(static_cast<size_t>(y) * s.width + x) * 4 + 3];
    };
    const toolkit_art::Strip down = toolkit_art::ArrowButtonPicture(1);
    const toolkit_art::Strip up = toolkit_art::ArrowButtonPicture(3);
    const toolkit_art::Strip left = toolkit_art::ArrowButtonPicture(5);
    const toolkit_art::Strip right = toolkit_art::ArrowButtonPicture(7);
    EXPECT_NE(alpha(down, 0, 1), 0);
    EXPECT_EQ(alpha(down, 0, 4), 0);
    EXPECT_NE(alpha(down, 3, 4), 0);
    EXPECT_NE(alpha(up, 0, 3), 0);
    EXPECT_EQ(alpha(up, 0, 0), 0);
    EXPECT_NE(alpha(up, 3, 0), 0);
    EXPECT_NE(alpha(left, 3, 0), 0);
    EXPECT_EQ(alpha(left, 0, 0), 0);
    EXPECT_NE(alpha(right, 1, 0), 0);
    EXPECT_EQ(alpha(right, 4, 0), 0);
}

// The disk views' icons: three square frames of 16, 32 or 48 pixels, each with ink, the three
// looks different, and every code a picture of its own at each size.
TEST(DiskViewIcons, SizesFramesAndDistinctPictures) {
    for (int size = 0; size < 3; ++size) {
        std::set<std::string> pictures;
        for (int code = 0; code < toolkit_art::kDiskViewIconCodes; ++code) {
            SCOPED_TRACE(std::to_string(code) + " size " + std::to_string(size));
            const toolkit_art::Strip s = toolkit_art::DiskViewIcon(code, size);
            const int side = 16 * (size + 1);
            EXPECT_EQ(s.width, side);
            EXPECT_EQ(s.height, 3 * side);
            EXPECT_EQ(s.frames, 3);
            ASSERT_EQ(s.rgba.size(), static_cast<size_t>(side) * 3 * side * 4);
            EXPECT_NE(FrameBytes(s, 0), FrameBytes(s, 1));
            EXPECT_NE(FrameBytes(s, 0), FrameBytes(s, 2));
            for (int f = 0; f < 3; ++f) {
                const std::string frame = FrameBytes(s, f);
                bool ink = false;
                for (size_t i = 3; i < frame.size(); i += 4) {
                    ink = ink || frame[i] != 0;
                }
                EXPECT_TRUE(ink) << "frame " << f;
            }
            pictures.insert(FrameBytes(s, 0));
        }
        EXPECT_EQ(pictures.size(), static_cast<size_t>(toolkit_art::kDiskViewIconCodes));
    }
}

// The tree list's strips: the sizes and frame counts the list cuts them by, every pixel opaque
// (the list draws them over its own ground), and the three box frames all different.
TEST(TreePictures, SizesFramesAndOpacity) {
    const struct {
        toolkit_art::Strip strip;
        int width;
        int height;
        int frames;
    } cases[] = {{toolkit_art::TreeBoxes(), 9, 27, 3},
                 {toolkit_art::TreeChecks(13), 13, 156, 12},
                 {toolkit_art::TreeChecks(16), 16, 192, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.strip.width, c.width);
        EXPECT_EQ(c.strip.height, c.height);
        EXPECT_EQ(c.strip.frames, c.frames);
        ASSERT_EQ(c.strip.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
        for (size_t i = 3; i < c.strip.rgba.size(); i += 4) {
            ASSERT_EQ(c.strip.rgba[i], 255) << "pixel " << i / 4;
        }
    }
    const toolkit_art::Strip boxes = toolkit_art::TreeBoxes();
    EXPECT_NE(FrameBytes(boxes, 0), FrameBytes(boxes, 1));
    EXPECT_NE(FrameBytes(boxes, 1), FrameBytes(boxes, 2));
    EXPECT_NE(FrameBytes(boxes, 0), FrameBytes(boxes, 2));
}

// The tool-bar tab's strips: the sizes the tab cuts into four frames, opaque, the four states
// different; the dot 3 x 3 with an opaque centre and clear corners.
TEST(ToolbarTabPictures, SizesFramesAndDot) {
    const struct {
        toolkit_art::Strip strip;
        int width;
        int height;
    } cases[] = {{toolkit_art::ToolbarTabExpanded(), 9, 92},
                 {toolkit_art::ToolbarTabCollapsed(), 23, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.strip.width, c.width);
        EXPECT_EQ(c.strip.height, c.height);
        EXPECT_EQ(c.strip.frames, 4);
        ASSERT_EQ(c.strip.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
        for (size_t i = 3; i < c.strip.rgba.size(); i += 4) {
            ASSERT_EQ(c.strip.rgba[i], 255) << "pixel " << i / 4;
        }
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                EXPECT_NE(FrameBytes(c.strip, a), FrameBytes(c.strip, b)) << a << " " << b;
            }
        }
    }
    const toolkit_art::Strip dot = toolkit_art::ToolbarTabDot();
    ASSERT_EQ(dot.width, 3);
    ASSERT_EQ(dot.height, 3);
    EXPECT_EQ(dot.rgba[(1 * 3 + 1) * 4 + 3], 255);
    for (const int corner : {0, 2, 6, 8}) {
        EXPECT_EQ(dot.rgba[corner * 4 + 3], 0) << corner;
    }
}

// The icon list's strips: twelve check frames and three expander frames of 13 x 13, opaque;
// the three check values differ, and so do collapsed and expanded.
TEST(IconListPictures, SizesFramesAndOpacity) {
    const toolkit_art::Strip checks = toolkit_art::IconListChecks();
    const toolkit_art::Strip expander = toolkit_art::IconListExpander();
    EXPECT_EQ(checks.width, 13);
    EXPECT_EQ(checks.height, 156);
    EXPECT_EQ(checks.frames, 12);
    EXPECT_EQ(expander.width, 13);
    EXPECT_EQ(expander.height, 39);
    EXPECT_EQ(expander.frames, 3);
    for (const toolkit_art::Strip* strip : {&checks, &expander}) {
        ASSERT_EQ(strip->rgba.size(), static_cast<size_t>(strip->width) * strip->height * 4);
        for (size_t i = 3; i < strip->rgba.size(); i += 4) {
            ASSERT_EQ(strip->rgba[i], 255) << "pixel " << i / 4;
        }
    }
    EXPECT_NE(FrameBytes(checks, 0), FrameBytes(checks, 4));
    EXPECT_NE(FrameBytes(checks, 4), FrameBytes(checks, 8));
    EXPECT_NE(FrameBytes(checks, 0), FrameBytes(checks, 3));
    EXPECT_NE(FrameBytes(expander, 0), FrameBytes(expander, 1));
}

// The start page's pictures, the computer icon and the wizard's pictures: their sizes and frame
// counts, something drawn in every frame, and the grey of a sunken frame.
TEST(StartPagePictures, SizesFramesAndSunkenGrey) {
    const struct {
        const char* name;
        toolkit_art::Strip strip;
        int width, height, frames;
    } pictures[] = {
        {"computer", toolkit_art::ComputerIcon(), 16, 48, 3},
        {"clone 16", toolkit_art::CloneDiskIcon(16), 16, 48, 3},
        {"clone 32", toolkit_art::CloneDiskIcon(32), 32, 96, 3},
        {"add 16", toolkit_art::AddDiskIcon(16), 16, 48, 3},
        {"add 32", toolkit_art::AddDiskIcon(32), 32, 96, 3},
        {"commit", toolkit_art::CommitIcon(), 16, 48, 3},
        {"help", toolkit_art::HelpIcon(), 16, 16, 1},
        {"header", toolkit_art::PageHeaderPicture(), 48, 48, 1},
        {"stripe", toolkit_art::ShadowStripe(6, false), 8, 6, 1},
        {"upper stripe", toolkit_art::ShadowStripe(4, true), 8, 4, 1},
        {"hover", toolkit_art::ItemSelection(), 64, 48, 1},
        {"wizard help", toolkit_art::WizardHelpIcon(), 24, 72, 3},
        {"banner", toolkit_art::WizardBanner(), 96, 200, 1},
        {"logo", toolkit_art::QuelmarPicture(), 64, 64, 1},
        {"add disk banner", toolkit_art::AddDiskBanner(), 96, 200, 1},
        {"add disk operation", toolkit_art::AddDiskOperationPicture(), 48, 48, 1},
        {"banner link", toolkit_art::BannerLinkPicture(), 96, 32, 1},
        {"clone disk banner", toolkit_art::CloneDiskBanner(), 96, 200, 1},
        {"clone disk operation", toolkit_art::CloneDiskOperationPicture(), 48, 48, 1},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(p.strip.width, p.width);
        ASSERT_EQ(p.strip.height, p.height);
        EXPECT_EQ(p.strip.frames, p.frames);
        ASSERT_EQ(p.strip.rgba.size(), static_cast<size_t>(p.width) * p.height * 4);
        const int frameHeight = p.height / p.frames;
        for (int frame = 0; frame < p.frames; ++frame) {
            int drawn = 0;
            bool grey = true;
            for (int y = frame * frameHeight; y < (frame + 1) * frameHeight; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    const uint8_t* px = &p.strip.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
                    if (px[3] != 0) {
                        ++drawn;
                        grey = grey && px[0] == px[1] && px[1] == px[2];
                    }
                }
            }
            EXPECT_GT(drawn, 0) << "frame " << frame;
            if (p.frames == 3 && frame == 2) {
                EXPECT_TRUE(grey) << "the sunken frame is grey";
            }
        }
    }
    // The stripes are darkest next to the band they shade.
    const toolkit_art::Strip below = toolkit_art::ShadowStripe(6, false);
    EXPECT_GT(below.rgba[3], below.rgba[(5 * 8) * 4 + 3]);
    const toolkit_art::Strip above = toolkit_art::ShadowStripe(4, true);
    EXPECT_LT(above.rgba[3], above.rgba[(3 * 8) * 4 + 3]);
}

TEST(DialogPictures, MessageBoxIconsAndLockPictures) {
    // The message boxes' icons: 60 x 60, clear corners, an opaque middle, each kind its own.
    std::vector<std::vector<uint8_t>> seen;
    for (int kind = 0; kind < toolkit_art::kMessageBoxIconCount; ++kind) {
        SCOPED_TRACE(kind);
        const toolkit_art::Strip icon = toolkit_art::MessageBoxIcon(kind);
        ASSERT_EQ(icon.width, 60);
        ASSERT_EQ(icon.height, 60);
        ASSERT_EQ(icon.rgba.size(), 60u * 60u * 4u);
        EXPECT_EQ(icon.rgba[3], 0);
        EXPECT_EQ(icon.rgba[(59 * 60 + 59) * 4 + 3], 0);
        EXPECT_EQ(icon.rgba[(40 * 60 + 30) * 4 + 3], 255);
        for (const auto& other : seen) {
            EXPECT_NE(other, icon.rgba);
        }
        seen.push_back(icon.rgba);
    }
    // The lock dialog's pictures: 24 x 72, three frames, the third one grey.
    for (int which = 0; which < toolkit_art::kLockDialogPictureCount; ++which) {
        SCOPED_TRACE(which);
        const toolkit_art::Strip picture = toolkit_art::LockDialogPicture(which);
        ASSERT_EQ(picture.width, 24);
        ASSERT_EQ(picture.height, 72);
        EXPECT_EQ(picture.frames, 3);
        int drawn = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const uint8_t* normal = &picture.rgba[(y * 24 + x) * 4];
                const uint8_t* sunken = &picture.rgba[((y + 48) * 24 + x) * 4];
                if (normal[3] != 0) {
                    ++drawn;
                    EXPECT_EQ(sunken[0], sunken[1]);
                    EXPECT_EQ(sunken[1], sunken[2]);
                }
            }
        }
        EXPECT_GT(drawn, 40);
    }
}

int Alpha(const toolkit_art::Strip& strip, int x, int y) {
    return strip.rgba[(static_cast<size_t>(y) * strip.width + x) * 4 + 3];
}

// The group box's pictures: their sizes, the header's clear rounded corner and its gradient
// from white to blue, the buttons' three different frames with the chevrons turned over.
TEST(GroupBoxPictures, SizesCornerGradientAndButtonFrames) {
    const toolkit_art::Strip header = toolkit_art::GroupBoxHeader();
    EXPECT_EQ(header.width, 111);
    EXPECT_EQ(header.height, 21);
    EXPECT_EQ(Alpha(header, 0, 0), 0);
    EXPECT_EQ(Alpha(header, 110, 0), 255);
    EXPECT_EQ(Alpha(header, 6, 6), 255);
    EXPECT_EQ(Alpha(header, 0, 20), 255);
    const uint8_t* left = &header.rgba[(10 * 111 + 0) * 4];
    const uint8_t* right = &header.rgba[(10 * 111 + 110) * 4];
    EXPECT_EQ(left[0], 255);
    EXPECT_LT(right[0], left[0]);
    EXPECT_EQ(right[2], 247);
    const toolkit_art::Strip body = toolkit_art::GroupBoxBody();
    EXPECT_EQ(body.width, 4);
    EXPECT_EQ(body.height, 5);
    for (const bool collapse : {true, false}) {
        const toolkit_art::Strip button = toolkit_art::GroupBoxButton(collapse);
        EXPECT_EQ(button.width, 19);
        EXPECT_EQ(button.height, 57);
        EXPECT_EQ(button.frames, 3);
        EXPECT_NE(FrameBytes(button, 0), FrameBytes(button, 1));
        EXPECT_NE(FrameBytes(button, 1), FrameBytes(button, 2));
        EXPECT_EQ(Alpha(button, 0, 0), 0);
        EXPECT_EQ(Alpha(button, 9, 9), 255);
    }
    // Turned over: row y of the collapse button is row 18 - y of the expand button.
    const toolkit_art::Strip up = toolkit_art::GroupBoxButton(true);
    const toolkit_art::Strip down = toolkit_art::GroupBoxButton(false);
    for (int y = 0; y < 19; ++y) {
        const auto row = [](const toolkit_art::Strip& s, int r) {
            return std::string(s.rgba.begin() + r * 19 * 4, s.rgba.begin() + (r + 1) * 19 * 4);
        };
        EXPECT_EQ(row(up, y), row(down, 18 - y)) << y;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
