// FXWordLayout: breaks a label's caption into lines at the boundaries of the application's line
// break iterator and measures them with the label's font. Segments run from one boundary to the
// next; a segment ending in a line feed is a hard break (the line feed itself is no part of it).
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/text/fx_string.h"

class FXApp;
class FXFont;

class FXWordLayout {
public:
    static constexpr uint32_t SEGMENT_HARD_BREAK = 0x1;
    static constexpr uint32_t SEGMENT_SPACE = 0x8;

    struct Segment {
        int32_t start = 0;
        int32_t end = 0;  // exclusive
        int32_t width = 0;
        int32_t trailing = 0;  // width of the blanks it ends with
        uint32_t flags = 0;
    };
    struct Line {
        int32_t start = 0;
        int32_t end = 0;
        int32_t width = 0;
        int32_t x = 0;  // offset from the text block's left edge
    };

    FXWordLayout(FXApp* app, FXFont* font) : app_(app), font_(font) {}
    virtual ~FXWordLayout() = default;
    FXWordLayout(const FXWordLayout&) = delete;
    FXWordLayout& operator=(const FXWordLayout&) = delete;

    // The widest paragraph, the widest segment.
    virtual int32_t getMaxWidth() const { return maxParagraph_; }
    virtual int32_t getMaxWordWidth() const { return maxSegment_; }
    // Paragraphs x font height.
    virtual int32_t getNaturalHeight() const;
    // Lines x font height when laid out for the width; the present lines stay.
    virtual int32_t getHeightForWidth(int32_t width);

    // New segments (from the iterator, or without one a segment per paragraph), measured.
    void setText(const FXString& text);
    // Breaks the segments into lines of at most `width` pixels (a segment wider than that gets a
    // line of its own). A caption ending in a line feed ends with an empty line.
    void layout(int32_t width);
    // The widest line and lines x font height.
    int32_t getWidth() const;
    int32_t getHeight() const;
    // Every line's offset inside `width`: mode 1 centred, 2 right-aligned, otherwise 0.
    void align(int32_t width, int32_t mode);

    const std::vector<Segment>& segments() const { return segments_; }
    std::vector<Line>& lines() { return lines_; }
    const std::vector<Line>& lines() const { return lines_; }
    int32_t paragraphs() const { return paragraphs_; }

private:
    void measure();

    FXApp* app_;
    FXFont* font_;
    FXString text_;
    std::vector<Segment> segments_;
    std::vector<Line> lines_;
    int32_t paragraphs_ = 1;
    int32_t maxParagraph_ = 0;
    int32_t maxSegment_ = 0;
};
