/*
 * Paints and measures widgets from a shared table of pictures, the skins, most of which stack one
 * frame per widget state. Theme objects share that table through a use count: the first
 * constructor loads it and the last destructor deletes it. A draw method that needs a skin calls
 * Ready() first, which creates pictures on the display once the application is initialised, then
 * picks a frame from the widget's state and stretches it into place. Several methods build their
 * picture in an off-screen Composed image and copy it over in one step. The MDI metrics come from
 * the same skins, so layout and painting agree on sizes. A result of false means the method did
 * nothing.
 */
#include "toolkit/layout/fx_theme_xp.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/file/file_object.h"
#include "common/zip/resource_archive.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_drag_corner.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_header.h"
#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/fx_slider.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

// Skin indexes by use.
enum Skin : int32_t {
    // The numbers are positions in gSkins, fxSkinArt and kSkinOptions alike, so an entry can't be
    // renumbered without moving its data in those tables too.
    kMdiBorder = 0,
    kMdiTitle = 1,
    kMdiTitleFull = 2,
    // First of four consecutive skins, 3 to 6, which drawMDIButton reaches as kMdiClose + kind.
    // That is why 4 to 6 have no name here.
    kMdiClose = 3,
    kRadio = 7,
    kCheckBox = 8,
    kGlyphs = 9,
    kArrowButton = 10,
    kTrackVertical = 11,
    kTrackHorizontal = 12,
    kThumbVertical = 13,
    kThumbHorizontal = 14,
    kGripVertical = 15,
    kGripHorizontal = 16,
    kLogo = 17,
    kChunk = 18,
    kTrough = 19,
    kHeaderItem = 20,
    kHeaderRest = 21,
    kMdiPlainTitle = 22,
    // First of three consecutive skins, 23 to 25, reached as kSmallClose + kind for kinds 0 to 2.
    // Kind 3 has no place in the table and uses gSmallRestore.
    kSmallClose = 23,
    kDragCorner = 26,
    kMenuButtonFace = 27,
    kSliderGroove = 29,
    kSliderThumbUp = 32,
    kSliderThumbDown = 33,
};

// The scroll bar's option.
constexpr uint32_t kScrollbarHorizontal = 0x20000;

// The options each skin is made with; skin 26 is an icon.
constexpr uint32_t kSkinOptions[FXThemeXP::kSkins] = {
    0x18, 0x18, 0x18, 0x10, 0x10, 0x10, 0x10, 0x18, 0x18, 0x8,  0x18, 0x18,
    0x18, 0x18, 0x18, 0x8,  0x8,  0x18, 0x18, 0x18, 0x0,  0x0,  0x10, 0x18,
    0x10, 0x10, 0x8,  0x18, 0x8,  0x18, 0x18, 0x18, 0x18, 0x18,
};

// The small MDI buttons' option.
constexpr uint32_t kSmallButton = 0x2000000;
// Window flag bit 13: a press is being tracked.
constexpr uint32_t kFlagPressed = 0x2000;

// The table owns its pictures. Entries are null until the first theme loads them and again after
// the last one frees them; W() and H() don't check for that, so they need a live theme.
FXImage* gSkins[FXThemeXP::kSkins] = {};
// The small restore button beside the table.
FXImage* gSmallRestore = nullptr;
// Calls of loadResources() not yet matched by freeResources().
int32_t gUsers = 0;

// The logo's PNG data from the built-in archive, read before main.
std::vector<uint8_t>& LogoData() {
    // A local static is built on first use, so the initialiser of kLogoRead can fill it during
    // start-up without depending on the order in which globals are constructed.
    static std::vector<uint8_t> data;
    return data;
}

// The constant exists only so that its initialiser runs. If the archive member is missing or
// unusable, the data stays empty and loadResources() makes the logo picture from a null pointer.
[[maybe_unused]] const bool kLogoRead = [] {
    std::unique_ptr<si_file> file(open_archive_member(u"quelmar_logo.png"));
    if (file != nullptr) {
        const int64_t size = file->size();
        // The size has to be positive and below 16 MiB (16,777,216), so the later casts to size_t
        // and uint32_t can't lose bits.
        if (size > 0 && size < (int64_t{1} << 24)) {
            LogoData().resize(static_cast<size_t>(size));
            if (!i_file::read_all(*file, LogoData().data(), static_cast<uint32_t>(size))) {
                // A failed read may leave part of the buffer filled. Clearing it makes this look
                // the same as a missing logo, so half a picture is not handed to the decoder.
                LogoData().clear();
            }
        }
    }
    return true;
}();

// Rectangles hold 16-bit fields, so values must stay within -32768 to 32767. A coordinate of 40000
// would turn into -25536.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

// Packs the four bytes with the first argument lowest: BlendBytes(0, 1, 1, 255) gives 0xFF010100.
// Arguments must be 0 to 255, or they spill into the next byte.
uint32_t BlendBytes(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

// The skins are created with the theme when the display opens; a theme made while it was
// opening (or whose application was not created) creates them on first drawing.
void Ready() {
    // A null id marks a picture that is not yet created. Once all have an id, a call costs only
    // the checks, which is why draw methods can call this each time.
    if (gSmallRestore != nullptr && gSmallRestore->id() == nullptr &&
        gSmallRestore->getApp()->isInitialized()) {
        gSmallRestore->create();
    }
    for (FXImage* skin : gSkins) {
        if (skin != nullptr && skin->id() == nullptr && skin->getApp() != nullptr &&
            skin->getApp()->isInitialized()) {
            skin->create();
        }
    }
}

int32_t W(int32_t index) {
    return gSkins[index]->getWidth();
}

int32_t H(int32_t index) {
    // The qualified name calls FXDrawable's own version directly and bypasses an override in a
    // derived picture class.
    return gSkins[index]->FXDrawable::getHeight();
}

// Frame k of a skin with `frames` frames stacked vertically.
FXRectangle FrameOf(int32_t index, int32_t frames, int32_t k) {
    // Whole-number division: a skin 100 high with 4 frames gives frames of 25, and k = 2 starts at
    // row 50. Rows left over by a height that doesn't divide evenly stay unused at the bottom.
    const int32_t fh = H(index) / frames;
    return Rect(0, k * fh, W(index), fh);
}

// 3 disabled, 2 pressed, 1 under the pointer, 0 otherwise.
int32_t StateOf(FXWindow* window, bool pressed) {
    // The order of the tests is a priority: a disabled window gives 3 even while it is pressed,
    // and a pressed one gives 2 wherever the pointer is.
    if (!window->isEnabled()) {
        return 3;
    }
    if (pressed) {
        return 2;
    }
    return window->underCursor() ? 1 : 0;
}

// A button is small either through its own option or because the window that holds it has the
// plain title. The size getters and drawMDIButton share this test, so the measured size and the
// chosen skin belong together.
bool SmallButton(FXWindow* button) {
    if ((button->getOptions() & kSmallButton) != 0) {
        return true;
    }
    const FXWindow* child = button->getParent();
    return child != nullptr && (child->getOptions() & MDI_PLAIN_TITLE_FONT) != 0;
}

// A picture composed off screen: an image of the window's size, painted through its own device.
struct Composed {
    Composed(FXApp* app, int32_t w, int32_t h) {
        // A window can be laid out with zero width or height, so each side is raised to at least 1
        // to give a real image.
        image = new FXImage(app, nullptr, IMAGE_ALPHA, std::max(w, 1), std::max(h, 1));
        image->create();
        device = FXPaintDevice::beginDrawable(image);
    }
    // Closes the device before the image is read, copies the picture, then deletes the image. The
    // struct has no destructor, so each Composed needs exactly one finish(), or the same steps by
    // hand as in drawScrollbar.
    void finish(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
        FXPaintDevice::endAndDelete(device);
        dc->drawImagePartBlended(Rect(x, y, w, h), image, 0, 0, BlendBytes(0, 1, 1, 255));
        delete image;
    }
    FXImage* image = nullptr;
    FXPaintDevice* device = nullptr;
};

// Progress bars and menu buttons compose off screen only on a device that lacks capabilities 5
// and 3; elsewhere they draw on the device itself.
struct ComposedIfNeeded {
    // Callers draw through target in both cases and call finish() at the end. The unique_ptr frees
    // only the Composed struct, so skipping finish() would leave its device open and its image
    // allocated.
    ComposedIfNeeded(FXApp* app, FXDC* dc, int32_t w, int32_t h) : target(dc) {
        if (!dc->hasCapability(5) && !dc->hasCapability(3)) {
            composed = std::make_unique<Composed>(app, w, h);
            target = composed->device;
        }
    }
    // Does nothing when the drawing already went straight to the device.
    void finish(FXDC* dc, int32_t w, int32_t h) {
        if (composed != nullptr) {
            composed->finish(dc, 0, 0, w, h);
        }
    }
    std::unique_ptr<Composed> composed;
    FXDC* target;
};

// The chunk arithmetic of progress bars: gx, gy, the chunk places n.
struct Chunks {
    int32_t cw = 0;
    // Margin for both sides together; half of it goes before the first chunk. The same holds for
    // gy from top to bottom.
    int32_t gx = 0;
    int32_t gy = 0;
    // How many chunks a full bar shows; 0 when the bar is too narrow for even one.
    int32_t places = 0;
};

// Derives the margins from the smaller of the chunk and trough skins. With a chunk 10 wide and a
// trough 8 wide, gx is 8 - 2 = 6, and a bar 106 wide has (106 - 6) / 10 = 10 places. The test on
// cw also keeps the division from meeting zero.
Chunks ChunksOf(int32_t w) {
    Chunks c;
    c.cw = W(kChunk);
    c.gx = std::min(W(kChunk), W(kTrough)) - 2;
    c.gy = std::min(H(kChunk), H(kTrough)) - 4;
    c.places = w - c.gx >= c.cw && c.cw > 0 ? (w - c.gx) / c.cw : 0;
    return c;
}

// The right edge of chunk k of n over the width.
int32_t ChunkEdge(int32_t k, int32_t n, int32_t span) {
    // Spreads the leftover pixels over the chunks, so the last edge always meets the span exactly.
    // With 10 places over 105 pixels the edges run 10, 21, 31, 42 and so on to 105. The product is
    // 64-bit so it can't overflow; n must not be 0.
    return static_cast<int32_t>(int64_t{k} * span / n);
}

}  // namespace

FXThemeXP::FXThemeXP(FXApp* app) : app_(app) {
    // The qualified call names this class's version outright, since virtual dispatch can't reach a
    // derived class during construction. The destructor does the same.
    FXThemeXP::loadResources();
}

FXThemeXP::~FXThemeXP() {
    FXThemeXP::freeResources();
}

void FXThemeXP::loadResources() {
    // Only the first user builds the pictures. They are made with that theme's application, and
    // later themes share them whatever application they were given.
    if (gUsers++ > 0) {
        return;
    }
    for (int32_t i = 0; i < kSkins; ++i) {
        if (i == kLogo) {
            const std::vector<uint8_t>& logo = LogoData();
            // data() of an empty vector may be a non-null pointer to nothing, so a missing logo is
            // passed on as an explicit null.
            gSkins[i] = new FXPNGImage(app_, logo.empty() ? nullptr : logo.data(),
                                       static_cast<uint32_t>(logo.size()), kSkinOptions[i], 1, 1);
        } else if (i == kDragCorner) {
            gSkins[i] = new FXPNGIcon(app_, fxSkinArt[i].data, 0xFF000000, kSkinOptions[i], 1, 1);
        } else {
            gSkins[i] = new FXPNGImage(app_, fxSkinArt[i].data, kSkinOptions[i], 1, 1);
        }
    }
    gSmallRestore = new FXPNGImage(app_, fxSmallRestoreArt.data, 0x10, 1, 1);
}

void FXThemeXP::freeResources() {
    // The first test keeps the count from going below zero when this is called more often than
    // loadResources(). With two users the first call only lowers the count to 1, and the second
    // one deletes.
    if (gUsers == 0 || --gUsers > 0) {
        return;
    }
    // Looping by reference lets the table entries themselves be set to null, so Ready(), destroy()
    // and skin() see an empty table rather than dead pointers.
    for (FXImage*& skin : gSkins) {
        delete skin;
        skin = nullptr;
    }
    delete gSmallRestore;
    gSmallRestore = nullptr;
}

FXImage* FXThemeXP::skin(int32_t index) {
    // Null comes back for an index outside the table and also while no theme is loaded, so callers
    // have to check for it.
    return index >= 0 && index < kSkins ? gSkins[index] : nullptr;
}

int32_t FXThemeXP::users() {
    return gUsers;
}

// Rounds down, so a chunk appears only once it is fully earned: 37 of 100 over 10 places gives 3,
// and 10 needs the full 100. The product is taken in 64 bits because value may use all 32 bits. A
// zero total gives 0 instead of a division by zero.
int32_t FXThemeXP::filledChunks(int32_t places, uint32_t value, uint32_t total) {
    if (total == 0 || places <= 0) {
        return 0;
    }
    return static_cast<int32_t>(int64_t{places} * value / total);
}

void FXThemeXP::create() {
    Ready();
}

void FXThemeXP::destroy() {
    // Works on the shared table, so it affects the other live themes as well, whatever the use
    // count. The picture objects stay allocated until freeResources().
    for (FXImage* skin : gSkins) {
        if (skin != nullptr) {
            skin->destroy();
        }
    }
    if (gSmallRestore != nullptr) {
        gSmallRestore->destroy();
    }
}

// Answers for four indexes only. For the others it returns false and leaves color untouched, so
// the caller's value survives. The colour for index 8 is the one drawTextField and drawSpinner use
// for their outlines.
bool FXThemeXP::getSystemColor(FXColor& color, int32_t index) {
    switch (index) {
        case 0:
            color = 0xFFE6F6F8;
            return true;
        case 1:
            color = 0xFF743C00;
            return true;
        case 2:
            color = 0xFFFFFFFF;
            return true;
        case 8:
            color = 0xFFB99D7F;
            return true;
        default:
            return false;
    }
}

// Paints the strip before the first item, then each visible item through an image of its own, then
// the strip after the last one. Only horizontal headers are handled.
bool FXThemeXP::drawHeader(FXDC* dc, FXWindow* window) {
    if ((window->getOptions() & HEADER_VERTICAL) != 0) {
        return false;
    }
    Ready();
    auto* header = static_cast<FXHeader*>(window);
    const int32_t h = header->getHeight();
    dc->setForeground(header->getBackColor());
    // A positive pos leaves a gap to the left of the first item, which is filled with the normal
    // item face.
    if (header->pos > 0) {
        fxdrawSkinImage(dc, Rect(0, 0, header->pos, h), gSkins[kHeaderItem],
                        FrameOf(kHeaderItem, 5, 0), SKIN_ALL);
    }
    FXRectangle clip{};
    dc->getClipRectangle(clip);
    // Right edge of what is covered so far. It can't start below 0, even when the header is
    // scrolled and pos is negative.
    int32_t end = std::max(header->pos, 0);
    for (size_t i = 0; i < header->items.size(); ++i) {
        FXHeaderItem* item = header->items[i];
        if (!item->shown || item->width <= 0) {
            continue;
        }
        // Updated before the clip test, so items that are skipped below still count and the final
        // strip doesn't start on top of one.
        end = std::max(end, item->x + item->width);
        // Leaves out items wholly outside the clip. For a clip from 100 with width 50, an item
        // starting at 150 or ending at 100 is skipped, as the right edges are exclusive.
        if (item->x >= clip.x + clip.w || item->x + item->width <= clip.x) {
            continue;
        }
        // Disabled wins with frame 4. Frame 2 needs three things at once: the header acts as
        // buttons, it is pressed, and this item is the active one.
        const int32_t frame = !header->isEnabled() ? 4
                              : (header->getOptions() & HEADER_BUTTON) != 0 && header->pressed &&
                                      static_cast<int32_t>(i) == header->active
                                  ? 2
                                  : 0;
        // The item draws at 0, 0 because the image has its own origin; finish() then moves the
        // result to item->x. Face and caption reach the screen together, without flicker between
        // them.
        Composed part(app_, item->width, h);
        part.device->setForeground(header->getBackColor());
        fxdrawSkinImage(part.device, Rect(0, 0, item->width, h), gSkins[kHeaderItem],
                        FrameOf(kHeaderItem, 5, frame), SKIN_ALL);
        item->draw(header, part.device, 0, 0, item->width, h);
        part.finish(dc, item->x, 0, item->width, h);
    }
    if (end < header->getWidth()) {
        fxdrawSkinImage(dc, Rect(end, 0, header->getWidth() - end, h), gSkins[kHeaderRest],
                        Rect(0, 0, W(kHeaderRest), H(kHeaderRest)), SKIN_ALL);
    }
    return true;
}

// Title skins hold an active and an inactive frame, so the height is half the skin. A plain title
// also has to fit its font: with a skin 30 high and a font of 16 it is max(15, 18) = 18. Without a
// title the answer is 2 for a bordered child and 0 otherwise.
bool FXThemeXP::getMDIChildMetrics(FXWindow* child, int32_t& titleHeight) {
    const uint32_t o = child->getOptions();
    if ((o & MDI_HAS_TITLE) == 0) {
        titleHeight = (o & MDI_HAS_BORDER) != 0 ? 2 : 0;
    } else if ((o & MDI_PLAIN_TITLE_FONT) != 0) {
        const FXFont* font = static_cast<FXMDIChild*>(child)->getFont();
        titleHeight =
            std::max(H(kMdiPlainTitle) / 2, font != nullptr ? font->getFontHeight() + 2 : 0);
    } else if ((o & (MDI_STATE_MINIMIZED | MDI_STATE_FULL)) != 0) {
        titleHeight = H(kMdiTitleFull) / 2;
    } else {
        titleHeight = H(kMdiTitle) / 2;
    }
    return true;
}

bool FXThemeXP::getMDIChildBorder(FXWindow* child, int32_t& borderWidth) {
    borderWidth = (child->getOptions() & MDI_HAS_BORDER) != 0 ? 5 : 0;
    return true;
}

bool FXThemeXP::getMDIChildShape(FXWindow* child, FXRegion& shape) {
    const uint32_t o = child->getOptions();
    // Only a titled child in its normal state, with the regular title, gets rounded corners. In
    // the other cases shape is left as it was.
    if ((o & MDI_HAS_TITLE) == 0 || (o & (MDI_STATE_MAXIMIZED | MDI_STATE_MINIMIZED |
                                          MDI_STATE_FULL | MDI_PLAIN_TITLE_FONT)) != 0) {
        return false;
    }
    const int32_t w = child->getWidth();
    const int32_t h = child->getHeight();
    // The top rows are inset by 5, 3, 2, 1 and 1 pixels to round both upper corners. For a child
    // 200 wide, row 0 covers columns 5 to 194 and row 2 covers 2 to 197; from row 5 on the full
    // width is used.
    FXRegion rounded(Rect(5, 0, w - 10, 1));
    rounded += FXRegion(Rect(3, 1, w - 6, 1));
    rounded += FXRegion(Rect(2, 2, w - 4, 1));
    rounded += FXRegion(Rect(1, 3, w - 2, 2));
    rounded += FXRegion(Rect(0, 5, w, h - 5));
    shape = rounded;
    return true;
}

bool FXThemeXP::drawMDIChild(FXDC* dc, FXWindow* child) {
    Ready();
    const uint32_t o = child->getOptions();
    // A maximised child shows no title or border, so painting nothing already completes the job
    // and the result is true.
    if ((o & MDI_STATE_MAXIMIZED) != 0) {
        return true;
    }
    const int32_t w = child->getWidth();
    const int32_t h = child->getHeight();
    const bool active = child->isActive();
    int32_t t = 0;
    (void)getMDIChildMetrics(child, t);
    if ((o & MDI_HAS_TITLE) != 0) {
        // This choice has to follow the same order as getMDIChildMetrics, or t would be the height
        // of a different skin from the one stretched into it.
        const int32_t index = (o & MDI_PLAIN_TITLE_FONT) != 0                     ? kMdiPlainTitle
                              : (o & (MDI_STATE_MINIMIZED | MDI_STATE_FULL)) != 0 ? kMdiTitleFull
                                                                                  : kMdiTitle;
        Composed title(app_, w, t);
        fxdrawSkinImage(title.device, Rect(0, 0, w, t), gSkins[index],
                        FrameOf(index, 2, active ? 0 : 1), SKIN_ALL);
        auto* mdi = static_cast<FXMDIChild*>(child);
        FXFont* font = mdi->getFont();
        if (font != nullptr && !mdi->getTitle().empty()) {
            int32_t bw = 0;
            (void)getMDIButtonWidth(child, bw);
            int32_t x = 10;
            // Text starts 10 pixels in and stops 5 before the right edge, less the space for
            // buttons. At a width of 200 with bw = 21, a close button and one of the other two
            // leave 185 - 24 - 48 = 113.
            int32_t room = w - x - 5;
            if ((o & MDI_HAS_CLOSE) != 0) {
                room -= bw + 3;
            }
            if ((o & (MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE)) != 0) {
                // Two places are kept free as soon as either option is set, because layoutMDIChild
                // adds a restore button beside the other one in the full and minimised states.
                room -= 2 * (bw + 3);
            }
            FXString text = fxtruncateText(mdi->getTitle(), font, room, true);
            // Baseline that centres the text: with t = 30, an ascent of 12 and a font height of
            // 16, it is 12 + 7 = 19.
            const int32_t y = font->getFontAscent() + (t - font->getFontHeight()) / 2;
            title.device->setTextFont(font);
            title.device->setForeground(0xFFB42814);
            // The first pass, one pixel right and down, is the shadow. It has to come before the
            // text in the title colour, which partly covers it.
            title.device->drawText(x + 1, y + 1, text);
            title.device->setForeground(mdi->getTitleColor());
            title.device->drawText(x, y, text);
        }
        title.finish(dc, 0, 0, w, t);
    }
    if ((o & MDI_HAS_BORDER) != 0 && (o & MDI_STATE_MINIMIZED) == 0) {
        // The border skin has two frames, so a quarter of it is half a frame. The border starts
        // that far above the bottom of the title, and the flags ask for the left, right and bottom
        // parts but not the top.
        const int32_t quarter = H(kMdiBorder) / 4;
        fxdrawSkinImage(dc, Rect(0, t - quarter, w, h - t + quarter), gSkins[kMdiBorder],
                        FrameOf(kMdiBorder, 2, active ? 0 : 1),
                        SKIN_LEFT | SKIN_RIGHT | SKIN_BOTTOM);
    }
    return true;
}

bool FXThemeXP::getMDIButtonWidth(FXWindow* button, int32_t& width) {
    width = W(SmallButton(button) ? kSmallClose : kMdiClose);
    return true;
}

bool FXThemeXP::getMDIButtonHeight(FXWindow* button, int32_t& height) {
    // The width is used as the height too, which makes the button square. H() would return the
    // height of the stacked frames together.
    height = W(SmallButton(button) ? kSmallClose : kMdiClose);
    return true;
}

bool FXThemeXP::getCheckBoxSize(int32_t& size, int32_t kind) {
    // The skin's width is the side of the square box, the same value drawCheckButton uses for its
    // box. Kind 0 is the radio button.
    size = W(kind != 0 ? kCheckBox : kRadio);
    return true;
}

// Paints the background around the box, the box itself, the caption, the focus rectangle and the
// frame, in that order. Windowless buttons skip the background fills so that what lies beneath
// shows through.
bool FXThemeXP::drawCheckButton(FXDC* dc, FXWindow* window, int32_t kind, bool checked) {
    Ready();
    // Check and radio buttons alike are labels with a box in place of the icon.
    auto* button = static_cast<FXLabel*>(window);
    const int32_t index = kind != 0 ? kCheckBox : kRadio;
    const int32_t frames = kind != 0 ? 12 : 8;
    // Frames 0 to 3 are the unchecked states and 4 to 7 the checked ones: pressed and checked
    // gives 2 + 4 = 6.
    const int32_t frame =
        StateOf(button, (button->flags() & kFlagPressed) != 0) + (checked ? 4 : 0);
    const int32_t box = W(index);
    const bool windowless = button->isWindowless();
    FXRectangle clip{};
    dc->getClipRectangle(clip);
    // The box's area, for the fill of the rest. The caption's cells are filled too: its glyphs
    // are drawn without a background, over whatever the screen held there before.
    const FXRectangle boxRect = Rect(button->iconX(), button->iconY(), box, box);
    const FXRectangle textRect =
        Rect(button->textX(), button->textY(), button->textWidth(), button->textHeight());
    if (!windowless) {
        FXRegion rest(clip);
        // The box is cut out of the fill because it is painted separately. Filling it first would
        // make it flash in the back colour at each repaint.
        rest -= FXRegion(boxRect);
        dc->setForeground(button->getBackColor());
        dc->setClipRegion(rest);
        dc->fillRectangle(clip.x, clip.y, clip.w, clip.h);
        // The clip has to go back to the whole rectangle, since the box and the rest are drawn
        // under it.
        dc->setClipRectangle(clip);
    }
    const FXRectangle from = FrameOf(index, frames, frame);
    // Windowless, the box blends over what is underneath; else against the back colour.
    dc->setBackground(button->getBackColor());
    // The box's blend: its alpha over what is underneath; the constant alpha is opaque.
    dc->drawImagePartBlended(boxRect, gSkins[index], from.x, from.y,
                             BlendBytes(windowless ? 1 : 0, 0, 1, 255));
    if (!button->getText().empty()) {
        dc->setTextFont(button->getFont());
        if (button->isEnabled()) {
            dc->setForeground(button->getTextColor());
            button->drawLabel(dc, clip, true);
        } else {
            dc->setForeground(button->getHiliteColor());
            // The highlight copy is drawn one pixel right and down by moving the origin. The
            // second move must undo the first, or the shadow copy and the focus rectangle would
            // land in the wrong place.
            dc->moveOrigin(1, 1);
            button->drawLabel(dc, clip, true);
            dc->moveOrigin(-1, -1);
            if (!windowless) {
                dc->setForeground(button->getBackColor());
                dc->fillRectangle(textRect.x, textRect.y, textRect.w, 1);
                dc->fillRectangle(textRect.x, textRect.y, 1, textRect.h);
            }
            // Drawn last and unshifted, over the highlight copy, which gives the disabled caption
            // its engraved look.
            dc->setForeground(button->getShadowColor());
            button->drawLabel(dc, clip, true);
        }
    }
    if (button->isEnabled() && button->hasFocus()) {
        // The focus rectangle goes one pixel around the caption, or two pixels around the box when
        // there is no caption.
        const FXRectangle around =
            button->getText().empty()
                ? Rect(boxRect.x - 2, boxRect.y - 2, box + 4, box + 4)
                : Rect(textRect.x - 1, textRect.y - 1, textRect.w + 2, textRect.h + 2);
        // The product of the regions is their overlap; the focus rectangle is drawn only if some
        // of it lies in the area being repainted.
        if (!(FXRegion(around) * FXRegion(clip)).empty()) {
            button->drawFocusRectangle(dc, around.x, around.y, around.w, around.h);
        }
    }
    button->drawFrame(dc, 0, 0, button->getWidth(), button->getHeight());
    return true;
}

// Accepts the question but leaves the caller's size as it is.
bool FXThemeXP::getScrollbarSize(int32_t&) {
    return true;
}

bool FXThemeXP::drawRootMDIClient(FXDC* dc, FXWindow* client) {
    Ready();
    const int32_t w = client->getWidth();
    const int32_t h = client->getHeight();
    // Places the logo 10 pixels from the right and bottom edges. In a client of 800 x 600, a logo
    // of 200 x 80 lands at 590, 510.
    const FXRectangle logo = Rect(w - W(kLogo) - 10, h - H(kLogo) - 10, W(kLogo), H(kLogo));
    dc->setBackground(client->getBackColor());
    dc->drawImage(gSkins[kLogo], logo.x, logo.y);
    FXRectangle clip{};
    dc->getClipRectangle(clip);
    FXRegion rest(clip);
    // The logo is painted first and then kept out of the fill, so each pixel is set once and the
    // logo doesn't flicker.
    rest -= FXRegion(logo);
    dc->setClipRegion(rest);
    dc->setForeground(client->getBackColor());
    dc->fillRectangle(clip.x, clip.y, clip.w, clip.h);
    dc->clearClipRegion();
    return true;
}

bool FXThemeXP::drawDragCorner(FXDC* dc, FXWindow* corner) {
    Ready();
    auto* glyph = static_cast<FXIcon*>(gSkins[kDragCorner]);
    // Centres the 16 x 17 glyph; in a corner of 20 x 20 it starts at 2, 1.
    const int32_t x = (corner->getWidth() - 16) / 2;
    const int32_t y = (corner->getHeight() - 17) / 2;
    FXRegion saved;
    dc->getClipRegion(saved);
    // The icon is shared by the corners that use this theme, and its options are changed in place.
    // Both branches therefore set or clear the bit themselves rather than rely on what the
    // previous corner left.
    if (corner->isWindowless()) {
        glyph->setOptions(glyph->getOptions() & ~IMAGE_OPAQUE_BLEND);
    } else {
        glyph->setOptions(glyph->getOptions() | IMAGE_OPAQUE_BLEND);
        dc->setBackground(corner->getBackColor());
    }
    FXRegion glyphArea(Rect(x, y, 16, 17));
    // Each step is limited to the caller's own clip region: first the glyph's part of it, then, if
    // the corner has its own window, what remains outside the glyph. The saved region goes back at
    // the end.
    dc->setClipRegion(saved * glyphArea);
    dc->drawIcon(glyph, x, y);
    if (!corner->isWindowless()) {
        dc->setClipRegion(saved - glyphArea);
        dc->setForeground(corner->getBackColor());
        dc->fillRectangle(0, 0, corner->getWidth(), corner->getHeight());
    }
    dc->setClipRegion(saved);
    return true;
}

// Draws the trough and over it the filled chunks, for horizontal bars only. updateProgressBar uses
// the same chunk arithmetic, so the two have to change together.
bool FXThemeXP::drawProgressBar(FXDC* dc, FXWindow* window) {
    if ((window->getOptions() & PROGRESSBAR_VERTICAL) != 0) {
        return false;
    }
    Ready();
    auto* bar = static_cast<FXProgressBar*>(window);
    const int32_t w = bar->getWidth();
    const int32_t h = bar->getHeight();
    ComposedIfNeeded composed(app_, dc, w, h);
    FXDC* target = composed.target;
    target->setBackground(app_->getBaseColor());
    fxdrawSkinImage(target, Rect(0, 0, w, h), gSkins[kTrough], Rect(0, 0, W(kTrough), H(kTrough)),
                    bar->isWindowless() ? SKIN_ALL | SKIN_BLEND : SKIN_ALL);
    const Chunks c = ChunksOf(w);
    // With a zero total, or no room for a chunk, the bar shows the bare trough.
    if (bar->getTotal() != 0 && c.places > 0) {
        const int32_t filled = filledChunks(c.places, bar->getProgress(), bar->getTotal());
        int32_t previous = 0;
        for (int32_t k = 1; k <= filled; ++k) {
            // Each chunk runs from the previous edge to its own, shifted by half the margin. For a
            // bar 106 wide with gx = 6 and 10 places, 37 of 100 fills 3 chunks, ending at 30 + 3 =
            // 33.
            const int32_t right = ChunkEdge(k, c.places, w - c.gx);
            fxdrawSkinImage(target, Rect(previous + c.gx / 2, c.gy / 2, right - previous, h - c.gy),
                            gSkins[kChunk], Rect(0, 0, W(kChunk), H(kChunk)), SKIN_ALL);
            previous = right;
        }
    }
    composed.finish(dc, w, h);
    return true;
}

// Repaints only the strip whose chunks change. With 10 places over 100 pixels and gx = 6, going
// from 37 to 52 of 100 moves from 3 chunks to 5, so 20 pixels from x = 33 are updated. Going from
// 37 to 39 repaints nothing.
bool FXThemeXP::updateProgressBar(FXWindow* window, uint32_t newValue, uint32_t oldValue) {
    auto* bar = static_cast<FXProgressBar*>(window);
    const int32_t w = bar->getWidth();
    const Chunks c = ChunksOf(w);
    const int32_t before = filledChunks(c.places, oldValue, bar->getTotal());
    const int32_t after = filledChunks(c.places, newValue, bar->getTotal());
    if (before != after) {
        // A change back to zero repaints the whole bar instead of a strip.
        if (newValue == 0) {
            bar->update();
        } else {
            // Taking the smaller and the larger count keeps the strip's width positive when the
            // progress goes down as well as up.
            const int32_t a =
                c.places > 0 ? ChunkEdge(std::min(before, after), c.places, w - c.gx) : 0;
            const int32_t b =
                c.places > 0 ? ChunkEdge(std::max(before, after), c.places, w - c.gx) : 0;
            bar->update(a + c.gx / 2, 0, b - a, bar->getHeight());
        }
    }
    // The value is stored even if no chunk changed, since drawProgressBar reads it at the next
    // paint and small steps have to add up.
    bar->recordProgress(newValue);
    return true;
}

bool FXThemeXP::drawTextField(FXDC* dc, const FXRectangle& r) {
    dc->setForeground(0xFFB99D7F);
    // One less than the rectangle in each direction, so the right and bottom lines fall on its
    // last column and row instead of just outside.
    dc->drawRectangle(r.x, r.y, r.w - 1, r.h - 1);
    return true;
}

bool FXThemeXP::drawSpinner(FXDC* dc, FXWindow* window) {
    // Spinners are frames and combo boxes packers; both carry the colours used here.
    FXColor shadow = 0;
    FXColor base = 0;
    // The two classes are tried in turn because the window may be of either kind; a window that is
    // neither is refused before anything is drawn.
    if (const auto* frame = dynamic_cast<const FXFrame*>(window); frame != nullptr) {
        shadow = frame->getShadowColor();
        base = frame->getBaseColor();
    } else if (const auto* packer = dynamic_cast<const FXPacker*>(window); packer != nullptr) {
        shadow = packer->getShadowColor();
        base = packer->getBaseColor();
    } else {
        return false;
    }
    const int32_t w = window->getWidth();
    const int32_t h = window->getHeight();
    const bool enabled = window->isEnabled();
    dc->setForeground(enabled ? 0xFFB99D7F : shadow);
    dc->drawRectangle(0, 0, w - 1, h - 1);
    dc->setForeground(enabled ? window->getBackColor() : base);
    dc->fillRectangle(1, 1, w - 3, h - 3);
    return true;
}

// Kinds 0 to 3 are close, maximise, minimise and restore. Other values are refused first, because
// kind is added to a table index below.
bool FXThemeXP::drawMDIButton(FXDC* dc, FXWindow* button, int32_t kind) {
    if (kind < 0 || kind > 3) {
        return false;
    }
    Ready();
    const bool small = SmallButton(button);
    // The small skins are close, maximise and minimise; the small restore button is a picture of
    // its own.
    FXImage* skin = !small      ? gSkins[kMdiClose + kind]
                    : kind <= 2 ? gSkins[kSmallClose + kind]
                                : gSmallRestore;
    const FXWindow* child = button->getParent();
    int32_t frame = StateOf(button, (button->flags() & kFlagPressed) != 0);
    // Frames 4 to 7 repeat the four states for a child that isn't active: a button under the
    // pointer there uses 1 + 4 = 5. Buttons with the small option of their own stay with frames 0
    // to 3.
    if ((button->getOptions() & kSmallButton) == 0 && child != nullptr && !child->isActive()) {
        frame += 4;
    }
    const int32_t fh = skin->FXDrawable::getHeight() / 8;
    const FXRectangle to = Rect(0, 0, button->getWidth(), button->getHeight());
    if (button->isWindowless()) {
        dc->drawImagePartBlended(to, skin, 0, frame * fh, BlendBytes(1, 0, 0, 255));
    } else {
        dc->drawImagePart(to, skin, 0, frame * fh);
    }
    return true;
}

bool FXThemeXP::drawMDIWindowButton(FXDC* dc, FXWindow* window) {
    auto* button = static_cast<FXLabel*>(window);
    FXIcon* icon = button->getIcon();
    if (icon == nullptr) {
        return false;
    }
    Ready();
    const FXWindow* child = button->getParent();
    const int32_t frame = child != nullptr && child->isActive() ? 0 : 1;
    // Copies the piece of the title skin that lies at the button's own position, so the icon seems
    // to sit directly on the title. For a button at y = 6 on an inactive child and a skin 60 high,
    // the source row is 6 + 30 = 36.
    dc->drawImagePart(Rect(0, 0, button->getWidth(), button->getHeight()), gSkins[kMdiTitle],
                      button->getX(), button->getY() + frame * (H(kMdiTitle) / 2));
    dc->drawIcon(icon, 0, 0);
    return true;
}

// Places the title buttons from the right, then the window button on the left, then the content.
// It uses the same metrics as drawMDIChild, so the buttons fit the painted title.
bool FXThemeXP::layoutMDIChild(FXWindow* window) {
    auto* child = static_cast<FXMDIChild*>(window);
    const uint32_t o = child->getOptions();
    const int32_t w = child->getWidth();
    const int32_t h = child->getHeight();
    int32_t t = 0;
    // Without a title t stays 0, although getMDIChildMetrics would answer 2 for a bordered child;
    // the content then starts at the very top.
    if ((o & MDI_HAS_TITLE) != 0) {
        (void)getMDIChildMetrics(child, t);
    }
    int32_t b = 0;
    (void)getMDIChildBorder(child, b);
    int32_t bw = 0;
    int32_t bh = 0;
    // The close button is measured on behalf of the others, and the buttons placed below get its
    // size.
    if (child->closeButton != nullptr) {
        (void)getMDIButtonWidth(child->closeButton, bw);
        (void)getMDIButtonHeight(child->closeButton, bh);
    }
    const bool canClose = (o & MDI_HAS_CLOSE) != 0;
    const bool canMaximize = (o & MDI_HAS_MAXIMIZE) != 0;
    const bool canMinimize = (o & MDI_HAS_MINIMIZE) != 0;
    // Restore has no option of its own; it is offered whenever the child can be maximised or
    // minimised.
    const bool canRestore = canMaximize || canMinimize;
    // The buttons that take part, from the right; the others keep their place.
    struct Slot {
        FXWindow* button;
        bool decorated;
    };
    std::vector<Slot> order;
    // The states are tested in a fixed order, full before maximised before minimised, and the
    // content is placed below in the same order. Restore replaces maximise in the full state and
    // minimise in the minimised one.
    if ((o & MDI_STATE_FULL) != 0) {
        order = {{child->closeButton, canClose},
                 {child->restoreButton, canRestore},
                 {child->minimizeButton, canMinimize}};
    } else if ((o & MDI_STATE_MAXIMIZED) != 0) {
        order = {};
    } else if ((o & MDI_STATE_MINIMIZED) != 0) {
        order = {{child->closeButton, canClose},
                 {child->maximizeButton, canMaximize},
                 {child->restoreButton, canRestore}};
    } else {
        order = {{child->closeButton, canClose},
                 {child->maximizeButton, canMaximize},
                 {child->minimizeButton, canMinimize}};
    }
    // Left edge of the rightmost button. With w = 200, b = 5 and bw = 21 it is 174, and the next
    // button goes to 150. A child without a border gets 2 extra pixels of space at the right.
    int32_t x = w - b - bw - (b == 0 ? 2 : 0);
    for (const Slot& slot : order) {
        // A button that is absent or not wanted takes no space, so the next one moves up into its
        // place.
        if (slot.button == nullptr || !slot.decorated) {
            continue;
        }
        slot.button->position(x, (t - bh) / 2, bw, bh);
        x -= bw + 3;
    }
    if (FXWindow* menu = child->windowButton) {
        if ((o & MDI_HAS_WINDOW_BUTTON) != 0 && (o & MDI_STATE_MAXIMIZED) == 0) {
            // Starts 5 pixels inside the border, centred in the height of the title, at its
            // default size.
            menu->position(b + 5, (t - menu->getDefaultHeight()) / 2, menu->getDefaultWidth(),
                           menu->getDefaultHeight());
            menu->show();
        } else {
            menu->hide();
        }
    }
    if (FXWindow* content = child->getContentWindow()) {
        if ((o & MDI_STATE_FULL) != 0) {
            content->position(0, t, w, h - t);
        } else if ((o & MDI_STATE_MAXIMIZED) != 0) {
            content->position(0, 0, w, h);
        } else if ((o & MDI_STATE_MINIMIZED) != 0) {
            content->position(0, 0, 0, 0);
        } else {
            // Keeps the content inside the side and bottom borders and below the title. A child of
            // 200 x 150 with b = 5 and t = 30 gives it 190 x 115 at 5, 30.
            content->position(b, t, w - 2 * b, h - t - b);
        }
        // Minimised content is hidden as well as shrunk to nothing. Otherwise it is raised above
        // its siblings and shown again, which also brings it back after a minimise.
        if ((o & MDI_STATE_MINIMIZED) != 0) {
            content->hide();
        } else {
            content->raise();
            content->show();
        }
    }
    return true;
}

// Here s is the thumb's length and p its position along the bar. The bits in parts mark what is
// pressed: 0x1 the arrow at the far end, 0x2 the one at the near end, 0x4 the track after the
// thumb, 0x8 the track before it, and 0x10 the thumb.
bool FXThemeXP::drawScrollbar(FXDC* dc, FXWindow* bar, uint32_t parts, int32_t s, int32_t p) {
    Ready();
    const int32_t w = bar->getWidth();
    const int32_t h = bar->getHeight();
    // The whole bar lights up together, also when its parent is active and the pointer is
    // elsewhere.
    const bool hot =
        bar->underCursor() || (bar->getParent() != nullptr && bar->getParent()->isActive());
    // Gives the same numbers as StateOf, but separately for each part, so a pressed arrow doesn't
    // make the thumb look pressed.
    const auto state = [&](uint32_t part) {
        if (!bar->isEnabled()) {
            return 3;
        }
        if ((parts & part) != 0) {
            return 2;
        }
        return hot ? 1 : 0;
    };
    Composed image(app_, w, h);
    FXDC* d = image.device;
    d->setForeground(bar->getBackColor());
    const int32_t gw = W(kGlyphs);
    const int32_t gh = H(kGlyphs) / 16;
    if ((bar->getOptions() & kScrollbarHorizontal) != 0) {
        // The arrows take a square of h at each end. If the thumb would fill the rest, only a
        // plain track is drawn: in a bar of 200 x 16 that starts at s = 168.
        if (s >= w - 2 * h) {
            fxdrawSkinImage(d, Rect(0, 0, w, h), gSkins[kTrackHorizontal],
                            FrameOf(kTrackHorizontal, 4, state(0x4)), SKIN_ALL);
        } else {
            // Both track pieces run one pixel too far, under parts painted after them, so no gap
            // shows at the joints. For 200 x 16 with p = 60 and s = 40, they cover 100 to 185 and
            // 16 to 61, and the arrow and the thumb then cover the overlap.
            fxdrawSkinImage(d, Rect(p + s, 0, w - p - s - h + 1, h), gSkins[kTrackHorizontal],
                            FrameOf(kTrackHorizontal, 4, state(0x4)), SKIN_ALL);
            fxdrawSkinImage(d, Rect(h, 0, p - h + 1, h), gSkins[kTrackHorizontal],
                            FrameOf(kTrackHorizontal, 4, state(0x8)), SKIN_ALL);
            fxdrawSkinImage(d, Rect(p, 0, s, h), gSkins[kThumbHorizontal],
                            FrameOf(kThumbHorizontal, 4, state(0x10)), SKIN_ALL);
            const int32_t fh = H(kGripHorizontal) / 4;
            // The grip is centred and takes at most half the thumb, so a short thumb gets a
            // narrower one.
            const int32_t gl = std::min(s / 2, W(kGripHorizontal));
            d->drawImagePart(Rect(p + (s - gl) / 2, (h - fh) / 2, gl, fh), gSkins[kGripHorizontal],
                             0, fh * state(0x10));
        }
        // The arrows share a bar that is too short for two squares: at 20 x 16 each gets 10
        // pixels.
        const int32_t k = std::min(w / 2, h);
        fxdrawSkinImage(d, Rect(w - k, 0, k, h), gSkins[kArrowButton],
                        FrameOf(kArrowButton, 16, state(0x1)), SKIN_ALL);
        fxdrawSkinImage(d, Rect(0, 0, k, h), gSkins[kArrowButton],
                        FrameOf(kArrowButton, 16, state(0x2)), SKIN_ALL);
        // A shrunken arrow shows only part of its glyph. The left arrow keeps the glyph's left
        // columns and the right arrow its right ones.
        const int32_t shown = std::min(k, gw);
        d->drawImagePart(Rect((k - shown) / 2, (h - gh) / 2, shown, gh), gSkins[kGlyphs], 0,
                         gh * (8 + state(0x2)));
        d->drawImagePart(Rect((k - shown) / 2 + w - k, (h - gh) / 2, shown, gh), gSkins[kGlyphs],
                         gw - shown, gh * (12 + state(0x1)));
    } else {
        // The same scheme turned upright, with the width as the size of the arrow squares and the
        // overlaps of one pixel again hidden by later parts.
        if (s >= h - 2 * w) {
            fxdrawSkinImage(d, Rect(0, 0, w, h), gSkins[kTrackVertical],
                            FrameOf(kTrackVertical, 4, state(0x4)), SKIN_ALL);
        } else {
            fxdrawSkinImage(d, Rect(0, p + s, w, h - p - s - w + 1), gSkins[kTrackVertical],
                            FrameOf(kTrackVertical, 4, state(0x4)), SKIN_ALL);
            fxdrawSkinImage(d, Rect(0, w, w, p - w + 1), gSkins[kTrackVertical],
                            FrameOf(kTrackVertical, 4, state(0x8)), SKIN_ALL);
            fxdrawSkinImage(d, Rect(0, p, w, s), gSkins[kThumbVertical],
                            FrameOf(kThumbVertical, 4, state(0x10)), SKIN_ALL);
            const int32_t fh = H(kGripVertical) / 4;
            const int32_t gl = std::min(s / 2, fh);
            d->drawImagePart(
                Rect((w - W(kGripVertical)) / 2, p + (s - gl) / 2, W(kGripVertical), gl),
                gSkins[kGripVertical], 0, fh * state(0x10));
        }
        const int32_t k = std::min(h / 2, w);
        fxdrawSkinImage(d, Rect(0, h - k, w, k), gSkins[kArrowButton],
                        FrameOf(kArrowButton, 16, state(0x1)), SKIN_ALL);
        fxdrawSkinImage(d, Rect(0, 0, w, k), gSkins[kArrowButton],
                        FrameOf(kArrowButton, 16, state(0x2)), SKIN_ALL);
        const int32_t shown = std::min(k, gh);
        d->drawImagePart(Rect((w - gw) / 2, (k - shown) / 2, gw, shown), gSkins[kGlyphs], 0,
                         gh * state(0x2));
        // The lower arrow keeps the bottom rows of its glyph, in frames 4 to 7. With gh = 9, shown
        // = 6 and state 0 the source starts at 45 - 6 = 39, the last six rows of frame 4.
        d->drawImagePart(Rect((w - gw) / 2, (k - shown) / 2 + h - k, gw, shown), gSkins[kGlyphs], 0,
                         gh * (5 + state(0x1)) - shown);
    }
    // What lies under the device's clip, opaquely.
    FXRectangle clip{};
    dc->getClipRectangle(clip);
    // Done by hand instead of through finish(), because only the clipped part is copied, from the
    // same position in the image. The device must be closed before the image is read.
    FXPaintDevice::endAndDelete(image.device);
    dc->drawImagePartBlended(clip, image.image, clip.x, clip.y, BlendBytes(0, 1, 1, 255));
    delete image.image;
    return true;
}

bool FXThemeXP::drawMenuButton(FXDC* dc, FXWindow* window) {
    Ready();
    auto* button = static_cast<FXMenuButton*>(window);
    const int32_t w = button->getWidth();
    const int32_t h = button->getHeight();
    ComposedIfNeeded composed(app_, dc, w, h);
    FXDC* target = composed.target;
    // A button counts as pressed for as long as its menu is open.
    const int32_t state = StateOf(button, button->isPosted());
    fxdrawSkinImage(target, Rect(0, 0, w, h), gSkins[kMenuButtonFace],
                    FrameOf(kMenuButtonFace, 4, state), SKIN_ALL);
    const int32_t gw = W(kGlyphs);
    const int32_t gh = H(kGlyphs) / 16;
    // Uses glyph frames 4 to 7, the same ones as the lower arrow of a vertical scroll bar.
    target->drawImagePart(Rect((w - gw) / 2, (h - gh + 1) / 2, gw, gh), gSkins[kGlyphs], 0,
                          gh * (4 + state));
    composed.finish(dc, w, h);
    return true;
}

bool FXThemeXP::drawMenuTitle(FXDC* dc, FXWindow* window) {
    // A menu title: a caption whose active flag marks the title of the open or highlighted menu.
    auto* title = static_cast<FXLabel*>(window);
    const int32_t w = title->getWidth();
    const int32_t h = title->getHeight();
    FXFont* font = title->getFont();
    dc->setTextFont(font);
    FXIcon* icon = title->getIcon();
    // An icon starts at 6 and is followed by 5 pixels of space, so with a width of 16 the text
    // starts at 27. Without an icon it starts at 6.
    const int32_t x = icon != nullptr ? icon->getWidth() + 11 : 6;
    const FXString& text = title->getText();
    const int32_t y = font != nullptr ? font->getFontAscent() + (h - font->getFontHeight()) / 2 : 0;
    // The line under the hot key's character, one pixel below the baseline.
    const auto underline = [&](int32_t at) {
        const int32_t hot = title->getHotOffset();
        // No line is drawn without a font or when the hot key's offset lies outside the text, so
        // the width measurements below never read past its end.
        if (font == nullptr || hot < 0 || hot >= static_cast<int32_t>(text.length())) {
            return;
        }
        const int32_t before = font->getTextWidth(text.text(), static_cast<uint32_t>(hot));
        const int32_t wide = font->getTextWidth(text.text() + hot, 1);
        dc->fillRectangle(at + before, y + 1, wide, 1);
    };
    if (title->isEnabled()) {
        if (title->isActive()) {
            dc->setForeground(0xFFEED2C1);
            dc->fillRectangle(1, 1, w - 2, h - 2);
            dc->setForeground(0xFFC56A31);
            dc->drawRectangle(0, 0, w - 1, h - 1);
        } else if (!title->isWindowless()) {
            // A windowless title is not filled when inactive, so that what lies beneath stays
            // visible.
            dc->setForeground(title->getBackColor());
            dc->fillRectangle(0, 0, w, h);
        }
        if (icon != nullptr) {
            dc->drawIcon(icon, 6, (h - icon->getHeight()) / 2);
        }
        if (!text.empty() && font != nullptr) {
            dc->setForeground(title->isActive() ? 0xFF000000 : title->getTextColor());
            dc->drawText(x, y, text);
            underline(x);
        }
    } else {
        dc->setForeground(title->getBackColor());
        dc->fillRectangle(0, 0, w, h);
        if (icon != nullptr) {
            dc->drawIconSunken(icon, 6, (h - icon->getHeight()) / 2);
        }
        if (!text.empty() && font != nullptr) {
            dc->setForeground(title->getHiliteColor());
            // For a disabled title a highlight copy goes one pixel right and down, and the text is
            // drawn over it.
            dc->drawText(x + 1, y + 1, text);
            dc->setForeground(0xFFEED2C1);
            dc->drawText(x, y, text);
            underline(x);
        }
    }
    return true;
}

// Vertical sliders and those with an inside bar are drawn with sunken rectangles and a plain head.
// Only the remaining horizontal ones use the groove and thumb skins.
bool FXThemeXP::drawSlider(FXDC* dc, const FXRectangle& rectangle, FXWindow* window) {
    Ready();
    auto* slider = static_cast<FXSlider*>(window);
    const uint32_t o = slider->getOptions();
    const int32_t width = slider->getWidth();
    const int32_t height = slider->getHeight();
    const int32_t b = slider->getBorderWidth();
    // The area inside the border. The padding comes off it next, and the tick strips, 4 pixels
    // each, come off the thickness further down.
    const int32_t u = width - 2 * b;
    const int32_t v = height - 2 * b;
    int32_t x0 = b + slider->getPadLeft();
    const int32_t y0 = b + slider->getPadTop();
    int32_t aw = u - slider->getPadLeft() - slider->getPadRight();
    int32_t ah = v - slider->getPadTop() - slider->getPadBottom();
    const bool ticksTop = (o & SLIDER_TICKS_TOP) != 0;
    const bool ticksBottom = (o & SLIDER_TICKS_BOTTOM) != 0;
    const FXColor back = slider->getBackColor();
    const auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        dc->setForeground(back);
        dc->fillRectangle(x, y, w, h);
    };
    const auto stippled = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        dc->setStipple(8u, 0, 0);
        dc->setFillStyle(FILL_OPAQUESTIPPLED);
        dc->setForeground(slider->slotColor.color());
        dc->setBackground(slider->getBaseColor());
        dc->fillRectangle(x, y, w, h);
        // The fill style goes back to solid here, because the plain fills and the head that follow
        // expect it.
        dc->setFillStyle(FILL_SOLID);
    };
    slider->drawFrame(dc, 0, 0, width, height);
    if ((o & SLIDER_VERTICAL) != 0) {
        aw -= (ticksTop ? 4 : 0) + (ticksBottom ? 4 : 0);
        if (ticksTop) {
            x0 += 4;
        }
        fill(b, b, u, slider->getPadTop());
        fill(b, height - b - slider->getPadBottom(), u, slider->getPadBottom());
        if ((o & SLIDER_INSIDE_BAR) != 0) {
            fill(b, y0, slider->getPadLeft(), ah);
            fill(width - b - slider->getPadRight(), y0, slider->getPadRight(), ah);
            slider->drawDoubleSunkenRectangle(dc, x0, y0, aw, ah);
            stippled(x0 + 2, y0 + 2, aw - 4, ah - 4);
            if (slider->isEnabled()) {
                slider->drawSliderHead(dc, x0 + 2, slider->headpos, aw - 4, slider->headsize);
            }
        } else {
            const int32_t s = slider->slotsize;
            // A pointed head needs 6 pixels for its tip, so the slot moves away from the centre.
            // With aw = 30 and s = 4 it sits at x0 + 16 for the up arrow, x0 + 10 for the down
            // arrow and x0 + 13 for neither.
            const int32_t sx = (o & SLIDER_ARROW_UP) != 0     ? x0 + (aw - s - 6) / 2 + 6
                               : (o & SLIDER_ARROW_DOWN) != 0 ? x0 + (aw - s - 6) / 2
                                                              : x0 + (aw - s) / 2;
            fill(b, y0, sx - b, ah);
            fill(sx + s, y0, width - b - s - sx, ah);
            slider->drawDoubleSunkenRectangle(dc, sx, y0, s, ah);
            dc->setForeground(slider->slotColor.color());
            dc->fillRectangle(sx + 2, y0 + 2, s - 4, ah - 4);
            if (slider->isEnabled()) {
                slider->drawSliderHead(dc, x0, slider->headpos, aw, slider->headsize);
            }
        }
        return true;
    }
    ah -= (ticksTop ? 4 : 0) + (ticksBottom ? 4 : 0);
    const int32_t y1 = ticksTop ? y0 + 4 : y0;
    if ((o & SLIDER_INSIDE_BAR) != 0) {
        fill(b, b, u, slider->getPadTop());
        fill(b, height - b - slider->getPadBottom(), u, slider->getPadBottom());
        fill(b, y0, slider->getPadLeft(), ah);
        fill(width - b - slider->getPadRight(), y0, slider->getPadRight(), ah);
        slider->drawDoubleSunkenRectangle(dc, x0, y1, aw, ah);
        stippled(x0 + 2, y1 + 2, aw - 4, ah - 4);
        if (slider->isEnabled()) {
            slider->drawSliderHead(dc, slider->headpos, y1 + 2, slider->headsize, ah - 4);
        }
        return true;
    }
    // The skinned look: groove and thumb from skins, the back colour around them.
    FXRegion rest(Rect(b, b, u, v));
    // The groove and the head are painted first, and each is then taken out of the region that is
    // still to be filled. The last fill with the back colour therefore can't paint over them, and
    // the slider doesn't flicker.
    dc->setBackground(back);
    const int32_t thumb = (o & SLIDER_ARROW_UP) != 0 ? kSliderThumbUp : kSliderThumbDown;
    const int32_t fh = H(thumb) / 5;
    dc->setClipRegion(rest);
    const int32_t s = W(kSliderGroove);
    const FXRectangle groove = Rect(b, (v - s) / 2, u, slider->slotsize);
    fxdrawSkinImage(dc, groove, gSkins[kSliderGroove], Rect(0, 0, s, s), SKIN_ALL);
    rest -= FXRegion(groove);
    // The pointer takes priority over focus, and disabled over both. Frame 2 stands for the focus
    // here, not for a press as in StateOf.
    const int32_t state = !slider->isEnabled()    ? 3
                          : slider->underCursor() ? 1
                          : slider->hasFocus()    ? 2
                                                  : 0;
    const FXRectangle head = Rect(slider->headpos, y1, slider->headsize, ah);
    fxdrawSkinImage(dc, head, gSkins[thumb], Rect(0, state * fh, W(thumb), fh), SKIN_ALL);
    rest -= FXRegion(head);
    dc->setClipRegion(rest);
    fill(b, b, u, v);
    // The clip returns to the caller's rectangle before the ticks are drawn, which would otherwise
    // still be limited to the leftover region.
    dc->setClipRectangle(rectangle);
    // Tick marks: a 1 x 4 bar per tick value, centred on that value's head position.
    if (ticksTop || ticksBottom) {
        // Half the head's size turns a head position into its centre. With headStart() at 2 and a
        // head of 10, an offset of 30 puts the tick at 7 + 30 = 37.
        const int32_t first = slider->headStart() + slider->headsize / 2;
        dc->setForeground(0xFF000000);
        for (const int32_t offset : slider->tickOffsets()) {
            if (ticksTop) {
                dc->fillRectangle(first + offset, y0, 1, 4);
            }
            if (ticksBottom) {
                dc->fillRectangle(first + offset, height - b - slider->getPadBottom() - 4, 1, 4);
            }
        }
    }
    return true;
}

bool FXThemeXP::drawFrame(FXDC*, FXWindow*) {
    return false;
}

bool FXThemeXP::isHotTracking(int32_t) {
    // The index is ignored: each kind of widget asked about is reported as tracking the pointer.
    return true;
}

namespace {

// Like kLogoRead, this constant exists for its initialiser, which installs the maker function
// before main. Each call of the maker returns a new theme that the caller has to delete, and that
// object adds one user to the shared skins.
[[maybe_unused]] const bool kThemeMakerFilled = [] {
    fxappmakers().themedLook = [](FXApp* app) -> FXTheme* { return new FXThemeXP(app); };
    return true;
}();

}  // namespace
