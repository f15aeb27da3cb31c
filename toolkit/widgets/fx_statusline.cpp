/*
 * Chooses, on each update pass, which text the status line shows. onUpdate() asks the window under
 * the pointer for help, then the focused window, then the line's own target, and falls back to the
 * normal text when none of them answers. Whoever answers supplies the text itself by sending a
 * set-string command back to the line, which arrives in onCmdSetStringValue(). The frame follows
 * the current look, and the normal text is saved with the label.
 */
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/widgets/fx_statusbar.h"

namespace {

const FXMapEntry FXStatuslineMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXStatusline::onUpdate),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXStatusline::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETSTRINGVALUE, FXStatusline::onCmdGetStringValue),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXStatusline::onDisplayChanged),
};

// Left-justified, a line frame, filling the bar.
constexpr uint32_t kLineOptions = JUSTIFY_LEFT | FRAME_LINE | LAYOUT_FILL_X | LAYOUT_FILL_Y;
// One line, cut off with "..." when too long.
constexpr uint32_t kLineTextStyle = TEXT_NO_WRAP | TEXT_ELLIPSIS;

bool Skinned() {
    return fxpaintentry() == FXPaintEntry::kDraw;
}

}  // namespace

FXIMPLEMENT(FXStatusline, FXLabel, FXStatuslineMap, ARRAYNUMBER(FXStatuslineMap))

FXStatusline::FXStatusline(FXWindow* parent, FXObject* target, uint32_t message)
    : FXLabel(parent, FXString(), nullptr, kLineOptions, 0, 0, 0, 0, 4, 4, 2, 2) {
    setFlags(FLAG_SHOWN);
    setTextStyle(kLineTextStyle);
    applyLook();
    setTarget(target);
    setSelector(message);
}

// Runs in the constructor and again on a display change. In the plain look only a pure line frame
// gets the shadow colour; a style with groove bits keeps its border colour.
void FXStatusline::applyLook() {
    const uint32_t style = getFrameStyle();
    if (Skinned()) {
        setFrameStyle(FRAME_NONE);
    } else if ((style & FRAME_LINE) != 0 && (style & FRAME_GROOVE) == 0) {
        setBorderColor(getApp()->getShadowColor());
    }
}

void FXStatusline::setNormalText(const FXString& text) {
    if (text == normalText_) {
        return;
    }
    normalText_ = text;
    // Only the inside of the frame is redrawn: with a border of 1, a line of 200 by 20 repaints
    // 198 by 18 from (1, 1). The label's text stays as it is until onUpdate() copies the new one.
    const int32_t b = getBorderWidth();
    update(b, b, getWidth() - 2 * b, getHeight() - 2 * b);
    repaintRect(b, b, getWidth() - 2 * b, getHeight() - 2 * b);
}

void FXStatusline::create() {
    FXWindow::create();
    if (getFont() != nullptr) {
        getFont()->create();
    }
}

void FXStatusline::detach() {
    FXWindow::detach();
    if (getFont() != nullptr) {
        getFont()->detach();
    }
}

int32_t FXStatusline::getDefaultWidth() {
    // The text is left out of the sum, so changing messages never alter the width asked for:
    // paddings 4 and 4 with a border of 1 give 4 + 4 + 2 + 8 = 18.
    return getPadLeft() + getPadRight() + 2 * getBorderWidth() + 8;
}

int32_t FXStatusline::getDefaultHeight(int32_t) {
    return getFont()->getFontHeight() + getPadTop() + getPadBottom() + 2 * getBorderWidth();
}

int32_t FXStatusline::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onUpdate(sender, selector, argument);
    const FXSelector help = FXSEL(SEL_UPDATE, ID_QUERY_HELP);
    // Either window may be missing (no pointer over the program, no focus): that step is
    // skipped.
    FXWindow* under = getApp()->core()->getCursorWindow();
    // The line passes itself as the sender, so a window with help can send its text straight back.
    // A nonzero result ends the search, and the later sources are not asked.
    if (under != nullptr && under->handle(this, help, nullptr) != 0) {
        return 1;
    }
    FXWindow* focusWindow = getApp()->core()->getFocusWindow();
    FXWindow* focused = focusWindow != nullptr ? focusWindow->getFocus() : nullptr;
    if (focused != nullptr && focused->handle(this, help, nullptr) != 0) {
        return 1;
    }
    FXObject* target = getTarget();
    // The target is asked with the line's own selector. A zero answer counts as no answer, so the
    // normal text then replaces whatever an earlier pass left behind.
    if (target == nullptr || target->handle(this, FXSEL(SEL_UPDATE, getSelector()), nullptr) == 0) {
        setText(normalText_);
    }
    return 1;
}

int32_t FXStatusline::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        // The error is fatal, so the null argument is not dereferenced below.
        fxerror("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    }
    setText(*static_cast<const FXString*>(argument));
    return 1;
}

int32_t FXStatusline::onCmdGetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        fxerror("%s::onCmdGetStringValue: NULL pointer.\n", getClassName());
    }
    *static_cast<FXString*>(argument) = getText();
    return 1;
}

int32_t FXStatusline::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    applyLook();
    return FXWindow::onDisplayChanged(sender, selector, argument);
}

void FXStatusline::save(FXStream& store) const {
    FXLabel::save(store);
    store << normalText_;
}

void FXStatusline::load(FXStream& store) {
    FXLabel::load(store);
    // Reading follows the order of save(): the label's part first, then the normal text.
    normalText_.clear();
    store >> normalText_;
}
