// FXGroupBox: a packer with a frame and a title set into the frame's top edge. It also keeps
// the radio buttons among its children exclusive: when one of them is checked, every other
// child is told to uncheck.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

class FXFont;

inline constexpr uint32_t GROUPBOX_TITLE_LEFT = 0;
inline constexpr uint32_t GROUPBOX_TITLE_CENTER = 0x20000;
inline constexpr uint32_t GROUPBOX_TITLE_RIGHT = 0x40000;
inline constexpr uint32_t GROUPBOX_MASK = 0x60000;

class FXGroupBox : public FXPacker {
    FXDECLARE(FXGroupBox)
public:
    FXGroupBox(FXWindow* parent, const FXString& text, uint32_t options = 0, int32_t x = 0,
               int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
               int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
               int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXGroupBox() override = default;

    void setText(const FXString& text);
    FXString getText() const { return label_; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor color);
    FXColor getTextColor() const { return textColor_.color(); }
    void setGroupBoxStyle(uint32_t style);
    uint32_t getGroupBoxStyle() const { return getOptions() & GROUPBOX_MASK; }

    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t onRadioChecked(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXGroupBox();

private:
    // What the title adds to the height: the font's height and 4, nothing without a title.
    int32_t titleHeight() const;
    int32_t titleWidth() const;
    // The line style's outline, its corners cut by the border width.
    void drawChamferedRectangle(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);

protected:
    FXString label_;
    FXFont* font_ = nullptr;
    FXResourceRef textColor_;
};
