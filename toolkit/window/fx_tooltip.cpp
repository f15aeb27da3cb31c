/*
 * Works from one flag and one timer. onUpdate queries the window under the pointer; the answer can
 * call back into setText before the query returns, and a changed text clears popped_, which makes
 * onUpdate act again. timer_ serves both the pause before showing and the time until hiding, so
 * the two are not pending together. onTipHide leaves popped_ set, which keeps the same text from
 * coming back. Sizing and drawing both split the text through ForEachLine, so they agree on the
 * lines.
 */
#include "toolkit/window/fx_tooltip.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"

namespace {

// Copies the text into the caller's string.
constexpr uint32_t kGetStringValue = 27;

const FXMapEntry FXTooltipMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXTooltip::onUpdate),
    FXMAPFUNC(SEL_TIMEOUT, ID_TIP_SHOW, FXTooltip::onTipShow),
    FXMAPFUNC(SEL_TIMEOUT, ID_TIP_HIDE, FXTooltip::onTipHide),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXTooltip::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, kGetStringValue, FXTooltip::onCmdGetStringValue),
};

// All bits set: neither null nor a usable font. The destructor leaves it in font_.
FXFont* Invalid() {
    return reinterpret_cast<FXFont*>(~uintptr_t{0});
}

// Calls `line` (start, length) for every line of the text, lines split at line feeds.
template <class Line>
void ForEachLine(const FXString& text, Line&& line) {
    const char16_t* units = text.text();
    const int32_t length = text.length();
    int32_t start = 0;
    // Runs one step past the last unit so that the final line, which no line feed ends, is
    // reported too. Three units "a", line feed, "b" give (0, 1) and (2, 1); an empty text gives
    // the single line (0, 0).
    for (int32_t i = 0; i <= length; ++i) {
        if (i == length || units[i] == u'\n') {
            line(start, i - start);
            start = i + 1;
        }
    }
}

}  // namespace

FXIMPLEMENT(FXTooltip, FXShell, FXTooltipMap, ARRAYNUMBER(FXTooltipMap))

FXTooltip::FXTooltip() : textColor_(static_cast<FXResourceRef::Value>(0)) {}

FXTooltip::FXTooltip(FXApp* app, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXShell(app, options, x, y, w, h),
      text_(u"Tooltip"),
      font_(fxnormalfont(app)),
      textColor_(app->getColor(FX_COLOR_TIPFORE)) {
    setBackColor(app->getTipbackColor());
}

FXTooltip::~FXTooltip() {
    // The timer's target is this object, so it has to be removed before the object goes.
    stopTimer();
    font_ = Invalid();
}

void FXTooltip::stopTimer() {
    if (timer_ && getApp() != nullptr) {
        timer_ = getApp()->removeTimeout(timer_);
    }
    timer_ = FXTimer{};
}

bool FXTooltip::doesOverrideRedirect() const {
    return true;
}

bool FXTooltip::doesSaveUnder() const {
    return true;
}

void FXTooltip::create() {
    FXShell::create();
    fxcreateparts(font_);
}

void FXTooltip::detach() {
    FXComposite::detach();
    fxdetachparts(font_);
}

void FXTooltip::show() {
    FXComposite::show();
    raise();
}

void FXTooltip::setText(const FXString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    recalc();
    // Reached for a changed text only, so an offer repeated on every pass leaves popped_ set and
    // starts nothing new.
    popped_ = false;
    update();
}

void FXTooltip::setFont(FXFont* font) {
    replaceFont(font_, font);
}

void FXTooltip::setTextColor(FXColor color) {
    fxrecolor(this, textColor_, color);
}

int32_t FXTooltip::lineCount() const {
    int32_t lines = 0;
    ForEachLine(text_, [&](int32_t, int32_t) { ++lines; });
    return lines;
}

int32_t FXTooltip::getDefaultWidth() {
    int32_t widest = 0;
    ForEachLine(text_, [&](int32_t start, int32_t count) {
        widest = std::max(widest,
                          font_->getTextWidth(text_.text() + start, static_cast<uint32_t>(count)));
    });
    // Five pixels on each side of the text; drawDefault starts each line at x = 5.
    return widest + 10;
}

int32_t FXTooltip::getDefaultHeight(int32_t) {
    return font_->getFontHeight() * lineCount() + 6;
}

void FXTooltip::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    dc->setForeground(textColor_.color());
    dc->setTextFont(font_);
    dc->drawRectangle(0, 0, getWidth() - 1, getHeight() - 1);
    int32_t baseline = font_->getFontAscent() + 3;
    ForEachLine(text_, [&](int32_t start, int32_t count) {
        dc->drawText(5, baseline, text_.text() + start, static_cast<uint32_t>(count));
        baseline += font_->getFontHeight();
    });
}

void FXTooltip::placeAtCursor() {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    getRoot()->getCursorPosition(x, y, buttons);
    int32_t w = getDefaultWidth();
    int32_t h = getDefaultHeight(w);
    // With x = 100 and w = 90, px is 100 - 30 + 16 = 86.
    int32_t px = x - w / 3 + 16;
    int32_t py = y + 20;
    clampToRoot(px, py, w, h);
    // The height is asked for again with the width left by the first clamp, and the second clamp
    // fits the result. The height computed in this class ignores the width, but an override may
    // use it.
    h = getDefaultHeight(w);
    clampToRoot(px, py, w, h);
    position(px, py, w, h);
}

int32_t FXTooltip::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow* window = getApp()->core()->getCursorWindow();
    if (window != nullptr && window->getParent() == this) {
        return 1;
    }
    FXWindow::onUpdate(sender, selector, argument);
    if (window != nullptr && window->handle(this, FXSEL(SEL_UPDATE, ID_QUERY_TIP), argument) != 0) {
        if (popped_) {
            return 1;
        }
        popped_ = true;
        if (shown()) {
            placeAtCursor();
        } else {
            // A pause still running for an earlier text is dropped, so the new text waits its full
            // pause.
            stopTimer();
            timer_ = getApp()->addTimeout(getApp()->getTipPause(), this, ID_TIP_SHOW);
        }
        return 1;
    }
    stopTimer();
    // Cleared so that the same text counts as new when a window offers it again.
    popped_ = false;
    hide();
    return 1;
}

int32_t FXTooltip::onTipShow(FXObject*, FXSelector, void*) {
    // This timer has just fired, so its handle is dropped without a removeTimeout.
    timer_ = FXTimer{};
    if (text_.empty()) {
        return 1;
    }
    placeAtCursor();
    show();
    if ((getOptions() & TOOLTIP_PERMANENT) != 0) {
        return 1;
    }
    uint32_t time = getApp()->getTipTime();
    if ((getOptions() & TOOLTIP_VARIABLE) != 0) {
        // With a tip time of 3000, 64 characters give 750 + 3000 = 3750 and one character gives
        // 750 + 46. The product is formed in 64 bits because a long text could take it past 32.
        time = static_cast<uint32_t>(uint64_t{time} / 4 +
                                     uint64_t{time} * static_cast<uint64_t>(text_.length()) / 64);
    }
    timer_ = getApp()->addTimeout(time, this, ID_TIP_HIDE);
    return 1;
}

int32_t FXTooltip::onTipHide(FXObject*, FXSelector, void*) {
    timer_ = FXTimer{};
    hide();
    return 1;
}

int32_t FXTooltip::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        fxerror("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    }
    setText(*static_cast<const FXString*>(argument));
    return 1;
}

int32_t FXTooltip::onCmdGetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        fxerror("%s::onCmdGetStringValue: NULL pointer.\n", getClassName());
    }
    *static_cast<FXString*>(argument) = text_;
    return 1;
}

void FXTooltip::save(FXStream& store) const {
    FXWindow::save(store);
    store << text_;
    store.saveObject(font_);
    store << textColor_;
}

void FXTooltip::load(FXStream& store) {
    // The reads follow the order of the writes in save(): base, text, font, colour.
    FXWindow::load(store);
    text_.clear();
    store >> text_;
    font_ = fxloadfont(store, getApp());
    store >> textColor_;
}
