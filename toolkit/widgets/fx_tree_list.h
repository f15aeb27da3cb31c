// FXTreeItem and FXTreeList: the tree view's item and list. Only the members the lists and
// combo boxes need are here; the tree's items, layout, drawing and messages come with the tree
// view itself.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"
#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/text/fx_string.h"

class FXImage;

class FXTreeItem : public FXObject {
    FXDECLARE(FXTreeItem)
public:
    static constexpr uint32_t OPENED = 0x8;

    FXTreeItem() = default;
    explicit FXTreeItem(const FXString& text) : label(text) {}

    virtual void setText(const FXString& text) { label = text; }
    virtual void setOpened(bool opened) { state = opened ? state | OPENED : state & ~OPENED; }
    // Whether the item may be activated (opened by the user); every plain item may.
    virtual bool canActivate() const { return true; }

    const FXString& getText() const { return label; }
    bool isOpened() const { return (state & OPENED) != 0; }

protected:
    FXString label;
    uint32_t state = 0;
};

class FXTreeList : public FXScrollArea {
    FXDECLARE(FXTreeList)
public:
    explicit FXTreeList(FXComposite* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                        int32_t w = 0, int32_t h = 0)
        : FXScrollArea(parent, options, x, y, w, h) {}

    // Whether the rows show check boxes: the list asks for them (window flag 0x8) and the
    // larger of its two check images, the one for tall fonts, exists.
    virtual bool hasCheckBoxes() const {
        return (flags() & 0x8) != 0 && checkImages[1] != nullptr;
    }

protected:
    FXTreeList() = default;

    // The check images made at create, the small one and the one for tall fonts.
    FXImage* checkImages[2] = {};
};
