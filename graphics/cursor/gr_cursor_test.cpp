// Mouse cursors on a stand-in screen (an image of the screen's format): clipping to the screen,
// the pieces of a move, creation, drawing and erasing, moves that restore the screen byte for
// byte and write the new picture in one copy, setting and deleting the current cursor, and a
// mouse thread moving the cursor while the program changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/cursor/gr_move_split.h"
#include "graphics/display/testing/stand_in_display.h"

namespace {
namespace CORVALEN_UNIT {

using namespace gr_testing;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

void ExpectRect(const GrRect& got, const GrRect& want) {
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
}

TEST(GrCursorGeometry, ClipToScreen) {
    StandInDisplay<Instance16> display(kWidth, kHeight, 16);
    const struct {
        GrRect in;
        GrRect out;
    } cases[] = {
        {{-5, -6, 10, 11}, {0, 0, 10, 11}},   {{60, 40, 70, 50}, {60, 40, 64, 48}},
        {{70, 10, 80, 20}, {64, 10, 64, 20}}, {{-20, 5, -10, 9}, {-10, 5, -10, 9}},
        {{3, 4, 5, 6}, {3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        ExpectRect(GrClipToScreen(c.in), c.out);
    }
}

TEST(GrCursorGeometry, PiecesOfAMove) {
    // One pixel down and right: a strip along the top and one down the left side go; one along
    // the bottom and one down the right side come.
    GrMovePieces p = SplitMove(GrRect{0, 0, 32, 32}, GrRect{1, 1, 33, 33});
    ExpectRect(p.overlap, {1, 1, 32, 32});
    ExpectRect(p.oldPieces[0], {0, 0, 32, 1});
    ExpectRect(p.oldPieces[1], {0, 1, 1, 32});
    ExpectRect(p.newPieces[0], {1, 32, 33, 33});
    ExpectRect(p.newPieces[1], {32, 1, 33, 32});
    // One to the left: vertical strips only.
    p = SplitMove(GrRect{10, 10, 20, 20}, GrRect{9, 10, 19, 20});
    ExpectRect(p.overlap, {10, 10, 19, 20});
    EXPECT_TRUE(p.oldPieces[0].isEmpty());
    ExpectRect(p.oldPieces[1], {19, 10, 20, 20});
    EXPECT_TRUE(p.newPieces[0].isEmpty());
    ExpectRect(p.newPieces[1], {9, 10, 10, 20});
    // Up by three: full-width strips only.
    p = SplitMove(GrRect{10, 10, 20, 20}, GrRect{10, 7, 20, 17});
    ExpectRect(p.oldPieces[0], {10, 17, 20, 20});
    EXPECT_TRUE(p.oldPieces[1].isEmpty());
    ExpectRect(p.newPieces[0], {10, 7, 20, 10});
    EXPECT_TRUE(p.newPieces[1].isEmpty());
}

// The screen's pixels as distinct values, so that any pixel put back wrongly shows.
template <class T>
void Pattern(StandInDisplay<T>& display) {
    uint8_t* p = display.screen().pixels;
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * T::kBytesPerPixel;
    for (size_t i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(i * 131 + i / 7);
    }
}

// A picture in the screen's format whose bytes differ from the pattern's, and a mask of an arrow
// (column <= row), or everything when `solid`.
std::unique_ptr<GrCursor> Masked(int32_t w, int32_t h, int32_t hotX, int32_t hotY,
                                 bool solid = false) {
    auto picture = std::make_unique<GrImage>(w, h, 0);
    const size_t bytes = static_cast<size_t>(w) * h * picture->bytesPerPixel;
    for (size_t i = 0; i < bytes; ++i) {
        picture->pixels[i] = solid ? 0xC3 : static_cast<uint8_t>(0xF0 ^ (i * 29));
    }
    auto mask = std::make_unique<GrBitmap>(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (solid || x <= y) {
                mask->bits[y * mask->bytesPerRow() + x / 8] |= static_cast<uint8_t>(1 << (x % 8));
            }
        }
    }
    return GrCreateCursor(std::move(picture), std::move(mask), hotX, hotY);
}

// A picture of colours with alpha from 0 to 255 across it.
std::unique_ptr<GrCursor> Blended(int32_t w, int32_t h, int32_t hotX, int32_t hotY) {
    auto picture = std::make_unique<GrImage>(w, h, kGrImageAlpha);
    std::vector<uint8_t> rgba;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 13),
                                     static_cast<uint8_t>(200 - x * 3),
                                     static_cast<uint8_t>(x * 255 / std::max(w - 1, 1))});
        }
    }
    picture->importPixels(rgba.data(), 4);
    return GrCreateCursor(std::move(picture), nullptr, hotX, hotY);
}

// The screen as a fresh draw of the cursor at its position over `under` would leave it.
template <class T>
std::vector<uint8_t> DrawnOver(const std::vector<uint8_t>& under, GrCursor& cursor) {
    std::vector<uint8_t> bytes = under;
    GrImage image(kWidth, kHeight, bytes.data(), nullptr, 0);
    typename T::Context context(image);
    const GrRect unclipped = cursor.rectangleAt(cursor.x(), cursor.y());
    const GrRect drawn = GrClipToScreen(unclipped);
    if (!drawn.isEmpty()) {
        cursor.drawOnto(context, drawn, drawn.x1 - unclipped.x1, drawn.y1 - unclipped.y1);
    }
    return bytes;
}

// The cursor shown on the screen, as when the mouse reader runs.
void Show(GrCursor* cursor) {
    GrCursors().hideCount = 0;
    GrSetCursor(cursor);
}

template <class T>
class GrCursorTest : public ::testing::Test {
protected:
    // The depth a display of this pixel format reports.
    static constexpr int32_t kDepth = T::kBitsPerPixel == 32 ? 24 : T::kBitsPerPixel;
};
using ScreenFormats = ::testing::Types<Instance8, Instance16, Instance15, Instance24, Instance32>;
TYPED_TEST_SUITE(GrCursorTest, ScreenFormats, InstanceNames);

// Moves by a pixel in each direction, by far, partly and wholly off the screen and back: after
// each the screen is the original with a fresh draw of the cursor where it stands, and once the
// cursor is gone the screen is the original byte for byte.
TYPED_TEST(GrCursorTest, MovesAwayAndBackRestoreTheScreen) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha cursor" : "masked cursor");
        StandInDisplay<TypeParam> display(kWidth, kHeight, TestFixture::kDepth);
        Pattern(display);
        const std::vector<uint8_t> original = display.bytes();
        std::unique_ptr<GrCursor> cursor = alpha ? Blended(13, 17, 3, 5) : Masked(13, 17, 3, 5);
        ASSERT_NE(cursor, nullptr);
        Show(cursor.get());
        EXPECT_EQ(cursor->x(), kWidth / 2);
        EXPECT_EQ(cursor->y(), kHeight / 2);
        EXPECT_EQ(display.bytes(), DrawnOver<TypeParam>(original, *cursor));
        const int32_t path[][2] = {{33, 24}, {33, 25}, {32, 25}, {32, 24}, {31, 23},  {40, 30},
                                   {45, 30}, {2, 3},   {0, 0},   {-4, -2}, {-30, 10}, {63, 47},
                                   {64, 48}, {70, 60}, {61, 44}, {60, 45}, {32, 24}};
        for (const auto& [x, y] : path) {
            SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
            GrMoveCursor(cursor.get(), x, y);
            ASSERT_EQ(display.bytes(), DrawnOver<TypeParam>(original, *cursor));
        }
        GrSetCursor(nullptr);
        EXPECT_EQ(display.bytes(), original);
        ExpectRect(cursor->drawnRect(), {0, 0, 0, 0});
    }
}

// A cursor whose hot spot is its top left pixel, placed at the screen's last pixel, shows one
// pixel of its picture; moving it back restores the screen exactly.
TEST(GrCursor, AtTheLastPixelOnlyOnePixelShows) {
    StandInDisplay<Instance32> display(kWidth, kHeight, 24);
    Pattern(display);
    const std::vector<uint8_t> original = display.bytes();
    std::unique_ptr<GrCursor> cursor = Masked(8, 8, 0, 0, true);
    Show(cursor.get());
    GrMoveCursor(cursor.get(), kWidth - 1, kHeight - 1);
    ExpectRect(cursor->drawnRect(), {kWidth - 1, kHeight - 1, kWidth, kHeight});
    std::vector<uint8_t> want = original;
    std::memset(want.data() + want.size() - 4, 0xC3, 4);
    EXPECT_EQ(display.bytes(), want);
    GrMoveCursor(cursor.get(), kWidth / 2, kHeight / 2);
    GrSetCursor(nullptr);
    EXPECT_EQ(display.bytes(), original);
}

// A one-pixel move of a 32 x 32 cursor puts back only the two one-pixel strips it left, saves
// the two it enters, and writes the new picture in one copy; at no moment is the cursor missing
// from the part both places share.
TEST(GrCursor, OnePixelMoveRestoresTwoStripsAndDrawsInOneCopy) {
    StandInDisplay<Instance16> display(kWidth, kHeight, 16);
    Pattern(display);
    std::unique_ptr<GrCursor> cursor = Masked(32, 32, 0, 0, true);
    Show(cursor.get());
    GrMoveCursor(cursor.get(), 10, 8);
    auto& screen = display.context();
    screen.ops.clear();
    const GrImage& screenImage = display.screen();
    int checked = 0;
    screen.after = [&](const ScreenOp&) {
        for (int32_t y = 9; y < 40; ++y) {
            for (int32_t x = 11; x < 42; ++x) {
                ASSERT_EQ(screenImage.pixels[2 * (y * kWidth + x)], 0xC3) << x << "," << y;
            }
        }
        ++checked;
    };
    GrMoveCursor(cursor.get(), 11, 9);
    screen.after = nullptr;
    ASSERT_EQ(screen.ops.size(), 5u);
    EXPECT_EQ(checked, 5);
    EXPECT_EQ(screen.ops[0].kind, ScreenOp::kPut);
    ExpectRect(screen.ops[0].rect, {10, 8, 42, 9});
    EXPECT_EQ(screen.ops[1].kind, ScreenOp::kPut);
    ExpectRect(screen.ops[1].rect, {10, 9, 11, 40});
    EXPECT_EQ(screen.ops[2].kind, ScreenOp::kGet);
    ExpectRect(screen.ops[2].rect, {11, 40, 43, 41});
    EXPECT_EQ(screen.ops[3].kind, ScreenOp::kGet);
    ExpectRect(screen.ops[3].rect, {42, 9, 43, 40});
    EXPECT_EQ(screen.ops[4].kind, ScreenOp::kPut);
    ExpectRect(screen.ops[4].rect, {11, 9, 43, 41});
    EXPECT_EQ(screen.ops[0].image, screen.ops[1].image);
    EXPECT_NE(screen.ops[4].image, screen.ops[0].image);
    // A move along one axis leaves a single strip.
    screen.ops.clear();
    GrMoveCursor(cursor.get(), 12, 9);
    ASSERT_EQ(screen.ops.size(), 3u);
    ExpectRect(screen.ops[0].rect, {11, 9, 12, 41});
    ExpectRect(screen.ops[1].rect, {43, 9, 44, 41});
    ExpectRect(screen.ops[2].rect, {12, 9, 44, 41});
    GrSetCursor(nullptr);
}

TEST(GrCursor, CreationByKindAndDisplay) {
    EXPECT_EQ(Masked(4, 4, 0, 0), nullptr) << "no display";
    {
        StandInDisplay<Instance16> display(kWidth, kHeight, 16);
        EXPECT_NE(dynamic_cast<GrMaskedCursor*>(Masked(4, 4, 0, 0).get()), nullptr);
        EXPECT_NE(dynamic_cast<GrAlphaCursor*>(Blended(4, 4, 0, 0).get()), nullptr);
        EXPECT_EQ(GrCreateCursor(nullptr, nullptr, 0, 0), nullptr);
    }
    // The planar screen's masked cursor keeps its save area in video memory.
    StandInDisplay<Instance4> planar(kWidth, kHeight, 4);
    EXPECT_NE(dynamic_cast<GrMaskedCursor4*>(Masked(4, 4, 0, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<GrAlphaCursor*>(Blended(4, 4, 0, 0).get()), nullptr);
}

// Setting the current cursor again does nothing; a new one takes the old one's position.
TEST(GrCursor, SetCursorTakesTheOldPosition) {
    StandInDisplay<Instance24> display(kWidth, kHeight, 24);
    Pattern(display);
    const std::vector<uint8_t> original = display.bytes();
    std::unique_ptr<GrCursor> a = Masked(6, 6, 1, 1);
    std::unique_ptr<GrCursor> b = Blended(5, 7, 2, 2);
    Show(a.get());
    GrMoveCursor(a.get(), 20, 10);
    display.context().ops.clear();
    GrSetCursor(a.get());
    EXPECT_TRUE(display.context().ops.empty());
    GrSetCursor(b.get());
    EXPECT_EQ(GrCursors().current, b.get());
    EXPECT_TRUE(GrCursors().drawn);
    EXPECT_EQ(b->x(), 20);
    EXPECT_EQ(b->y(), 10);
    EXPECT_EQ(display.bytes(), DrawnOver<Instance24>(original, *b));
    GrSetCursor(nullptr);
    EXPECT_EQ(display.bytes(), original);
}

// While drawing is in progress (the cursor hidden, the old one maybe still on the screen where
// the drawing did not go) a new cursor only becomes current: the old one is taken off the screen
// at once, and the new one shows when the drawing ends. Moves meanwhile do nothing.
TEST(GrCursor, SetCursorWhileHiddenTakesTheOldOneOff) {
    StandInDisplay<Instance16> display(kWidth, kHeight, 16);
    Pattern(display);
    const std::vector<uint8_t> original = display.bytes();
    std::unique_ptr<GrCursor> a = Masked(9, 9, 0, 0);
    std::unique_ptr<GrCursor> b = Masked(7, 7, 3, 3, true);
    Show(a.get());
    GrCursors().hideCount = 1;
    GrMoveCursor(a.get(), 3, 3);
    EXPECT_EQ(a->x(), kWidth / 2);
    GrSetCursor(b.get());
    EXPECT_EQ(GrCursors().current, b.get());
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_EQ(display.bytes(), original) << "the old picture stayed on the screen";
    // The end of the drawing shows the new cursor.
    GrCursors().hideCount = 0;
    b->draw();
    GrCursors().drawn = true;
    EXPECT_EQ(display.bytes(), DrawnOver<Instance16>(original, *b));
    GrSetCursor(nullptr);
    EXPECT_EQ(display.bytes(), original);
}

// Deleting the current cursor takes it off the screen and leaves no current cursor.
TEST(GrCursor, DeletingTheCurrentCursorErasesIt) {
    StandInDisplay<Instance32> display(kWidth, kHeight, 24);
    Pattern(display);
    const std::vector<uint8_t> original = display.bytes();
    std::unique_ptr<GrCursor> cursor = Blended(10, 10, 5, 5);
    std::unique_ptr<GrCursor> other = Masked(10, 10, 5, 5);
    Show(cursor.get());
    EXPECT_NE(display.bytes(), original);
    other.reset();
    EXPECT_EQ(GrCursors().current, cursor.get());
    cursor.reset();
    EXPECT_EQ(GrCursors().current, nullptr);
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_EQ(display.bytes(), original);
}

// The current cursor's picture drawn into another context, here an image of the screen's format.
TEST(GrCursor, DrawCursorOnAnotherContext) {
    StandInDisplay<Instance16> display(kWidth, kHeight, 16);
    std::unique_ptr<GrCursor> cursor = Masked(4, 4, 0, 0, true);
    GrImage image(10, 10, 0);
    const std::unique_ptr<GrContextI> context = image.createContext();
    GrDrawCursorOn(*context, GrRect{2, 3, 6, 7}, 0, 0);
    EXPECT_EQ(image.pixels[2 * (3 * 10 + 2)], 0) << "no current cursor";
    GrSetCursor(cursor.get());
    GrDrawCursorOn(*context, GrRect{2, 3, 6, 7}, 1, 1);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool in = x >= 2 && x < 5 && y >= 3 && y < 6;
            EXPECT_EQ(image.pixels[2 * (y * 10 + x)], in ? 0xC3 : 0) << x << "," << y;
        }
    }
    GrSetCursor(nullptr);
}

// The mouse thread moves the current cursor under the screen lock while the program switches
// cursors; once the cursor is gone the screen is as it was.
TEST(GrCursor, MovesFromTheMouseThreadWhileCursorsChange) {
    StandInDisplay<Instance16> display(kWidth, kHeight, 16);
    Pattern(display);
    const std::vector<uint8_t> original = display.bytes();
    std::unique_ptr<GrCursor> a = Masked(11, 11, 5, 5);
    std::unique_ptr<GrCursor> b = Blended(9, 13, 0, 0);
    Show(a.get());
    std::atomic<bool> done{false};
    std::thread mouse([&] {
        for (int32_t i = 0; !done; ++i) {
            const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
            GrMoveCursor(GrCursors().current, i * 7 % (kWidth + 20) - 10,
                         i * 5 % (kHeight + 20) - 10);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        GrSetCursor(i % 3 == 2 ? nullptr : i % 3 == 0 ? b.get() : a.get());
    }
    done = true;
    mouse.join();
    GrSetCursor(nullptr);
    EXPECT_EQ(display.bytes(), original);
}

}  // namespace CORVALEN_UNIT
}  // namespace
