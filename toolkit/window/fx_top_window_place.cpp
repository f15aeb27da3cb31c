// FXTopWindow: placing on the screen, the placement record and its settings, and the packer-like
// layout with its default and minimum sizes.
#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/window/fx_top_window.h"

namespace {

// Distance kept between the pointer and the edge of a window placed under it.
constexpr int32_t kPointerMargin = 20;

// Saturates rather than wraps: 70000 becomes 32767, where a plain cast would give 4464 and a wrong
// place on the screen.
int16_t Narrow(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

void FXTopWindow::place(int32_t placement) {
    int32_t x = getX();
    int32_t y = getY();
    int32_t w = getWidth();
    int32_t h = getHeight();
    FXWindow* root = getApp()->core()->getRootWindow();
    // Without an owner the root stands in, so PLACEMENT_OWNER then centres on the screen. With
    // neither, the owner's origin and size stay 0.
    FXWindow* owner = getOwner() != nullptr ? getOwner() : root;
    int16_t ownerX = 0;
    int16_t ownerY = 0;
    if (owner != nullptr) {
        owner->mapToRoot(ownerX, ownerY);
    }
    const int32_t ownerW = owner != nullptr ? owner->getWidth() : 0;
    const int32_t ownerH = owner != nullptr ? owner->getHeight() : 0;
    const int32_t rootW = root != nullptr ? root->getWidth() : 0;
    const int32_t rootH = root != nullptr ? root->getHeight() : 0;
    switch (placement) {
        case PLACEMENT_CURSOR: {
            int16_t ox = 0;
            int16_t oy = 0;
            // Root coordinates are needed here because the pointer is compared with them below.
            mapToRoot(ox, oy);
            x = ox;
            y = oy;
            int32_t px = 0;
            int32_t py = 0;
            uint32_t buttons = 0;
            if (root != nullptr) {
                (void)root->getCursorPosition(px, py, buttons);
            }
            const bool outside = px < x || px >= x + w || py < y || py >= y + h;
            // A window at the origin is centred again even with the pointer inside it. Otherwise,
            // a pointer inside leaves the window where it is.
            if ((x == 0 && y == 0) || outside) {
                x = ownerX + (ownerW - w) / 2;
                y = ownerY + (ownerH - h) / 2;
                // With a 100 x 50 window, a 320 x 200 root as owner and the pointer at (250, 150),
                // centring gives (110, 75). The right edge 210 and bottom edge 125 fall short of
                // the pointer, so x becomes 250 - 100 + 20 = 170 and y 150 - 50 + 20 = 120.
                if (px < x) {
                    x = px - kPointerMargin;
                }
                if (px >= x + w) {
                    x = px - w + kPointerMargin;
                }
                if (py < y) {
                    y = py - kPointerMargin;
                }
                if (py >= y + h) {
                    y = py - h + kPointerMargin;
                }
            }
            clampToRoot(x, y, w, h);
            break;
        }
        case PLACEMENT_OWNER:
            x = ownerX + (ownerW - w) / 2;
            y = ownerY + (ownerH - h) / 2;
            break;
        case PLACEMENT_SCREEN:
            x = (rootW - w) / 2;
            y = (rootH - h) / 2;
            break;
        case PLACEMENT_MAXIMIZED:
            // The content covers the whole screen; the frame's border and title bar lie beyond
            // its edges, so they are not kept on the screen.
            position(0, 0, rootW, rootH);
            // Returning here skips the clamp below, which would take the decorations off the
            // full-screen content.
            return;
        // A value without a case, such as 1, keeps the current rectangle but still goes through
        // the clamp below.
        default:
            break;
    }
    // The frame, decorations included, stays on the screen.
    FXRectangle outer{Narrow(x), Narrow(y), Narrow(w), Narrow(h)};
    contentToFrame(outer);
    // The clamp works on the decorated size while position() takes the content's, so the
    // difference is remembered and taken off again. A 100 x 50 content asked for at (300, 190) on
    // a 320 x 200 screen ends at (220 - dw, 150 - dh).
    const int32_t dw = outer.w - w;
    const int32_t dh = outer.h - h;
    int32_t fx = outer.x;
    int32_t fy = outer.y;
    int32_t fw = outer.w;
    int32_t fh = outer.h;
    clampToRoot(fx, fy, fw, fh);
    position(fx, fy, fw - dw, fh - dh);
}

void FXTopWindow::getPlacement(FXTopPlacement& placement) {
    // With no frame the window's own rectangle is reported; with one, the rectangle includes the
    // decorations.
    if (frame() == nullptr) {
        placement = FXTopPlacement{FXTopPlacement::NORMAL, Narrow(getX()), Narrow(getY()),
                                   Narrow(getWidth()), Narrow(getHeight())};
        return;
    }
    // The normal rectangle, not the current one, so a maximised or minimised window still reports
    // the size it goes back to.
    const FXRectangle normal = frame()->getNormalRectangle();
    placement.x = normal.x;
    placement.y = normal.y;
    placement.w = normal.w;
    placement.h = normal.h;
    if (frame()->isFull()) {
        placement.state = FXTopPlacement::MAXIMIZED;
    } else if (frame()->isMinimized()) {
        placement.state = FXTopPlacement::MINIMIZED;
    } else {
        placement.state = FXTopPlacement::NORMAL;
    }
}

void FXTopWindow::setPlacement(const FXTopPlacement& placement, bool force) {
    if ((shown() || force) && frame() != nullptr) {
        if (placement.state == FXTopPlacement::MAXIMIZED) {
            frame()->maximize(false);
        } else if (placement.state == FXTopPlacement::MINIMIZED) {
            frame()->minimize(false);
        } else {
            frame()->placeFrame(placement.x, placement.y, placement.w, placement.h);
        }
        // Set after the change of state, so that the given rectangle is the one to restore to,
        // whatever that change recorded.
        frame()->setNormalRectangle(
            FXRectangle{placement.x, placement.y, placement.w, placement.h});
        if (force) {
            // Calls the base class directly, bypassing this class's own show().
            FXComposite::show();
        }
        return;
    }
    pending_ = placement;
    // NONE only replaces the pending record. Otherwise the fields are written directly, without
    // position(), so the frame does not move until the placement is applied.
    if (placement.state != FXTopPlacement::NONE) {
        storePosition(placement.x, placement.y);
        width_ = placement.w;
        height_ = placement.h;
    }
}

void FXTopWindow::saveSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return;
    }
    FXTopPlacement placement;
    // The frame must still exist here, or the content's rectangle would be saved and later applied
    // as a frame's.
    getPlacement(placement);
    (void)settings.writeIntEntry(u"Xnormal", placement.x);
    (void)settings.writeIntEntry(u"Ynormal", placement.y);
    (void)settings.writeIntEntry(u"Widthnormal", placement.w);
    (void)settings.writeIntEntry(u"Heightnormal", placement.h);
    // A window that was minimised comes back normal.
    (void)settings.writeIntEntry(u"TopState", placement.state == FXTopPlacement::MINIMIZED
                                                  ? FXTopPlacement::NORMAL
                                                  : placement.state);
}

// The settings may come from a larger screen, or be damaged: the rectangle is kept on this
// screen the way placing keeps a frame on it, so that the window never opens out of reach.
bool FXTopWindow::loadSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return false;
    }
    // A missing state reads as NONE, the value that also means no placement is pending.
    const int32_t state = settings.readIntEntry(u"TopState", FXTopPlacement::NONE);
    int32_t x = settings.readIntEntry(u"Xnormal", getX());
    int32_t y = settings.readIntEntry(u"Ynormal", getY());
    int32_t w = settings.readIntEntry(u"Widthnormal", getWidth());
    int32_t h = settings.readIntEntry(u"Heightnormal", getHeight());
    w = std::max(w, 0);
    h = std::max(h, 0);
    // Clamped in 32 bits before narrowing: a 200 x 100 rectangle at (5000, 4000) comes to (120,
    // 100) on a 320 x 200 screen.
    clampToRoot(x, y, w, h);
    pending_ = FXTopPlacement{state, Narrow(x), Narrow(y), Narrow(w), Narrow(h)};
    topCore()->state |= FXWindowCore::SETTINGS_LOADED;
    return true;
}

FXPackInsets FXTopWindow::insets() const {
    // Shared by the layout and both default sizes, so that they agree on paddings and spacings.
    return packInsets(0);
}

void FXTopWindow::layout() {
    if (getWidth() == 0 || getHeight() == 0) {
        return;
    }
    // Side children are asked their height before their width hint, so one whose height depends on
    // its width is not given that width first.
    FXPackLayout(this, insets(), FXSideSizing::kHeightFirst);
}

int32_t FXTopWindow::getDefaultWidth() {
    return FXPackDefaultWidth(this, insets(), false, 0);
}

int32_t FXTopWindow::getDefaultHeight(int32_t width) {
    // The width includes the paddings: with 11 of padding across, a width of 11 leaves the
    // children none.
    return FXPackDefaultHeight(this, insets(), false, width);
}

int32_t FXTopWindow::getWidthForHeight(int32_t) {
    // Fixed whatever the height: this serves as the minimum width, so a window with a surface
    // resized to 10 x 5 becomes 50 x 20.
    return 50;
}

int32_t FXTopWindow::getMinimumHeight() {
    return 20;
}
