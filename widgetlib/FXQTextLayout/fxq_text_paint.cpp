// Painting a laid-out page onto a drawing context: page and block backgrounds (colours,
// gradients, background images, the page image in the window's bottom-right corner), the text of
// every line with its shadow and underline, the selection highlight and the primitives; and the
// whole page onto a paginated device, page by page.
//
// Everything is painted in layout coordinates: the caller's origin maps them onto its drawable.
// Clip regions are kept as FXRegion (32-bit), since a long page runs past 32767 pixels; calls
// that take 16-bit rectangles are made with the origin moved onto the rectangle's corner.
#include <algorithm>
#include <memory>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

using Layout = FXQTextLayout;

// Raster function that inverts the destination.
constexpr uint32_t kInvertDestination = 10;
// Largest off-screen image a block is composed in; larger parts are painted directly.
constexpr int64_t kMaxOffscreenPixels = 4096 * 4096;

FXRegion regionOf(const Layout::PageRect& r) {
    return FXRegion(r.x, r.y, r.w, r.h);
}

// Turns the region's edges into position and size: edges 10 and 30 become x 10, w 20. An empty
// region gives the zero rectangle, whose empty() holds, so callers can test the result instead of
// the region.
Layout::PageRect boundsOf(const FXRegion& region) {
    GrRect box;
    region.region.bounds(box);
    if (box.isEmpty()) {
        return {};
    }
    return {box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1};
}

// The far edges are summed in 64 bits, since x + w may pass the 32-bit range. Rectangles that only
// touch do not intersect: spans 0 to 10 and 10 to 15 give x1 = x2 = 10 and thus the zero
// rectangle.
Layout::PageRect intersect(const Layout::PageRect& a, const Layout::PageRect& b) {
    const int64_t x1 = std::max(a.x, b.x);
    const int64_t y1 = std::max(a.y, b.y);
    const int64_t x2 = std::min<int64_t>(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
    const int64_t y2 = std::min<int64_t>(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
    if (x2 <= x1 || y2 <= y1) {
        return {};
    }
    return {static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2 - x1),
            static_cast<int32_t>(y2 - y1)};
}

// Blocks carry page coordinates, not offsets from their parent, so a child's rectangle can be
// intersected directly with the region its parent is painting.
Layout::PageRect rectOf(const Layout::Block& block) {
    return {block.x, block.y, block.w, block.h};
}

// For sizes and source offsets only: a negative value becomes 0, so positions must go through the
// origin instead. A size above 32767 is cut to 32767.
int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, 0, 0x7FFF));
}

// The value 0 means "no colour given". Opaque black is 0xFF000000 and so counts as set.
bool isSet(const FXResourceRef& color) {
    return color.color() != 0;
}

// Characters of the flat text that take a place but draw no glyph.
bool drawsNothing(char16_t c) {
    // These characters keep their offsets, and textWidth still measures them; paintLine only
    // leaves them out of the strings it draws.
    return c < 0x20 || c == kPageSoftBreak || (c >= 0xF800 && c <= 0xF8FF);
}

// The colour num/den of the way from a to b, channel by channel, with alpha forced to opaque. A
// channel going from 0 to 200 at 1/4 gives 50. A length of zero or less gives a, which also avoids
// the division.
FXColor channelMix(FXColor a, FXColor b, int64_t num, int64_t den) {
    FXColor out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t ca = (a >> shift) & 0xFF;
        const int64_t cb = (b >> shift) & 0xFF;
        const int64_t c = den > 0 ? ca + (cb - ca) * num / den : ca;
        out |= static_cast<FXColor>(std::clamp<int64_t>(c, 0, 255)) << shift;
    }
    return out;
}

}  // namespace

// Places the page image so that its right and bottom edges meet those of the view, in layout
// coordinates before scrolling. With a view of 800 by 600 at 0,0 and an image of 100 by 50 the
// place is 700,550. The result depends on the current image, so it has to be worked out again
// whenever the image changes.
void FXQTextLayout::setViewRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    viewX_ = x, viewY_ = y, viewW_ = w, viewH_ = h;
    if (FXIcon* image = pageImage(0)) {
        const int32_t iw = image->getWidth();
        const int32_t ih = image->getHeight();
        pageImageRect_ = {w - x - iw, h - y - ih, iw, ih};
    } else {
        pageImageRect_ = {0, 0, w, h};
    }
}

// waterImage_ takes precedence over backgroundImage_. Passing 0 asks which image the page has,
// whatever a particular paint call leaves out.
FXIcon* FXQTextLayout::pageImage(uint32_t flags) const {
    if (flags & kPaintNoPageImage) {
        return nullptr;
    }
    return waterImage_ != nullptr ? waterImage_ : backgroundImage_;
}

// The image is created here if the layout already is, because paintBackground passes over an image
// without an id. Setting the same view again recomputes pageImageRect_ for the new image's size.
// Only the pointer is kept, and the previous image is not deleted here; null removes the image.
void FXQTextLayout::setBackgroundImage(FXIcon* image) {
    backgroundImage_ = image;
    if (image != nullptr && isCreated() && image->id() == nullptr) {
        image->create();
    }
    setViewRect(viewX_, viewY_, viewW_, viewH_);
}

// Without a page image the point is left untouched, so the caller must look at the result before
// using it.
bool FXQTextLayout::getBackgroundOrigin(FXPoint& point) const {
    if (pageImage(0) == nullptr) {
        return false;
    }
    point.x = static_cast<int16_t>(pageImageRect_.x);
    point.y = static_cast<int16_t>(pageImageRect_.y);
    return true;
}

// Stores the values only; nothing is laid out again or repainted here.
void FXQTextLayout::setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    marginLeft_ = left, marginRight_ = right, marginTop_ = top, marginBottom_ = bottom;
}

// An unset colour is ignored: textColor_ is the last resort in precedence(), so this setter cannot
// leave text without a colour.
void FXQTextLayout::setTextColor(const FXResourceRef& color) {
    if (isSet(color)) {
        textColor_ = color;
    }
}

// The root block needs the colour too: precedence() looks at a block's own colour before the
// layout's, so a root that kept its former colour would hide the new one.
void FXQTextLayout::setBackColor(const FXResourceRef& color) {
    if (isSet(color)) {
        backColor_ = color;
        root_.backColor = color;
    }
}

namespace {

// The first colour set, by the order of precedence: while the block is active the state's and
// then the block's active colour, then the state's, the block's and the layout's own.
using Ref = FXResourceRef;
// Pointers to members choose the four fields, so text and background colours share one order of
// precedence. Active colours are optional: a marked block without them falls through to the
// ordinary ones, where a blue format state wins over a red block.
template <Ref Layout::FormatState::*StateHover, Ref Layout::Block::*BlockHover,
          Ref Layout::FormatState::*StateColor, Ref Layout::Block::*BlockColor>
FXColor precedence(const Layout::Block& block, const Layout::FormatState& state,
                   const Ref& fallback) {
    if (block.flags & Layout::kMarked) {
        if (isSet(state.*StateHover)) {
            return (state.*StateHover).color();
        }
        if (isSet(block.*BlockHover)) {
            return (block.*BlockHover).color();
        }
    }
    if (isSet(state.*StateColor)) {
        return (state.*StateColor).color();
    }
    if (isSet(block.*BlockColor)) {
        return (block.*BlockColor).color();
    }
    return fallback.color();
}

}  // namespace

FXColor FXQTextLayout::textColorOf(const Block& block, const FormatState& state) const {
    return precedence<&FormatState::hoverTextColor, &Block::hoverTextColor, &FormatState::textColor,
                      &Block::textColor>(block, state, textColor_);
}

// The callers pass different states: background painting gives the layout's state_, while a text
// shadow gives the state of the piece of text it lies under.
FXColor FXQTextLayout::backColorOf(const Block& block, const FormatState& state) const {
    return precedence<&FormatState::hoverBackColor, &Block::hoverBackColor, &FormatState::backColor,
                      &Block::backColor>(block, state, backColor_);
}

void FXQTextLayout::update(const PageRect&) {}

// Replaces the context's clip instead of narrowing it: each call starts again from paintClip_, so
// painting can go from one child's part to another's without restoring anything in between, yet
// never leaves the area the paint was given.
void FXQTextLayout::clipTo(FXDC& dc, const FXRegion& region) {
    dc.setClipRegion(region * paintClip_);
}

// Keeps paintClip_ on the same pixels when the origin moves: after a move by 30, a clip from 100
// to 200 reads 70 to 170. Regions held by the caller are not adjusted. The brief moves around a
// single drawing call bypass this, as they set no clip before moving back.
void FXQTextLayout::shiftOrigin(FXDC& dc, int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) {
        return;
    }
    dc.moveOrigin(dx, dy);
    paintClip_.offset(-dx, -dy);
}

// Paints the part of the rectangle inside the root block through paintBlock, then fills what lies
// outside it unless the paint is transparent. The clip and the fixed directions are saved in
// locals and put back, so a paint begun during another one leaves the outer one's values intact.
void FXQTextLayout::paint(FXDC& dc, const PageRect& rect, bool transparent, uint32_t flags) {
    const PageRect r = intersect(rect, rectOf(root_));
    FXRegion callerClip;
    dc.getClipRegion(callerClip);
    const FXRegion savedClip = paintClip_;
    const uint32_t savedApplied = appliedFixed_;
    appliedFixed_ = 0;
    // These two bits are decided here, whatever the caller passed: the first follows the
    // transparent argument, the second the test below.
    flags &= ~(kPaintTransparent | kPaintBackgrounds);
    if (transparent) {
        flags |= kPaintTransparent;
    }
    // Backgrounds are left out only for a transparent paint without a page image. A transparent
    // paint with one still needs them, since paintBlockBackground is what draws the image.
    if (!(pageImage(flags) == nullptr && transparent)) {
        flags |= kPaintBackgrounds;
    }
    if (!r.empty()) {
        paintClip_ = callerClip;
        shiftOrigin(dc, -root_.x, -root_.y);
        paintBlock(dc, root_, regionOf(r), flags);
        shiftOrigin(dc, root_.x, root_.y);
    }
    // Needed when the rectangle misses the root: the branch above was then skipped, and clipTo
    // would still use the clip from before this call.
    paintClip_ = callerClip;
    if (!transparent) {
        // The area beyond the page, such as the lower 200 rows when a page 400 high is painted
        // into 600. It takes the root's colour so that it looks like a continuation of the page.
        const FXRegion outside = regionOf(rect) - regionOf(r);
        if (!outside.empty()) {
            clipTo(dc, outside);
            if (!isSet(root_.backColor)) {
                root_.backColor = backColor_;
            }
            dc.setForeground(root_.backColor.color());
            dc.setBackground(root_.backColor.color());
            // Gets the whole rectangle, so the page image is placed and drawn as usual; the clip
            // set above keeps it off the blocks already painted.
            paintBackground(dc, rect, flags);
        }
    }
    dc.setClipRegion(callerClip);
    paintClip_ = savedClip;
    appliedFixed_ = savedApplied;
}

// Draws the visible part of the page image and fills the rest of the rectangle with the foreground
// the caller has set. An image that is missing or not yet created leaves the whole rectangle to
// the fill.
void FXQTextLayout::paintBackground(FXDC& dc, const PageRect& rect, uint32_t flags) {
    FXRegion fill = regionOf(rect);
    FXIcon* image = pageImage(flags);
    if (image != nullptr && image->id() != nullptr) {
        // Adding the scroll offset keeps the image still in the window: a place at y 550 moves to
        // 850 once the page is scrolled by 300. In a fixed direction paintBlock has already moved
        // the origin by that amount, and adding it again would count it twice.
        const PageRect place{pageImageRect_.x + ((flags & kConstantX) ? 0 : scrollX_),
                             pageImageRect_.y + ((flags & kConstantY) ? 0 : scrollY_),
                             pageImageRect_.w, pageImageRect_.h};
        const PageRect part = intersect(place, rect);
        if (!part.empty()) {
            dc.moveOrigin(part.x, part.y);
            // The last two arguments say where in the image the part begins: with the image at x
            // 700 and a part starting at 720, drawing starts 20 pixels into it.
            dc.drawImagePart(FXRectangle{0, 0, clamp16(part.w), clamp16(part.h)}, image,
                             part.x - place.x, part.y - place.y);
            dc.moveOrigin(-part.x, -part.y);
            fill -= regionOf(part);
        }
    }
    if (!fill.empty()) {
        dc.fillRegion(fill);
    }
}

// Children cut their parts out of the region first, then the block paints its background and its
// own lines in what is left, and the children set aside come last. The region arrives in the
// caller's coordinates. Origin, paintClip_ and appliedFixed_ must be back at their former values
// on return, since siblings are painted next; the early exit comes before any of them changes.
void FXQTextLayout::paintBlock(FXDC& dc, const Block& block, const FXRegion& incoming,
                               uint32_t flags) {
    if (block.flags & (kPlaceholder | kHidden)) {
        return;
    }
    // A fixed block stays in place in the window: it is painted shifted by the scroll offset
    // in its fixed directions (those a fixed ancestor has not shifted already).
    const uint32_t fixed = block.flags & (kConstantX | kConstantY) & ~appliedFixed_;
    // With the page scrolled by 300, a block fixed at y 20 is painted at layout y 320, which is
    // again 20 below the window's top. The region moves the opposite way so that it still names
    // the same pixels.
    const int32_t dx = (fixed & kConstantX) ? scrollX_ : 0;
    const int32_t dy = (fixed & kConstantY) ? scrollY_ : 0;
    appliedFixed_ |= fixed;
    shiftOrigin(dc, dx, dy);
    FXRegion region = incoming;
    region.offset(-dx, -dy);

    const bool backgrounds = (flags & kPaintBackgrounds) || block.backImage != nullptr;
    const uint32_t childFlags = backgrounds ? flags | kPaintBackgrounds : flags;

    // On an ordinary screen context the block is composed off screen and copied at the end,
    // so that its background and content reach the screen at once.
    FXDC* target = &dc;
    std::unique_ptr<FXImage> offscreen;
    FXPaintDevice* offDevice = nullptr;
    const PageRect dirty = boundsOf(region);
    FXRegion savedClip;
    // The product is taken in 64 bits, as two long sides would overflow 32. An area of 5000 by
    // 4000 is 20,000,000 pixels, above the limit of 16,777,216, and is painted directly.
    if (backgrounds && app_ != nullptr && !dirty.empty() &&
        int64_t{dirty.w} * dirty.h <= kMaxOffscreenPixels && !dc.hasCapability(0) &&
        !dc.hasCapability(5)) {
        offscreen = std::make_unique<FXImage>(app_, nullptr, 0, dirty.w, dirty.h);
        offscreen->create();
        // The image starts as what the screen shows, so that what the block leaves unpainted
        // (a transparent page) comes back unchanged.
        dc.moveOrigin(dirty.x, dirty.y);
        dc.readArea(FXRectangle{0, 0, clamp16(dirty.w), clamp16(dirty.h)}, offscreen.get(), 0, 0);
        dc.moveOrigin(-dirty.x, -dirty.y);
        offDevice = FXPaintDevice::beginDrawable(offscreen.get());
        // Shifts the image so that the dirty rectangle's corner falls on its pixel 0,0, which lets
        // the code below go on using layout coordinates.
        offDevice->setOrigin(-dirty.x, -dirty.y);
        target = offDevice;
        // While the image is the target the clip is the whole dirty box; the caller's clip matters
        // again only when the result is copied. It is saved after the origin shift, so it must
        // also be restored before that shift is undone.
        savedClip = paintClip_;
        paintClip_ = regionOf(dirty);
    }
    FXDC& out = *target;

    // Children first: each takes its part out of the region.
    struct Aside {
        const Block* block;
        FXRegion part;
    };
    // Parts to be painted after the block's own content. The entries point into the block tree, so
    // the children must not be added to or removed while they are in use.
    std::vector<Aside> rowSpans, spans, fixedChildren;
    FXRegion remaining = region;
    // Fixed children first, whatever their place among the children: they lie on top of the
    // content that scrolls under them.
    for (const Block& child : block.children) {
        // A direction that an ancestor has already shifted no longer counts: the child moves along
        // with that ancestor and is handled as an ordinary one.
        const uint32_t childFixed = child.flags & (kConstantX | kConstantY) & ~appliedFixed_;
        if (childFixed == 0 || (child.flags & kHidden) || remaining.empty()) {
            continue;
        }
        // The rectangle is moved only to find which pixels the child will cover. The block itself
        // is stored unmoved, because its own paintBlock call applies the shift.
        PageRect shifted = rectOf(child);
        shifted.x += (childFixed & kConstantX) ? scrollX_ : 0;
        shifted.y += (childFixed & kConstantY) ? scrollY_ : 0;
        FXRegion part = remaining * regionOf(shifted);
        if (!part.empty()) {
            remaining -= part;
            fixedChildren.push_back({&child, part});
        }
    }
    for (const Block& child : block.children) {
        if (remaining.empty()) {
            break;
        }
        // The loop above has dealt with children fixed in a new direction; taking them here as
        // well would paint them a second time at their unshifted place.
        if ((child.flags & kHidden) || (child.flags & (kConstantX | kConstantY) & ~appliedFixed_)) {
            continue;
        }
        // The id leads to the cell that spans into this row or column, and the part is cut from
        // that cell's rectangle. So when only the lower row of a row span is dirty, the cell is
        // still repainted there. The comparison with the child itself covers a lookup that finds
        // the placeholder.
        if (child.flags & kPlaceholder) {
            const Block* cell = blockById(child.id);
            if (cell != nullptr && cell != &child) {
                FXRegion part = remaining * regionOf(rectOf(*cell));
                if (!part.empty()) {
                    remaining -= part;
                    spans.push_back({cell, part});
                }
            }
            continue;
        }
        FXRegion part = remaining * regionOf(rectOf(child));
        if (part.empty()) {
            continue;
        }
        // Taken out before the next child is looked at, so where two children overlap the earlier
        // one gets the pixels.
        remaining -= part;
        if ((child.flags & kCell) && (child.flags & kHeightFromSpan)) {
            rowSpans.push_back({&child, part});
            continue;
        }
        clipTo(out, part);
        paintBlock(out, child, part, childFlags);
    }

    const bool nothingAside = rowSpans.empty() && spans.empty() && fixedChildren.empty();
    // When the children painted above cover the whole region and nothing was set aside, the block
    // has nothing of its own to show, and both its background and its lines are skipped.
    if (!(remaining.empty() && nothingAside)) {
        if (backgrounds && !remaining.empty()) {
            clipTo(out, remaining);
            paintBlockBackground(block, out, rectOf(block), remaining, childFlags, true,
                                 block.flags & (kConstantX | kConstantY));
        }
        // The block's own lines: its line range less its children's.
        clipTo(out, region);
        // The clip for the lines is the full region, not what remained: the background call above
        // takes the pixels it paints out of the remaining region and usually leaves it empty.
        const PageRect box = boundsOf(region);
        int32_t line = std::max(block.firstLine, 0);
        const int32_t endLine =
            std::min<int32_t>(block.endLine, static_cast<int32_t>(lines_.size()));
        auto child = block.children.begin();
        while (line < endLine) {
            while (child != block.children.end() &&
                   (child->endLine <= line || child->firstLine >= child->endLine)) {
                ++child;
            }
            if (child != block.children.end() && child->firstLine <= line) {
                line = child->endLine;
                continue;
            }
            const Line& l = lines_[line];
            // A line that only touches the dirty box from above or below is not painted.
            if (l.bottom > box.y && l.bottom - l.height < box.y + box.h) {
                paintLine(out, block, line);
            }
            ++line;
        }
        // The order decides what lies on top: row-spanning cells, then cells reached through
        // placeholders, and fixed children over everything else.
        for (const Aside& aside : rowSpans) {
            clipTo(out, aside.part);
            paintBlock(out, *aside.block, aside.part, childFlags);
        }
        for (const Aside& aside : spans) {
            clipTo(out, aside.part);
            paintBlock(out, *aside.block, aside.part, childFlags);
        }
        for (const Aside& aside : fixedChildren) {
            clipTo(out, aside.part);
            paintBlock(out, *aside.block, aside.part, childFlags);
        }
    }

    // The device is closed before its image is copied, and paintClip_ is restored before clipTo
    // reads it. The copy is clipped to the region, so pixels that are inside the dirty box but
    // outside the region stay as they are on the screen.
    if (offDevice != nullptr) {
        FXPaintDevice::endAndDelete(offDevice);
        paintClip_ = savedClip;
        clipTo(dc, region);
        dc.drawImage(offscreen.get(), dirty.x, dirty.y);
    }
    shiftOrigin(dc, -dx, -dy);
    // Clears only the directions this block added; those set by a fixed ancestor stay in force for
    // the block's siblings.
    appliedFixed_ &= ~fixed;
}

// Called with own set for the block being painted, and again without it for each parent whose
// pictures show through. Every layer takes what it covers out of the remaining region, and the own
// call finally fills what no picture has taken.
void FXQTextLayout::paintBlockBackground(const Block& block, FXDC& dc, const PageRect& clip,
                                         FXRegion& remaining, uint32_t flags, bool own,
                                         uint32_t fixed) {
    if (own) {
        if (!isSet(root_.backColor)) {
            root_.backColor = backColor_;
        }
        // Both colours must be set before anything below: the page image's surroundings, the
        // ground under a picture, the stretch below a gradient and the plain fill all use the
        // current foreground. The calls for parents leave it alone.
        const FXColor color = backColorOf(block, state_);
        dc.setForeground(color);
        dc.setBackground(color);
    }
    // Where the block paints: its part of the dirty region, less its children.
    const FXRegion area = remaining;
    if (area.empty()) {
        return;
    }
    // The page image lies under everything else: it takes the place of a plain colour only,
    // while pictures and gradients lie over it, so that a band runs on over the corner the page
    // image holds. It is painted once, by the block's own call.
    FXRegion underImage;
    if (own && pageImage(flags) != nullptr) {
        PageRect place = pageImageRect_;
        place.x += (fixed & kConstantX) ? 0 : scrollX_;
        place.y += (fixed & kConstantY) ? 0 : scrollY_;
        underImage = area * regionOf(place);
        if (!underImage.empty()) {
            clipTo(dc, underImage);
            paintBackground(dc, place, flags | fixed);
        }
    }
    // What lies under a block without a colour of its own shows through: the pictures of its
    // parents.
    if (block.parent != nullptr && !(block.flags & kOpaque)) {
        // Parents go first and draw lowest. They shrink the remaining region, but this block's
        // picture is then drawn over the area copied at the start, so it covers theirs. The climb
        // ends at an opaque block or at the root, and the page image is switched off for it,
        // having been painted already.
        paintBlockBackground(*block.parent, dc, clip, remaining, flags | kPaintNoPageImage, false,
                             fixed);
    }
    const bool transparent = (flags & kPaintTransparent) != 0;
    if (block.backImage != nullptr && !transparent) {
        drawBackImage(block, dc, area, remaining, own);
    }
    // A parent's call contributes only its picture. A transparent paint also stops here, leaving
    // the uncovered pixels as they were.
    if (!own || transparent || remaining.empty()) {
        return;
    }
    // What no picture covers: a gradient goes over the page image, a plain colour around it.
    clipTo(dc, remaining);
    if (isSet(block.gradientColor)) {
        paintGradient(block, dc, intersect(rectOf(block), boundsOf(remaining)));
    } else {
        const Block* ancestor = nullptr;
        // Looks for the nearest ancestor with a gradient; the root is not considered, as the loop
        // ends at the block without a parent.
        for (const Block* b = block.parent; b != nullptr && b->parent != nullptr; b = b->parent) {
            if (isSet(b->gradientColor)) {
                ancestor = b;
                break;
            }
        }
        if (ancestor != nullptr) {
            // The ancestor supplies the colours and the extent of the gradient, this block only
            // the part to paint, so the block shows the slice that belongs at its position.
            paintGradient(*ancestor, dc, intersect(rectOf(block), boundsOf(remaining)));
        } else {
            // The page image was drawn at the start of this call; without this subtraction the
            // plain colour would paint over it.
            const FXRegion colour = remaining - underImage;
            if (!colour.empty()) {
                clipTo(dc, colour);
                dc.fillRegion(colour);
            }
        }
    }
    remaining = FXRegion();
}

// Draws the block's picture tiled, stretched as a skin or once at its place, and takes the covered
// area out of the remaining region. When there is nothing to draw it returns without touching that
// region, so the caller's colour or gradient fills it instead.
void FXQTextLayout::drawBackImage(const Block& block, FXDC& dc, const FXRegion& area,
                                  FXRegion& remaining, bool own) {
    const BackImage& back = *block.backImage;
    FXIcon* picture =
        (block.flags & kMarked) && back.hoverImage != nullptr ? back.hoverImage : back.image;
    if (picture == nullptr || picture->id() == nullptr) {
        return;
    }
    const int32_t iw = picture->getWidth();
    const int32_t ih = picture->getHeight();
    if (iw <= 0 || ih <= 0) {
        return;
    }
    // A strip of three frames shows its second for an active block, its third for a disabled
    // one, where the strip holds that frame.
    int32_t frameY = 0;
    if (picture->getOptions() & 0x200) {
        const int32_t frame = (block.flags & kMarked) ? 1 : (block.flags & kDisabled) ? 2 : 0;
        // The frame must lie wholly within the strip. With frames 20 high a disabled block needs 3
        // * 20 = 60 rows and then starts at 40; in a strip of 40 rows it keeps the first frame. An
        // active block that is also disabled shows the active frame.
        if (frame > 0 && int64_t{ih} * (frame + 1) <= picture->image()->height) {
            frameY = ih * frame;
        }
    }
    const PageRect place{back.x, back.y, back.w, back.h};
    // The picture covers its place in the whole area, the page image's corner included.
    FXRegion covered = area * regionOf((back.placement & 0xC0) ? rectOf(block) : place);
    if (covered.empty()) {
        return;
    }
    // The colour goes under the picture first, so that its transparent pixels show the block.
    clipTo(dc, covered);
    // For a parent's picture no ground is filled: the foreground then holds the colour of the
    // block that began the painting, not the parent's.
    if (own) {
        dc.fillRegion(covered);
    }
    if (back.placement & 0x40) {
        // Tiles over the block, their origin chosen so that the alignment holds.
        int32_t ox = block.x;
        int32_t oy = block.y;
        // Bit 0x1 aligns the tiles to the right edge and 0x2 centres them; vertically 0x4 aligns
        // to the bottom and 0x10 centres. Without these bits the tiling starts at the block's top
        // left corner.
        if (back.placement & 0x1) {
            ox = block.x + block.w - iw;
        } else if (back.placement & 0x2) {
            ox = block.x + (block.w - iw) / 2;
        }
        if (back.placement & 0x4) {
            oy = block.y + block.h - ih;
        } else if (back.placement & 0x10) {
            oy = block.y + (block.h - ih) / 2;
        }
        const PageRect box = boundsOf(covered);
        // Finds the last tile position at or before the box's edge. Division in C++ rounds towards
        // zero, so a negative distance is rounded by hand: origin 35, edge 0 and size 30 give k =
        // -2 and a start at -25. Plain division would give -1, starting at 5 and leaving a gap.
        const auto firstTile = [](int32_t origin, int32_t from, int32_t size) {
            int64_t d = int64_t{from} - origin;
            int64_t k = d >= 0 ? d / size : -((-d + size - 1) / size);
            return static_cast<int32_t>(origin + k * size);
        };
        for (int32_t ty = firstTile(oy, box.y, ih); ty < box.y + box.h; ty += ih) {
            for (int32_t tx = firstTile(ox, box.x, iw); tx < box.x + box.w; tx += iw) {
                dc.moveOrigin(tx, ty);
                dc.drawIconPart(FXRectangle{0, 0, clamp16(iw), clamp16(ih)}, picture, 0, frameY);
                dc.moveOrigin(-tx, -ty);
            }
        }
    } else if (back.placement & 0x80) {
        const uint32_t corners = (!own || (block.flags & kOpaque)) ? 0x1F : 0x5F;
        dc.moveOrigin(block.x, block.y);
        fxdrawSkinImage(&dc, FXRectangle{0, 0, clamp16(block.w), clamp16(block.h)}, picture,
                        FXRectangle{0, clamp16(frameY), clamp16(iw), clamp16(ih)}, corners);
        dc.moveOrigin(-block.x, -block.y);
    } else {
        dc.moveOrigin(place.x, place.y);
        dc.drawIconPart(FXRectangle{0, 0, clamp16(iw), clamp16(ih)}, picture, 0, frameY);
        dc.moveOrigin(-place.x, -place.y);
    }
    // The whole covered area counts as done, transparent pixels included; otherwise the gradient
    // or colour that follows would be painted over the picture.
    remaining -= covered;
}

// Paints the slice of the block's gradient that falls in the given rectangle, which may belong to
// a nested block. It reads the block's own two colours directly, so active colours do not change a
// gradient.
void FXQTextLayout::paintGradient(const Block& block, FXDC& dc, const PageRect& rect) {
    if (rect.empty()) {
        return;
    }
    const bool vertical = (block.flags & kVerticalGradient) != 0;
    const FXColor from = block.backColor.color();
    const FXColor to = block.gradientColor.color();
    PageRect part = rect;
    // For a block at y 100 with height 50 and a part from 120 to 180, rows 150 to 180 are filled
    // plainly and 30 rows are left for the gradient. A part that starts below the block is filled
    // whole and the method returns. This must come before the colours are changed.
    if (vertical && part.y + part.h > block.y + block.h) {
        // Below the block's height the current colour goes on.
        const int32_t below = std::max(part.y, block.y + block.h);
        dc.fillRectangle(part.x, below, part.w, part.y + part.h - below);
        part.h = below - part.y;
        if (part.h <= 0) {
            return;
        }
    }
    // The caller's colours are put back at the end, since it may still fill other areas with them.
    const FXColor saveFore = dc.getForeground();
    const FXColor saveBack = dc.getBackground();
    if (block.w <= 0x7FFF && block.h <= 0x7FFF) {
        // The whole block's gradient, clipped to the part: pieces painted apart (a nested block
        // showing its ancestor's gradient, a dirty rectangle) join without a seam.
        FXRegion clip;
        dc.getClipRegion(clip);
        dc.setClipRegion(clip * regionOf(part));
        dc.setForeground(from);
        dc.setBackground(to);
        dc.moveOrigin(block.x, block.y);
        fxfillGradient(
            &dc, FXRectangle{0, 0, static_cast<int16_t>(block.w), static_cast<int16_t>(block.h)},
            vertical ? 1 : 0);
        dc.moveOrigin(-block.x, -block.y);
        dc.setClipRegion(clip);
    } else {
        // Too long for one fill: the colours at the part's edges, interpolated.
        const int64_t origin = vertical ? block.y : block.x;
        const int64_t length = vertical ? block.h : block.w;
        // Distances from the start of the gradient. With a length of 40000, a part from 10000 to
        // 20000 and a channel going from 0 to 200, the edge colours are 50 and 100. The second
        // distance is held to the length so that the colour does not run past its end value.
        const int64_t p0 = (vertical ? part.y : part.x) - origin;
        const int64_t p1 = p0 + (vertical ? part.h : part.w);
        dc.setForeground(channelMix(from, to, p0, length));
        dc.setBackground(channelMix(from, to, std::min(p1, length), length));
        dc.moveOrigin(part.x, part.y);
        fxfillGradient(&dc, FXRectangle{0, 0, clamp16(part.w), clamp16(part.h)}, vertical ? 1 : 0);
        dc.moveOrigin(-part.x, -part.y);
    }
    dc.setForeground(saveFore);
    dc.setBackground(saveBack);
}

// Adds up the widths of the pieces between format changes, each in its own font: with changes at 0
// and 5, the range 3 to 8 is measured as 3 to 5 and 5 to 8. upper_bound finds a change strictly
// after the position, so every step moves forward. The range is cut to the text, an empty one
// gives 0, and a piece without a font adds nothing.
int32_t FXQTextLayout::textWidth(int32_t from, int32_t to) {
    int64_t width = 0;
    from = std::max(from, 0);
    to = std::min<int32_t>(to, text_.length());
    while (from < to) {
        auto next = snapshots_.upper_bound(from);
        const int32_t pieceEnd = next != snapshots_.end() ? std::min(next->first, to) : to;
        FXFont* font =
            fontFor(next != snapshots_.begin() ? std::prev(next)->second : stateAt(from));
        if (font != nullptr) {
            width +=
                font->getTextWidth(text_.text() + from, static_cast<uint32_t>(pieceEnd - from));
        }
        from = pieceEnd;
    }
    return static_cast<int32_t>(std::min<int64_t>(width, kMaxCoordinate));
}

void FXQTextLayout::paintLine(FXDC& dc, const Block& block, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(lines_.size())) {
        return;
    }
    const Line& line = lines_[index];
    const int32_t top = line.bottom - line.height;
    const int32_t baseline = top + line.baseline;
    // The last run is inclusive. With no runs the limit becomes -1 and the loop does not start.
    const int32_t lastRun = std::min<int32_t>(line.lastRun, static_cast<int32_t>(runs_.size()) - 1);
    const bool enabled = !(block.flags & kDisabled);
    for (int32_t r = std::max(line.firstRun, 0); r <= lastRun; ++r) {
        const Run& run = runs_[r];
        if (run.flags & Run::kObject) {
            if (primitive* item = primitiveOf(run)) {
                if (item->isVisible()) {
                    item->paint(dc, item->x - viewX_ + placeScrollX_,
                                item->y - viewY_ + placeScrollY_, enabled ? 0x1 : 0);
                }
            }
            continue;
        }
        // The run is drawn piece by piece between changes of format.
        int32_t position = run.start;
        int32_t x = run.x;
        while (position < run.end) {
            auto next = snapshots_.upper_bound(position);
            const int32_t pieceEnd =
                next != snapshots_.end() ? std::min(next->first, run.end) : run.end;
            const FormatState& state =
                next != snapshots_.begin() ? std::prev(next)->second : stateAt(position);
            FXFont* font = fontFor(state);
            // Measured over the whole piece, characters without a glyph included, so the next
            // piece starts where the text really continues.
            const int32_t width = textWidth(position, pieceEnd);
            if (font != nullptr) {
                dc.setTextFont(font);
                // Draws the stretches between characters without a glyph. Each stretch is placed
                // by the width of everything before it in the piece, so what is skipped still
                // takes up its room. Shadow and text both go through here and therefore break at
                // the same places.
                const auto drawPiece = [&](int32_t px, int32_t py) {
                    int32_t from = position;
                    while (from < pieceEnd) {
                        while (from < pieceEnd && drawsNothing(text_.at(from))) {
                            ++from;
                        }
                        int32_t to = from;
                        while (to < pieceEnd && !drawsNothing(text_.at(to))) {
                            ++to;
                        }
                        if (to > from) {
                            dc.drawText(px + textWidth(position, from), py, text_.text() + from,
                                        static_cast<uint32_t>(to - from));
                        }
                        from = to;
                    }
                };
                // The shadow is drawn first, one pixel right and down, so that the text lies over
                // it. Its colour is about two thirds of the background: a channel of 240 gives 240
                // / 3 * 2 = 160.
                if (state.flags & kShadow) {
                    const FXColor back = backColorOf(block, state);
                    FXColor shadow = 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        shadow |= ((((back >> shift) & 0xFF) / 3) * 2) << shift;
                    }
                    dc.setForeground(shadow);
                    drawPiece(x + 1, baseline + 1);
                }
                const FXColor color = textColorOf(block, state);
                dc.setForeground(color);
                drawPiece(x, baseline);
                // A flat link stays without a line even when its underline flag is set. The line
                // runs the full width of the piece, also beneath characters that were skipped.
                if ((state.flags & kUnderline) && !(state.flags & kFlatLink) && width > 0) {
                    dc.fillRectangle(x, baseline + 1, width, 1);
                }
            }
            x += width;
            position = pieceEnd;
        }
    }
    // Comes after all runs of the line, because the highlight inverts the pixels already there.
    paintSelection(dc, index);
}

// Joins the selected parts of all runs into one rectangle over the line's full height, so gaps
// between runs are highlighted too. With runs 0 to 6 and 6 to 11 and a selection from 2 to 8, it
// reaches from character 2 to just before character 8. Since it inverts, drawing it twice over the
// same pixels would cancel it.
void FXQTextLayout::paintSelection(FXDC& dc, int32_t index) {
    if (selStart_ >= selEnd_ || index < 0 || index >= static_cast<int32_t>(lines_.size())) {
        return;
    }
    const Line& line = lines_[index];
    const int32_t lastRun = std::min<int32_t>(line.lastRun, static_cast<int32_t>(runs_.size()) - 1);
    int32_t left = 0;
    int32_t right = 0;
    bool any = false;
    for (int32_t r = std::max(line.firstRun, 0); r <= lastRun; ++r) {
        const Run& run = runs_[r];
        const int32_t from = std::max(run.start, selStart_);
        const int32_t to = std::min(run.end, selEnd_);
        if (from >= to) {
            continue;
        }
        const bool object = (run.flags & Run::kObject) != 0;
        // An object cannot be split, so its highlight starts at its left edge. A run selected up
        // to its end uses inkWidth, while one left partway is measured up to the selection's end.
        const int32_t l = object ? run.x : run.x + textWidth(run.start, from);
        const int32_t rr = (to >= run.end) ? run.x + run.inkWidth
                           : object        ? run.x + run.advance
                                           : run.x + textWidth(run.start, to);
        if (!any) {
            left = l;
            any = true;
        }
        right = std::max(right, rr);
    }
    if (!any || right <= left) {
        return;
    }
    // Any drawing after this would be inverted as well if the context's former function were not
    // restored.
    const uint32_t function = dc.getFunction();
    dc.setFunction(kInvertDestination);
    dc.fillRectangle(left, line.bottom - line.height, right - left, line.height);
    dc.setFunction(function);
}

// Lays the page out for the device's clip size, paints it in slices of one page height and then
// restores the former layout, view and scroll offset. An empty clip returns before anything has
// changed.
void FXQTextLayout::paintPages(FXDC& device) {
    FXRectangle clip;
    device.getClipRectangle(clip);
    const int32_t pageW = clip.w;
    const int32_t pageH = clip.h;
    if (pageW <= 0 || pageH <= 0) {
        return;
    }
    const int32_t savedW = requestedWidth_;
    const int32_t savedH = requestedHeight_;
    const int32_t vx = viewX_, vy = viewY_, vw = viewW_, vh = viewH_;
    const int32_t sx = scrollX_, sy = scrollY_;
    // The content height read below is valid only after this layout, as a different width breaks
    // the lines differently. Scrolling is set to zero so that fixed blocks and pictures are not
    // shifted on the pages.
    layout(pageW, pageH, true);
    setViewRect(clip.x, clip.y, pageW, pageH);
    setScrollOffset(0, 0);
    const int64_t height = std::max(getContentHeight(), 0);
    // Rounds up: a height of 2500 on pages of 1000 gives 3 pages. Empty content gives none, and
    // nothing is painted.
    const int64_t pages = (height + pageH - 1) / pageH;
    int64_t top = 0;
    for (int64_t page = 0; page < pages; ++page) {
        const int32_t t = static_cast<int32_t>(std::min<int64_t>(top, kMaxCoordinate));
        // Pages are changed only between slices; beginning the first page and ending the last are
        // left to the caller.
        if (page > 0) {
            device.endPage();
            device.beginPage();
        }
        // Brings layout row t to the top of the page, so clip, fill and paint all use layout
        // coordinates. The move is undone after each page; otherwise the offsets would add up.
        device.moveOrigin(0, -t);
        device.setClipRegion(FXRegion(0, t, pageW, pageH));
        const FXColor fore = device.getForeground();
        device.setForeground(0xFFFFFFFFu);
        device.fillRectangle(0, t, pageW, pageH);
        device.setForeground(fore);
        paint(device, PageRect{0, t, pageW, pageH}, false, kPaintNoPageImage);
        device.moveOrigin(0, t);
        top += pageH;
    }
    device.clearClipRegion();
    // Uses the sizes that were requested before, and follows the same order as above: layout, view
    // rectangle, which also places the page image again, and scroll offset.
    layout(savedW, savedH, true);
    setViewRect(vx, vy, vw, vh);
    setScrollOffset(sx, sy);
}
