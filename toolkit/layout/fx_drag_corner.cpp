/*
 * Lets the user resize a top window by dragging its corner, with an XOR outline as the preview.
 * The press records the window's size, the pointer's distance from the far edges and the minimum;
 * each motion erases the outline, stores the new size and draws it again; the release erases it
 * and resizes the window. oldw_ and oldh_ must describe the outline on the screen until it is
 * erased, because the erasing draws from them. FLAG_PRESSED is the only record that a drag is
 * open.
 */
#include "toolkit/layout/fx_drag_corner.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_top_window.h"

namespace {

const FXMapEntry FXDragCornerMap[] = {
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXDragCorner::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXDragCorner::onLeftBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXDragCorner::onMotion),
};

// The corner-resize stock cursor.
constexpr uint32_t kCornerCursor = 10;
// Raster functions: plain copy, and source XOR destination.
constexpr uint32_t kCopy = 3;
constexpr uint32_t kXor = 6;

// The top window the corner resizes: its shell when that is a top window that is not maximized.
FXTopWindow* ResizableShell(const FXWindow* corner) {
    FXWindow* shell = corner->getShell();
    if (shell == nullptr || !shell->isMemberOf(&FXTopWindow::metaClass)) {
        return nullptr;
    }
    // The metaclass test above is what makes this cast valid.
    auto* top = static_cast<FXTopWindow*>(shell);
    return top->isMaximized() ? nullptr : top;
}

}  // namespace

FXIMPLEMENT(FXDragCorner, FXWindow, FXDragCornerMap, ARRAYNUMBER(FXDragCornerMap))

FXDragCorner::FXDragCorner()
    : hiliteColor_(static_cast<FXResourceRef::Value>(0)),
      shadowColor_(static_cast<FXResourceRef::Value>(0)) {
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
}

FXDragCorner::FXDragCorner(FXWindow* parent)
    : FXWindow(parent, LAYOUT_RIGHT | LAYOUT_BOTTOM, 0, 0, 0, 0),
      hiliteColor_(getApp()->getColor(FX_COLOR_HILITE)),
      shadowColor_(getApp()->getColor(FX_COLOR_SHADOW)) {
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    // The same cursor for both states keeps the pointer's shape unchanged when a drag begins.
    setDefaultCursor(getApp()->getDefaultCursor(kCornerCursor));
    setDragCursor(getApp()->getDefaultCursor(kCornerCursor));
    setBackColor(getApp()->getBaseColor());
}

bool FXDragCorner::dragging() const {
    return (flags() & FLAG_PRESSED) != 0;
}

void FXDragCorner::setHiliteColor(FXColor color) {
    hiliteColor_.setValue(color);
    update();
}

void FXDragCorner::setShadowColor(FXColor color) {
    shadowColor_.setValue(color);
    update();
}

int32_t FXDragCorner::getDefaultWidth() {
    return 17;
}

int32_t FXDragCorner::getDefaultHeight(int32_t) {
    return 17;
}

void FXDragCorner::layout() {
    // The corner stays above its siblings.
    raise();
    FXWindow::layout();
}

void FXDragCorner::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    // A theme that answers false leaves the drawing to the plain look.
    if (theme != nullptr && theme->drawDragCorner(dc, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXDragCorner::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    dc->setForeground(shadowColor_.color());
    // Each line runs at 45 degrees from the bottom row to the right edge. Shadows start 2, 8 and
    // 14 pixels from the right, highlights 5, 11 and 17, so the pattern repeats every 6 pixels. At
    // the default width of 17 the last highlight starts exactly at column 0.
    dc->drawLine(w - 2, h - 1, w, h - 3);
    dc->drawLine(w - 8, h - 1, w, h - 9);
    dc->drawLine(w - 14, h - 1, w, h - 15);
    dc->setForeground(hiliteColor_.color());
    dc->drawLine(w - 5, h - 1, w, h - 6);
    dc->drawLine(w - 11, h - 1, w, h - 12);
    dc->drawLine(w - 17, h - 1, w, h - 18);
}

FXDragCorner::ShellPoint FXDragCorner::shellPoint(const void* argument) const {
    FXWindow* shell = getShell();
    int16_t sx = 0;
    int16_t sy = 0;
    // Both map calls change their arguments in place: (0, 0) becomes the shell's screen origin,
    // and the root position becomes shell coordinates. With the shell at (40, 50), a pointer at
    // (151, 121) gives (111, 71). The argument must not be null; the handlers check it first.
    shell->mapToRoot(sx, sy);
    const auto* event = static_cast<const FXEvent*>(argument);
    int16_t ex = event->root_x;
    int16_t ey = event->root_y;
    shell->mapFromRoot(ex, ey);
    return ShellPoint{sx, sy, ex, ey};
}

FXDragCorner::Outline FXDragCorner::eraseOutline(const void* argument) {
    const ShellPoint at = shellPoint(argument);
    drawOutline(at.x, at.y);
    // The minimum already has the offset taken off, so adding it back gives the larger of the true
    // minimum and the pointer's size. With xoff_ 9 and a minimum width of 100, minw_ is 91: px 141
    // gives 150, and px 5 gives 100.
    return Outline{at.x, at.y, std::max(at.px, minw_) + xoff_, std::max(at.py, minh_) + yoff_};
}

void FXDragCorner::drawOutline(int32_t x, int32_t y) {
    FXWindow* root = getRoot();
    if (root == nullptr || root->surface() == nullptr) {
        return;
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(root);
    dc->setContextSource(false);
    // XOR with all ones flips the bits it touches, so a second call with the same position and
    // size restores them.
    dc->setFunction(kXor);
    dc->setForeground(0xFFFFFFFF);
    dc->setBackground(0xFF000000);
    dc->drawFocusRectangle(x, y, oldw_, oldh_);
    dc->setFunction(kCopy);
    FXPaintDevice::endAndDelete(dc);
}

int32_t FXDragCorner::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    FXTopWindow* shell = ResizableShell(this);
    if (shell == nullptr || argument == nullptr) {
        return 1;
    }
    const ShellPoint at = shellPoint(argument);
    grab();
    oldw_ = shell->getWidth();
    oldh_ = shell->getHeight();
    // Keeps the grabbed spot under the pointer: a 120-wide shell pressed at px 111 gives 9, and a
    // release there gives 111 + 9 = 120 again. The minimums below depend on these offsets.
    xoff_ = oldw_ - at.px;
    yoff_ = oldh_ - at.py;
    // One outline only: a second, plain one would stay on the screen after the release.
    drawOutline(at.x, at.y);
    setFlags(FLAG_PRESSED);
    minw_ = shell->getWidthForHeight(0) - xoff_;
    minh_ = shell->getMinimumHeight() - yoff_;
    return 1;
}

int32_t FXDragCorner::onMotion(FXObject*, FXSelector, void* argument) {
    if (!dragging() || argument == nullptr) {
        return 0;
    }
    const Outline outline = eraseOutline(argument);
    // Only now may the size change, after the old outline is gone; otherwise the erasing would XOR
    // a different rectangle and leave both on the screen.
    oldw_ = outline.w;
    oldh_ = outline.h;
    drawOutline(outline.x, outline.y);
    return 1;
}

int32_t FXDragCorner::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!dragging()) {
        return 1;
    }
    ungrab();
    clearFlags(FLAG_PRESSED);
    if (argument == nullptr) {
        return 1;
    }
    // The outline goes before the resize, while the pixels under it are still those it was drawn
    // over. The final size comes from the release position, not from the last motion.
    const Outline outline = eraseOutline(argument);
    getShell()->resize(outline.w, outline.h);
    return 1;
}

void FXDragCorner::save(FXStream& store) const {
    FXWindow::save(store);
    // load() reads in this same order, base class first. The drag fields are not stored.
    store << hiliteColor_ << shadowColor_;
}

void FXDragCorner::load(FXStream& store) {
    FXWindow::load(store);
    store >> hiliteColor_ >> shadowColor_;
}
