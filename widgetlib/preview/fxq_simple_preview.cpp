/*
 * Shows one browser item as a title row above a text page, and registers its factory function as
 * the default preview maker during static initialization. Building takes two steps: the
 * constructors set colours and flags, then createContents makes the labels and the text view.
 * After that each setItem call asks the browser for title, icon and description and hands them to
 * the widgets. Link commands travel the other way, from the text view through the message map to
 * the preview's target.
 */
#include "widgetlib/preview/fxq_simple_preview.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_preview.h"

namespace {

// A preview beside a parent that draws its children on its own surface does so too, and asks
// for its layout at once.
constexpr uint32_t kDrawnOnParent = FLAG_WINDOWLESS_CHILDREN | FLAG_RECALC;

const FXMapEntry FXQSimplePreviewMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQSimplePreview::ID_TEXT, FXQSimplePreview::onCmdText),
};

FXFont* FontOf(const FXResourceRef& ref) {
    return reinterpret_cast<FXFont*>(ref.value());
}

FXQPreview* MakeSimplePreview(FXWindow* parent, FXQBrowser* browser) {
    auto* preview = new FXQSimplePreview(parent, browser, FXQSimplePreview::kDefaultOptions);
    // The constructor leaves the three widget pointers null, and setItem skips null widgets, so
    // without this call the preview would appear empty.
    preview->createContents();
    return preview;
}

// The browser model's default factory makes simple previews wherever these windows are linked.
const bool kMakerInstalled = [] {
    fxqsimplepreviewmaker() = &MakeSimplePreview;
    return true;
}();

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQPreview, FXPacker, nullptr, 0)

FXQPreview::FXQPreview(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXPacker(parent, options, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4), browser(browser) {
    FXWindow::setBackColor(parent->getBackColor());
    FXApp* app = getApp();
    setBaseColor(app->getColor(FX_COLOR_BASE));
    setHiliteColor(app->getColor(FX_COLOR_HILITE));
    setShadowColor(app->getColor(FX_COLOR_SHADOW));
    setBorderColor(app->getColor(FX_COLOR_BORDER));
    clearFlags(FLAG_SHOWN);
    if ((parent->flags() & FLAG_WINDOWLESS_CHILDREN) != 0) {
        setFlags(kDrawnOnParent);
    }
}

FXQPreview::FXQPreview() {
    // No parent is at hand to take a colour from. Without an application object the back colour
    // stays as the base class set it.
    if (FXAppCore* core = FXAppCore::instance(); core != nullptr && core->getApp() != nullptr) {
        FXWindow::setBackColor(core->getApp()->getBackColor());
    }
    setFlags(kDrawnOnParent);
    clearFlags(FLAG_ENABLED);
}

FXIMPLEMENT(FXQSimplePreview, FXQPreview, FXQSimplePreviewMap, ARRAYNUMBER(FXQSimplePreviewMap))

FXQSimplePreview::FXQSimplePreview(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXQPreview(parent, browser, options) {}

void FXQSimplePreview::createContents() {
    auto* row = new FXHorizontalFrame(this, kFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0);
    // Composites start hidden; the title row is always part of the preview.
    row->show();
    iconLabel = new FXLabel(row, FXString(), nullptr, kIconLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    titleLabel = new FXLabel(row, FXString(), nullptr, kTitleLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    titleLabel->setFont(FontOf(getApp()->getBoldFont()));
    // The preview is its own view's target: ID_TEXT leads the view's commands through the map to
    // onCmdText.
    textView = new FXQTextView(this, this, ID_TEXT, kTextViewOptions);
}

void FXQSimplePreview::setItem(const FXQBrowserItem* item) {
    if (item == nullptr) {
        hide();
        return;
    }
    show();
    // A preview without a browser still becomes visible, but its widgets keep what they held.
    if (browser == nullptr) {
        return;
    }
    if (titleLabel != nullptr) {
        titleLabel->setText(browser->getItemTitle(item));
    }
    if (iconLabel != nullptr) {
        iconLabel->setIcon(browser->getItemIcon(item, FXQBrowser::ICON_MEDIUM));
    }
    if (textView != nullptr) {
        (void)textView->setText(browser->getItemDescription(item));
    }
}

int32_t FXQSimplePreview::onCmdText(FXObject*, FXSelector, void* argument) {
    // The selector is rebuilt with the preview's own message id: with an id of 7, a link that
    // arrives as SEL_COMMAND with 62 leaves as SEL_COMMAND with 7.
    if (FXObject* target = getTarget(); target != nullptr) {
        (void)target->handle(this, FXSEL(SEL_COMMAND, getSelector()), argument);
    }
    // The target's own answer is dropped, and a missing target gives the same 0.
    return 0;
}
