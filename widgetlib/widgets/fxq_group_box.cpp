/*
 * Turns pointer events and loaded settings into a new state word and lets setState act on it:
 * cursor, header repaint, notice to the children, and the slide. The slide runs to its end inside
 * setState, and its window flag makes layout, paintRegion and getDefaultHeight behave differently
 * meanwhile. Painting rests on two sets of pictures: four skins counted across all created boxes,
 * and a header and a body picture kept per box, where a null pointer means that draw has to build
 * it again. If a skin is missing, draw falls back to the plain look.
 */
#include "widgetlib/widgets/fxq_group_box.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/hook_slot.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/window/fx_frame_bands.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"
#include "toolkit/window/fx_window_paint.h"

namespace {

const FXMapEntry FXQGroupBoxMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXQGroupBox::onMotion),
    FXMAPFUNC(SEL_LEAVE, 0, FXQGroupBox::onLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQGroupBox::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXQGroupBox::onLeftBtnRelease),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXQGroupBox::onDisplayChanged),
    FXMAPFUNC(SEL_UPDATE, 0, FXQGroupBox::onUpdate),
};

// The header strip's height, and the sizes of the toggle button's frames.
constexpr int32_t kHeaderHeight = 21;
// Used to end the title before the button; the button itself is placed by its picture's real size.
constexpr int32_t kButtonSize = 19;
// The title starts this far right of the left padding.
constexpr int32_t kTitleIndent = 4;
// The plain look's hover frame around the chevron.
constexpr int32_t kHoverFrame = 16;
// The narrowest default width, and the width in "M"s of the normal font.
constexpr int32_t kMinimumWidth = 200;
// The em rule takes over from the minimum once an "M" is 10 wide: 21 * 9 = 189 still gives 200, 21
// * 10 gives 210.
constexpr int32_t kWidthInEms = 21;
// The command the parent answers non-zero when it wants the whole box painted.
constexpr uint32_t kFullPaintQuery = 25;
// Stretch the skins with their corners fixed.
constexpr uint32_t kSkinFlags = SKIN_ALL;
// Options of the shared pictures.
constexpr uint32_t kHeaderStripOptions = 0x18;
constexpr uint32_t kButtonOptions = IMAGE_ALPHA;
constexpr uint32_t kBodyOptions = 0;
// Stock cursors: the arrow, and the hand over the header.
constexpr uint32_t kArrowCursor = 0;
constexpr uint32_t kHeaderCursor = 1;

// The pictures every group box shares, with the number of created boxes that use them.
struct SharedPictures {
    FXImage* header = nullptr;
    FXImage* collapse = nullptr;
    FXImage* expand = nullptr;
    FXImage* body = nullptr;
    // Equals the number of boxes whose sharesPictures is true. The pictures are built on the step
    // from 0 to 1 and given back on the step to 0.
    int users = 0;
};

SharedPictures& Shared() {
    static SharedPictures pictures;
    return pictures;
}

FXImage* MakePicture(FXApp* app, const FXArtData& art, uint32_t options) {
    // Absent art leaves the picture null, which draw takes as the sign to use the plain look.
    if (art.data == nullptr) {
        return nullptr;
    }
    FXImage* image = app->getImageByData(art.data, art.size, options);
    if (image != nullptr) {
        image->create();
    }
    return image;
}

// The shared pictures go back to the application, which may keep them in its cache.
void ReleaseShared(FXApp* app) {
    // The pointers are nulled as well as given back, so a later first user builds the pictures
    // afresh and no draw reaches a released one.
    SharedPictures& shared = Shared();
    for (FXImage** image : {&shared.header, &shared.collapse, &shared.expand, &shared.body}) {
        app->deleteResource(*image);
        *image = nullptr;
    }
}

// Takes the pointer by reference so that the caller's member becomes null, the state in which draw
// builds the picture anew. A second call does nothing.
void Release(FXImage*& image) {
    if (image != nullptr) {
        image->destroy();
        delete image;
        image = nullptr;
    }
}

// The width of "M" in the normal font, measured once for all group boxes (0 until it could be).
int32_t& EmWidth() {
    static int32_t width = 0;
    return width;
}

void SleepThread(uint32_t microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

Platform::HookSlot<FXQGroupBox::SleepHook>& Hook() {
    // The slot starts with the real sleep, so animate can call the hook without testing it.
    static Platform::HookSlot<FXQGroupBox::SleepHook> hook(&SleepThread);
    return hook;
}

// Blend options of the paint device: four bytes, lowest first.
constexpr uint32_t BlendBytes(uint32_t overDestination, uint32_t dither, uint32_t constantAlpha,
                              uint32_t alpha) {
    // The masks keep each value inside its own byte. BlendBytes(1, 0, 0, 255) gives 0xFF000001,
    // and BlendBytes(0, 0, 1, 127) gives 0x7F010000.
    return (overDestination & 0xFF) | (dither & 0xFF) << 8 | (constantAlpha & 0xFF) << 16 |
           (alpha & 0xFF) << 24;
}

FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The rectangle's fields have 16 bits, so coordinates and sizes must fit in int16_t; the casts
    // silence the narrowing and check nothing.
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

}  // namespace

FXIMPLEMENT(FXQGroupBox, FXPacker, FXQGroupBoxMap, ARRAYNUMBER(FXQGroupBoxMap))

FXQGroupBox::FXQGroupBox() = default;

// Adding the header's height to the top padding is what keeps the children below the header, and
// it makes the packer's default height include it. With padding 4 above and below and a child 60
// high, the box asks for 21 + 4 + 60 + 4 = 89.
FXQGroupBox::FXQGroupBox(FXComposite* parent, const FXString& title, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                         int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop + kHeaderHeight, padbottom,
               hspacing, vspacing),
      title(title) {
    // The font belongs to the application: the box creates it along with itself but never deletes
    // it.
    font = reinterpret_cast<FXFont*>(getApp()->getBoldFont().value());
    setFlags(FLAG_ENABLED | FLAG_WINDOWLESS_CHILDREN);
    clearFlags(kAnimatingFlag);
    FXCursor* arrow = getApp()->getDefaultCursor(kArrowCursor);
    if (arrow != nullptr) {
        setDefaultCursor(arrow);
        setDragCursor(arrow);
    }
}

// The sharesPictures test makes a box give up its count once, whether destroy() ran before or not.
FXQGroupBox::~FXQGroupBox() {
    dropImages();
    if (sharesPictures) {
        SharedPictures& shared = Shared();
        sharesPictures = false;
        if (--shared.users == 0) {
            ReleaseShared(getApp());
        }
    }
}

// An empty hook is replaced by the real sleep because calling an empty std::function throws, and
// animate calls whatever the slot holds.
void FXQGroupBox::setSleepHook(SleepHook hook) {
    (void)Hook().Set(hook ? std::move(hook) : SleepHook(&SleepThread));
}

int32_t FXQGroupBox::headerHeight() {
    return kHeaderHeight;
}

// The colour is used by the plain look alone. Setting the same colour again costs no repaint.
void FXQGroupBox::setHeaderColour(FXColor colour) {
    if (colour != headerColour) {
        headerColour = colour;
        invalidateHeader();
    }
}

bool FXQGroupBox::onHeader(int32_t y) {
    // Both ends are exclusive: rows 1 to 20 count as header, rows 0 and 21 do not.
    return y > 0 && y < kHeaderHeight;
}

bool FXQGroupBox::hasShownChild() const {
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            return true;
        }
    }
    return false;
}

void FXQGroupBox::dropImages() {
    Release(headerImage);
    Release(bodyImage);
}

void FXQGroupBox::create() {
    // Repeated calls count this box once. A second box only raises the count from 1 to 2 and finds
    // the pictures already made.
    if (!sharesPictures) {
        SharedPictures& shared = Shared();
        if (shared.users++ == 0) {
            FXApp* app = getApp();
            shared.header = MakePicture(app, fxGroupBoxHeaderArt, kHeaderStripOptions);
            shared.collapse = MakePicture(app, fxGroupBoxCollapseArt, kButtonOptions);
            shared.expand = MakePicture(app, fxGroupBoxExpandArt, kButtonOptions);
            shared.body = MakePicture(app, fxGroupBoxBodyArt, kBodyOptions);
        }
        sharesPictures = true;
    }
    FXPacker::create();
    if (font != nullptr) {
        font->create();
    }
}

void FXQGroupBox::destroy() {
    FXPacker::destroy();
    if (sharesPictures) {
        SharedPictures& shared = Shared();
        // Clearing the mark lets a later create() take a new reference.
        sharesPictures = false;
        if (--shared.users == 0) {
            ReleaseShared(getApp());
        }
    }
    dropImages();
}

void FXQGroupBox::layout() {
    // While the box slides, its height changes with every frame, but the children keep the places
    // they had at full height and the cached pictures stay. Outside the slide, a cached picture is
    // dropped only when its size no longer fits, so a mere move of children keeps both.
    if (!isAnimating()) {
        if (headerImage != nullptr && headerImage->getWidth() != getWidth()) {
            Release(headerImage);
        }
        if (bodyImage != nullptr && (bodyImage->getWidth() != getWidth() ||
                                     bodyImage->getHeight() != getHeight() - kHeaderHeight)) {
            Release(bodyImage);
        }
        FXPacker::layout();
    }
    clearFlags(FLAG_DIRTY);
}

void FXQGroupBox::paintRegion(const FXRectangle& rectangle, FXDC* device) {
    // During the slide animate draws the body rows through the parent, and painting here would
    // cover them. animate makes its own picture of the box by calling the packer's version
    // directly, before the flag is set.
    if (isAnimating()) {
        return;
    }
    FXWindow* parent = getParent();
    if (parent != nullptr &&
        parent->handle(this, FXSEL(SEL_COMMAND, kFullPaintQuery), nullptr) != 0) {
        FXPacker::paintRegion(Rect(0, 0, getWidth(), getHeight()), device);
        return;
    }
    FXPacker::paintRegion(rectangle, device);
}

int32_t FXQGroupBox::getDefaultWidth() {
    // The children's widths play no part. If the font is not there yet, the width stays 0 and is
    // measured at a later call.
    int32_t& em = EmWidth();
    if (em == 0) {
        auto* normal = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value());
        if (normal != nullptr) {
            em = normal->getTextWidth(u"M", 1);
        }
    }
    return std::max(kMinimumWidth, kWidthInEms * em);
}

int32_t FXQGroupBox::getDefaultHeight(int32_t width) {
    // This test has to come before the collapsed one: a collapsing box already carries the
    // collapsed bit, yet the parent must lay it out at the height animate has just set, not at 21.
    if (isAnimating()) {
        return getHeight();
    }
    if (isCollapsed()) {
        return kHeaderHeight;
    }
    return FXPacker::getDefaultHeight(width);
}

bool FXQGroupBox::isComposite() const {
    // The collapsed bit is set before the slide starts, so a collapsing box already answers false
    // here.
    return !isCollapsed() && FXPacker::isComposite();
}

void FXQGroupBox::saveSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return;
    }
    (void)settings.writeIntEntry(FXString(u"GroupState"), static_cast<int32_t>(state));
}

bool FXQGroupBox::loadSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return false;
    }
    // The present state is the default, so a missing entry makes setState return at once and the
    // result is still true. False means only that the window has no settings section. On a created
    // box a stored change of the collapsed bit runs the slide.
    setState(static_cast<uint32_t>(
        settings.readIntEntry(FXString(u"GroupState"), static_cast<int32_t>(state))));
    return true;
}

void FXQGroupBox::invalidateHeader() {
    // The button's hover and pressed looks are part of the cached picture, so marking the rows for
    // repaint without dropping it would show the old button.
    Release(headerImage);
    update(0, 0, getWidth(), kHeaderHeight);
}

// The pointer handlers and loadSettings all change the state through here. On a created box a
// toggle returns only after the slide has finished, and the parent's handlers run inside the call.
void FXQGroupBox::setState(uint32_t newState) {
    if (newState == state) {
        return;
    }
    if (FXCursor* cursor = getApp()->getDefaultCursor(
            (newState & STATE_HOVER) != 0 ? kHeaderCursor : kArrowCursor)) {
        setDefaultCursor(cursor);
        setDragCursor(cursor);
    }
    // The exclusive or finds a changed bit: 0x6 to 0xA differs in 0x8 and toggles, 0x0 to 0x2 does
    // not. It must be computed before state is overwritten.
    const bool toggles = ((newState ^ state) & STATE_COLLAPSED) != 0;
    state = newState;
    if (!toggles) {
        if (isCreated()) {
            invalidateHeader();
        }
        return;
    }
    const bool collapsing = isCollapsed();
    // Collapsing slides first and tells the children afterwards, because animate needs them still
    // visible to paint them into its picture. Expanding goes the other way round for the same
    // reason.
    if (isCreated() && collapsing) {
        animate(false);
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        (void)child->handle(this, FXSEL(SEL_COMMAND, ID_PARENT_SHOWN),
                            collapsing ? nullptr : reinterpret_cast<void*>(1));
    }
    if (isCreated() && !collapsing) {
        animate(true);
    }
    // Without a window there is nothing to slide, so only a new layout is asked for. For a created
    // box animate has already done that.
    if (!isCreated()) {
        recalc();
    }
}

// Paints the box once at full height into a picture, then shows a growing or shrinking bottom part
// of it below the header while the box is resized frame by frame. The state word must already hold
// the new value. The numbers below follow a box 89 high, which has a travel of 68.
void FXQGroupBox::animate(bool expanding) {
    FXWindow* parent = getParent();
    const int32_t width = getWidth();
    // When expanding, the current height is still the header's, so the goal comes from the packer;
    // when collapsing, the current height is the full one.
    const int32_t full = expanding ? FXPacker::getDefaultHeight(width) : getHeight();
    const int32_t travel = full - kHeaderHeight;
    // Nothing below the header (no shown child, or no height to travel): the box only toggles,
    // so nothing divides by a travel of zero.
    if (parent == nullptr || travel <= 0 || !hasShownChild()) {
        invalidateHeader();
        recalc();
        update();
        return;
    }
    // The box gets its full size and a layout before the picture is taken, so that the children
    // are painted in their final places.
    if (expanding) {
        resize(width, full);
        setFlags(FLAG_DIRTY);
        refreshSubtree();
    }
    // Opacity follows the visible rows: 255 / 68 = 3.75 per row, so 34 rows are drawn with alpha
    // 127.
    const double alphaStep = 255.0 / travel;
    // The header must be repainted with its new button now, because paintRegion does nothing once
    // the animating flag is set.
    invalidateHeader();
    repaint();

    // Fading needs the standard paint device, a visual deeper than 8 bits and a device that
    // reports the capability. Otherwise the body slides without fading.
    bool blend = fxappmakers().paintRegion == &FXPaintWindowRegion &&
                 getApp()->getDefaultVisual() != nullptr &&
                 getApp()->getDefaultVisual()->getDepth() > 8;
    if (blend) {
        FXPaintDevice* probe = FXPaintDevice::beginWindow(this);
        blend = probe->hasCapability(3);
        FXPaintDevice::endAndDelete(probe);
    }
    // The whole box at its full height, children included, off screen.
    auto* picture = new FXImage(getApp(), nullptr, blend ? IMAGE_ALPHA : 0, width, full);
    picture->create();
    {
        // The scope closes the picture's device before the picture serves as a source in the loop.
        FXPaintScope scope(picture);
        FXPacker::paintRegion(Rect(0, 0, width, full), scope.device());
    }

    // Set only after the picture is painted. The parent hears SEL_COLLAPSED at the start and
    // SEL_EXPANDED at the end in both directions; the two messages mark the slide, not the
    // resulting state.
    setFlags(kAnimatingFlag);
    (void)parent->handle(this, FXSEL(SEL_COLLAPSED, 0), nullptr);
    FXPaintDevice* dc = FXPaintDevice::beginWindow(parent);
    // Over the parent and its children alike: the box's own surface lies under these rows.
    dc->setContextSource(false);
    // With the origin at the box's corner, the rows below are given in the box's own coordinates.
    // It is read once, so the box must keep its position during the slide.
    dc->setOrigin(getX(), getY());
    dc->setBackground(parent->getBackColor());

    // The monotonic clock: setting the time of day neither stops nor stretches the slide.
    const uint64_t start = Platform::MonotonicMilliseconds();
    const auto distance = static_cast<uint64_t>(travel);
    uint64_t done = 0;
    while (done < distance) {
        const uint64_t now = Platform::MonotonicMilliseconds();
        // A clock reading before the start counts as no time passed; the unsigned subtraction
        // would otherwise wrap to a huge value and end the slide at once.
        const uint64_t elapsed = now > start ? now - start : 0;
        // Rows travelled so far, rounded down: after 170 ms of 500, 68 * 170 / 500 = 23. The first
        // pass gives 0, equal to done, so it always reaches the pause.
        const uint64_t m = distance * elapsed / kAnimationMilliseconds;
        if (m == done) {
            // The pause shortens as the travel grows: 250 / 68 gives 3, and a travel above 250
            // gives 0. distance is at least 1 here.
            Hook().Get()(static_cast<uint32_t>(250 / distance));
            continue;
        }
        // A late wake-up can jump past the end: after 600 ms m is 81, more than 68. No frame is
        // drawn then, and the code after the loop sets the final size.
        if (m > distance) {
            break;
        }
        // Visible body rows. At m = 23 an expanding box shows 23 of them, a collapsing one 45.
        const auto o = static_cast<int32_t>(expanding ? m : distance - m);
        resize(width, kHeaderHeight + o);
        recalc();
        // The parent is laid out and repainted before the body rows are drawn, so siblings follow
        // the moving edge. In the opposite order the repaint would wipe out the rows.
        parent->refreshSubtree();
        parent->repaint();
        const FXRectangle to = Rect(0, kHeaderHeight, width, o);
        if (blend) {
            const auto alpha = static_cast<uint32_t>(o * alphaStep) & 0xFF;
            // The source starts at full - o, so the bottom of the picture shows first and the body
            // seems to slide out from under the header. With o = 23, picture rows 66 to 88 land on
            // box rows 21 to 43 with alpha 86.
            dc->drawImagePartBlended(to, picture, 0, full - o, BlendBytes(0, 0, 1, alpha));
        } else {
            dc->drawImagePart(to, picture, 0, full - o);
        }
        done = m;
    }
    FXPaintDevice::endAndDelete(dc);
    picture->destroy();
    delete picture;

    // The last frame may have stopped short of the full height. A collapsing box needs no such
    // step: once the flag is cleared, getDefaultHeight answers 21 and recalc leads to that height.
    if (expanding) {
        resize(width, full);
    }
    // Cleared before the message, recalc and repaint, since with the flag set the box would report
    // its momentary height and paint nothing.
    clearFlags(kAnimatingFlag);
    (void)parent->handle(this, FXSEL(SEL_EXPANDED, 0), nullptr);
    recalc();
    repaint();
}

void FXQGroupBox::drawTitle(FXDC* dc, int32_t right) {
    if (font == nullptr || title.empty()) {
        return;
    }
    const int32_t x = getPadLeft() + kTitleIndent;
    // The baseline that centres the font in the header: a font 13 high with an ascent of 10 gives
    // (21 - 13) / 2 + 10 = 14.
    const int32_t y = (kHeaderHeight - font->getFontHeight()) / 2 + font->getFontAscent();
    FXWindow* parent = getParent();
    dc->setTextFont(font);
    dc->setBackground(parent != nullptr ? parent->getBackColor() : getBackColor());
    dc->setForeground((state & STATE_HOVER) != 0 ? kHoverTitleColour : kTitleColour);
    // Cuts a long title off before the button; the maximum keeps the width from going negative in
    // a narrow box. The clip stays set, so callers must restore their own afterwards.
    dc->setClipRectangle(Rect(x, 0, std::max(0, right - x), kHeaderHeight));
    dc->drawImageText(x, y, title);
}

void FXQGroupBox::draw(FXDC* dc, const FXRectangle& rectangle) {
    SharedPictures& shared = Shared();
    if (shared.header == nullptr || shared.collapse == nullptr || shared.expand == nullptr ||
        shared.body == nullptr) {
        drawDefault(dc, rectangle);
        return;
    }
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    FXWindow* parent = getParent();
    const FXColor parentColour = parent != nullptr ? parent->getBackColor() : getBackColor();
    FXRectangle header = Rect(0, 0, width, kHeaderHeight);
    header *= rectangle;
    if (!header.empty()) {
        // Built for the full width even if a small part needs painting, so later paints merely
        // copy from it until invalidateHeader, layout or dropImages discards it.
        if (headerImage == nullptr && width > 0) {
            headerImage = new FXImage(getApp(), nullptr, 0, width, kHeaderHeight);
            headerImage->create();
            FXPaintScope scope(headerImage);
            // The parent's colour goes underneath because the strip is blended over it; it shows
            // wherever the strip is not opaque.
            scope->setForeground(parentColour);
            scope->setBackground(parentColour);
            scope->fillRectangle(0, 0, width, kHeaderHeight);
            fxdrawSkinImage(scope.device(), Rect(0, 0, width, kHeaderHeight), shared.header,
                            Rect(0, 0, shared.header->getWidth(), shared.header->getHeight()),
                            kSkinFlags);
            FXImage* button = isCollapsed() ? shared.expand : shared.collapse;
            int32_t frame = 0;
            // Pressed counts only together with hover: with the button held and the pointer off
            // the header, frame 0 is shown.
            if ((state & (STATE_HOVER | STATE_PRESSED)) == (STATE_HOVER | STATE_PRESSED)) {
                frame = 2;
            } else if ((state & STATE_HOVER) != 0) {
                frame = 1;
            }
            const int32_t bw = button->getWidth();
            // The three frames are stacked vertically in one picture. With frames 19 high, frame 2
            // starts at row 38 and the button sits at row (21 - 19) / 2 = 1.
            const int32_t bh = button->getHeight() / 3;
            scope->drawImagePartBlended(
                Rect(width - getPadRight() - bw, (kHeaderHeight - bh) / 2, bw, bh), button, 0,
                frame * bh, BlendBytes(1, 0, 0, 255));
        }
        if (headerImage != nullptr) {
            dc->drawImagePart(header, headerImage, header.x, header.y);
        }
        drawTitle(dc, width - getPadRight() - kButtonSize);
        // drawTitle narrowed the clip to the header, which would hide the body drawn next.
        dc->setClipRectangle(rectangle);
    }
    FXRectangle body = Rect(0, kHeaderHeight, width, height - kHeaderHeight);
    body *= rectangle;
    // A collapsed box is 21 high, so its body rectangle is empty and painting ends here. Past this
    // point the body's width and height are positive, as the new picture needs.
    if (body.empty()) {
        return;
    }
    const FXRectangle bodyFrom = Rect(0, 0, shared.body->getWidth(), shared.body->getHeight());
    if (dc->hasCapability(5)) {
        fxdrawSkinImage(dc, Rect(0, kHeaderHeight, width, height - kHeaderHeight), shared.body,
                        bodyFrom, kSkinFlags);
        return;
    }
    if (bodyImage == nullptr) {
        bodyImage = new FXImage(getApp(), nullptr, 0, width, height - kHeaderHeight);
        bodyImage->create();
        FXPaintScope scope(bodyImage);
        fxdrawSkinImage(scope.device(), Rect(0, 0, width, height - kHeaderHeight), shared.body,
                        bodyFrom, kSkinFlags);
    }
    // The picture's row 0 is the box's row 21, so the header's height is taken off the source row.
    dc->drawImagePart(body, bodyImage, body.x, body.y - kHeaderHeight);
}

void FXQGroupBox::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const FXFrameColors colours{getBaseColor(), getHiliteColor(), getShadowColor(),
                                getBorderColor()};
    // The header: filled, outlined, the chevron near the right edge.
    dc->setForeground(headerColour);
    dc->fillRectangle(0, 0, width, kHeaderHeight);
    dc->setForeground(getBorderColor());
    // An outline reaches one pixel beyond the width and height it is given, hence the - 1 on both.
    dc->drawRectangle(0, 0, width - 1, kHeaderHeight - 1);
    const int32_t frameX = width - getPadRight() - kHoverFrame;
    const int32_t frameY = (kHeaderHeight - kHoverFrame) / 2;
    if ((state & STATE_HOVER) != 0) {
        DrawFrameBands(dc, (state & STATE_PRESSED) != 0 ? FRAME_SUNKEN : FRAME_RAISED, colours,
                       frameX, frameY, kHoverFrame, kHoverFrame);
    }
    // Two chevrons of three lines each, pointing up while expanded, down while collapsed.
    dc->setForeground(0xFF000000u);
    const int32_t cx = frameX + kHoverFrame / 2;
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t tip = frameY + 4 + 4 * k;
        for (int32_t r = 0; r < 3; ++r) {
            // Row r has its two strokes r pixels further apart, so r = 0 is the point. Expanded,
            // the point is the top row; collapsed, the rows are reversed and it is the bottom one.
            // The chevrons take up rows 6 to 8 and 10 to 12.
            const int32_t y = isCollapsed() ? tip + 2 - r : tip + r;
            const int32_t half = r;
            dc->drawLine(cx - 3 + (2 - half), y, cx - 3 + (2 - half) + 1, y);
            dc->drawLine(cx + 3 - (2 - half) - 1, y, cx + 3 - (2 - half), y);
        }
    }
    drawTitle(dc, frameX);
    dc->setClipRectangle(rectangle);
    // The body: the window's background, outlined.
    if (height > kHeaderHeight) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(0, kHeaderHeight, width, height - kHeaderHeight);
        dc->setForeground(getBorderColor());
        // Starts on row 20, the header's bottom line, so the two outlines share it, and ends on
        // the box's last row.
        dc->drawRectangle(0, kHeaderHeight - 1, width - 1, height - kHeaderHeight);
    }
}

int32_t FXQGroupBox::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    uint32_t next = state;
    if (onHeader(event->win_y)) {
        next |= STATE_HOVER;
        if ((event->state & LEFTBUTTONMASK) != 0) {
            next |= STATE_PRESSED;
        }
    } else {
        // The pressed bit stays when the pointer slides off the header, so coming back shows the
        // pressed button again and a release there still toggles.
        next &= ~STATE_HOVER;
    }
    setState(next);
    return 0;
}

int32_t FXQGroupBox::onLeave(FXObject*, FXSelector, void*) {
    // Pressed goes too, so after leaving the window a release toggles only if a motion with the
    // button held has set it again.
    setState(state & ~(STATE_HOVER | STATE_PRESSED));
    return 0;
}

int32_t FXQGroupBox::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    // Presses during the slide are ignored, which keeps a click from preparing another toggle
    // before the current one is done.
    if (onHeader(event->win_y) && !isAnimating()) {
        setState(state | STATE_HOVER | STATE_PRESSED);
    }
    return 0;
}

int32_t FXQGroupBox::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    if (!onHeader(event->win_y)) {
        setState(state & ~STATE_PRESSED);
        return 0;
    }
    if ((state & STATE_PRESSED) == 0) {
        return 0;
    }
    // Pressed is cleared and the collapsed bit flipped in one new word, so setState runs once: 0x6
    // becomes 0xA, and 0xE becomes 0x2. Hover stays, as the pointer is still on the header.
    uint32_t next = state & ~(STATE_PRESSED | STATE_COLLAPSED);
    if (!isCollapsed()) {
        next |= STATE_COLLAPSED;
    }
    setState(next);
    return 0;
}

int32_t FXQGroupBox::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    // Both cached pictures are dropped so that the next draw renders them again for the changed
    // display.
    dropImages();
    update();
    return FXPacker::onDisplayChanged(sender, selector, argument);
}

int32_t FXQGroupBox::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    if ((getOptions() & GROUPBOX_AUTOHIDE) != 0) {
        if (hasShownChild()) {
            // Acting only on a change keeps the update pass, which calls this repeatedly, from
            // asking for a new layout every time.
            if (!shown()) {
                show();
                recalc();
            }
        } else if (shown()) {
            hide();
            recalc();
        }
    }
    return FXPacker::onUpdate(sender, selector, argument);
}
