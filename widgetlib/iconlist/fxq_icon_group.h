// FXQIconGroup: one group of an icon list: a caption band (check box, expander, caption text,
// an optional second line) above the group's items, which it places for the list's view style.
// Expanding and collapsing can animate the group's height over 700 ms on the program's clock;
// the sleep between steps goes through a hook so that tests can move a manual clock instead.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browserview/fxq_browser_view_item.h"

class FXDC;
class FXFont;
class FXIcon;
class FXQIconList;
class FXRegion;

// Group state bits: the check box and the expander.
inline constexpr uint32_t ICONGROUP_CHECKED = 0x2;
inline constexpr uint32_t ICONGROUP_UNCHECKED = 0x4;
inline constexpr uint32_t ICONGROUP_PARTLY = 0x8;
inline constexpr uint32_t ICONGROUP_CHECKBOX = 0xe;
inline constexpr uint32_t ICONGROUP_COLLAPSED = 0x10;
inline constexpr uint32_t ICONGROUP_EXPANDED = 0x20;
inline constexpr uint32_t ICONGROUP_EXPANDER = 0x30;

// The terminal flag of a group whose height animates (on the root: the view is frozen).
inline constexpr uint32_t ICONGROUP_ANIMATING = 0x80;

// Hit-test answers: bit 1 on the band, bit 2 the check box, bit 4 the expander.
inline constexpr int32_t ICONGROUP_HIT_NONE = 0;
inline constexpr int32_t ICONGROUP_HIT_BAND = 1;
inline constexpr int32_t ICONGROUP_HIT_CHECK = 3;
inline constexpr int32_t ICONGROUP_HIT_EXPANDER = 5;

// How long an expansion or collapse animates.
inline constexpr uint64_t ICONGROUP_ANIMATION_MS = 700;

class FXQIconGroup : public FXQBrowserViewGroup {
    FXDECLARE(FXQIconGroup)
public:
    // Waits the given microseconds between animation steps; the default sleeps the thread.
    using SleepHook = std::function<void(uint32_t microseconds)>;
    static void setSleepHook(SleepHook hook);

    FXQIconGroup();
    // Appended to the list's groups; the key (a copy, or null) passes to the group.
    FXQIconGroup(FXQIconList* list, int32_t groupId, FXQBrowserItem* key);
    ~FXQIconGroup() override;

    FXQTerminal* findItemAt(int32_t x, int32_t y) override;
    void create() override;
    int32_t getDefaultHeight() override;
    void markLayout() override;
    void layout() override;
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override;
    // The caption band's part of r (own coordinates), then the group's background.
    void drawBackground(FXDC* dc, const FXQRect& r) override;
    virtual bool canHaveChildren() const { return true; }
    virtual int32_t getHeightForWidth(int32_t w);
    virtual void drawCaption(FXDC* dc, const FXQRect& r);
    // A column was shown or hidden: every item hears of it.
    virtual void columnInserted(int32_t key);
    virtual void columnRemoved(int32_t key);

    void setCaption(const FXString& text);
    const FXString& getCaption() const { return caption; }
    void setSubCaption(const FXString& text);
    const FXString& getSubCaption() const { return subCaption; }
    void setIcon(FXIcon* value);
    FXIcon* getIcon() const { return icon; }
    // 0 unchecked, 1 checked, 2 partly; setting one also gives the group its box.
    void setCheck(int32_t check);
    int32_t getCheck() const;
    // 1 collapsed, 0 expanded, 2 no expander.
    void setExpanded(int32_t expansion, bool animate);
    int32_t getExpansion() const;
    bool isCollapsed() const { return (state & ICONGROUP_COLLAPSED) != 0; }
    uint32_t getState() const { return state; }
    FXFont* getFont() const;
    void setFont(FXFont* value);
    void setStyleFont(int32_t viewStyle, FXFont* value) { fonts[viewStyle] = value; }
    // The point (own coordinates) against the band, the box and the expander.
    int32_t hitTest(int32_t px, int32_t py) const;
    int32_t getCaptionHeight() const;
    // Item width for a group width when the style sets a column count, else the list's.
    int32_t getCellWidth(int32_t w) const;
    int32_t getWidestItem() const;
    int32_t getTallestItem(int32_t w) const;

    FXQIconList* getList() const;
    FXRectangle getBandRect() const { return bandRect; }
    FXRectangle getExpanderRect() const { return expanderRect; }
    FXRectangle getCheckRect() const { return checkRect; }
    FXRectangle getCaptionRect() const { return captionRect; }
    FXRectangle getSubCaptionRect() const { return subCaptionRect; }
    FXQRect getItemsRect() const { return itemsRect; }
    bool isAnimating() const { return (flags & ICONGROUP_ANIMATING) != 0; }

protected:
    void animate(bool expanding);
    // Moves every item by dy without repainting each.
    void shiftItems(int32_t dy);
    void drawCaptionParts(FXDC* dc, uint32_t mode);

    FXString caption;
    FXString subCaption;
    FXIcon* icon = nullptr;
    std::map<int32_t, FXFont*> fonts;
    FXFont* font = nullptr;
    FXRectangle bandRect{0, 0, 0, 0};
    FXRectangle expanderRect{0, 0, 0, 0};
    FXRectangle checkRect{0, 0, 0, 0};
    FXRectangle captionRect{0, 0, 0, 0};
    FXRectangle subCaptionRect{0, 0, 0, 0};
    // As tall as the group's items: 32-bit.
    FXQRect itemsRect{0, 0, 0, 0};
    uint32_t state = 0;
};
