/*
 * Cuts a caption into measured segments and packs them into lines. setText stores the text, cuts
 * it and measures the pieces; layout then fills lines_ from them, and align only moves the lines
 * layout left, so the calls go in that order. setText leaves lines_ alone, so getWidth and
 * getHeight still answer for the earlier text until layout runs again.
 */
#include "toolkit/layout/fx_word_layout.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"

int32_t FXWordLayout::getNaturalHeight() const {
    return paragraphs_ * font_->getFontHeight();
}

// Runs the real layout and then puts the saved lines back, so offsets set by align survive the
// question too.
int32_t FXWordLayout::getHeightForWidth(int32_t width) {
    const std::vector<Line> kept = lines_;
    layout(width);
    const int32_t height = getHeight();
    lines_ = kept;
    return height;
}

int32_t FXWordLayout::getWidth() const {
    int32_t widest = 0;
    for (const Line& line : lines_) {
        widest = std::max(widest, line.width);
    }
    return widest;
}

int32_t FXWordLayout::getHeight() const {
    return static_cast<int32_t>(lines_.size()) * font_->getFontHeight();
}

void FXWordLayout::setText(const FXString& text) {
    text_ = text;
    segments_.clear();
    paragraphs_ = 1;
    const char16_t* units = text_.text();
    const int32_t length = text_.length();
    // A boundary [b, a): ends in a blank, or in a line feed that closes a paragraph.
    const auto add = [&](int32_t b, int32_t a) {
        Segment segment{b, a, 0, 0, 0};
        if (a > b && units[a - 1] == u' ') {
            segment.flags |= SEGMENT_SPACE;
        } else if (a > b && units[a - 1] == u'\n') {
            // The boundary lies after the line feed, so the end steps back over it: in "ab cd\n"
            // the piece [3, 6) becomes [3, 5), and paragraphs_ goes to 2.
            segment.end = a - 1;
            segment.flags |= SEGMENT_HARD_BREAK;
            ++paragraphs_;
        }
        segments_.push_back(segment);
    };
    icu::BreakIterator* breaks = app_ != nullptr ? app_->getLineBreakIterator() : nullptr;
    if (breaks != nullptr) {
        icu::UnicodeString copy(units, length);
        breaks->setText(copy);
        int32_t previous = 0;
        // An empty caption gives no boundary after 0 and so no segment; requiring next to grow
        // keeps the loop from running on the spot.
        for (int32_t next = breaks->following(0);
             next != icu::BreakIterator::DONE && next > previous;
             next = breaks->following(previous)) {
            add(previous, next);
            previous = next;
        }
    } else {
        // No iterator: one segment per paragraph, so the indexes never reach past this text.
        int32_t start = 0;
        for (int32_t i = 0; i < length; ++i) {
            if (units[i] == u'\n') {
                add(start, i + 1);
                start = i + 1;
            }
        }
        if (start < length) {
            add(start, length);
        }
    }
    measure();
}

void FXWordLayout::measure() {
    maxParagraph_ = 0;
    maxSegment_ = 0;
    const char16_t* units = text_.text();
    int32_t paragraph = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        Segment& s = segments_[i];
        s.width = font_->getTextWidth(units + s.start, static_cast<uint32_t>(s.end - s.start));
        int32_t bare = s.end;
        while (bare > s.start && units[bare - 1] == u' ') {
            --bare;
        }
        // The blanks' width is the difference of two measurements, so width less trailing is
        // exactly the width of the bare text.
        s.trailing = bare == s.end
                         ? 0
                         : s.width - font_->getTextWidth(units + s.start,
                                                         static_cast<uint32_t>(bare - s.start));
        maxSegment_ = std::max(maxSegment_, s.width);
        paragraph += s.width;
        if ((s.flags & SEGMENT_HARD_BREAK) != 0 || i + 1 == segments_.size()) {
            maxParagraph_ = std::max(maxParagraph_, paragraph);
            paragraph = 0;
        }
    }
}

void FXWordLayout::layout(int32_t width) {
    lines_.clear();
    if (segments_.empty()) {
        return;
    }
    Line line{segments_[0].start, segments_[0].start, 0, 0};
    bool open = false;  // the line holds at least one segment
    int32_t trailing = 0;
    const auto finish = [&]() {
        // Only the blanks of the line's last segment come off. With segments 30 wide (5 of it
        // blank) and 20, a width of 40 closes the first line at 25 and starts the second with 20.
        line.width -= trailing;
        lines_.push_back(line);
        open = false;
    };
    for (const Segment& s : segments_) {
        // Asking for an open line first keeps a too wide segment from leaving an empty line before
        // it.
        if (open && line.width + s.width > width) {
            finish();
        }
        if (!open) {
            line = Line{s.start, s.end, 0, 0};
            open = true;
        }
        line.width += s.width;
        line.end = s.end;
        trailing = s.trailing;
        if ((s.flags & SEGMENT_HARD_BREAK) != 0) {
            finish();
        }
    }
    if (open) {
        finish();
    } else if ((segments_.back().flags & SEGMENT_HARD_BREAK) != 0) {
        // The paragraph after a final line feed: an empty last line, stored once.
        lines_.push_back(Line{text_.length(), text_.length(), 0, 0});
    }
}

void FXWordLayout::align(int32_t width, int32_t mode) {
    for (Line& line : lines_) {
        if (mode == 1) {
            // A line wider than `width` gets a negative offset and sticks out on both sides.
            line.x = (width - line.width) / 2;
        } else if (mode == 2) {
            line.x = width - line.width;
        } else {
            line.x = 0;
        }
    }
}
