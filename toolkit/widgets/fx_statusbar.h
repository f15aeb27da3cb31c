// FXStatusbar: the strip at the bottom of a main window, a horizontal frame holding a status line
// and a drag corner (shown only on a top window that is not maximized), to which the application
// may add widgets. In the skinned look it paints a stretched picture behind its children, cached
// in an image of its size, and makes its children windowless so that the picture shows through.
//
// FXStatusline: the label in it that shows the help text of the window under the pointer or of
// the focused window, and otherwise its normal text, from every GUI update pass.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"

class FXDragCorner;
class FXImage;

inline constexpr uint32_t STATUSBAR_WITH_DRAGCORNER = 0x20000;

class FXStatusline : public FXLabel {
    FXDECLARE(FXStatusline)
public:
    FXStatusline(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0);

    // Shown from the next update pass on whenever nobody offers help.
    void setNormalText(const FXString& text);
    const FXString& getNormalText() const { return normalText_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXStatusline() = default;

private:
    // The frame as the look wants it: a one-pixel frame in the shadow colour in the plain look,
    // no frame in the skinned one.
    void applyLook();

    FXString normalText_;
};

class FXStatusbar : public FXHorizontalFrame {
    FXDECLARE(FXStatusbar)
public:
    FXStatusbar(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXStatusbar() override;

    FXStatusline* getStatusLine() const { return statusline_; }
    FXDragCorner* getDragCorner() const { return corner_; }
    void setCornerStyle(bool withCorner);
    bool getCornerStyle() const { return (getOptions() & STATUSBAR_WITH_DRAGCORNER) != 0; }
    // The cached skinned background (null until the bar is first drawn in that look).
    FXImage* backImage() const { return backImage_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void destroy() override;
    void layout() override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXStatusbar() = default;

private:
    void dropBackImage();

    FXDragCorner* corner_ = nullptr;
    FXStatusline* statusline_ = nullptr;
    FXImage* backImage_ = nullptr;
};
