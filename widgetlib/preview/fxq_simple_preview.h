// FXQPreview: the base of the windows that show one browser item beside the item views, and
// FXQSimplePreview, the preview every browser gets unless it chooses another: the item's 32-pixel
// icon and its title in the bold font on one line, its description as a rich-text page below.
//
// A description is its browser's page markup. Every outside string in it (a volume label, a
// disk model, a share name) enters quoted through FXQTextLayout::literal, so that it shows as
// the text it is and can open no tag: a label such as `<a verb="exit">x</a>` is shown as those
// characters and makes no link. The links the browser writes itself reach the preview's target
// as SEL_COMMAND with the preview's message id and the link's verb as 16-bit text.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

class FXLabel;
class FXQBrowser;
class FXQBrowserItem;
class FXQTextView;

class FXQPreview : public FXPacker {
    FXDECLARE_ABSTRACT(FXQPreview)
public:
    // Paddings 4 on each side, spacings 4 and 4, hidden until it shows an item; colours from the
    // parent (back) and the application (base, hilite, shadow, border). Beside a parent that
    // draws its children on its own surface it does so too.
    FXQPreview(FXWindow* parent, FXQBrowser* browser, uint32_t options);

    // Shows the item (a copy the caller keeps), or nothing for null.
    virtual void setItem(const FXQBrowserItem* item) = 0;
    // Builds the child widgets.
    virtual void createContents() = 0;

    FXQBrowser* getBrowser() const { return browser; }

protected:
    // For the manufacture functions of derived previews: no browser, the application's back
    // colour, drawn on its parent's surface, disabled.
    FXQPreview();

    FXQBrowser* browser = nullptr;  // not owned
};

class FXQSimplePreview : public FXQPreview {
    FXDECLARE(FXQSimplePreview)
public:
    // The message id of the text view's links.
    enum { ID_TEXT = 62 };
    // Options of the children.
    static constexpr uint32_t kFrameOptions = 0x400;  // the title row fills the width
    static constexpr uint32_t kIconLabelOptions = 0x128000;
    static constexpr uint32_t kTitleLabelOptions = 0x8420;
    static constexpr uint32_t kTextViewOptions = 0x100C00;  // fills; base-coloured page
    // The options the default factory gives the preview.
    static constexpr uint32_t kDefaultOptions = 0x400;

    FXQSimplePreview(FXWindow* parent, FXQBrowser* browser, uint32_t options);

    // The title row (icon and title labels) and the text view below it.
    void createContents() override;
    // Null hides the preview; otherwise it is shown with the item's title, 32-pixel icon and
    // description, each in the widget that exists.
    void setItem(const FXQBrowserItem* item) override;

    FXLabel* getIconLabel() const { return iconLabel; }
    FXLabel* getTitleLabel() const { return titleLabel; }
    FXQTextView* getTextView() const { return textView; }

    // A link of the text view: passed to the preview's target with the preview's message id
    // and the same data; answers 0, so that the view goes on with the link itself.
    int32_t onCmdText(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQSimplePreview() = default;

    FXLabel* iconLabel = nullptr;
    FXLabel* titleLabel = nullptr;
    FXQTextView* textView = nullptr;
};
