// The text view's construction, content, measuring, layout, coordinates, scrolling and painting.
// Its messages (keys, mouse, tool tips, links, selection and clipboard) are in
// fxq_text_view_events.cpp.
#include "widgetlib/FXQTextLayout/fxq_text_view.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/context/gr_context.h"
#include "graphics/image/gr_image.h"
#include "graphics/region/gr_region.h"
#include "graphics/window/gr_window.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"

// Keeps a laid-out page inside a scroll area. New content goes to the layout object, then
// textChanged runs the layout, drops the cached measures and settles the scroll bars through
// layout(). layoutWidth_ holds the width of the last or pending layout run, and FLAG_RECALC says
// that run is out of date. getDefaultWidth and getHeightForWidth may lay the page out at a trial
// width, so both finish with layout() to return to the real one. Layout coordinates become view
// coordinates by adding the margin and the scroll position (pos_x, pos_y).
FXQTextLayoutView::FXQTextLayoutView(FXQTextView* view, uint32_t options)
    : FXQTextLayout(view, options, view != nullptr ? view->getApp() : nullptr), view_(view) {}

FXQTextLayoutView::~FXQTextLayoutView() = default;

void FXQTextLayoutView::update(const PageRect& rect) {
    // A layout built without a view drops its repaint requests here.
    if (view_ != nullptr) {
        view_->updateContentRect(rect);
    }
}

FXQTextView::FXQTextView() = default;

FXQTextView::FXQTextView(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                         int32_t x, int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    setTarget(target);
    setSelector(message);
    // Only the one layout bit of the options reaches the new layout. The view keeps the object
    // through the counted reference layout_, so nothing here deletes it directly.
    initView(new FXQTextLayoutView(this, options & TEXTVIEW_LAYOUT_OPTION));
}

FXQTextView::FXQTextView(FXQTextLayoutView* layout, FXWindow* parent, FXObject* target,
                         uint32_t message, uint32_t options)
    : FXScrollArea(parent, options) {
    setTarget(target);
    setSelector(message);
    initView(layout);
}

void FXQTextView::initView(FXQTextLayoutView* layout) {
    clearCache();
    setLayout(layout);
    setFlags(FLAG_ENABLED | FLAG_RECALC);
}

FXQTextView::~FXQTextView() {
    // destroy() may already have deleted the menu and nulled the pointer, in which case this
    // delete does nothing.
    delete contextMenu_;
    contextMenu_ = nullptr;
    // The layout may outlive the view when shared: it must not call back into it.
    layout_.Reset();
}

// Takes a reference to the layout and gives it this view's back colour and margins. Null just
// empties the reference, but most methods use layout_ without a test, so a layout has to be set
// again before content, measuring or painting calls.
void FXQTextView::setLayout(FXQTextLayoutView* layout) {
    layout_.Reset(layout);
    if (layout == nullptr) {
        return;
    }
    FXApp* app = getApp();
    if (app != nullptr) {
        layout->setBackColor(FXResourceRef(
            (getOptions() & TEXTVIEW_BASE_BACK) != 0 ? app->getBaseColor() : app->getBackColor()));
    }
    layout->setMargins(marginLeft_, marginRight_, marginTop_, marginBottom_);
}

// ---- content ----------------------------------------------------------------------------

bool FXQTextView::setText(const FXString& markup) {
    // The text goes in between clear() and textChanged(), and textChanged() runs even when the
    // layout refuses the markup, so bars and measures match whatever the layout now holds.
    clear();
    const bool accepted = layout_->setText(markup);
    textChanged();
    return accepted;
}

bool FXQTextView::setContent(const XmlNode* element) {
    clear();
    const bool accepted = layout_->setContent(element);
    textChanged();
    return accepted;
}

void FXQTextView::clear() {
    // The bars go first because getLayoutWidth subtracts the vertical bar only while it is shown.
    // The textChanged() that follows in setText and setContent therefore starts from the full
    // width between the margins.
    horizontal->hide();
    vertical->hide();
    corner->hide();
    layout_->deselect();
    clearCache();
}

void FXQTextView::refreshFocusables() {
    if (layout_->hasFocusables()) {
        setFlags(kFlagFocusables);
    } else {
        clearFlags(kFlagFocusables);
    }
}

void FXQTextView::textChanged() {
    refreshFocusables();
    // Must be set before updateLayout(), which lays out at layoutWidth_ and takes no width of its
    // own.
    layoutWidth_ = getLayoutWidth(getWidth());
    layout_->layout(layoutWidth_, getHeight() - marginTop_ - marginBottom_, true);
    updateLayout();
    updateViewRect();
    // updateLayout() has just cleared this flag. Setting it again keeps layout() from skipping its
    // run and makes the page fit the bars that are finally shown.
    setFlags(FLAG_RECALC);
    recalc();
    layout();
}

void FXQTextView::setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    marginLeft_ = left;
    marginRight_ = right;
    marginTop_ = top;
    marginBottom_ = bottom;
    // The layout keeps its own copy of the margins, so both sides have to change together.
    layout_->setMargins(left, right, top, bottom);
    setFlags(FLAG_RECALC);
    recalc();
    update();
}

void FXQTextView::setTextColor(const FXResourceRef& color) {
    layout_->setTextColor(color);
}

void FXQTextView::setBackColor(const FXResourceRef& color) {
    layout_->setBackColor(color);
}

void FXQTextView::setBackColor(FXColor color) {
    FXScrollArea::setBackColor(color);
    // The reference can be empty here, as in a view from the default constructor before a layout
    // is set.
    if (layout_) {
        layout_->setBackColor(FXResourceRef(color));
    }
}

void FXQTextView::setBackgroundImage(FXIcon* image) {
    layout_->setBackgroundImage(image);
    update();
}

namespace {

// The hidden (0x400000) or disabled (0x100) flag of a block, and of its descendants when `deep`.
bool changeFlag(FXQTextLayout::Block& block, uint32_t flag, bool set, bool deep) {
    // The answer tells whether any flag really changed, which lets callers skip the work for an
    // element already in the wanted state.
    const uint32_t before = block.flags;
    block.flags = set ? block.flags | flag : block.flags & ~flag;
    bool changed = before != block.flags;
    if (deep) {
        for (auto& child : block.children) {
            // The recursive call stands left of the || on purpose: with `changed` first, the short
            // circuit would skip the remaining children once one block had changed.
            changed = changeFlag(child, flag, set, true) || changed;
        }
    }
    return changed;
}

}  // namespace

bool FXQTextView::showElement(const FXString& id) {
    FXQTextLayout::Block* block = layout_->findBlock(id);
    // Only the element's own hidden flag changes, not those of its descendants. False means an
    // unknown id or an element that was not hidden.
    if (block == nullptr || !changeFlag(*block, FXQTextLayout::kHidden, false, false)) {
        return false;
    }
    // Hiding or showing changes the space the page takes, so it is laid out again; enabling and
    // disabling only repaint the element's rectangle.
    textChanged();
    update();
    return true;
}

bool FXQTextView::hideElement(const FXString& id) {
    FXQTextLayout::Block* block = layout_->findBlock(id);
    if (block == nullptr || !changeFlag(*block, FXQTextLayout::kHidden, true, false)) {
        return false;
    }
    textChanged();
    update();
    return true;
}

bool FXQTextView::enableElement(const FXString& id) {
    FXQTextLayout::Block* block = layout_->findBlock(id);
    // Works on the whole subtree, so it also clears the flag of a descendant that was disabled on
    // its own.
    if (block == nullptr || !changeFlag(*block, FXQTextLayout::kDisabled, false, true)) {
        return false;
    }
    updateContentRect(FXQTextLayout::PageRect{block->x, block->y, block->w, block->h});
    return true;
}

bool FXQTextView::disableElement(const FXString& id) {
    FXQTextLayout::Block* block = layout_->findBlock(id);
    if (block == nullptr || !changeFlag(*block, FXQTextLayout::kDisabled, true, true)) {
        return false;
    }
    updateContentRect(FXQTextLayout::PageRect{block->x, block->y, block->w, block->h});
    return true;
}

bool FXQTextView::replaceElement(const FXString& id, const XmlNode* element) {
    const bool answer = layout_->replaceElement(id, element);
    // The new element may add or remove the page's focusable links, so the window flag is worked
    // out again. This and the new layout happen whatever the answer is.
    refreshFocusables();
    setFlags(FLAG_RECALC);
    recalc();
    layout();
    return answer;
}

// ---- measuring --------------------------------------------------------------------------

int32_t FXQTextView::lookupHeight(int32_t width) const {
    // Cleared slots hold width 0 and height 0, so a lookup of width 0 can return 0 without
    // anything having been measured. getHeightForWidth rejects that hit.
    for (const CachedHeight& entry : heights_) {
        if (entry.width == width) {
            return entry.height;
        }
    }
    return -1;
}

void FXQTextView::storeHeight(int32_t width, int32_t height) {
    // The index advances before the write: after clearCache the first entry goes to slot 1, the
    // fifteenth to slot 15, the sixteenth to slot 0, and the seventeenth overwrites slot 1, the
    // oldest.
    heightIndex_ = (heightIndex_ + 1) % 16;
    heights_[heightIndex_] = CachedHeight{width, height};
}

void FXQTextView::clearCache() {
    for (CachedHeight& entry : heights_) {
        entry = CachedHeight{};
    }
    heightIndex_ = 0;
    narrowestCache_ = 0;
}

// Measures the page without a width limit. With margins of 4 and a content width of 120 the answer
// is 128.
int32_t FXQTextView::getDefaultWidth() {
    if (layoutWidth_ != FXQTextLayout::kUnbounded || (flags() & FLAG_RECALC) != 0) {
        layoutWidth_ = FXQTextLayout::kUnbounded;
        updateLayout();
    }
    const int32_t answer = marginLeft_ + layout_->getContentWidth() + marginRight_;
    // Back to the layout of the real width.
    layout();
    return answer;
}

int32_t FXQTextView::getDefaultHeight(int32_t width) {
    return getHeightForWidth(width);
}

int32_t FXQTextView::getHeightForWidth(int32_t width) {
    const int32_t cached = lookupHeight(width);
    // Width 0 is measured every time, because it cannot be told from a cleared slot.
    if (cached >= 0 && width != 0) {
        return cached;
    }
    if ((flags() & FLAG_RECALC) != 0) {
        updateLayout();
    }
    // Margins come off, but no scroll bar does: the answer is for a view without one. With margins
    // of 4, width 200 gives 192, and the default -1 of getDefaultHeight is clamped to 0.
    const int32_t inner = std::max(0, width - marginLeft_ - marginRight_);
    if (inner != layoutWidth_) {
        layoutWidth_ = inner;
        updateLayout();
    }
    const int32_t answer = layout_->getHeightForWidth(inner) + marginTop_ + marginBottom_;
    // Puts the page back to the view's real width after the trial one.
    layout();
    storeHeight(width, answer);
    return answer;
}

int32_t FXQTextView::getWidthForHeight(int32_t) {
    // The requested height plays no part: the answer is the narrowest width of the page plus
    // margins. It is kept until clearCache, with 0 standing for not yet measured.
    if (narrowestCache_ != 0) {
        return narrowestCache_;
    }
    if ((flags() & FLAG_RECALC) != 0) {
        updateLayout();
    }
    narrowestCache_ = layout_->getNarrowestWidth() + marginLeft_ + marginRight_;
    return narrowestCache_;
}

int32_t FXQTextView::getContentWidth() {
    if ((flags() & FLAG_RECALC) != 0) {
        updateLayout();
    }
    return marginLeft_ + layout_->getContentWidth() + marginRight_;
}

int32_t FXQTextView::getContentHeight() {
    if ((flags() & FLAG_RECALC) != 0) {
        updateLayout();
    }
    return marginTop_ + layout_->getContentHeight() + marginBottom_;
}

int32_t FXQTextView::getLayoutWidth(int32_t width) {
    // With margins of 4 and a shown bar 15 wide, a view of 200 leaves 177. The clamp keeps a view
    // narrower than its margins from giving a negative width.
    int32_t w = width - marginLeft_ - marginRight_;
    if (vertical != nullptr && vertical->shown()) {
        w -= vertical->getDefaultWidth();
    }
    return std::max(0, w);
}

bool FXQTextView::canFocus() const {
    return (horizontal != nullptr && horizontal->shown()) ||
           (vertical != nullptr && vertical->shown()) || (layout_ && layout_->hasFocusables()) ||
           FXScrollArea::canFocus();
}

// ---- layout -----------------------------------------------------------------------------

void FXQTextView::updateLayout() {
    // Runs the layout at layoutWidth_, which the caller sets beforehand, and clears FLAG_RECALC.
    // Code that needs another run afterwards has to set the flag again.
    int32_t height = getHeight() - marginTop_ - marginBottom_;
    if (horizontal != nullptr && horizontal->shown()) {
        height -= horizontal->getDefaultHeight();
    }
    layout_->layout(layoutWidth_, height, false);
    ++layoutRuns_;
    update();
    clearFlags(FLAG_RECALC);
}

// Hides bars the page can do without, then lays out and lets the scroll area decide on its bars. A
// changed vertical bar changes the text width, which is why a second pass may follow.
void FXQTextView::layout() {
    const int32_t narrowest = layout_->getNarrowestWidth();
    if (getWidth() >= narrowest + marginLeft_ + marginRight_) {
        horizontal->hide();
    }
    const int32_t needed =
        layout_->getHeightForWidth(std::max(0, getWidth() - marginLeft_ - marginRight_)) +
        marginTop_ + marginBottom_;
    if (getHeight() >= needed) {
        vertical->hide();
    }
    lastPasses_ = 0;
    // A second pass runs only if the first changed a bar and at least one is still shown. The
    // limit of two ends the loop even if the bars would go on changing.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t w = getLayoutWidth(getWidth());
        const bool hShown = horizontal->shown();
        const bool vShown = vertical->shown();
        if (pass == 1 && !hShown && !vShown) {
            break;
        }
        ++lastPasses_;
        // The run is skipped only when both the new and the last width are unbounded and nothing
        // is marked out of date.
        if (!(w == FXQTextLayout::kUnbounded && layoutWidth_ == FXQTextLayout::kUnbounded &&
              (flags() & FLAG_RECALC) == 0)) {
            layoutWidth_ = w;
            updateLayout();
        }
        FXScrollArea::layout();
        if (horizontal->shown() == hShown && vertical->shown() == vShown) {
            break;
        }
    }
    updateViewRect();
    FXFont* font = layout_->defaultFont();
    if (font != nullptr) {
        // One line step is the font height downwards and the width of a blank sideways, at least 1
        // so that a step always moves.
        vertical->setLine(std::max(1, font->getFontHeight()));
        const char16_t space[] = u" ";
        horizontal->setLine(std::max(1, font->getTextWidth(space, 1)));
    }
    clearFlags(FLAG_DIRTY);
}

void FXQTextView::recalc() {
    // Cached heights and the narrowest width belong to the old content and margins, so they go
    // together with the layout's own state.
    clearCache();
    layout_->invalidate();
    FXScrollArea::recalc();
}

void FXQTextView::resize(int32_t w, int32_t h) {
    // Marked before the scroll area resizes, so that a layout started from there already sees the
    // flag. A change of height alone does not set it.
    if (getLayoutWidth(w) != layoutWidth_) {
        setFlags(FLAG_RECALC);
    }
    FXScrollArea::resize(w, h);
    updateViewRect();
}

void FXQTextView::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (getLayoutWidth(w) != layoutWidth_) {
        setFlags(FLAG_RECALC);
    }
    FXScrollArea::position(x, y, w, h);
    updateViewRect();
}

void FXQTextView::updateViewRect() {
    layout_->setViewRect(marginLeft_, marginTop_, getWidth(), getHeight());
}

// ---- coordinates and scrolling ------------------------------------------------------------

void FXQTextView::viewToContent(int32_t& x, int32_t& y) const {
    // The exact inverse of contentToView. With a top margin of 4 and pos_y at -100, view y 20 is
    // layout y 20 - (4 - 100) = 116.
    x -= marginLeft_ + pos_x;
    y -= marginTop_ + pos_y;
}

void FXQTextView::contentToView(int32_t& x, int32_t& y) const {
    x += marginLeft_ + pos_x;
    y += marginTop_ + pos_y;
}

void FXQTextView::updateContentRect(const FXRectangle& rectangle) {
    update(rectangle.x + pos_x + marginLeft_, rectangle.y + pos_y + marginTop_, rectangle.w,
           rectangle.h);
}

void FXQTextView::updateContentRect(const FXQTextLayout::PageRect& rect) {
    update(rect.x + pos_x + marginLeft_, rect.y + pos_y + marginTop_, rect.w, rect.h);
}

int32_t FXQTextView::rectVisibility(const FXQTextLayout::PageRect& rect) const {
    int32_t x = rect.x;
    int32_t y = rect.y;
    contentToView(x, y);
    const int32_t x2 = x + rect.w;
    const int32_t y2 = y + rect.h;
    // Far edges are exclusive: a rectangle that ends at 0 or starts at viewport_w misses the
    // viewport, while one that ends exactly at viewport_w can still be wholly inside.
    if (x2 <= 0 || y2 <= 0 || x >= viewport_w || y >= viewport_h) {
        return 0;
    }
    if (x >= 0 && y >= 0 && x2 <= viewport_w && y2 <= viewport_h) {
        return 2;
    }
    return 1;
}

namespace {

// Brings [near, far] (viewport coordinates without the offset) inside a viewport of `size` by
// moving the offset; the near edge wins for a span larger than the viewport.
int32_t showSpan(int32_t position, int32_t nearEdge, int32_t farEdge, int32_t size) {
    // Later tests override earlier ones. Span 30..80 in a size of 50 from offset 0 moves to -30
    // and shows at 0..50. Span 10..90 first moves to -40, then the last test sets -10, so its near
    // edge shows at 0.
    if (farEdge + position > size) {
        position = size - farEdge;
    }
    if (farEdge + position < 0) {
        position = -farEdge;
    }
    // For a size that is not negative, this applies only to a reversed span, whose near edge lies
    // beyond the far one.
    if (nearEdge + position > size) {
        position = size - nearEdge;
    }
    if (nearEdge + position < 0) {
        position = -nearEdge;
    }
    return position;
}

}  // namespace

void FXQTextView::makeRectVisible(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool inLayout) {
    // Layout coordinates lack the margins, which are added here. Other callers pass coordinates
    // that already include them; neither kind includes the scroll offset.
    if (inLayout) {
        x1 += marginLeft_;
        x2 += marginLeft_;
        y1 += marginTop_;
        y2 += marginTop_;
    }
    const int32_t px = showSpan(pos_x, x1, x2, viewport_w);
    const int32_t py = showSpan(pos_y, y1, y2, viewport_h);
    setPosition(px, py);
}

void FXQTextView::makePositionVisible(int32_t x, int32_t y) {
    makeRectVisible(x, y, x, y, false);
}

void FXQTextView::moveContents(int32_t x, int32_t y) {
    FXRegion fixed;
    layout_->getFixedRegion(fixed);
    fixed.offset(marginLeft_, marginTop_);
    // The deltas have to be taken before pos_x and pos_y are overwritten; the pixels and the child
    // windows both move by them.
    const int32_t dx = x - pos_x;
    const int32_t dy = y - pos_y;
    pos_x = x;
    pos_y = y;
    layout_->setScrollOffset(-x, -y);
    FXPoint origin{};
    // Moving pixels would carry a fixed region or a separately placed background along with the
    // text, so either one forces a full repaint.
    if (layout_->getBackgroundOrigin(origin) || !fixed.empty()) {
        update();
    } else {
        scrollViewport(dx, dy);
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        // Bars and corner stay in place while other created children follow the text.
        if (child == horizontal || child == vertical || child == corner || !child->isCreated()) {
            continue;
        }
        child->move(child->getX() + dx, child->getY() + dy);
    }
}

void FXQTextView::scrollViewport(int32_t dx, int32_t dy) {
    const int32_t w = viewport_w;
    const int32_t h = viewport_h;
    GrWindow* window = surface();
    if (dx == 0 && dy == 0) {
        return;
    }
    // Pixels are moved only where every one of them shows on the screen and is up to date (no
    // window covers them, no child sits in the viewport, nothing waits for a repaint there) and
    // the window paints straight to the screen; elsewhere the viewport is repainted whole.
    bool movable =
        window != nullptr && window->redirect == nullptr && std::abs(dx) < w && std::abs(dy) < h;
    GrRect area{};
    if (movable) {
        area = GrRect{window->rect.x1, window->rect.y1, window->rect.x1 + w, window->rect.y1 + h};
        GrRegion shown;
        GrVisibleRegion(window, shown, nullptr, true, true);
        GrRegion missing(area);
        // What remains is the part of the viewport that does not qualify; a single leftover piece
        // rules out moving pixels.
        missing.subtract(shown);
        movable = missing.isEmpty();
    }
    if (!movable) {
        scroll(0, 0, w, h, dx, dy);
        return;
    }
    GrContext* context = GrWindowContext(window);
    // Through an image, so that overlapping source and destination rows stay intact; the image
    // is kept for the next scroll of the same viewport.
    if (scrollImage_ == nullptr || scrollImage_->width != w || scrollImage_->height != h) {
        scrollImage_ = std::make_unique<GrImage>(w, h, 0);
    }
    // The part that survives the move. In a viewport of 200 by 100 with dy = -30, rows 30..100 are
    // read and drawn at 0..70, and the 30 rows from 70 are then repainted.
    const int32_t mw = w - std::abs(dx);
    const int32_t mh = h - std::abs(dy);
    const int32_t sx = std::max(0, -dx);
    const int32_t sy = std::max(0, -dy);
    context->readImage(GrRect{sx, sy, sx + mw, sy + mh}, *scrollImage_, 0, 0);
    const int32_t tx = std::max(0, dx);
    const int32_t ty = std::max(0, dy);
    context->drawImage(GrRect{tx, ty, tx + mw, ty + mh}, *scrollImage_, 0, 0);
    // The context is owned here and is released before the uncovered strips are marked.
    delete context;
    ++pixelScrolls_;
    // What came into view.
    if (dy > 0) {
        update(0, 0, w, dy);
    } else if (dy < 0) {
        update(0, h + dy, w, -dy);
    }
    if (dx > 0) {
        update(0, 0, dx, h);
    } else if (dx < 0) {
        update(w + dx, 0, -dx, h);
    }
}

// ---- painting and life cycle -------------------------------------------------------------

void FXQTextView::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t ox = marginLeft_ + pos_x;
    const int32_t oy = marginTop_ + pos_y;
    // The origin moves so that the layout can paint in its own coordinates, and the rectangle is
    // shifted the opposite way to match. It must be moved back because the caller goes on using
    // the same device context.
    dc->moveOrigin(ox, oy);
    const FXQTextLayout::PageRect inLayout{rectangle.x - ox, rectangle.y - oy, rectangle.w,
                                           rectangle.h};
    layout_->paint(*dc, inLayout, isWindowless(), 0);
    dc->moveOrigin(-ox, -oy);
}

void FXQTextView::paintRegion(const FXRectangle& rectangle, FXDC* device) {
    FXWindow::paintRegion(rectangle, device);
}

void FXQTextView::paint(FXDC* dc) {
    layout_->paintPages(*dc);
}

void FXQTextView::create() {
    // The window is created before the hot key is added and the layout created; destroy() undoes
    // these steps in reverse, with the window last.
    FXScrollArea::create();
    if (hotKey_ != 0) {
        addHotKey(hotKey_);
    }
    layout_->create();
}

void FXQTextView::destroy() {
    layout_->destroy();
    if (hotKey_ != 0) {
        removeHotKey(hotKey_);
    }
    delete contextMenu_;
    contextMenu_ = nullptr;
    FXScrollArea::destroy();
}
