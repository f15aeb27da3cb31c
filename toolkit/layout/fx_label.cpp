/*
 * Shows a caption and an icon in a frame, with the text wrapped over lines or kept on one, and
 * passes the focus on when its hot key is pressed. A new text or icon asks for a recalculation;
 * layout then runs computeLabelSize, which breaks or shortens the text and places it and the icon.
 * Drawing reads the positions and sizes stored there, so a layout has to come first.
 * LABEL_USE_WORD_LAYOUT, chosen in setCaption, decides in measuring, layout and drawing alike
 * whether the lines come from the word layout or from shown_ and visibleLength_.
 */
#include "toolkit/layout/fx_label.h"

#include <algorithm>

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/layout/fx_query_answer.h"
#include "toolkit/layout/fx_word_layout.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"

namespace {

const FXMapEntry FXLabelMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXLabel::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXLabel::onHotKeyRelease),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXLabel::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETSTRINGVALUE, FXLabel::onCmdGetStringValue),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXLabel::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXLabel::onQueryHelp),
};

// Three full stops, not one ellipsis character, which is why the calls that measure or draw it
// pass a count of 3.
const char16_t kDots[] = u"...";

int32_t Width(const FXFont* font, const FXString& text, int32_t start, int32_t count) {
    return font->getTextWidth(text.text() + start, static_cast<uint32_t>(count));
}

FXString Caption(const FXString& text) {
    return text.sectionStrip(0, u'\t', u'&');
}

}  // namespace

FXIMPLEMENT(FXLabel, FXFrame, FXLabelMap, ARRAYNUMBER(FXLabelMap))

FXString fxshortenPath(const FXString& text, const FXFont* font, int32_t width, int32_t& shown) {
    int32_t slashes[9] = {};
    int32_t n = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        // Slots 0 to 7 take the first eight slashes; slot 8 is overwritten by each later one and
        // so ends up with the last. n stops at 9, so a path of any depth fits the array.
        if (text.text()[i] == u'/') {
            slashes[std::min(n, 8)] = i;
            n = std::min(n + 1, 9);
        }
    }
    // With fewer than three slashes the text comes back whole even where it is wider than `width`;
    // the caller learns that from `shown`.
    if (n < 3) {
        shown = font->getTextWidth(text);
        return text;
    }
    FXString candidate;
    // Prefixes up to slash `from` down to the first, each with "..." and the suffix.
    const auto tryPrefixes = [&](int32_t from, int32_t suffixAt) {
        const FXString suffix = text.mid(suffixAt, text.length() - suffixAt);
        for (int32_t k = from; k >= 0; --k) {
            candidate = text.left(slashes[k] + 1);
            candidate += kDots;
            candidate += suffix;
            shown = font->getTextWidth(candidate);
            if (shown <= width) {
                return true;
            }
        }
        return false;
    };
    // The first round keeps the last two names, or the last one where there are three slashes.
    // "/usr/share/doc/readme" has four, so s is 2 and the tries are "/usr/.../doc/readme" and
    // "/.../doc/readme". The second round keeps the last name alone and starts again from the
    // longest prefix, "/usr/share/.../readme".
    const int32_t s = n == 3 ? n - 1 : n - 2;
    if (tryPrefixes(s - 1, slashes[s])) {
        return candidate;
    }
    if (s == n - 2) {
        (void)tryPrefixes(n - 2, slashes[n - 1]);
    }
    // Where no try fitted, this is the last one, the first prefix with the last name. It can still
    // be too wide, and layoutText then cuts it like any other text.
    return candidate;
}

FXLabel::FXLabel(FXWindow* parent, const FXString& text, FXIcon* icon, uint32_t options, int32_t x,
                 int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                 int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom),
      icon_(icon),
      font_(reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())),
      textColor_(getApp()->getColor(FX_COLOR_FORE)),
      tip_(text.section(1, u'\t')),
      help_(text.section(2, u'\t')) {
    setCaption(Caption(text));
    // The key is only noted here; create adds it, and setText adds a new one itself once the label
    // is created.
    hotkey_ = fxmnemonickey(text);
    hotoff_ = fxmnemonicpos(text);
    setFlags(FLAG_ENABLED | FLAG_RECALC);
}

FXLabel::~FXLabel() = default;

FXWordLayout* FXLabel::words() {
    // Built on first use and dropped by setFont and by captions that stay on one line, so callers
    // should ask for it anew and not keep the pointer.
    if (wordLayout_ == nullptr) {
        wordLayout_ = std::make_unique<FXWordLayout>(getApp(), font_);
        wordLayout_->setText(label_);
    }
    return wordLayout_.get();
}

void FXLabel::setCaption(const FXString& caption) {
    label_ = caption;
    shown_ = caption;
    // A line break forces the word layout whatever the style, since the single line path draws one
    // line. setTextStyle and load pass label_ itself as the caption, so label_ must not be changed
    // here before the caption has been read.
    if ((textStyle_ & (TEXT_NO_WRAP | TEXT_ELLIPSIS)) != 0 && caption.find(u'\n') < 0) {
        wordLayout_.reset();
        labelState_ &= ~LABEL_USE_WORD_LAYOUT;
        return;
    }
    labelState_ |= LABEL_USE_WORD_LAYOUT;
    if (wordLayout_ != nullptr) {
        wordLayout_->setText(caption);
    }
}

void FXLabel::setText(const FXString& text) {
    const FXString caption = Caption(text);
    if (caption == label_) {
        return;
    }
    // The hot key follows the text also before creation, so that its underline is where the
    // caption's marked character is.
    if (isCreated() && hotkey_ != 0) {
        // The old key has to go before hotkey_ is overwritten, as nothing else remembers which key
        // was added.
        removeHotKey(hotkey_);
    }
    hotkey_ = fxmnemonickey(text);
    hotoff_ = fxmnemonicpos(text);
    if (isCreated() && hotkey_ != 0) {
        addHotKey(hotkey_);
    }
    setCaption(caption);
    recalc();
    update();
}

void FXLabel::setTextStyle(uint32_t style) {
    if (style == textStyle_) {
        return;
    }
    if (((style ^ textStyle_) & TEXT_ELLIPSIS) != 0) {
        recalc();
    }
    textStyle_ = style;
    // Run again for the same caption because the new style can switch between word layout and
    // single line; textStyle_ must be stored first, as setCaption reads it.
    setCaption(label_);
}

void FXLabel::setFont(FXFont* font) {
    if (font != nullptr && font != font_) {
        wordLayout_.reset();  // it measures with the old font
    }
    replaceFont(font_, font);
}

void FXLabel::setIcon(FXIcon* icon) {
    if (icon == icon_) {
        return;
    }
    icon_ = icon;
    // Before creation the icon is left alone, because create makes it together with the font.
    if (isCreated() && icon_ != nullptr) {
        icon_->create();
    }
    recalc();
    update();
}

void FXLabel::setTextColor(const FXResourceRef& color) {
    if (color.value() == textColor_.value()) {
        return;
    }
    textColor_ = color;
    update();
}

void FXLabel::setJustify(uint32_t justify) {
    restyle(JUSTIFY_MASK, justify, false);
}

void FXLabel::setIconPosition(uint32_t position) {
    restyle(ICON_MASK, position, true);
}

void FXLabel::setTipText(const FXString& text) {
    tip_ = text;
    clearFlags(FLAG_TIP);
}

void FXLabel::setHelpText(const FXString& text) {
    help_ = text;
    clearFlags(FLAG_HELP);
}

void FXLabel::create() {
    if (hotkey_ != 0) {
        addHotKey(hotkey_);
    }
    FXFrame::create();
    fxcreateparts(font_, icon_);
}

void FXLabel::destroy() {
    // The hot key is added by create, so only a created label has one to remove.
    if (hotkey_ != 0 && isCreated()) {
        removeHotKey(hotkey_);
    }
    FXFrame::destroy();
}

void FXLabel::detach() {
    FXFrame::detach();
    fxdetachparts(font_, icon_);
}

void FXLabel::enable() {
    fxrepaintenabled<FXFrame>(this, true);
}

void FXLabel::disable() {
    fxrepaintenabled<FXFrame>(this, false);
}

void FXLabel::resize(int32_t w, int32_t h) {
    // A plain move leaves the placement valid, because the icon and text positions count from the
    // label's own corner; only a new size asks for a new one.
    if (w != getWidth() || h != getHeight()) {
        setFlags(FLAG_RECALC);
    }
    FXFrame::resize(w, h);
}

void FXLabel::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w != getWidth() || h != getHeight()) {
        setFlags(FLAG_RECALC);
    }
    FXFrame::position(x, y, w, h);
}

void FXLabel::recalc() {
    FXFrame::recalc();
    setFlags(FLAG_RECALC);
}

void FXLabel::layout() {
    FXFrame::layout();
    computeLabelSize(getWidth());
    clearFlags(FLAG_DIRTY);
}

int32_t FXLabel::getIconWidth() {
    return icon_ != nullptr ? icon_->getWidth() : 0;
}

int32_t FXLabel::getIconHeight() {
    return icon_ != nullptr ? icon_->getHeight() : 0;
}

int32_t FXLabel::getIndicatorWidth() {
    return getIconWidth();
}

int32_t FXLabel::getMaxTextWidth() {
    // The largest int32_t, so with this value the limit in widthWith cuts nothing off.
    return 2147483647;
}

int32_t FXLabel::getMaxTextHeight() {
    return 2147483647;
}

int32_t FXLabel::getTextAreaWidth(int32_t width) {
    // A negative width stands for the present one. For a width of 100 with paddings of 2, a border
    // of 1 and a 16 wide icon beside the text, the area is 100 - 4 - 2 - 20 = 74. A narrow label
    // can give a negative area.
    if (width < 0) {
        width = getWidth();
    }
    int32_t area = width - padleft_ - padright_ - 2 * border_;
    const int32_t iw = getIconWidth();
    if ((getOptions() & (ICON_AFTER_TEXT | ICON_BEFORE_TEXT)) != 0 && iw != 0) {
        area -= iw + 4;
    }
    return area;
}

int32_t FXLabel::widthWith(bool widestWord) {
    int32_t tw = 0;
    if (!label_.empty()) {
        if ((labelState_ & LABEL_USE_WORD_LAYOUT) != 0) {
            tw = widestWord ? words()->getMaxWordWidth() : words()->getMaxWidth();
        } else {
            tw = font_->getTextWidth(label_);
        }
    }
    const int32_t iw = getIconWidth();
    // The gap is there only between two things that both take room. Icon 16 and text 40 side by
    // side need 16 + 40 + 4 = 60; stacked or overlaid they need the wider of the two, 40.
    const int32_t gap = tw != 0 && iw != 0 ? 4 : 0;
    const int32_t inner = (getOptions() & (ICON_AFTER_TEXT | ICON_BEFORE_TEXT)) != 0
                              ? iw + tw + gap
                              : std::max(iw, tw);
    return std::min(getMaxTextWidth(), inner + padleft_ + padright_ + 2 * border_);
}

int32_t FXLabel::getDefaultWidth() {
    return widthWith(false);
}

int32_t FXLabel::getWidthForHeight(int32_t) {
    // The height plays no part. Wrapped text answers with its widest word, the least width that
    // needs no break inside a word; single line text still asks for its full width.
    return widthWith(true);
}

int32_t FXLabel::getHeightForWidth(int32_t width) {
    int32_t th = 0;
    if (!label_.empty()) {
        if ((labelState_ & LABEL_USE_WORD_LAYOUT) != 0) {
            const int32_t area = getTextAreaWidth(width);
            FXWordLayout* layout = words();
            // Wrapping is measured only where the longest line does not fit; otherwise the
            // caption's own line breaks settle the height.
            th = area < layout->getMaxWidth() ? layout->getHeightForWidth(area)
                                              : layout->getNaturalHeight();
        } else {
            th = font_->getFontHeight();
        }
    }
    const int32_t ih = getIconHeight();
    const int32_t inner =
        (getOptions() & (ICON_ABOVE_TEXT | ICON_BELOW_TEXT)) != 0 ? ih + th : std::max(ih, th);
    return inner + padtop_ + padbottom_ + 2 * border_;
}

int32_t FXLabel::getDefaultHeight(int32_t width) {
    return getHeightForWidth(width);
}

void FXLabel::layoutText(int32_t width) {
    int32_t area = getTextAreaWidth(width);
    if ((labelState_ & LABEL_USE_WORD_LAYOUT) != 0) {
        FXWordLayout* layout = words();
        layout->layout(area);
        // The block is as wide as the laid out lines need, not as wide as the area;
        // computeLabelSize places the block, and the loop below places each line within it.
        tw_ = static_cast<int16_t>(layout->getWidth());
        th_ = static_cast<int16_t>(layout->lines().size() * font_->getFontHeight());
        for (FXWordLayout::Line& line : layout->lines()) {
            // The right bit is tested first and wins if both are set. In a block 80 wide, a line
            // of 50 starts at 30 when right justified, at 0 when left justified and at 15 when
            // centred.
            if ((getOptions() & JUSTIFY_RIGHT) != 0) {
                line.x = tw_ - line.width;
            } else if ((getOptions() & JUSTIFY_LEFT) != 0) {
                line.x = 0;
            } else {
                line.x = line.width < tw_ ? (tw_ - line.width) / 2 : 0;
            }
        }
        return;
    }
    shown_ = label_;
    int32_t width1 = font_->getTextWidth(shown_);
    if (width1 > area && (textStyle_ & TEXT_PATH_ELLIPSIS) != 0) {
        // width1 is updated through the reference, so the test below judges the shortened path and
        // not the whole caption.
        shown_ = fxshortenPath(label_, font_, area, width1);
    }
    if (width1 <= area) {
        visibleLength_ = shown_.length();
        labelState_ &= ~LABEL_ELLIPSIS_SHOWN;
        tw_ = static_cast<int16_t>(width1);
    } else {
        const bool dots = (textStyle_ & TEXT_ELLIPSIS) != 0;
        const int32_t dotsWidth = font_->getTextWidth(kDots, 3);
        if (dots) {
            area -= dotsWidth;
        }
        int32_t lo = 0;
        int32_t hi = shown_.length();
        // Finds the longest prefix narrower than the area. With 10 pixels a character, ten
        // characters, an area of 60 and dots of 15, the limit is 45: mid runs 5, 2, 3, 4 and lo
        // ends at 4, so tw_ becomes 40 + 15 = 55. If not even one character fits, lo stays 0.
        while (hi > lo) {
            // Rounding up keeps the search moving: with lo 3 and hi 4, rounding down would give
            // mid 3 again and never end.
            const int32_t mid = (lo + hi + 1) / 2;
            if (Width(font_, shown_, 0, mid) >= area) {
                hi = mid - 1;
            } else {
                lo = mid;
            }
        }
        visibleLength_ = lo;
        tw_ = static_cast<int16_t>(Width(font_, shown_, 0, lo));
        if (dots) {
            tw_ = static_cast<int16_t>(tw_ + dotsWidth);
            labelState_ |= LABEL_ELLIPSIS_SHOWN;
        } else {
            labelState_ &= ~LABEL_ELLIPSIS_SHOWN;
        }
    }
    th_ = static_cast<int16_t>(font_->getFontHeight());
}

namespace {

// One axis of the placement: the icon's and the text's start between the near edge `lo` and the
// far edge `hi`, by the justification bits and where the icon stands.
void Place(bool nearSide, bool farSide, bool before, bool after, int32_t lo, int32_t hi, int32_t is,
           int32_t ts, int32_t gap, int16_t& icon, int16_t& text) {
    int32_t i = 0;
    int32_t t = 0;
    // Both bits push icon and text to opposite edges and ignore the gap. Where the icon is neither
    // before nor after the text on this axis, the two are placed independently and may overlap
    // here; the other axis can keep them apart.
    if (nearSide && farSide) {
        if (before) {
            i = lo;
            t = hi - ts;
        } else if (after) {
            t = lo;
            i = hi - is;
        } else {
            i = t = lo;
        }
    } else if (nearSide) {
        if (before) {
            i = lo;
            t = lo + is + gap;
        } else if (after) {
            t = lo;
            i = lo + ts + gap;
        } else {
            i = t = lo;
        }
    } else if (farSide) {
        if (before) {
            t = hi - ts;
            i = t - is - gap;
        } else if (after) {
            i = hi - is;
            t = i - ts - gap;
        } else {
            i = hi - is;
            t = hi - ts;
        }
    } else if (before) {
        // Centres icon, gap and text as one group. From 3 to 103 with icon 16, text 40 and gap 4,
        // the spare room is 40, so the icon starts at 23 and the text at 43.
        i = lo + (hi - lo - ts - is - gap) / 2;
        t = i + is + gap;
    } else if (after) {
        t = lo + (hi - lo - ts - is - gap) / 2;
        i = t + ts + gap;
    } else {
        i = lo + (hi - lo - is) / 2;
        t = lo + (hi - lo - ts) / 2;
    }
    icon = static_cast<int16_t>(i);
    text = static_cast<int16_t>(t);
}

}  // namespace

void fxplaceLabelAxis(bool nearSide, bool farSide, bool before, bool after, int32_t lo, int32_t hi,
                      int32_t iconSize, int32_t textSize, int32_t gap, int16_t& icon,
                      int16_t& text) {
    Place(nearSide, farSide, before, after, lo, hi, iconSize, textSize, gap, icon, text);
}

void FXLabel::computeLabelSize(int32_t width) {
    if (label_.empty()) {
        tx_ = ty_ = tw_ = th_ = 0;
        visibleLength_ = 0;
    } else {
        // Must run before the gap and the placement, which read the tw_ and th_ it sets.
        layoutText(width);
    }
    iw_ = static_cast<int16_t>(getIconWidth());
    ih_ = static_cast<int16_t>(getIconHeight());
    const uint32_t o = getOptions();
    const int32_t gap = tw_ != 0 && iw_ != 0 ? 4 : 0;
    Place((o & JUSTIFY_LEFT) != 0, (o & JUSTIFY_RIGHT) != 0, (o & ICON_BEFORE_TEXT) != 0,
          (o & ICON_AFTER_TEXT) != 0, padleft_ + border_, getWidth() - padright_ - border_, iw_,
          tw_, gap, ix_, tx_);
    // The vertical axis has no gap, in step with getHeightForWidth, which adds the icon and text
    // heights without one.
    Place((o & JUSTIFY_TOP) != 0, (o & JUSTIFY_BOTTOM) != 0, (o & ICON_ABOVE_TEXT) != 0,
          (o & ICON_BELOW_TEXT) != 0, padtop_ + border_, getHeight() - padbottom_ - border_, ih_,
          th_, 0, iy_, ty_);
    clearFlags(FLAG_RECALC);
}

void FXLabel::drawLabel(FXDC* dc, const FXRectangle& rectangle, bool transparent) {
    const int32_t ascent = font_->getFontAscent();
    const int32_t height = font_->getFontHeight();
    const auto text = [&](int32_t x, int32_t baseline, const char16_t* units, int32_t count) {
        // drawText leaves the background as it is, while drawImageText fills it behind the
        // characters.
        if (transparent) {
            dc->drawText(x, baseline, units, static_cast<uint32_t>(count));
        } else {
            dc->drawImageText(x, baseline, units, static_cast<uint32_t>(count));
        }
    };
    // Fills the parts of the text block beside a short line. drawDefault takes the whole block out
    // of the area it clears, so these parts would otherwise keep their old pixels.
    const auto gap = [&](int32_t x, int32_t y, int32_t w) {
        const FXColor foreground = dc->getForeground();
        dc->setForeground(dc->getBackground());
        dc->fillRectangle(x, y, w, height);
        dc->setForeground(foreground);
    };
    if ((labelState_ & LABEL_USE_WORD_LAYOUT) != 0 && wordLayout_ != nullptr) {
        const int32_t bottom = rectangle.y + rectangle.h;
        int32_t top = ty_;
        for (const FXWordLayout::Line& line : wordLayout_->lines()) {
            const int32_t baseline = top + ascent;
            // The ascent stands on both sides, so this stops at the first line whose top is at or
            // below the rectangle's lower edge.
            if (baseline >= bottom + ascent) {
                break;
            }
            if (!transparent && line.x > 0) {
                gap(tx_, top, line.x);
            }
            const int32_t x = tx_ + line.x;
            text(x, baseline, label_.text() + line.start, line.end - line.start);
            if (!transparent && line.x + line.width < tw_) {
                gap(x + line.width, top, tw_ - line.x - line.width);
            }
            if ((labelState_ & LABEL_HOVER_UNDERLINE) != 0) {
                dc->drawLine(x, baseline + 1, x + line.width - 1, baseline + 1);
            } else if (hotoff_ >= line.start && hotoff_ < line.end) {
                // Measured from the line's start to just before and just after the marked
                // character. At 10 pixels a character, with x 5 and the mark third in the line,
                // the underline runs from 25 to 34; the 1 taken off keeps it within the character.
                const int32_t ux1 = x + Width(font_, label_, line.start, hotoff_ - line.start);
                const int32_t ux2 =
                    x + Width(font_, label_, line.start, hotoff_ + 1 - line.start) - 1;
                dc->drawLine(ux1, baseline + 1, ux2, baseline + 1);
            }
            top += height;
        }
        return;
    }
    const int32_t baseline = ty_ + ascent;
    text(tx_, baseline, shown_.text(), visibleLength_);
    if ((labelState_ & LABEL_ELLIPSIS_SHOWN) != 0) {
        // tw_ includes the dots, so this puts them straight after the last visible character.
        text(tx_ + tw_ - font_->getTextWidth(kDots, 3), baseline, kDots, 3);
    }
    if ((labelState_ & LABEL_HOVER_UNDERLINE) != 0) {
        // hotoff_ counts in label_, so a path shortened to a different string gets no underline,
        // and neither does a marked character that was cut off.
        dc->drawLine(tx_, baseline + 1, tx_ + tw_, baseline + 1);
    } else if (hotoff_ >= 0 && hotoff_ < visibleLength_ && shown_ == label_) {
        const int32_t ux1 = tx_ + Width(font_, shown_, 0, hotoff_);
        const int32_t ux2 = tx_ + Width(font_, shown_, 0, hotoff_ + 1) - 1;
        dc->drawLine(ux1, baseline + 1, ux2, baseline + 1);
    }
}

void FXLabel::drawIconAt(FXDC* dc, int32_t x, int32_t y, bool enabled, bool shaded) {
    if (icon_ == nullptr) {
        return;
    }
    const uint32_t options = icon_->getOptions();
    // The option is changed on the icon itself, so it is put back after drawing; other users of
    // the same icon must not see the change.
    icon_->setOptions(isWindowless() ? options & ~IMAGE_OPAQUE_BLEND
                                     : options | IMAGE_OPAQUE_BLEND);
    if (!enabled) {
        dc->drawIconSunken(icon_, x, y);
    } else if (shaded) {
        dc->drawIconShaded(icon_, x, y);
    } else {
        dc->drawIcon(icon_, x, y);
    }
    icon_->setOptions(options);
}

void FXLabel::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    // Starts as the whole repaint rectangle and loses the icon's and the text's boxes, so that the
    // fill at the end does not paint over them.
    FXRegion rest(rectangle);
    dc->setForeground(getTextColor());
    dc->setBackground(getBackColor());
    if (icon_ != nullptr) {
        drawIconAt(dc, ix_, iy_, isEnabled(), false);
        rest -= FXRegion(ix_, iy_, iw_, ih_);
    }
    if (!label_.empty()) {
        dc->setBackground(getBackColor());
        dc->setTextFont(font_);
        if (isEnabled()) {
            dc->setForeground(getTextColor());
            drawLabel(dc, rectangle, isWindowless());
        } else {
            dc->setForeground(getHiliteColor());
            drawLabel(dc, rectangle, isWindowless());
            dc->setForeground(getShadowColor());
            drawLabel(dc, rectangle, true);
        }
        rest -= FXRegion(tx_, ty_, tw_, th_);
    }
    if (!isWindowless()) {
        // The rest of the repaint rectangle in the back colour, inside the present clip.
        FXRegion clip;
        dc->getClipRegion(clip);
        dc->setForeground(getBackColor());
        // The intersection keeps the fill inside the clip the caller had set. That clip has to
        // return before the frame is drawn, or the frame would be cut to the leftover region.
        dc->setClipRegion(rest * clip);
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
        dc->setClipRegion(clip);
    }
    dc->setForeground(getTextColor());
    drawFrame(dc, 0, 0, getWidth(), getHeight());
}

int32_t FXLabel::onHotKeyPress(FXObject*, FXSelector, void*) {
    FXWindow* window = getNext();
    // Goes down through first children until it meets a window that is no composite or has no
    // children. The search then walks along that level only and does not climb back up.
    while (window != nullptr && window->isComposite() && window->getFirst() != nullptr) {
        window = window->getFirst();
    }
    for (; window != nullptr; window = window->getNext()) {
        if (window->isEnabled() && window->canFocus()) {
            window->handle(this, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
            break;
        }
    }
    return 1;
}

int32_t FXLabel::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXLabel::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    // Takes the same form as setText: only the caption and the hot key are read, and tip and help
    // stay. The argument must point to an FXString.
    setText(*static_cast<FXString*>(argument));
    return 1;
}

int32_t FXLabel::onCmdGetStringValue(FXObject*, FXSelector, void* argument) {
    *static_cast<FXString*>(argument) = label_;
    return 1;
}

int32_t FXLabel::onQueryTip(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, tip_, FLAG_TIP);
}

int32_t FXLabel::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, help_, FLAG_HELP);
}

void FXLabel::save(FXStream& store) const {
    FXFrame::save(store);
    // load reads in this same order, so a field added here needs its place there too.
    store << label_;
    store.saveObject(icon_);
    store.saveObject(font_);
    store << hotkey_ << hotoff_ << textColor_ << tip_ << help_;
}

void FXLabel::load(FXStream& store) {
    FXFrame::load(store);
    label_.clear();
    tip_.clear();
    help_.clear();
    store >> label_;
    fxloadobject(store, icon_);
    font_ = fxloadfont(store, getApp());
    store >> hotkey_ >> hotoff_ >> textColor_ >> tip_ >> help_;
    // Rebuilds what is not in the stream: shown_, the choice of word layout and the text of a word
    // layout that already exists.
    setCaption(label_);
}

void FXLabel::drawIndicatorCaption(FXDC* dc, const FXRectangle& rectangle, int32_t engrave) {
    if (label_.empty()) {
        return;
    }
    dc->setTextFont(font_);
    if (isEnabled()) {
        dc->setForeground(getTextColor());
        drawLabel(dc, rectangle, true);
        if (hasFocus()) {
            // One pixel outside the text on each side, hence 2 more in width and height.
            dc->drawFocusRectangle(tx_ - 1, ty_ - 1, tw_ + 2, th_ + 2);
        }
        return;
    }
    dc->setForeground(getHiliteColor());
    // drawLabel takes its place from tx_ and ty_, so they are shifted for the highlight copy and
    // must be back before the shadow copy. With `engrave` 1 the highlight lies one pixel right of
    // and below the shadow, which is drawn over it.
    tx_ += engrave;
    ty_ += engrave;
    drawLabel(dc, rectangle, true);
    tx_ -= engrave;
    ty_ -= engrave;
    dc->setForeground(getShadowColor());
    drawLabel(dc, rectangle, true);
}
