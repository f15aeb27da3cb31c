/*
 * Turns character drawings, one-bit bitmaps and decoded PNG pixels into cursors of the graphics
 * layer. A constructor or loadPixels only fills in members; create does the real work, and only
 * once the application is initialized. A nonzero shape_ means a stock picture, and 0 means the
 * object's own source and mask. Both kinds go through createMasked, which the PNG class also uses
 * on shallow screens. The handle in xid_ and the pixel buffers have separate lifetimes: destroy or
 * detach ends the first, freeBitmaps the second, with owned_ telling whether the buffers may be
 * freed.
 */
#include "toolkit/app/fx_cursor.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "graphics/screen/gr_display_facts.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_stream.h"

FXIMPLEMENT(FXCursor, FXId, nullptr, 0)
FXIMPLEMENT(FXPNGCursor, FXCursor, nullptr, 0)

namespace {

// The stock pictures. Every one has a black outline on its right and lower edges and gray on
// its upper and left ones, and is filled with white and light gray.
// arrow, 11 x 19
const char* const kArrow[] = {
    "#          ", "%#         ", "%+#        ", "%+*#       ", "%*++#      ",
    "%++++#     ", "%+++*+#    ", "%++*+++#   ", "%+*++++*#  ", "%*++++*++# ",
    "%++++*#####", "%+##*+#    ", "%## %++#   ", "##  #++#   ", "#    %*+#  ",
    "     #++#  ", "      %++# ", "      #+## ", "       ##  ",
};
// ibeam, 9 x 17
const char* const kIbeam[] = {
    "%%%%%%%%#", "###+*####", "   %+#   ", "   %+#   ", "   %+#   ", "   %+#   ",
    "   %*#   ", "   %+#   ", "   %+#   ", "   %+#   ", "   %+#   ", "   %*#   ",
    "   %+#   ", "   %+#   ", "   %+#   ", "%%%%+*%%#", "#########",
};
// hourglass, 13 x 22
const char* const kHourglass[] = {
    "%%%%%%%%%%%%#", "##++*++++*###", "  %*++++*+#  ", "  %++++*++#  ", "  %+++*+++#  ",
    "  #++*+++##  ", "   %*++++#   ", "   #++++##   ", "    %++*#    ", "    #+*##    ",
    "     %+#     ", "     %+#     ", "    %%++#    ", "    %++*#    ", "   %%+*++#   ",
    "   %+*+++#   ", "  %%*++++*#  ", "  %*++++*+#  ", "  %++++*++#  ", "  %+++*+++#  ",
    "%%%++*++++*%#", "#############",
};
// cross, 17 x 17
const char* const kCross[] = {
    "       %%#       ", "       %+#       ", "       %*#       ", "       %+#       ",
    "       %+#       ", "       %+#       ", "       %+#       ", "%%%%%%%%*+%%%%%%#",
    "%+*++++*++++*+++#", "#######++########", "       %+#       ", "       %+#       ",
    "       %*#       ", "       %+#       ", "       %+#       ", "       %+#       ",
    "       ###       ",
};
// updown, 9 x 21
const char* const kUpdown[] = {
    "    %#   ", "   %%#   ", "  %%++#  ", " %%++++# ", "###+++###", "   %+*#  ", "   %*+#  ",
    "   %++#  ", "   %++#  ", "   %++#  ", "   %+*#  ", "   %*+#  ", "   %++#  ", "   %++#  ",
    "   %++#  ", "   %+*#  ", "#%%%*++##", " #+*++## ", "  #++##  ", "   #+#   ", "    ##   ",
};
// leftright, 21 x 9
const char* const kLeftright[] = {
    "    #           #    ", "   %#           %#   ", "  %%#           %+#  ",
    " %%++%%%%%%%%%%%%*+# ", "%%++++*++++*++++*+++#", "##+++*++++*++++*++###",
    "  #+############+##  ", "   ##           ##   ", "    #           #    ",
};
// move, 23 x 23
const char* const kMove[] = {
    "           %#          ", "          %%#          ", "         %%++#         ",
    "        %%++*+#        ", "       ###+*+###       ", "          %++#         ",
    "          %++#         ", "    #     %++#    #    ", "   %#     %+*#    %#   ",
    "  %%#     %*+#    %+#  ", " %%++%%%%%%+++%%%%%+*# ", "%%++*++++*++++*++++*++#",
    "##+*++++*++++*++++*+###", "  #+######++*#####+##  ", "   ##     %*+#    ##   ",
    "    #     %++#    #    ", "          %++#         ", "          %++#         ",
    "       #%%%+*+##       ", "        #++*+##        ", "         #*+##         ",
    "          #+#          ", "           ##          ",
};
// notallowed, 20 x 20
const char* const kNotallowed[] = {
    "      %%%%%%%#      ", "    %%%++*++++%#    ", "   %%++#####+*++#   ", "  %%+++#    ##+++#  ",
    " %%+++*#      #+*+# ", " %+++*++#      #++# ", " %+##++++#      %+# ", "%%+# #++*+#     %+*#",
    "%+*#  #*+++#    %*+#", "%*+#   #+++*#   %++#", "%++#    #+*++#  %++#", "#++#     #++++# %+##",
    " %+#      #++*+%%+# ", " %*+#      #*++++*# ", " #+++#      %+++*## ", "  #++*%#    %++*##  ",
    "   #*+++%%%%%+*##   ", "    ##++*++++###    ", "      ########      ", "                    ",
};
// diagonal, top left to bottom right, 14 x 14
const char* const kDiagonalDown[] = {
    "              ", "%%%%##        ", "%++*#         ", "#+*+#         ", " %+++#        ",
    " ##++*#       ", "   #*++#      ", "    #+++#     ", "     #+*+#  # ", "      #+++%%# ",
    "       #++*+# ", "        %*++# ", "        ##++# ", "          ### ",
};
// diagonal, top right to bottom left, 14 x 14
const char* const kDiagonalUp[] = {
    "              ", "        #%%%%#", "         %+++#", "         %++##", "        %%+*# ",
    "       %%+### ", "      %%+##   ", "     %%+##    ", " #  %%+##     ", " %%%%+##      ",
    " %+++##       ", " %++*#        ", " %+###        ", " ###          ",
};

// Takes the row count from the array's type, so it accepts only a real array and not a pointer;
// kArrow gives 19.
template <size_t N>
constexpr int32_t Rows(const char* const (&)[N]) {
    return static_cast<int32_t>(N);
}

// The width is the length of the first row, so all rows of a picture must be equally long:
// createMasked indexes each one up to that width. FX_PICTURE(kArrow, 0, 0) gives 11 x 19 with the
// hot spot at the tip.
#define FX_PICTURE(rows, hx, hy)                                             \
    FXCursorPicture {                                                        \
        rows, static_cast<int32_t>(std::strlen(rows[0])), Rows(rows), hx, hy \
    }

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const FXCursorPicture& PictureOf(uint8_t shape) {
    static const FXCursorPicture kPictures[] = {
        FX_PICTURE(kArrow, 0, 0),      FX_PICTURE(kIbeam, 4, 7),
        FX_PICTURE(kHourglass, 6, 11), FX_PICTURE(kCross, 8, 8),
        FX_PICTURE(kUpdown, 4, 10),    FX_PICTURE(kLeftright, 10, 4),
        FX_PICTURE(kMove, 11, 11),     FX_PICTURE(kNotallowed, 10, 9),
        FX_PICTURE(kDiagonalUp, 6, 6), FX_PICTURE(kDiagonalDown, 7, 6),
    };
    // Table positions differ from shape numbers, so a reordered table needs the cases below
    // changed too. CURSOR_CROSS is 5 but its picture is at index 3, while CURSOR_WATCH (4) and
    // CURSOR_HOURGLASS (12) share index 2.
    switch (shape) {
        case CURSOR_IBEAM:
            return kPictures[1];
        case CURSOR_WATCH:
        case CURSOR_HOURGLASS:
            return kPictures[2];
        case CURSOR_CROSS:
            return kPictures[3];
        case CURSOR_UPDOWN:
            return kPictures[4];
        case CURSOR_LEFTRIGHT:
            return kPictures[5];
        case CURSOR_MOVE:
            return kPictures[6];
        case CURSOR_NOT_ALLOWED:
            return kPictures[7];
        case CURSOR_DIAGONAL_UP:
            return kPictures[8];
        case CURSOR_DIAGONAL_DOWN:
            return kPictures[9];
        // 1, 2 and every number without a picture of its own: the arrow.
        default:
            return kPictures[0];
    }
}

#undef FX_PICTURE

// Rows are padded to whole bytes: 9 x 17 takes 2 * 17 = 34 bytes and 32 x 32 takes 128. Neither
// side may be negative, as the casts would turn it into a huge size.
size_t BitmapBytes(int32_t w, int32_t h) {
    return static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h);
}

}  // namespace

const FXCursorPicture& fxcursorpicture(uint8_t shape) {
    return PictureOf(shape);
}

// The shape should not be 0, since that value marks a custom cursor and createMasked would then
// demand bitmaps.
FXCursor::FXCursor(FXApp* app, uint8_t shape) : FXId(app), shape_(shape) {}

// Since owned_ stays false, the arrays are never freed here and must outlive every later create or
// save. The const is cast away only because the same members also hold owned buffers; no method
// here writes through the borrowed pointers.
FXCursor::FXCursor(FXApp* app, const uint8_t* source, const uint8_t* mask, int32_t w, int32_t h,
                   int32_t hotX, int32_t hotY)
    : FXId(app),
      source_(const_cast<uint8_t*>(source)),
      mask_(const_cast<uint8_t*>(mask)),
      width_(w),
      height_(h),
      hotX_(hotX),
      hotY_(hotY) {}

// The handle goes first, then the buffers. The pointers end as all ones rather than null, so a use
// after destruction does not pass for a cursor without bitmaps.
FXCursor::~FXCursor() {
    FXCursor::destroy();
    freeBitmaps();
    source_ = mask_ = reinterpret_cast<uint8_t*>(~uintptr_t{0});
}

// Owned buffers go back through std::free, which matches the calloc in loadPixels and requires the
// same kind of memory from the PNG decoder. Borrowed pointers are just forgotten. A second call
// does nothing, as owned_ is already false.
void FXCursor::freeBitmaps() {
    if (owned_) {
        std::free(source_);
        std::free(mask_);
        owned_ = false;
    }
    source_ = mask_ = nullptr;
}

void FXCursor::save(FXStream& store) const {
    FXId::save(store);
    savePixels(store);
}

void FXCursor::load(FXStream& store) {
    FXId::load(store);
    loadPixels(store);
}

// The order of the fields is the stream format and must match loadPixels: sizes, hot spot, one
// shape byte, then source and mask for a custom cursor only. The bitmap lengths are not written,
// because the reader works them out from the sizes.
void FXCursor::savePixels(FXStream& store) const {
    store << width_ << height_ << hotX_ << hotY_;
    store.save(&shape_, 1);
    if (shape_ == 0) {
        const auto bytes = static_cast<uint32_t>(BitmapBytes(width_, height_));
        store.save(source_, bytes);
        store.save(mask_, bytes);
    }
}

void FXCursor::loadPixels(FXStream& store) {
    store >> width_ >> height_ >> hotX_ >> hotY_;
    store.load(&shape_, 1);
    // A stock shape has no pixels after it in the stream, and after a read error the sizes just
    // read mean nothing.
    if (shape_ != 0 || store.status() != FXStreamOK) {
        return;
    }
    // A stream names any size: only bitmaps a cursor can have are allocated.
    if (width_ < 0 || height_ < 0 || width_ > kCursorMostSide || height_ > kCursorMostSide) {
        (void)store.setError(FXStreamFormat);
        return;
    }
    // The old buffers are released only after the new sizes have passed the check; borrowed ones
    // are merely dropped.
    freeBitmaps();
    const size_t bytes = BitmapBytes(width_, height_);
    // The extra byte keeps the request above zero for an empty 0 x 0 bitmap, where calloc could
    // return null and createMasked would take the bitmap for a missing one. Zeroed memory also
    // gives defined pixels if the stream ends early.
    source_ = static_cast<uint8_t*>(std::calloc(bytes + 1, 1));
    mask_ = static_cast<uint8_t*>(std::calloc(bytes + 1, 1));
    owned_ = true;
    store.load(source_, static_cast<uint32_t>(bytes));
    store.load(mask_, static_cast<uint32_t>(bytes));
}

// Does nothing when a handle exists, so repeated calls do not leak one. Before the application is
// initialized it also returns quietly, and create has to be called again later.
void FXCursor::create() {
    if (xid_ != nullptr || app_ == nullptr || !app_->isInitialized()) {
        return;
    }
    createMasked();
}

// Both branches produce the same pair, a colour picture and a one-bit mask of the visible pixels,
// and the common end hands them over. The hot spot is kept in locals so that a stock picture's own
// one leaves hotX_ and hotY_ untouched.
void FXCursor::createMasked() {
    std::unique_ptr<GrImage> picture;
    std::unique_ptr<GrBitmap> bits;
    int32_t hotX = hotX_;
    int32_t hotY = hotY_;
    if (shape_ != 0) {
        const FXCursorPicture& p = PictureOf(shape_);
        bits = std::make_unique<GrBitmap>(p.width, p.height);
        auto rgb = std::make_unique<uint8_t[]>(static_cast<size_t>(p.width) * p.height * 3);
        for (int32_t y = 0; y < p.height; ++y) {
            for (int32_t x = 0; x < p.width; ++x) {
                uint8_t level = 0;
                bool set = true;
                // Row 3 of the arrow, "%+*#" and blanks, becomes levels 127, 255, 192 and 0 with
                // mask bits 0 to 3 set, so its first mask byte is 0x0F.
                switch (p.rows[y][x]) {
                    case '#':
                        level = 0;
                        break;
                    case '%':
                        level = 127;
                        break;
                    case '*':
                        level = 192;
                        break;
                    case '+':
                        level = 255;
                        break;
                    default:
                        // Black and transparent pixels both have level 0; only the mask tells them
                        // apart.
                        set = false;
                        break;
                }
                uint8_t* pixel = &rgb[(static_cast<size_t>(y) * p.width + x) * 3];
                pixel[0] = pixel[1] = pixel[2] = level;
                if (set) {
                    // Pixel 10 of a row lands in byte 1, bit 2. Bits are only ever set here, so
                    // the bitmap has to start out cleared.
                    bits->bits[y * bits->bytesPerRow() + x / 8] |=
                        static_cast<uint8_t>(1u << (x % 8));
                }
            }
        }
        picture = std::make_unique<GrImage>(p.width, p.height, kGrImageNoDither);
        picture->importPixels(rgb.get(), 3);
        hotX = p.hotX;
        hotY = p.hotY;
    } else {
        if (source_ == nullptr || mask_ == nullptr) {
            fxerror("%s::create: cursor needs both source and mask.\n", getClassName());
        }
        // Bitmaps given to the constructor have had no size check until now, unlike those from a
        // stream.
        if (width_ > kCursorMostSide || height_ > kCursorMostSide) {
            fxerror("%s::create: cursor exceeds maximum size of 32x32 pixels\n", getClassName());
        }
        bits = std::make_unique<GrBitmap>(width_, height_);
        // One bitmap object serves twice: it holds the source while that is drawn into the
        // picture, then is refilled with the mask. The drawing must therefore come before the
        // second copyIn.
        bits->copyIn(source_);
        picture = std::make_unique<GrImage>(width_, height_, kGrImageNoDither);
        std::unique_ptr<GrContextI> context = picture->createContext();
        if (context != nullptr && bits->bits != nullptr) {
            // Set bits black, clear ones white, as a two-colour bitmap shows them.
            context->setForeground(0xFF000000);
            context->setBackground(0xFFFFFFFF);
            context->drawBitmap(0, 0, *bits);
        }
        // The drawing context is let go before the picture it draws on moves into the cursor.
        context.reset();
        bits->copyIn(mask_);
    }
    keepHandle(GrCreateCursor(std::move(picture), std::move(bits), hotX, hotY).release(), "cursor");
}

// Forgets the handle without deleting the graphics cursor, so a later create makes a new one and
// destroy finds nothing to delete.
void FXCursor::detach() {
    xid_ = nullptr;
}

// The graphics cursor is deleted only while the application is initialized; otherwise the handle
// is just cleared. Pixel buffers stay, so create can be called again.
void FXCursor::destroy() {
    if (xid_ != nullptr && app_ != nullptr && app_->isInitialized()) {
        delete cursor();
    }
    xid_ = nullptr;
}

void FXCursor::makeCurrent() {
    GrSetCursor(cursor());
}

// The fallback becomes shape_, which is why createMasked draws a stock picture for this class. The
// decoder fills source_, width_ and height_, and its result decides whether the buffer is freed
// later. Null data leaves source_ null, which is fatal in create on a screen deep enough for
// blending.
FXPNGCursor::FXPNGCursor(FXApp* app, const uint8_t* data, uint8_t fallback, int32_t hotX,
                         int32_t hotY)
    : FXCursor(app, fallback) {
    hotX_ = hotX;
    hotY_ = hotY;
    if (data != nullptr) {
        owned_ = fxdecodePNGData(data, nullptr, getClassName(), source_, false, width_, height_);
    }
}

// Differs from the other constructor in giving the decoder the length of the data.
FXPNGCursor::FXPNGCursor(FXApp* app, const uint8_t* data, uint32_t size, uint8_t fallback,
                         int32_t hotX, int32_t hotY)
    : FXCursor(app, fallback) {
    hotX_ = hotX;
    hotY_ = hotY;
    if (data != nullptr) {
        owned_ = fxdecodePNGData(data, &size, getClassName(), source_, false, width_, height_);
    }
}

FXPNGCursor::~FXPNGCursor() {
    FXPNGCursor::destroy();
}

void FXPNGCursor::create() {
    if (xid_ != nullptr || app_ == nullptr || !app_->isInitialized()) {
        return;
    }
    // The default visual's depth; the screen's while the visual is not created yet.
    FXVisual* visual = app_->getDefaultVisual();
    const int32_t depth = visual != nullptr && visual->getDepth() != 0
                              ? static_cast<int32_t>(visual->getDepth())
                              : GrScreenDepth();
    // Depth 4 takes this branch and depth 8 goes on to blending. The fallback appears with its
    // stock picture's hot spot, not the one given for the PNG.
    if (depth < 5) {
        // The 16-colour screen has no blended cursors: the fallback shape stands in.
        const int32_t hotX = hotX_;
        const int32_t hotY = hotY_;
        createMasked();
        hotX_ = hotX;
        hotY_ = hotY;
        return;
    }
    if (source_ == nullptr) {
        fxerror("%s::create: cursor needs source.\n", getClassName());
    }
    if (width_ > kCursorMostSide || height_ > kCursorMostSide) {
        fxerror("%s::create: cursor exceeds maximum size of 32x32 pixels\n", getClassName());
    }
    // Four bytes per pixel here, against three for the stock pictures. The fourth is alpha, which
    // gives the cursor its outline, so no mask is passed below.
    auto picture = std::make_unique<GrImage>(width_, height_, kGrImageAlpha);
    picture->importPixels(source_, 4);
    keepHandle(GrCreateCursor(std::move(picture), nullptr, hotX_, hotY_).release(), "cursor");
}
