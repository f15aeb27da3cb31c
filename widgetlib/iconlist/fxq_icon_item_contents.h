// The contents of one icon-list cell: plain text wrapped into lines and cut with "..."
// (FXQIconItemTextSimple), rich text laid out by a page layout (FXQIconItemFormatted), or a
// progress cell that fills its rectangle (FXQIconItemProgress). The item asks its contents for
// sizes, lets them lay out for a width and has them draw into its text rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/text/fx_string.h"

class FXDC;
class FXFont;
class FXQTextLayout;
class FXWindow;

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

class FXQIconItemText {
public:
    FXQIconItemText() = default;
    virtual ~FXQIconItemText();
    FXQIconItemText(const FXQIconItemText&) = delete;
    FXQIconItemText& operator=(const FXQIconItemText&) = delete;

    virtual void setText(const FXString& text) = 0;
    virtual FXString getText() const = 0;
    // The height the content takes at a width; plain contents do not depend on the width.
    virtual int32_t getHeightForWidth(FXFont* font, int32_t width);
    virtual int32_t getHeight(FXFont* font) = 0;
    // The natural width: the whole content on one line.
    virtual int32_t getWidth(FXFont* font) = 0;
    virtual void draw(FXDC* dc, FXFont* font, const FXRectangle& rect, bool focused,
                      bool transparent, bool hot, int32_t viewStyle) = 0;
    // Lays out for the width with at most `lineLimit` lines; with `stop` the layout ends at the
    // first cut line. Answers the width used.
    virtual int32_t layout(FXFont* font, int32_t width, int32_t lineLimit, bool stop) = 0;
    virtual bool isEmpty() const = 0;
    virtual int32_t getLineCount() const = 0;
    virtual void create() = 0;
    virtual bool isFormatted() const = 0;
};

// Bits of FXQIconItemTextSimple's flag word.
inline constexpr uint32_t ICONTEXT_TRUNCATED = 0x1;  // the last line ends in "..."
inline constexpr uint32_t ICONTEXT_LAID_OUT = 0x2;

class FXQIconItemTextSimple : public FXQIconItemText {
public:
    // One laid-out line: UTF-16 indexes [start, end) of the text and its width in pixels.
    struct Line {
        int32_t start = 0;
        int32_t end = 0;
        int32_t width = 0;
        friend bool operator==(const Line&, const Line&) = default;
    };

    FXQIconItemTextSimple() = default;
    ~FXQIconItemTextSimple() override;

    void setText(const FXString& text) override { this->text = text; }
    FXString getText() const override { return text; }
    int32_t getHeight(FXFont* font) override;
    int32_t getWidth(FXFont* font) override;
    void draw(FXDC* dc, FXFont* font, const FXRectangle& rect, bool focused, bool transparent,
              bool hot, int32_t viewStyle) override;
    int32_t layout(FXFont* font, int32_t width, int32_t lineLimit, bool stop) override;
    bool isEmpty() const override { return text.empty(); }
    int32_t getLineCount() const override { return static_cast<int32_t>(lines.size()); }
    void create() override {}
    bool isFormatted() const override { return false; }

    const std::vector<Line>& getLines() const { return lines; }
    uint32_t getTextFlags() const { return flags; }
    bool isTruncated() const { return (flags & ICONTEXT_TRUNCATED) != 0; }

    // The line-break iterator used by layout; the application's when none is set. Null
    // lays every paragraph out as one candidate.
    void setBreakIterator(icu::BreakIterator* breaks) {
        breaks_ = breaks;
        ownBreaks_ = true;
    }

protected:
    std::vector<Line> lines;
    FXString text;
    uint32_t flags = 0;

private:
    icu::BreakIterator* lineBreaks() const;

    icu::BreakIterator* breaks_ = nullptr;
    bool ownBreaks_ = false;
};

// A progress cell: the rectangle filled black. Measured as its text with 20 pixels more.
class FXQIconItemProgress : public FXQIconItemTextSimple {
public:
    int32_t getWidth(FXFont* font) override;
    void draw(FXDC* dc, FXFont* font, const FXRectangle& rect, bool focused, bool transparent,
              bool hot, int32_t viewStyle) override;
    int32_t layout(FXFont* font, int32_t width, int32_t lineLimit, bool stop) override;
};

// Rich text of the page markup in a layout of its own, owned by the window it is given.
class FXQIconItemFormatted : public FXQIconItemText {
public:
    explicit FXQIconItemFormatted(FXWindow* owner);
    // Over a layout made elsewhere (tests measure with a font of fixed advance).
    explicit FXQIconItemFormatted(std::shared_ptr<FXQTextLayout> layout);
    ~FXQIconItemFormatted() override;

    // The text is markup: a caller that shows outside text quotes it first
    // (FXQTextLayout::literal).
    void setText(const FXString& markup) override;
    // The markup is not kept: always empty.
    FXString getText() const override { return FXString(); }
    int32_t getHeightForWidth(FXFont* font, int32_t width) override;
    int32_t getHeight(FXFont* font) override;
    int32_t getWidth(FXFont* font) override;
    void draw(FXDC* dc, FXFont* font, const FXRectangle& rect, bool focused, bool transparent,
              bool hot, int32_t viewStyle) override;
    int32_t layout(FXFont* font, int32_t width, int32_t lineLimit, bool stop) override;
    bool isEmpty() const override;
    int32_t getLineCount() const override;
    void create() override;
    bool isFormatted() const override { return true; }

    FXQTextLayout* getLayout() const { return layout_.get(); }

private:
    std::shared_ptr<FXQTextLayout> layout_;
};

// The single-line fit of a text into a width, with "..." when it does not fit whole: the
// number of UTF-16 units kept and their width. A cut never ends between the two halves of a
// surrogate pair.
struct FXQTextFit {
    int32_t count = 0;
    int32_t width = 0;
    bool cut = false;
};
FXQTextFit fxqFitSingleLine(FXFont* font, const FXString& text, int32_t fullWidth,
                            int32_t available);
// The longest prefix of text[start, end) narrower than `limit` (as wide or wider lowers the
// bound), found by bisection over whole code points: its end index and width.
std::pair<int32_t, int32_t> fxqLongestPrefix(FXFont* font, const FXString& text, int32_t start,
                                             int32_t end, int32_t limit);
