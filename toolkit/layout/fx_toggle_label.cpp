#include "toolkit/layout/fx_toggle_label.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/stream/fx_stream.h"

FXToggleLabel::FXToggleLabel(FXWindow* parent, const FXString& text, FXObject* target,
                             uint32_t message, uint32_t options, int32_t x, int32_t y, int32_t w,
                             int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                             int32_t padbottom)
    : FXLabel(parent, text, nullptr, options, x, y, w, h, padleft, padright, padtop, padbottom),
      indicatorColor_(getApp()->getColor(FX_COLOR_BACK)) {
    setTarget(target);
    setSelector(message);
}

void FXToggleLabel::setCheck(uint8_t check) {
    if (check == check_) {
        return;
    }
    check_ = check;
    update();
}

void FXToggleLabel::setIndicatorColor(FXColor color) {
    fxrecolor(this, indicatorColor_, color);
}

void FXToggleLabel::setToggleStyle(uint32_t style) {
    restyle(TOGGLELABEL_MASK, style, false);
}

void FXToggleLabel::save(FXStream& store) const {
    FXLabel::save(store);
    store << indicatorColor_;
}

void FXToggleLabel::load(FXStream& store) {
    FXLabel::load(store);
    store >> indicatorColor_;
}

int32_t FXToggleLabel::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    return fxautoupdate(this, sender, selector, argument, TOGGLELABEL_AUTOHIDE,
                        TOGGLELABEL_AUTOGRAY);
}

int32_t FXToggleLabel::getIndicatorWidth() {
    return fxindicatorsize(this, indicatorKind());
}

void FXToggleLabel::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    if (theme != nullptr && theme->drawCheckButton(dc, this, indicatorKind(), check_ != 0)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXToggleLabel::repaintIndicator() {
    if (fxhottracking(this)) {
        update(ix_, iy_, iw_, ih_);
    }
}

int32_t FXToggleLabel::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    const bool pressing = isEnabled() && (flags() & FLAG_PRESSED) != 0;
    if (pressing) {
        setCheck(pressedCheck());
    }
    pointerCrossed(pressing);
    return 1;
}

int32_t FXToggleLabel::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    const bool pressing = isEnabled() && (flags() & FLAG_PRESSED) != 0;
    if (pressing) {
        setCheck(oldcheck_);
    }
    pointerCrossed(pressing);
    return 1;
}

int32_t FXToggleLabel::getIconWidth() {
    return getIndicatorWidth();
}

int32_t FXToggleLabel::getIconHeight() {
    return getIndicatorWidth();
}

int32_t FXToggleLabel::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onFocusIn(sender, selector, argument);
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    return 1;
}

int32_t FXToggleLabel::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onFocusOut(sender, selector, argument);
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    return 1;
}

int32_t FXToggleLabel::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onUngrabbed(sender, selector, argument);
    setCheck(oldcheck_);
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXToggleLabel::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    return fxbuttonpress(this, argument, [this] {
        press();
        pointerPressed();
    });
}

int32_t FXToggleLabel::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    clearFlags(FLAG_TIP);
    if (isEnabled() && (flags() & FLAG_PRESSED) == 0) {
        press();
    }
    return 1;
}

int32_t FXToggleLabel::onCheck(FXObject*, FXSelector, void*) {
    setCheck(1);
    return 1;
}

int32_t FXToggleLabel::onUncheck(FXObject*, FXSelector, void*) {
    setCheck(0);
    return 1;
}

int32_t FXToggleLabel::onUnknown(FXObject*, FXSelector, void*) {
    setCheck(2);
    return 1;
}

int32_t FXToggleLabel::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    setCheck(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(argument)));
    return 1;
}

int32_t FXToggleLabel::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    setCheck(static_cast<uint8_t>(*static_cast<int32_t*>(argument)));
    return 1;
}

int32_t FXToggleLabel::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<int32_t*>(argument) = check_;
    return 1;
}
