#include "toolkit/layout/fx_mdi_button.h"

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/paint/fx_dc.h"

namespace {

// Catalog entries of the buttons' texts (tip and help only, the caption is empty).
constexpr uint32_t kCloseText = 2344;
constexpr uint32_t kMaximizeText = 2345;
constexpr uint32_t kMenuTip = 2346;
constexpr uint32_t kMinimizeText = 2347;
constexpr uint32_t kRestoreText = 2348;
// The texts by the push buttons' kind: close, maximize, minimize, restore.
constexpr uint32_t kKindText[] = {kCloseText, kMaximizeText, kMinimizeText, kRestoreText};

// The plain pictures' size: 8 x 8 for the push buttons, 16 x 14 for the window button.
constexpr int32_t kPicture = 8;
constexpr int32_t kWindowWidth = 16;
constexpr int32_t kWindowHeight = 14;

FXTheme* ThemeOf(const FXWindow* window) {
    return window->getApp() != nullptr ? window->getApp()->getTheme() : nullptr;
}

}  // namespace

FXIMPLEMENT(FXMDIDeleteButton, FXButton, nullptr, 0)
FXIMPLEMENT(FXMDIMaximizeButton, FXButton, nullptr, 0)
FXIMPLEMENT(FXMDIMinimizeButton, FXButton, nullptr, 0)
FXIMPLEMENT(FXMDIRestoreButton, FXButton, nullptr, 0)
FXIMPLEMENT(FXMDIWindowButton, FXMenuButton, nullptr, 0)

FXMDIPushButton::FXMDIPushButton(int32_t kind, FXWindow* parent, FXObject* target, uint32_t id,
                                 uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXButton(parent, FXString(catalog_message(kKindText[kind])), nullptr, target, id, options, x,
               y, w, h, 3, 3, 2, 2),
      kind_(kind) {}

int32_t FXMDIPushButton::getDefaultWidth() {
    return padleft_ + padright_ + 2 * border_ + kPicture;
}

int32_t FXMDIPushButton::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_ + kPicture;
}

void FXMDIPushButton::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = ThemeOf(this);
    if (theme != nullptr && theme->drawMDIButton(dc, this, kind_)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXMDIPushButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const bool pressed = getState() != STATE_UP;
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    if (pressed) {
        drawSunkenRectangle(dc, 0, 0, w, h);
    } else {
        drawRaisedRectangle(dc, 0, 0, w, h);
    }
    const int32_t x = (w - kPicture) / 2 + (pressed ? 1 : 0);
    const int32_t y = (h - kPicture) / 2 + (pressed ? 1 : 0);
    const FXColor ink = isEnabled() ? getTextColor() : getShadowColor();
    dc->setForeground(ink);
    switch (kind_) {
        case MDI_BUTTON_CLOSE:
            // Two diagonals three pixels wide.
            dc->drawLine(x, y, x + 8, y + 8);
            dc->drawLine(x + 1, y, x + 8, y + 7);
            dc->drawLine(x, y + 1, x + 7, y + 8);
            dc->drawLine(x + 8, y, x, y + 8);
            dc->drawLine(x + 8, y + 1, x + 1, y + 8);
            dc->drawLine(x + 7, y, x, y + 7);
            break;
        case MDI_BUTTON_MAXIMIZE:
            dc->fillRectangle(x, y, 8, 2);
            dc->drawRectangle(x, y, 8, 8);
            break;
        case MDI_BUTTON_MINIMIZE:
            dc->fillRectangle(x, y + 6, 8, 2);
            break;
        default:
            // The back window, then the front window over it on the button's face.
            dc->fillRectangle(x + 3, y, 6, 2);
            dc->drawRectangle(x + 3, y, 6, 5);
            dc->setForeground(getBackColor());
            dc->fillRectangle(x, y + 3, 6, 5);
            dc->setForeground(ink);
            dc->fillRectangle(x, y + 3, 6, 2);
            dc->drawRectangle(x, y + 3, 6, 5);
            break;
    }
}

int32_t FXMDIDeleteButton::getDefaultWidth() {
    int32_t width = 0;
    FXTheme* theme = ThemeOf(this);
    if (theme != nullptr && theme->getMDIButtonWidth(this, width)) {
        return width;
    }
    return FXMDIPushButton::getDefaultWidth();
}

int32_t FXMDIDeleteButton::getDefaultHeight(int32_t width) {
    int32_t height = 0;
    FXTheme* theme = ThemeOf(this);
    if (theme != nullptr && theme->getMDIButtonHeight(this, height)) {
        return height;
    }
    return FXMDIPushButton::getDefaultHeight(width);
}

FXMDIWindowButton::FXMDIWindowButton(FXWindow* parent, FXObject* target, uint32_t message,
                                     uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXMenuButton(parent, FXString(), nullptr, nullptr, options, x, y, w, h, 0, 0, 0, 0) {
    setTipText(FXString(catalog_message(kMenuTip)));
    setTarget(target);
    setSelector(message);
}

int32_t FXMDIWindowButton::getDefaultWidth() {
    const FXIcon* icon = getIcon();
    return padleft_ + padright_ + 2 * border_ + (icon != nullptr ? icon->getWidth() : kWindowWidth);
}

int32_t FXMDIWindowButton::getDefaultHeight(int32_t) {
    const FXIcon* icon = getIcon();
    return padtop_ + padbottom_ + 2 * border_ +
           (icon != nullptr ? icon->getHeight() : kWindowHeight);
}

void FXMDIWindowButton::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = ThemeOf(this);
    if (theme != nullptr && theme->drawMDIWindowButton(dc, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXMDIWindowButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    drawFrame(dc, 0, 0, w, h);
    const FXIcon* icon = getIcon();
    const int32_t iw = icon != nullptr ? icon->getWidth() : kWindowWidth;
    const int32_t ih = icon != nullptr ? icon->getHeight() : kWindowHeight;
    const int32_t x = (w - iw) / 2 + (isPosted() ? 1 : 0);
    const int32_t y = (h - ih) / 2 + (isPosted() ? 1 : 0);
    if (icon != nullptr) {
        dc->drawIcon(icon, x, y);
        return;
    }
    // A small window: frame, title bar and its three buttons.
    dc->setForeground(getShadowColor());
    dc->drawLine(x, y, x + 15, y);
    dc->drawLine(x, y, x, y + 13);
    dc->drawLine(x, y + 12, x + 14, y + 12);
    dc->drawLine(x + 1, y + 4, x + 14, y + 4);
    dc->drawLine(x + 14, y, x + 14, y + 12);
    dc->setForeground(getBaseColor());
    dc->drawLine(x + 1, y + 1, x + 13, y + 1);
    dc->drawLine(x + 1, y + 1, x + 1, y + 11);
    dc->setForeground(getTextColor());
    dc->drawLine(x, y + 13, x + 16, y + 13);
    dc->drawLine(x + 15, y, x + 15, y + 13);
    dc->drawLine(x + 2, y + 2, x + 14, y + 2);
    dc->drawLine(x + 2, y + 3, x + 14, y + 3);
    dc->setForeground(getHiliteColor());
    dc->fillRectangle(x + 2, y + 5, 12, 7);
    dc->drawPoint(x + 12, y + 3);
    dc->drawPoint(x + 10, y + 3);
    dc->drawPoint(x + 8, y + 3);
}
