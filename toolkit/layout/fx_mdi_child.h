// FXMDIChild as far as the skinned theme reads it: the decoration and state options, the title,
// its font and colour. Everything else of the MDI child comes with the MDI windows.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_composite.h"

class FXFont;

inline constexpr uint32_t MDI_STATE_MAXIMIZED = 0x100;
inline constexpr uint32_t MDI_STATE_MINIMIZED = 0x200;
inline constexpr uint32_t MDI_STATE_FULL = 0x400;
inline constexpr uint32_t MDI_TOPWINDOW_STYLE = 0x800;
inline constexpr uint32_t MDI_HAS_TITLE = 0x20000;
inline constexpr uint32_t MDI_HAS_MINIMIZE = 0x40000;
inline constexpr uint32_t MDI_HAS_MAXIMIZE = 0x80000;
inline constexpr uint32_t MDI_HAS_CLOSE = 0x100000;
inline constexpr uint32_t MDI_HAS_BORDER = 0x200000;
inline constexpr uint32_t MDI_RESIZABLE = 0x400000;
inline constexpr uint32_t MDI_HAS_WINDOW_BUTTON = 0x800000;
inline constexpr uint32_t MDI_PLAIN_TITLE_FONT = 0x1000000;

class FXMDIChild : public FXComposite {
public:
    FXMDIChild(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
               int32_t h = 0)
        : FXComposite(parent, options, x, y, w, h) {}

    const FXString& getTitle() const { return title_; }
    void setTitle(const FXString& title) { title_ = title; }
    FXFont* getFont() const { return font_; }
    void setFont(FXFont* font) { font_ = font; }
    FXColor getTitleColor() const { return titleColor_; }
    void setTitleColor(FXColor color) { titleColor_ = color; }
    // Options may change state while the child lives (maximise, minimise).
    void setState(uint32_t options) { setOptions(options); }

    // The title bar's buttons and the content window the layout places (null when absent).
    FXWindow* closeButton = nullptr;
    FXWindow* maximizeButton = nullptr;
    FXWindow* minimizeButton = nullptr;
    FXWindow* restoreButton = nullptr;
    FXWindow* windowButton = nullptr;
    FXWindow* content = nullptr;

private:
    FXString title_;
    FXFont* font_ = nullptr;
    FXColor titleColor_ = 0xFFFFFFFF;
};
