// FXHeader: the row (or column) of captions above a multi-column view. Each FXHeaderItem is one
// caption with a label, a size along the header, user data and a sort arrow. The items are
// kept in order; the skinned theme reads their place, width and shown state from the fields
// the header keeps up to date, and the position offset, the active item and whether it is
// pressed. Dragging a divider resizes the item before it, live with HEADER_TRACKING or on
// release; with HEADER_BUTTON a press and release inside an item sends a command.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/text/fx_string.h"

inline constexpr uint32_t HEADER_BUTTON = 0x8000;
inline constexpr uint32_t HEADER_VERTICAL = 0x10000;
inline constexpr uint32_t HEADER_TRACKING = 0x20000;
inline constexpr uint32_t HEADER_STYLE_MASK = 0x38000;

// The timer after which a resting pointer may show the caption under it as a tip.
inline constexpr uint32_t ID_HEADER_TIPTIMER = 62;

class FXHeader;

class FXIcon;
class FXFont;

class FXHeaderItem : public FXObject {
    FXDECLARE(FXHeaderItem)
public:
    FXHeaderItem() = default;
    FXHeaderItem(const FXString& text, FXIcon* icon = nullptr, int32_t size = 0,
                 void* data = nullptr)
        : label(text), icon(icon), size(size), data(data) {}
    ~FXHeaderItem() override = default;

    // Label, icon (as an object), size and arrow; the user data stays behind.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    // The item's content (icon, caption, sort arrow) over (x, y, w, h) of the device, clipped
    // to that rectangle; a caption too long for it ends in "...".
    virtual void draw(const FXHeader* header, FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);

    virtual void setText(const FXString& text) { label = text; }
    virtual void setIcon(FXIcon* value) { icon = value; }
    // The natural width (what a vertical header needs) and height (a horizontal one).
    virtual int32_t getWidth(const FXHeader* header) const;
    virtual int32_t getHeight(const FXHeader* header) const;
    virtual void create();
    virtual void detach();
    virtual void destroy() {}

    FXString label;
    FXIcon* icon = nullptr;  // never owned
    int32_t size = 0;
    void* data = nullptr;
    uint8_t arrow = 2;  // 0 down, 1 up, 2 none

    int32_t x = 0;  // from the header's left edge, the position offset included
    int32_t width = 0;
    bool shown = true;
};

class FXHeader : public FXFrame {
public:
    FXDECLARE(FXHeader)
public:
    FXHeader(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
             int32_t h = 0)
        : FXHeader(parent, nullptr, 0, options, x, y, w, h) {}
    FXHeader(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options, int32_t x = 0,
             int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
             int32_t padtop = 0, int32_t padbottom = 0);
    ~FXHeader() override;

    // Item operations; a bad index or a null item ends the program through fxerror. Items
    // handed in become the header's and are deleted by it.
    int32_t getNumItems() const { return static_cast<int32_t>(owned_.size()); }
    FXHeaderItem* retrieveItem(int32_t index) const;
    int32_t insertItem(int32_t index, FXHeaderItem* item, bool notify = false);
    int32_t insertItem(int32_t index, const FXString& text, FXIcon* icon = nullptr,
                       int32_t size = 0, void* data = nullptr, bool notify = false);
    int32_t appendItem(FXHeaderItem* item, bool notify = false);
    int32_t appendItem(const FXString& text, FXIcon* icon = nullptr, int32_t size = 0,
                       void* data = nullptr, bool notify = false);
    int32_t prependItem(FXHeaderItem* item, bool notify = false);
    int32_t prependItem(const FXString& text, FXIcon* icon = nullptr, int32_t size = 0,
                        void* data = nullptr, bool notify = false);
    int32_t replaceItem(int32_t index, FXHeaderItem* item, bool notify = false);
    void removeItem(int32_t index, bool notify = false);
    void clearItems(bool notify = false);
    void swapItems(int32_t index1, int32_t index2, bool notify = false);
    void setItemText(int32_t index, const FXString& text);
    FXString getItemText(int32_t index) const;
    void setItemIcon(int32_t index, FXIcon* icon);
    FXIcon* getItemIcon(int32_t index) const;
    void setItemSize(int32_t index, int32_t size);
    int32_t getItemSize(int32_t index) const;
    int32_t getItemOffset(int32_t index) const;
    void setItemData(int32_t index, void* data);
    void* getItemData(int32_t index) const;
    void setArrowDir(int32_t index, uint8_t arrow);
    uint8_t getArrowDir(int32_t index) const;
    // The shown item at a position along the header, -1 for none.
    int32_t getItemAt(int32_t position) const;
    void setHeaderStyle(uint32_t style);
    uint32_t getHeaderStyle() const { return getOptions() & HEADER_STYLE_MASK; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(const FXResourceRef& color);
    FXColor getTextColor() const { return textColor_.color(); }
    void setHelpText(const FXString& text) { help = text; }
    const FXString& getHelpText() const { return help; }

    virtual FXHeaderItem* createItem(const FXString& text, FXIcon* icon, int32_t size, void* data);
    virtual bool isItemShown(int32_t) const { return true; }

    // The frame, the items as objects, the text colour, the font (as an object) and the help.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // The theme's painting when it takes the job, else drawDefault.
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTipTimer(FXObject* sender, FXSelector selector, void* argument);
    // The caption under the pointer once the tip timer ran out; the help text when help is on.
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);

    // Read by the skinned theme, kept in step with the items by the header.
    std::vector<FXHeaderItem*> items;  // not owned when filled by hand
    int32_t pos = 0;                   // the position offset
    int32_t active = -1;               // the item under a press
    bool pressed = false;

    FXString help;
    int32_t activepos = 0;
    int32_t activesize = 0;
    int32_t offset = 0;
    FXTimer tiptimer;  // empty when not armed

protected:
    FXHeader();

    FXFont* font_ = nullptr;  // never null once built or loaded

private:
    void checkIndex(int32_t index, const char* operation) const;
    void notify(uint32_t type, int32_t index);
    // Refreshes the theme's view of the items (place, width, shown) and asks for a new layout.
    void changed();
    // Refreshes the theme's view of the items only.
    void place();
    // Whether a position along the header lies within reach of a shown item's end.
    bool onDivider(int32_t position) const;
    // The stock cursor that splits along the header's axis.
    FXCursor* splitCursor() const;
    int32_t axisStart() const;
    int32_t along(const void* event) const;
    // The divider band dragged without tracking: 2 pixels across the whole parent at `pos`
    // along the header, drawn inverting, so that drawing it again restores the pixels.
    void drawSplit(int32_t pos);

    std::vector<FXHeaderItem*> owned_;
    FXResourceRef textColor_;
};
