// Tab bars and tab books. FXTabBar is a packer of FXTabItem buttons of which one is current, drawn
// larger and raised; FXTabBook is a tab bar whose children come in pairs, a tab item followed by
// the page it shows, and only the current pair's page is shown. FXTabFrame is a padded packer
// meant as a page, painted with a stretched skin picture in the skinned look. FXTabItem is a
// label that asks its parent to make it current when it is pressed or activated, and outlines
// itself open toward the page on one of four sides.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_paged_packer.h"

class FXImage;

// Tab styles of a bar or book: tabs on top (0), on the bottom, or sideways on the left or right.
inline constexpr uint32_t TABBOOK_TOPTABS = 0;
inline constexpr uint32_t TABBOOK_BOTTOMTABS = 0x20000;
inline constexpr uint32_t TABBOOK_SIDEWAYS = 0x40000;
inline constexpr uint32_t TABBOOK_LEFTTABS = TABBOOK_SIDEWAYS;
inline constexpr uint32_t TABBOOK_RIGHTTABS = TABBOOK_SIDEWAYS | TABBOOK_BOTTOMTABS;
inline constexpr uint32_t TABBOOK_STYLE_MASK = 0x60000;

// Where a tab item stands against its page; the outline is open toward the page.
inline constexpr uint32_t TAB_TOP = 0;
inline constexpr uint32_t TAB_LEFT = 0x800000;
inline constexpr uint32_t TAB_RIGHT = 0x1000000;
inline constexpr uint32_t TAB_BOTTOM = 0x1800000;
inline constexpr uint32_t TAB_ORIENT_MASK = 0x1800000;

class FXTabBar : public FXPagedPacker<FXTabBar> {
    FXDECLARE(FXTabBar)
public:
    // A tab item asks its parent to make it current.
    static constexpr uint32_t ID_OPEN_ITEM = 62;
    // Command k = id - 63 makes tab k current; up to tab 100.
    static constexpr uint32_t ID_OPEN_FIRST = 63;
    static constexpr uint32_t ID_OPEN_LAST = 163;

    FXTabBar(FXComposite* parent, FXObject* target = nullptr, uint32_t selector = 0,
             uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
             int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXTabBar() override;

    // A negative index or the present one changes nothing; with `notify` the target hears the
    // new index as a command under the bar's message id.
    virtual void setCurrent(int32_t index, bool notify = false);
    // Replaces only the tab style bits (TABBOOK_...).
    void setTabStyle(uint32_t style);
    uint32_t getTabStyle() const { return getOptions() & TABBOOK_STYLE_MASK; }

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;

    int32_t onCmdOpenItem(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdOpen(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusPrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusRight(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTabBar() = default;
    bool sideways() const { return (getOptions() & TABBOOK_SIDEWAYS) != 0; }
    bool farSide() const { return (getOptions() & TABBOOK_BOTTOMTABS) != 0; }
    // The size a tab takes: its fixed width or height (less what the last layout added to the
    // current tab), else its default one.
    int32_t tabWidth(FXWindow* tab) const;
    int32_t tabHeight(FXWindow* tab, int32_t width = -1) const;
    // Places one tab of the row or column at `along` (x, or y sideways), the current one larger
    // and toward the page; `across` is the row's top (column's left) and `a`, `b` the widest
    // and tallest tab. Answers the tab's extent along the row.
    int32_t placeTab(FXWindow* tab, bool current, int32_t along, int32_t across, int32_t a,
                     int32_t b, int32_t extent);
    // The next (forward) or previous shown tab after or before the focus child made current
    // and focused; 0 when there is none.
    virtual int32_t focusTab(void* argument, bool forward);

private:
    // The tab the last layout made larger, and by how much, so that a fixed size read back
    // from it is its own and does not grow with every layout.
    FXWindow* grown_ = nullptr;
    int32_t grownWidth_ = 0;
    int32_t grownHeight_ = 0;
};

class FXTabBook : public FXTabBar {
    FXDECLARE(FXTabBook)
public:
    FXTabBook(FXComposite* parent, FXObject* target = nullptr, uint32_t selector = 0,
              uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
              int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXTabBook() override;

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;

    int32_t onCmdOpenItem(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusRight(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTabBook() = default;

private:
    // Along the tabs: focus next or previous. Across them: from a tab to its page when moving
    // away from the tabs, from a page to its tab when moving toward them.
    int32_t focusMove(FXSelector selector, void* argument, bool along, bool away);
    // Over the tab items of pairs: the one after or before the focus child's pair.
    int32_t focusTab(void* argument, bool forward) override;
};

class FXTabItem : public FXLabel {
    FXDECLARE(FXTabItem)
public:
    FXTabItem(FXTabBar* parent, const FXString& text, FXIcon* icon = nullptr,
              uint32_t options = ICON_BEFORE_TEXT, int32_t x = 0, int32_t y = 0, int32_t w = 0,
              int32_t h = 0, int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2,
              int32_t padbottom = 2);
    ~FXTabItem() override;

    // Replaces only the orientation bits (TAB_...).
    void setTabOrientation(uint32_t orientation);
    uint32_t getTabOrientation() const { return getOptions() & TAB_ORIENT_MASK; }
    bool canFocus() const override;
    void create() override;
    void destroy() override;

    // Above the page in the skinned look: the skin frame for the tab's state stretched over it.
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    // The outline open toward the page, then the icon and caption.
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    // The skin picture's frame for the tab's state: 3 disabled, 2 current, else 0.
    int32_t skinFrame() const;
    // The shared skin picture of tab items (18 x 72, four 18 x 18 frames), made on first use.
    static FXImage* skin(FXApp* app);

    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTabItem() = default;

private:
    void drawOutline(FXDC* dc);
    void drawCaption(FXDC* dc, const FXRectangle& rectangle);
};

class FXTabFrame : public FXPacker {
    FXDECLARE(FXTabFrame)
public:
    explicit FXTabFrame(FXComposite* parent, uint32_t options = 0);
    ~FXTabFrame() override;

    void create() override;
    void destroy() override;
    // The skin picture stretched over the whole frame, on the back colour.
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    // Paddings 6 at the right and bottom under the skinned theme, else 4 all round.
    void layout() override;

    // The shared skin picture of tab frames (48 x 48), made on first use.
    static FXImage* skin(FXApp* app);

protected:
    FXTabFrame() = default;
};
