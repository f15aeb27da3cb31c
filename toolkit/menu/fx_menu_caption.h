// Menu entries: FXMenuCaption, the inert label-like entry every clickable entry builds on, and
// FXMenuSeparator, the two-pixel line between groups of entries, which hides itself at the top of
// a pane and under another separator.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

class FXRegion;

// Options of menu entries.
inline constexpr uint32_t ENTRY_DISABLE_UNHANDLED = 0x800000;
inline constexpr uint32_t ENTRY_HIDE_UNHANDLED = 0x1000000;
inline constexpr uint32_t ENTRY_OWNS_PANE = 0x2000000;
inline constexpr uint32_t ENTRY_NO_WRAP = 0x4000000;
inline constexpr uint32_t ENTRY_UNDERLINE_ACTIVE = 0x8000000;
inline constexpr uint32_t ENTRY_DEFAULT = 0x10000000;
inline constexpr uint32_t ENTRY_HIDE_DISABLED = 0x20000000;

// Label-state bits of menu commands.
inline constexpr uint32_t ENTRY_CHECKED = 0x10;
inline constexpr uint32_t ENTRY_RADIO_CHECKED = 0x20;

class FXMenuCaption : public FXLabel {
    FXDECLARE(FXMenuCaption)
public:
    FXMenuCaption(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                  uint32_t options = 0);
    ~FXMenuCaption() override;

    void setSelBackColor(FXColor color);
    void setSelTextColor(FXColor color);
    FXColor getSelBackColor() const { return selbackColor_.color(); }
    FXColor getSelTextColor() const { return seltextColor_.color(); }
    // The hilite and shadow colours are the frame's (the shadow colour is the text colour of a
    // disabled entry).
    const FXString& getAccelText() const { return accel_; }
    uint32_t getAccelKey() const { return accelKey_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;
    void computeLabelSize(int32_t width) override;
    // Active: highlighted and left alone by the update pass.
    virtual void setActive(bool active);

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXMenuCaption();
    // The back colour of the present state.
    FXColor stateBackColor() const;
    // The caption in the colours of the present state; false when the caption is empty.
    bool drawCaption(FXDC* dc, const FXRectangle& rectangle);
    // The icon in the look of the present state.
    void drawStateIcon(FXDC* dc);
    // The icon, then the caption, each taken out of `rest`; answers the back colour used.
    FXColor drawIconAndCaption(FXDC* dc, const FXRectangle& rectangle, FXRegion& rest);

    FXResourceRef selbackColor_;
    FXResourceRef seltextColor_;
    FXString accel_;
    uint32_t accelKey_ = 0;
};

class FXMenuSeparator : public FXWindow {
    FXDECLARE(FXMenuSeparator)
public:
    explicit FXMenuSeparator(FXWindow* parent, uint32_t options = 0);
    ~FXMenuSeparator() override;

    void setHiliteColor(FXColor color);
    void setShadowColor(FXColor color);
    FXColor getHiliteColor() const { return hiliteColor_.color(); }
    FXColor getShadowColor() const { return shadowColor_.color(); }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    // Shown only after a shown entry that is not a separator.
    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXMenuSeparator();

private:
    FXResourceRef hiliteColor_;
    FXResourceRef shadowColor_;
};
