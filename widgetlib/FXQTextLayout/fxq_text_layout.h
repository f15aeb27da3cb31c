// FXQTextLayout: one rich-text page. A page enters as a markup string (setText, the text road)
// or as an XML element tree (setContent, the element road); both dispatch every tag through the
// program-wide tag table to the format handlers (fxq_text_format.h), which change the current
// format state and open elements. The layout keeps the flat text ("\n" hard breaks, U+2028 soft
// breaks, U+F805 one primitive each), the element tree, the format in force from each position
// on, the primitives, the link and anchor regions, tooltips, style classes and element ids, and
// cuts the text into runs for the line layout.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/paint/fx_region.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"

class FXApp;
class FXDC;
class FXFont;
class FXIcon;
class FXWindow;
class FXQTextFormat;
class XmlNode;

// The layout's own characters.
inline constexpr char16_t kPageQuote = 0xF800;      // markup only: "<" and ">" between are text
inline constexpr char16_t kPagePrimitive = 0xF805;  // the place of one primitive
inline constexpr char16_t kPageSoftBreak = 0x2028;

// Result codes of the format handlers.
enum FXQTextResult : int32_t {
    kResultNone = 0,
    kResultLineBreak = 1,
    kResultTab = 2,
    kResultTableStart = 3,
    kResultRowStart = 4,
    kResultRowEnd = 5,
    kResultCellStart = 6,
    kResultCellEnd = 7,
    kResultTableEnd = 8,
    kResultObject = 9,
    kResultNoWrap = 10,
    kResultSwallowNewline = 11,
    kResultAnchorStart = 12,
    kResultAnchorEnd = 13,
    kResultInsertText = 14,
    kResultUnknown = 18,
};

class FXQTextLayout : public FXQVerbProcessor {
public:
    struct Block;
    struct Tooltip;

    // Flags of the format state.
    enum : uint32_t {
        kAlignH = 0x3,
        kAlignV = 0x30,
        kBold = 0x200,
        kItalic = 0x400,
        kUnderline = 0x800,
        kShadow = 0x1000,
        kActive = 0x2000,
        kIndent = 0x4000,
        kNoWrap = 0x8000,
        kFlatLink = 0x10000,
        kInRegion = 0x20000,
        kHasTooltip = 0x80000,
        kOpaqueState = 0x100000,
    };
    // Flags of a block.
    enum : uint32_t {
        kParagraph = 0x1,
        kTable = 0x2,
        kRow = 0x4,
        kCell = 0x8,
        kHtml = 0x20,
        kMarked = 0x10,  // active: the hovered or focused link
        kHoldsClasses = 0x40,
        kTableLike = 0x80,
        kDisabled = 0x100,
        kWidthPercent = 0x200,
        kHeightPercent = 0x400,
        kWidthFromSpan = 0x800,
        kHeightFromSpan = 0x1000,
        kPlaceholder = 0x2000,
        kUnitPoints = 0x4000,
        kUnitPixels = 0x8000,
        kUnitMask = 0xC000,
        kParentGradient = 0x10000,
        kVerticalGradient = 0x20000,
        kConstantX = 0x40000,
        kConstantY = 0x80000,
        kDivision = 0x100000,
        kOpaque = 0x200000,
        kHidden = 0x400000,
    };

    struct FormatState {
        uint32_t flags = 0;
        uint32_t savedFlags = 0;
        // Colours not given are the owned value 0.
        FXResourceRef textColor{0}, savedTextColor{0};
        FXResourceRef hoverTextColor{0}, savedHoverTextColor{0};
        FXResourceRef backColor{0}, savedBackColor{0};
        FXResourceRef hoverBackColor{0}, savedHoverBackColor{0};
        FXResourceRef gradientColor{0}, savedGradientColor{0};
        FXResourceRef hoverGradientColor{0}, savedHoverGradientColor{0};
        int32_t indent = 0;
        int32_t tabStop = 0;
        Tooltip* tooltip = nullptr;
        Tooltip* savedTooltip = nullptr;
        FXString verb;
        FXString savedVerb;
        FXString fontName;

        // Equal flags, colours (by their resolved values), indent, tab stop, tooltips and texts.
        bool operator==(const FormatState& other) const;
        // Every colour, the texts and the tooltips go; flags, indent and tab stop become 0.
        void clear();
    };

    struct BackImage {
        FXIcon* image = nullptr;
        FXIcon* hoverImage = nullptr;
        uint32_t placement = 0;
        int32_t x = 0, y = 0, w = 0, h = 0;
    };

    struct StyleClass {
        FormatState state;
        FXString baseClass;
        uint32_t mask = 0;
        BackImage backImage;
    };

    // A tooltip: bit 0 of the flags says the content is an element tree, else a text.
    struct Tooltip {
        uint32_t flags = 0;
        FXString text;
        std::unique_ptr<XmlNode> tree;
        Tooltip();
        ~Tooltip();
    };

    struct Block {
        int32_t id = 0;
        int32_t start = 0;
        int32_t end = 0;
        int32_t firstLine = 0, endLine = 0;
        int32_t firstRun = -1, endRun = -1;
        // Cached narrowest and widest widths; 0 while not measured.
        int32_t minWidth = 0;
        int32_t maxWidth = 0;
        int32_t extra = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t contentHeight = 0;
        uint8_t padding = 0;
        uint8_t spacing = 1;
        uint8_t colspan = 0;
        uint8_t rowspan = 0;
        uint32_t flags = 0;
        uint32_t alignment = 0;
        // Layout coordinates are 32-bit: a long page runs past 32767 pixels.
        int32_t x = 0, y = 0, w = 0, h = 0;
        std::unique_ptr<FormatState> format;
        // By value, in document order; a std::list, so that children keep their addresses.
        std::list<Block> children;
        Block* parent = nullptr;
        std::unique_ptr<BackImage> backImage;
        FXResourceRef backColor{0}, hoverBackColor{0}, gradientColor{0}, hoverGradientColor{0},
            textColor{0}, hoverTextColor{0};
    };

    // One word, blank stretch, tab, break or primitive of the text.
    struct Run {
        enum : uint16_t {
            kLineEnd = 0x1,
            kBlank = 0x2,
            kAtTab = 0x10,
            kObject = 0x800,
            kJoined = 0x1000,
        };
        int32_t start = 0;
        int32_t end = 0;
        int32_t x = 0;
        int32_t advance = 0;
        int32_t inkWidth = 0;
        int32_t height = 0;
        int32_t ascent = 0;
        uint16_t flags = 0;
    };

    struct Line {
        int32_t firstRun = 0;
        int32_t lastRun = 0;
        int32_t bottom = 0;
        int32_t height = 0;
        int32_t baseline = 0;
    };

    // Everything of a page that is not text, at one U+F805 marker. The kinds are made by the
    // picture, line, pad and control tags; this is their common interface with the base answers.
    class primitive {
    public:
        explicit primitive(FXQTextLayout* layout) : layout(layout) {}
        virtual ~primitive();
        primitive(const primitive&) = delete;
        primitive& operator=(const primitive&) = delete;

        virtual bool isVisible() const { return (flags & 0x4) != 0; }
        virtual bool isSelectable() const { return false; }
        virtual bool isMeasured() const { return true; }
        virtual void onEnter() {}
        virtual void onLeave() {}
        virtual void onPress() {}
        virtual void onRelease() {}
        virtual int32_t getWidth() const { return width; }
        virtual int32_t getHeight() const { return height; }
        virtual void setWidth(int32_t value) { width = value; }
        virtual void setHeight(int32_t value) { height = value; }
        virtual int32_t getX() const { return x; }
        virtual int32_t getY() const { return y; }
        virtual int32_t getMinWidth(bool force) const {
            return force || isVisible() ? getDefaultWidth() : 0;
        }
        virtual int32_t getMinHeight(bool force) const {
            return force || isVisible() ? getDefaultHeight() : 0;
        }
        virtual int32_t getDefaultWidth() const = 0;
        virtual int32_t getDefaultHeight() const = 0;
        virtual int32_t getMaxWidth() const { return getWidth(); }
        virtual int32_t getMaxHeight() const { return getHeight(); }
        virtual uint32_t getFlags() const { return flags; }
        virtual void setFlags(uint32_t value) { flags = value; }
        virtual void create() {}
        // Takes the primitive out of its layout's primitive map.
        virtual void detach();
        virtual void destroy() {}
        virtual void place(int32_t px, int32_t py, int32_t pw, int32_t ph) {
            x = px;
            y = py;
            width = pw;
            height = ph;
        }
        virtual bool needsOwnLine() const { return false; }
        virtual bool isTransparent() const = 0;
        virtual void paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) = 0;

        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        Block* block = nullptr;
        FXQTextLayout* layout;
        uint32_t flags = 0;
    };

    // A primitive answering every size question with its own width or height
    // (fxq_text_primitives.h).
    class simpleprimitive;

    // Region records of links and anchors, by text position.
    struct LinkRegion {
        int32_t start = 0;
        int32_t end = 0;
        int32_t firstBlock = -1;
        int32_t endBlock = -1;
        int32_t unused = 0;
        int32_t kind = 1;
    };
    struct AnchorRegion {
        int32_t start = 0;
        int32_t end = -1;
        int32_t unused[3] = {0, 0, 0};
        int32_t kind = 0;
        FXString name;
    };

    // The parse context of one tag.
    struct FormatContext {
        FXQTextLayout* layout = nullptr;
        FormatState* state = nullptr;
        FXString scratch;
        std::vector<FXString> tokens;
        int32_t count = 0;  // index of the last token
        Block** current = nullptr;
        int32_t position = 0;
        int32_t* currentAnchor = nullptr;
        int32_t* currentLink = nullptr;
        FXString insert;

        // The tag name (token 0).
        const FXString& name() const { return tokens[0]; }
    };

    FXQTextLayout(FXWindow* owner, uint32_t options = 0, FXApp* app = nullptr);
    ~FXQTextLayout() override;

    // The text road; always true.
    bool setText(const FXString& markup);
    // The element road; false when the root element's name has no handler.
    bool setContent(const XmlNode* element);
    void reset();
    void finish();

    Block* newBlock(Block* parent, int32_t start, uint32_t kind);
    Block* closeBlock(Block* block, int32_t position);
    void closeCurrent(FormatContext& context);
    const FormatState* effectiveFormat(const Block* block) const;
    static FXString getAttribute(const std::vector<FXString>& tokens, int32_t count,
                                 const char16_t* name, const FXString& def = FXString());
    virtual FXIcon* getImage(const FXString& name, bool strip);
    int32_t unitX(const Block* block);
    int32_t unitY(const Block* block);
    void shiftSnapshots(int32_t from, int32_t delta);
    void shiftPrimitives(int32_t from, int32_t delta);

    // The handler of a tag name, or null; without one, "<" name ">" joins the text.
    virtual FXQTextFormat* findFormat(const FXString& name);
    void buildElement(const XmlNode* element, FXQTextFormat* handler);
    // After a replacement: puts in or takes out the soft break before a primitive's marker at
    // `position`, as a page built whole has it there.
    void mendBreakBeforePrimitive(int32_t position);
    bool replaceElement(const FXString& id, const XmlNode* element);
    void defineTooltip(const XmlNode* element);
    // Applies a handler's code; true when the text road is to swallow a following newline.
    bool applyResult(int32_t code, FormatContext& context);

    int32_t lineBreak(int32_t position);
    int32_t softBreak(int32_t position);
    int32_t insertText(int32_t position, const FXString& text);
    int32_t addPrimitive(int32_t position, primitive* item);
    int32_t snapshotState(int32_t position, const FormatState& state);

    // Element tags: open a block and read its class, style and id.
    bool openElement(FormatContext& context, uint32_t kind);
    bool applyTableAttributes(FormatContext& context, uint32_t kind);
    void applyStyle(Block* block, const FXString& tag, const FXString& className);
    void applyStyleToState(FormatState& state, const FXString& tag, const FXString& className);
    void registerStyle(const FXString& tag, const FXString& className, const StyleClass& style);
    void registerId(const FXString& id, Block* block);
    Block* findBlock(const FXString& id) const;
    void setTooltip(const FXString& name, const FXString& text);
    // The named tooltip ("#" + name), or null.
    Tooltip* findTooltip(const FXString& key) const;
    Tooltip* newUnnamedTooltip(const FXString& text);
    void newLink(int32_t position);
    void newAnchor(int32_t position, const FXString& name);
    void closeAnchor(int32_t index, int32_t position);
    void closeLink(int32_t index, int32_t position);

    // The run-append step of the line layout: a run in no-wrap text is joined to the one before.
    void appendRun(Run run);

    // Geometry. layout lays the page out for a width (negative counts as 0) and a height that
    // only feeds percentage heights and vertical alignment; force measures every run again.
    void layout(int32_t width, int32_t height, bool force = false);
    int32_t getHeightForWidth(int32_t width);
    int32_t getNarrowestWidth();
    int32_t getContentWidth() const { return contentWidth_; }
    int32_t getContentHeight() const;
    // Forgets the cached height-for-width answer.
    void invalidate();
    void measureRuns(int32_t from, int32_t to);
    // Narrowest and widest widths of a run range and of a block, cached.
    std::pair<int32_t, int32_t> measureRange(const Block* block, int32_t first, int32_t end);
    std::pair<int32_t, int32_t> measureBlock(Block* block);
    // Moves the rectangles of every descendant of a block.
    void shiftBlock(Block* block, int32_t dx, int32_t dy);
    int32_t layoutBlock(Block* block, int32_t x, int32_t y, int32_t width, int32_t minHeight);
    int32_t breakLines(Block* block, int32_t from, int32_t to, int32_t x, int32_t y, int32_t width);
    // Aligns the runs [first, last] of a line ending at limit; answers its height and baseline.
    // `align` is the line's text alignment when the caller knows it (-1: from its first run).
    std::pair<int32_t, int32_t> finishLine(int32_t first, int32_t last, int32_t limit,
                                           int32_t blanks, bool forced, int32_t align = -1);
    int32_t layoutTable(int32_t& contentWidth, int32_t& narrowest, int32_t x, int32_t y,
                        int32_t width, Block* table);
    int32_t layoutSideBySide(int32_t& contentWidth, int32_t& narrowest, int32_t x, int32_t y,
                             int32_t width, Block* division);
    void distributePercentHeights(Block* block, int32_t extra = -1);
    void alignVertically(Block* block, int32_t height = -1);
    void alignHorizontally(Block* block);
    void growParents(Block* block);
    void placeBackgrounds(Block* block);
    void placeObjects();
    // The font a format state draws with: a named font resource, else bold, italic or normal.
    virtual FXFont* fontFor(const FormatState& state);
    // The default font, whose "x" and height give the horizontal and vertical units.
    virtual FXFont* defaultFont() const { return fonts_[0]; }
    // The view's rectangle (its left and top margins and its window size), which placing
    // objects reads, and which places the page image in the window's bottom-right corner.
    void setViewRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // The scroll distance that keeps the page image and fixed blocks in place in the window.
    void setScrollOffset(int32_t x, int32_t y) { scrollX_ = x, scrollY_ = y; }
    int32_t scrollX() const { return scrollX_; }
    int32_t scrollY() const { return scrollY_; }
    const FXRegion& fixedRegion() const { return fixedRegion_; }
    // A copy of the fixed region: the rectangles of fixed tables, rows and cells.
    void getFixedRegion(FXRegion& region) const { region = fixedRegion_; }
    // Bit 0: a visible-flagged object was placed; bit 1: an object was not visible.
    uint32_t objectMarks() const { return objectMarks_; }
    // Marks the layout created and creates both page images, every primitive and every cached
    // image (once).
    void create();
    // Releases every primitive and clears the created mark.
    void destroy();
    bool isCreated() const { return (stateFlags_ & 1) != 0; }

    // A rectangle of layout coordinates (32-bit: a long page runs past 32767 pixels).
    struct PageRect {
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool empty() const { return w <= 0 || h <= 0; }
        bool contains(int32_t px, int32_t py) const {
            return px >= x && py >= y && px < x + w && py < y + h;
        }
        friend bool operator==(const PageRect&, const PageRect&) = default;
    };

    // Painting (fxq_text_paint.cpp). Flags passed down the block tree.
    enum : uint32_t {
        kPaintTransparent = 0x1,
        kPaintBackgrounds = 0x2,
        kPaintNoPageImage = 0x4,
    };
    // Paints the dirty rectangle `rect` (layout coordinates) of the page onto dc.
    virtual void paint(FXDC& dc, const PageRect& rect, bool transparent, uint32_t flags);
    // Draws the page image where it meets rect and fills the rest with the current colour.
    void paintBackground(FXDC& dc, const PageRect& rect, uint32_t flags);
    void paintBlock(FXDC& dc, const Block& block, const FXRegion& region, uint32_t flags);
    // `fixed` holds the fixed-direction flags (0x40000, 0x80000) of the block being painted.
    void paintBlockBackground(const Block& block, FXDC& dc, const PageRect& clip,
                              FXRegion& remaining, uint32_t flags, bool own, uint32_t fixed);
    void paintGradient(const Block& block, FXDC& dc, const PageRect& rect);
    // Draws the text and objects of one line of a block, then its selection highlight.
    void paintLine(FXDC& dc, const Block& block, int32_t line);
    // Inverts the part of a line inside the selection.
    void paintSelection(FXDC& dc, int32_t line);
    // Paints the whole page onto a paginated device, a page of the device's clip size each.
    void paintPages(FXDC& device);
    // A repaint request for a layout rectangle; a bare layout has nothing to repaint.
    virtual void update(const PageRect& rect);
    // The background page image (used where the page has no water image); created at once when
    // the layout is already created.
    void setBackgroundImage(FXIcon* image);
    FXIcon* getBackgroundImage() const { return backgroundImage_; }
    // True and the page image's position when the layout has a background or a water image.
    bool getBackgroundOrigin(FXPoint& point) const;
    const PageRect& pageImageRect() const { return pageImageRect_; }
    // The view's margins, kept with the layout.
    void setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // Default text colour; back colour of the layout and of the root block. An empty colour
    // changes nothing.
    void setTextColor(const FXResourceRef& color);
    void setBackColor(const FXResourceRef& color);
    // The text and back colours of a run of a block whose format state is `state`.
    FXColor textColorOf(const Block& block, const FormatState& state) const;
    FXColor backColorOf(const Block& block, const FormatState& state) const;

    // Hit tests (fxq_text_hit.cpp). findBlockAt answers the deepest block under the point,
    // `start` itself when no child holds it.
    Block* findBlockAt(Block* start, int32_t x, int32_t y, bool shallow);
    // The text position of the character under the point.
    int32_t textIndexAt(int32_t x, int32_t y);
    // The format state of the run under the point, or null.
    const FormatState* styleAt(int32_t x, int32_t y);
    // The format state of the link under the point (its verb is the target), or null.
    const FormatState* findLinkAt(int32_t x, int32_t y);
    Tooltip* findTipAt(int32_t x, int32_t y);
    Block* findAnchorBlockAt(int32_t x, int32_t y);
    // The corner of the run holding a text position: mode bit 0 its right edge, bit 1 its
    // line's bottom. False, and x and y untouched, where no run holds the position.
    bool getPositionOfIndex(int32_t index, int32_t& x, int32_t& y, uint32_t mode);
    const AnchorRegion* findAnchor(const FXString& name) const;

    // Hover and the active link. hover answers whether the point shows the link cursor; x = -1
    // means the pointer is gone.
    bool hover(int32_t x, int32_t y);
    void setActive(Block* block);
    void mark(Block* block, bool on);
    void clearActive();
    Block* getActive() const { return active_; }

    // Keyboard focus between links. Directions of findFocusable and setFocusDirection.
    enum : uint32_t {
        kFocusUp = 1,
        kFocusLeft = 2,
        kFocusRight = 4,
        kFocusDown = 8,
    };
    bool hasFocusables() const { return links_.size() > 1; }
    // The next (or previous) link becomes active; null when the focus leaves the page.
    Block* focusNext(bool backward);
    // The link record nearest to record `from` (-1: the active link) in a direction, whose
    // overlap class is at least `mode` (falling back to lower modes); -1 when there is none.
    int32_t findFocusable(int32_t from, uint32_t direction, int32_t mode);
    void setFocusDirection(uint32_t direction, int32_t count);
    bool getLinkRect(int32_t record, PageRect& rect) const;
    bool getFocusRect(PageRect& rect) const;
    // The link record holding a block id, or -1.
    int32_t linkRecordOf(int32_t id) const;

    // Selection, in text positions.
    bool hasSelection() const { return selStart_ != selEnd_; }
    void selectAll();
    void deselect();
    void clickAt(int32_t x, int32_t y);
    void extendSelectionTo(int32_t x, int32_t y);
    void selectWordAt(int32_t x, int32_t y);
    void selectElementAt(int32_t x, int32_t y);
    int32_t selectionStart() const { return selStart_; }
    int32_t selectionEnd() const { return selEnd_; }
    int32_t selectionAnchor() const { return selAnchor_; }
    // Sets the selection directly (start and end in either order; the anchor is `from`).
    void setSelection(int32_t from, int32_t to);
    // The plain text of the page, of the selection, and between two positions (trimmed).
    FXString getText();
    FXString getSelectedText();
    FXString getTextRange(int32_t from, int32_t to);
    // A length in units as pixels: 64-bit product, clamped to the coordinate range.
    static int32_t scaled(int64_t length, int64_t unit);
    static constexpr int32_t kUnbounded = 0x7FFFFFFF;
    static constexpr int32_t kMaxCoordinate = 0x3FFFFFFF;

    // Outside text (labels, names, descriptions) as a literal of the markup: quoted with U+F800,
    // with the quote and primitive characters taken out, so that it can hold no tag.
    static FXString literal(const FXString& text);

    // Deepest nesting of element tags; deeper ones open nothing.
    static constexpr int32_t kMaxDepth = 256;
    // Largest picture file read from the working directory.
    static constexpr int64_t kMaxImageFile = 4 << 20;

    // Small operations of line breaking, plain-text export, focus drawing and link navigation
    // (fxq_text_utilities.cpp).
    // Whether line breaking may break after the code unit: not after a line feed, a line or
    // zero-width separator, nor after the private marks U+F801 to U+F808.
    bool isBreakAllowed(char16_t unit) const;
    // The text is empty or ends with a line feed.
    static bool endsWithNewline(const FXString& text);
    // Plain-text export around an element: a table starts on a line of its own; a cell is
    // followed by a blank, a paragraph, row or table-like element by a line feed.
    static FXString& openBlock(FXString& text, const Block& element);
    static void closeBlock(FXString& text, const Block& element);
    // Fills the rectangle in the device's foreground colour under fill style 10, the device's
    // fill style kept.
    void drawFocusArea(const FXRectangle& rectangle, FXDC& dc) const;
    // Where rectangle a lies from b: 16 when their centres meet or they overlap; else 2 (right)
    // or 4 (left), ORed with 1 (below) or 8 (above).
    uint32_t relativePosition(const PageRect& a, const PageRect& b) const;
    // The same for two elements' rectangles; 0 when either is missing.
    uint32_t relativePositionOf(const Block* a, const Block* b) const;
    // A window shown in the page: stored, and created at once when the layout is created.
    void setEmbeddedWindow(FXWindow* window);
    FXWindow* getEmbeddedWindow() const { return embeddedWindow_; }
    // The element from which the text view's keys move the focus: the active link, or null.
    const Block* getAnchor() const { return active_; }

    // Read access for views and tests.
    // The flat text: "\n" hard breaks, U+2028 soft breaks and U+F805 primitive markers included.
    const FXString& flatText() const { return text_; }
    const Block& root() const { return root_; }
    Block* currentBlock() const { return current_; }
    const std::map<int32_t, FormatState>& snapshots() const { return snapshots_; }
    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::map<int32_t, primitive*>& primitives() const { return primitives_; }
    const std::deque<LinkRegion>& links() const { return links_; }
    const std::deque<AnchorRegion>& anchors() const { return anchors_; }
    const std::map<FXString, StyleClass>& styleClasses() const { return styles_; }
    const std::map<FXString, Block*>& ids() const { return ids_; }
    const std::map<FXString, std::unique_ptr<Tooltip>>& tooltips() const { return tooltips_; }
    const std::vector<std::unique_ptr<Tooltip>>& unnamedTooltips() const { return unnamed_; }
    const FormatState& currentState() const { return state_; }
    FormatState& currentState() { return state_; }
    uint32_t stateFlags() const { return stateFlags_; }
    int32_t totalLines() const { return totalLines_; }
    int32_t elementCounter() const { return elementCounter_; }
    FXApp* getApp() const { return app_; }
    FXWindow* getOwner() const { return owner_; }
    const FXResourceRef& getLinkColor() const { return linkColor_; }
    const FXResourceRef& getBackColor() const { return backColor_; }
    const FXResourceRef& getTextColor() const { return textColor_; }
    // The block last hovered by the pointer.
    const Block* hoverBlock() const { return hover_; }
    FXIcon* getWaterImage() const { return waterImage_; }
    void setWaterImage(FXIcon* image) { waterImage_ = image; }
    // The primitive map's own entry goes with a primitive that leaves it.
    void forgetPrimitive(const primitive* item);
    // The state in force at a text position.
    const FormatState& stateAt(int32_t position) const;

private:
    // The steps of replacing an element, over what they share.
    struct Replacement;
    int32_t replacedEnd(const Block& old) const;
    void forgetReplaced(Replacement& r, Block& old);
    void setAsideFollowing(Replacement& r);
    void buildReplacement(Replacement& r, const XmlNode* element, FXQTextFormat* handler,
                          const FormatState& startState);
    void shiftFollowing(Replacement& r);
    void mendLinks(const Replacement& r);
    void mendAnchors(const Replacement& r);
    void rebuildRuns();
    // The steps of a table's layout, over what they share.
    struct TableLayout;
    void tableTargets(TableLayout& s, int32_t width);
    void collectTableRows(TableLayout& s);
    std::pair<int64_t, int64_t> tableCellWidths(const TableLayout& s, Block* cell);
    void measureColumns(TableLayout& s);
    void widenColumns(TableLayout& s);
    void layTableText(TableLayout& s, int32_t to, int32_t lineWidth);
    void placeTableChildren(TableLayout& s);
    void placeTableRow(TableLayout& s, Block& row);
    void distributeRowHeights(TableLayout& s);
    void finishTable(TableLayout& s);
    void addFixedRegion(const TableLayout& s);
    // The parse context of a tag met at the end of the text.
    FormatContext newContext();
    void releasePrimitives();
    void resetRoot();
    void expandSpans(Block& block);
    bool expandTable(Block& table);
    void buildRuns(Block& block);
    void segment(int32_t from, int32_t to);
    void appendText(const FXString& piece);
    int32_t depthOf(const Block* block) const;
    int32_t layoutRoot(int32_t width, int32_t height);
    void postPasses();
    void growShare(Block* child, int32_t share);
    void moveBlock(Block* block, int32_t dx, int32_t dy);
    int32_t objectWidth(const primitive* item, const Block* block, bool force) const;
    primitive* primitiveOf(const Run& run) const;
    std::vector<Block*> runOwners();
    FXIcon* pageImage(uint32_t flags) const;
    void repaintBlock(const Block* block);
    void repaintSelection();
    Block* blockById(int32_t id);
    const Block* blockById(int32_t id) const;
    // Painting helpers: the clip within the caller's, the origin moved with the clip kept,
    // a block's background image, the width of a stretch of text in its formats.
    void clipTo(FXDC& dc, const FXRegion& region);
    void shiftOrigin(FXDC& dc, int32_t dx, int32_t dy);
    // Draws the block's background picture over its place within `area` and takes that place
    // out of `remaining`.
    void drawBackImage(const Block& block, FXDC& dc, const FXRegion& area, FXRegion& remaining,
                       bool own);
    int32_t textWidth(int32_t from, int32_t to);
    void collectText(const Block& block, int32_t from, int32_t to, FXString& out) const;
    void appendRunText(const Block& owner, int32_t run, int32_t from, int32_t to,
                       FXString& out) const;
    // Makes the first block of a link record active and lights up its pieces.
    void activateRecord(int32_t record);
    // The format state of the thing marked `kind` under the point; `target`: a link must have
    // a target (a verb) too.
    const FormatState* findAt(int32_t x, int32_t y, uint32_t required, uint32_t kind, bool target);

    FXWindow* owner_;
    FXApp* app_;
    uint32_t stateFlags_ = 2;
    FXFont* fonts_[3] = {nullptr, nullptr, nullptr};
    FXResourceRef textColor_{0};
    FXResourceRef linkColor_;
    FXResourceRef backColor_{0};
    int32_t measurements_[7] = {0, 0, 0, 0, 0, 0, 0};
    int32_t segmentLines_ = 0;
    int32_t totalLines_ = 0;
    FXString text_;
    int32_t elementCounter_ = 0;
    int32_t unitXCache_ = 0;
    int32_t unitYCache_ = 0;
    Block root_;
    std::vector<Line> lines_;
    std::vector<Run> runs_;
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> widthCache_;
    Block* current_ = nullptr;
    std::map<int32_t, FormatState> snapshots_;
    FormatState state_;
    std::map<FXString, std::pair<bool, FXIcon*>> images_;
    std::map<int32_t, primitive*> primitives_;
    std::deque<AnchorRegion> anchors_;
    std::deque<LinkRegion> links_;
    int32_t currentAnchor_ = -1;
    int32_t currentLink_ = -1;
    std::map<FXString, StyleClass> styles_;
    FXRegion fixedRegion_;
    std::map<FXString, std::unique_ptr<Tooltip>> tooltips_;
    std::vector<std::unique_ptr<Tooltip>> unnamed_;
    std::map<FXString, Block*> ids_;
    Block* hover_ = nullptr;
    Block* active_ = nullptr;
    FXIcon* waterImage_ = nullptr;
    FXIcon* backgroundImage_ = nullptr;
    PageRect pageImageRect_;
    int32_t marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
    int32_t selStart_ = 0, selEnd_ = 0, selAnchor_ = 0;
    int32_t contentWidth_ = 0;
    int32_t contentHeight_ = 0;
    int32_t narrowest_ = 0;
    bool laidOut_ = false;
    int32_t hfwWidth_ = -1;
    int32_t hfwHeight_ = 0;
    int32_t requestedWidth_ = 0;
    int32_t requestedHeight_ = 0;
    uint32_t objectMarks_ = 0;
    int32_t viewX_ = 0, viewY_ = 0, viewW_ = 0, viewH_ = 0;
    int32_t scrollX_ = 0, scrollY_ = 0;
    // The scroll offset the primitives were placed with (their places are window positions).
    int32_t placeScrollX_ = 0, placeScrollY_ = 0;
    // While painting: the caller's clip in the current frame, and the fixed directions the
    // painting is already shifted in.
    FXRegion paintClip_;
    uint32_t appliedFixed_ = 0;
    // Element tags met beyond the depth limit, whose end tags must close nothing.
    int32_t skippedOpens_ = 0;
    FXWindow* embeddedWindow_ = nullptr;
};
