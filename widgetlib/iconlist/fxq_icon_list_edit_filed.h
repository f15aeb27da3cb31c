// FXQIconListEditFiled: the icon list's in-place label editor, a text editor window that the
// list places over the edited cell and drives itself (text, colours, word wrap, font).
#pragma once

#include <cstdint>

#include "toolkit/widgets/fx_text.h"

class FXQIconListEditFiled : public FXText {
    FXDECLARE(FXQIconListEditFiled)
public:
    // Made with the editor options and the window flag that keeps it out of the tab order.
    FXQIconListEditFiled(FXComposite* parent, FXObject* target, uint32_t message);
    ~FXQIconListEditFiled() override;

    // The margins around the text, which the list adds to the cell's text rectangle.
    int32_t getMarginLeft() const { return marginLeft; }
    int32_t getMarginRight() const { return marginRight; }
    int32_t getMarginTop() const { return marginTop; }
    int32_t getMarginBottom() const { return marginBottom; }

protected:
    FXQIconListEditFiled() = default;
};

// The editor's text options (word wrap is switched per view style) and its window flag.
inline constexpr uint32_t ICONLIST_EDITOR_OPTIONS = 0x253000;
inline constexpr uint32_t ICONLIST_EDITOR_WINDOW_FLAG = 0x100000;
