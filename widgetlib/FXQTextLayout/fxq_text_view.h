// FXQTextView: the widget that shows one rich-text page. It is a scroll area around a layout
// (FXQTextLayoutView) with a margin on each side, and hands the layout everything a widget does:
// measuring, laying out, painting, scrolling, keys and mouse, tool tips, selection and the
// clipboard. Dialogs, wizard pages, the start page and the help popup put their pages into it.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/interface/ref_object.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

class FXMenuPane;
class GrImage;
class FXPaintDevice;
class FXQTextView;
class XmlNode;

// The layout a view shows: a counted object that sends its repaint requests to the view.
class FXQTextLayoutView : public FXQTextLayout, public Processor::RefObject {
public:
    FXQTextLayoutView(FXQTextView* view, uint32_t options);

    // A rectangle of laid-out text (layout coordinates) is repainted where it shows now.
    void update(const PageRect& rect) override;

    FXQTextView* getView() const { return view_; }

protected:
    ~FXQTextLayoutView() override;

private:
    FXQTextView* view_;
};

// Options of the view (window options word).
inline constexpr uint32_t TEXTVIEW_BASE_BACK = 0x100000;      // layout back colour: the base colour
inline constexpr uint32_t TEXTVIEW_LAYOUT_OPTION = 0x200000;  // passed on to the owned layout
inline constexpr uint32_t TEXTVIEW_NO_SELECT = 0x400000;      // text cannot be selected

class FXQTextView : public FXScrollArea {
    FXDECLARE(FXQTextView)
public:
    enum : uint32_t {
        ID_ACTIVATE_LINK = 62,
        ID_COPY = 64,
        ID_COPY_ALL = 65,
        ID_SELECT_ALL = 66,
    };
    // Window flag set while the page has links that take the keyboard focus.
    static constexpr uint32_t kFlagFocusables = 0x100000;
    // Catalog numbers of the context menu's entries.
    static constexpr uint32_t kMsgCopy = 1392;
    static constexpr uint32_t kMsgCopyAll = 1393;
    static constexpr uint32_t kMsgSelectAll = 1397;

    FXQTextView(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    // A view over an existing layout, which it shares.
    FXQTextView(FXQTextLayoutView* layout, FXWindow* parent, FXObject* target = nullptr,
                uint32_t message = 0, uint32_t options = 0);
    ~FXQTextView() override;

    void create() override;
    void destroy() override;
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    void paintRegion(const FXRectangle& rectangle, FXDC* device = nullptr) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;
    bool canFocus() const override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void recalc() override;
    void setBackColor(FXColor color) override;
    // Paints the page onto an outside device, page by page.
    void paint(FXDC* dc) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    virtual void updateLayout();
    virtual int32_t getLayoutWidth(int32_t width);
    virtual void viewToContent(int32_t& x, int32_t& y) const;
    virtual void contentToView(int32_t& x, int32_t& y) const;
    virtual void makePositionVisible(int32_t x, int32_t y);
    virtual void makeRectVisible(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool inLayout);
    // First refusal of a link; the view's own answer declines.
    virtual bool handleLink(const FXString& link);
    virtual void updateViewRect();

    // Content.
    void setLayout(FXQTextLayoutView* layout);
    FXQTextLayoutView* getLayout() const { return layout_.Get(); }
    bool setText(const FXString& markup);
    bool setContent(const XmlNode* element);
    void clear();
    void textChanged();
    void setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t getMarginLeft() const { return marginLeft_; }
    int32_t getMarginRight() const { return marginRight_; }
    int32_t getMarginTop() const { return marginTop_; }
    int32_t getMarginBottom() const { return marginBottom_; }
    void setTextColor(const FXResourceRef& color);
    void setBackColor(const FXResourceRef& color);
    void setBackgroundImage(FXIcon* image);
    bool showElement(const FXString& id);
    bool hideElement(const FXString& id);
    bool enableElement(const FXString& id);
    bool disableElement(const FXString& id);
    bool replaceElement(const FXString& id, const XmlNode* element);

    // Marks the rectangle of laid-out text (layout coordinates) for repaint where it shows now.
    void updateContentRect(const FXRectangle& rectangle);
    void updateContentRect(const FXQTextLayout::PageRect& rect);
    // 0: the rectangle (layout coordinates) misses the viewport, 2: wholly inside, 1: partly.
    int32_t rectVisibility(const FXQTextLayout::PageRect& rect) const;

    // The height cache: 16 pairs of (view width, view height).
    int32_t lookupHeight(int32_t width) const;
    void storeHeight(int32_t width, int32_t height);
    void clearCache();

    void buildContextMenu();
    FXMenuPane* getContextMenu() const { return contextMenu_; }
    void updateSelectionOwnership();
    const FXString& getClipboardText() const { return clipboardText_; }
    int32_t getStoredLayoutWidth() const { return layoutWidth_; }

    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionGained(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivateLink(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCopy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCopyAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSelectAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoScroll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardGained(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onResourcesChanged(FXObject* sender, FXSelector selector, void* argument);

    // How often the view's layout ran the layout (updateLayout), for tests and benchmarks.
    uint64_t layoutRuns() const { return layoutRuns_; }
    // How many scrolls moved the viewport's pixels instead of repainting it.
    uint64_t pixelScrolls() const { return pixelScrolls_; }
    // How many passes the last `layout` took.
    int32_t lastLayoutPasses() const { return lastPasses_; }

protected:
    FXQTextView();

private:
    void initView(FXQTextLayoutView* layout);
    bool selectable() const { return (getOptions() & TEXTVIEW_NO_SELECT) == 0; }
    void refreshFocusables();
    void repaintBars();
    // Moves the viewport's pixels by (dx, dy) and repaints what comes into view.
    void scrollViewport(int32_t dx, int32_t dy);
    // The link's target text goes to the target, then to the view as command 62.
    int32_t activateLinkText(const FXString& verb);
    // One line step in the direction of an arrow key; false when the view is at that end.
    bool scrollByLine(uint32_t direction);
    uint32_t stringType() const;

    int32_t narrowestCache_ = 0;
    int32_t layoutWidth_ = FXQTextLayout::kUnbounded;
    int32_t marginLeft_ = 4;
    int32_t marginRight_ = 4;
    int32_t marginTop_ = 4;
    int32_t marginBottom_ = 4;
    struct CachedHeight {
        int32_t width = 0;
        int32_t height = 0;
    };
    CachedHeight heights_[16];
    int32_t heightIndex_ = 0;
    Processor::ObjectRef<FXQTextLayoutView> layout_;
    int32_t buttonState_ = 0;
    FXString clipboardText_;
    FXMenuPane* contextMenu_ = nullptr;
    uint32_t hotKey_ = 0;
    // The pixels a scroll moves, between reading and drawing them.
    std::unique_ptr<GrImage> scrollImage_;
    uint64_t layoutRuns_ = 0;
    uint64_t pixelScrolls_ = 0;
    int32_t lastPasses_ = 0;
};
