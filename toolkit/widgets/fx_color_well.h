// FXColorWell: a small sunken square showing one colour with its alpha. The upper-left triangle
// shows the colour over white, the lower-right one the colour over black, so that transparency
// shows. A click reports the colour and offers it as the selection; a double click opens the
// colour dialog, which the well follows live and which restores the old colour when cancelled.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"
#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_composite.h"

class FXStream;

inline constexpr uint32_t COLORWELL_OPAQUEONLY = 0x8000;
inline constexpr uint32_t COLORWELL_NODIALOG = 0x10000;

// The id under which the colour dialog reports to the well.
inline constexpr uint32_t ID_COLORDIALOG = 62;

class FXColorWell : public FXFrame {
    FXDECLARE(FXColorWell)
public:
    FXColorWell(FXComposite* parent, FXColor color = 0, FXObject* target = nullptr,
                uint32_t message = 0, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2,
                int32_t padtop = 2, int32_t padbottom = 2);
    ~FXColorWell() override;

    // The colour over white and over black, opaque.
    static FXColor blendOverWhite(FXColor color);
    static FXColor blendOverBlack(FXColor color);

    void setRGBA(FXColor color);
    FXColor getRGBA() const { return rgba_; }
    void setOpaqueOnly(bool only);
    bool isOpaqueOnly() const { return (getOptions() & COLORWELL_OPAQUEONLY) != 0; }
    void setTipText(const FXString& text) { tip_ = text; }
    const FXString& getTipText() const { return tip_; }
    void setHelpText(const FXString& text) { help_ = text; }
    const FXString& getHelpText() const { return help_; }
    // The two display colours: over white, over black.
    FXColor wellColor(int which) const { return wellColor_[which]; }

    // The drag types every well shares, registered by the first create (0 until then).
    static uint32_t colorDragType() { return colorType_; }
    static uint32_t textDragType() { return textType_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override { return true; }
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionGained(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCommand(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDoubleClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTripleClicked(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgColorDialog(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdColorDialog(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXColorWell();

private:
    // Tells the target, with the colour as argument; its answer.
    int32_t notify(uint32_t type, FXColor color);
    void setWellColors();

    static uint32_t colorType_;
    static uint32_t textType_;

    FXColor wellColor_[2] = {0xFF000000u, 0xFF000000u};
    FXColor rgba_ = 0xFF000000u;
    FXString tip_;
    FXString help_;
};
