// The primitives of a page: pictures (image and icon), horizontal lines, vertical pads and
// embedded controls. Each stands at one U+F805 marker of the layout text; the layout owns it
// through its primitive map, asks it for its sizes, places it and paints it.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

class FXIcon;
class FXWindow;

// A primitive whose every size question is answered by its own width or height.
class FXQTextLayout::simpleprimitive : public FXQTextLayout::primitive {
public:
    explicit simpleprimitive(FXQTextLayout* layout) : primitive(layout) {}
    bool isVisible() const override { return true; }
    int32_t getMinWidth(bool) const override { return getWidth(); }
    int32_t getMinHeight(bool) const override { return getHeight(); }
    int32_t getDefaultWidth() const override { return getWidth(); }
    int32_t getDefaultHeight() const override { return getHeight(); }
    int32_t getMaxWidth() const override { return getWidth(); }
    int32_t getMaxHeight() const override { return getHeight(); }
};

// A picture of the layout's image cache (not owned).
class GraphicObject : public FXQTextLayout::simpleprimitive {
public:
    enum : uint32_t { kCreated = 0x1, kDisabled = 0x2 };
    // The grayed option of a picture.
    static constexpr uint32_t kGrayed = 0x10;

    GraphicObject(FXQTextLayout* layout, FXIcon* picture);
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getDefaultWidth() const override { return getWidth(); }
    int32_t getDefaultHeight() const override { return getHeight(); }
    void create() override;
    bool isTransparent() const override;
    void setEnabled(bool enabled);
    bool isEnabled() const { return (state & kDisabled) == 0; }

    FXIcon* picture;
    uint32_t state = 0;

protected:
    // Creates the picture on first use and sets its grayed option from `enabled`.
    static void prepare(FXIcon* picture, bool enabled);
};

class Image : public GraphicObject {
public:
    Image(FXQTextLayout* layout, FXIcon* picture);
    // Drawing flag 0x1: drawn enabled.
    void paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) override;

    FXIcon* image;
};

class Icon : public GraphicObject {
public:
    // Drawing flags: 0x1 enabled, 0x10 shaded, 0x100 sunken.
    enum : uint32_t { kDrawEnabled = 0x1, kDrawShaded = 0x10, kDrawSunken = 0x100 };
    Icon(FXQTextLayout* layout, FXIcon* picture, FXIcon* overlay);
    int32_t getHeight() const override;
    void create() override;
    bool isTransparent() const override;
    void paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) override;

    FXIcon* main;
    FXIcon* overlay;
};

// A horizontal line: plain, gradient, cycle gradient or sunken.
class Line : public FXQTextLayout::simpleprimitive {
public:
    enum : int32_t { kPlain = 0, kGradient = 1, kCycleGradient = 2, kSunken = 3 };
    static constexpr uint32_t kPercentWidth = 0x200;

    Line(FXQTextLayout* layout, int32_t kind, uint32_t options, int32_t thickness,
         int32_t lineWidth, FXQTextLayout::Block* block, FXColor first, FXColor second);
    int32_t getWidth() const override;
    int32_t getHeight() const override { return thickness; }
    int32_t getDefaultWidth() const override { return getWidth(); }
    int32_t getDefaultHeight() const override { return getHeight(); }
    bool isTransparent() const override { return false; }
    void paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) override;
    // The painted rectangle's x and width for a placed x and width.
    void span(int32_t px, int32_t pw, int32_t& x, int32_t& w) const;

    int32_t lineWidth;
    int32_t thickness;
    uint32_t options;
    FXColor first;
    FXColor second;
    int32_t kind;
};

// Empty vertical space of an amount in vertical units.
class VerticalPad : public FXQTextLayout::simpleprimitive {
public:
    VerticalPad(FXQTextLayout* layout, FXQTextLayout::Block* block, int32_t amount);
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getDefaultWidth() const override { return getWidth(); }
    int32_t getDefaultHeight() const override { return getHeight(); }
    bool isTransparent() const override { return false; }
    void paint(FXDC&, int32_t, int32_t, uint32_t) override {}

    int32_t amount;
};

// A toolkit window (button or check box) standing in the text; owns the window.
class Control : public FXQTextLayout::primitive {
public:
    Control(FXQTextLayout* layout, FXWindow* window);
    ~Control() override;
    int32_t getDefaultWidth() const override;
    int32_t getDefaultHeight() const override;
    int32_t getMaxWidth() const override { return getDefaultWidth(); }
    int32_t getMaxHeight() const override { return getDefaultHeight(); }
    void create() override;
    void destroy() override;
    void place(int32_t px, int32_t py, int32_t pw, int32_t ph) override;
    bool isTransparent() const override;
    void paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) override;

    FXWindow* window;
};

// The message id of a control's verb: the layout's (a verb processor) id of the name.
int32_t controlVerbId(const Control* control, FXQTextLayout& layout, const FXString& verb);
