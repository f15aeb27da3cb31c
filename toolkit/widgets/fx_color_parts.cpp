/*
 * Holds the steps that the colour pads share: starting and ending a press, answering tip and help
 * queries, and streaming the image, floats and texts.
 */
#include "toolkit/widgets/fx_color_parts.h"

#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_query_answer.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/text/fx_string.h"

bool fxcolorpress(FXWindow* window, void* argument) {
    // The order matters: the target is offered the press only once it has begun, so a disabled
    // widget passes nothing on.
    return fxpressbegins(window, argument, false) &&
           !fxtargettakes(window, SEL_LEFT_BUTTON_PRESS, argument);
}

FXColorPad::FXColorPad(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                       int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                       int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    // The frame's constructor takes no target or message, so they are set here; image_ stays null
    // until the derived constructor or load fills it.
    setFlags(FLAG_ENABLED);
    setTarget(target);
    setSelector(message);
}

FXColorPad::~FXColorPad() {
    delete image_;
}

void FXColorPad::detach() {
    FXFrame::detach();
    image_->detach();
}

int32_t FXColorPad::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // Read before the flags are cleared below, or the command would be lost.
    const bool changed = (flags() & FLAG_CHANGED) != 0;
    ungrab();
    clearFlags(FLAG_PRESSED | FLAG_CHANGED);
    setFlags(FLAG_UPDATE);
    // The target sees the raw release first; if it takes it, no command follows even after a
    // change.
    if (!fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument) && changed &&
        getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), hsv_);
    }
    return 1;
}

int32_t FXColorPad::onQueryTip(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, tip_, FLAG_TIP);
}

int32_t FXColorPad::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, help_, FLAG_HELP);
}

void FXColorPad::save(FXStream& store) const {
    FXFrame::save(store);
    store.saveObject(image_);
    fxsavefloats(store, hsv_, 3);
    store << tip_ << help_;
}

void FXColorPad::load(FXStream& store) {
    FXFrame::load(store);
    // The reading order has to match save: image, three floats, tip, help.
    fxloadobject(store, image_);
    fxloadfloats(store, hsv_, 3);
    store >> tip_ >> help_;
}
