/*
 * Builds the error dialog from a copy of the error, runs it modally and turns the button pressed
 * into a go-on or give-up answer. The texts are formatted from that copy: the main text once at
 * construction, the details again whenever the clipboard asks for them. Button commands reach the
 * handlers through the message map. Layout and width queries share a flag that evens out the
 * buttons once, and a second flag keeps the layout from reacting to its own size changes.
 */
#include "widgetlib/dialogs/fxq_error_dialog.h"

#include <memory>

#include "common/catalog/message_catalog.h"
#include "processor/error/error_texts.h"
#include "processor/nls/message_format.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_box_parts.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/explorer/fxq_explorer_button.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"

namespace {

// Numbers of texts in the message catalog, looked up through catalog_message(); they must match
// the catalog's entries.
constexpr uint32_t kTitleMessage = 275;
constexpr uint32_t kQuitMessage = 171;
constexpr uint32_t kIgnoreMessage = 157;
constexpr uint32_t kDetailsMessage = 928;
constexpr uint32_t kCopyMessage = 305;
constexpr uint32_t kSupportMessage = 719;

// Title, close button and border; stretchable over the screen alone.
constexpr uint32_t kDecorations = 0x320000;
constexpr uint32_t kStretchable = 0x800000;
constexpr uint32_t kFillBoth = 0xC00;
constexpr uint32_t kFillX = 0x400;
constexpr uint32_t kIconLabelOptions = 0x100020;
constexpr uint32_t kMainTextOptions = 0x140420;
constexpr uint32_t kButtonBarOptions = 0x18C00;
constexpr uint32_t kButtonOptions = 0x106100;
constexpr uint32_t kIgnoreOptions = 0x106104 | BUTTON_DEFAULT | BUTTON_INITIAL;
constexpr int32_t kButtonWidth = 80;
constexpr uint32_t kDetailsOptions = 0x3610;
constexpr int32_t kDetailsSize = 200;
constexpr uint32_t kPanelOptions = 0x800000;
constexpr uint32_t kToolbarOptions = 4;
constexpr uint32_t kCopyButtonOptions = 0x2000000;
constexpr uint32_t kDetailsTextOptions = 0x103C00;
// The copy button's picture: three stacked frames, with alpha; the error icon is one frame.
constexpr uint32_t kIconOptions = 0x210;
constexpr uint32_t kErrorIconOptions = 0x10;
constexpr FXColor kIconTransparent = 0xFF000000;
// The kind of an error box, for the code's letter and the bold message.
constexpr uint32_t kErrorKind = 1;

// Stands for the support text while the main text is formatted: the formatter quotes the
// advice, which would show the support text's link as plain text.
constexpr char16_t kAdviceMark[] = u"{advice-from-the-catalog}";

// The arrows tell what a click will do: ">>" while the details are folded, "<<" while they are
// open.
FXString DetailsCaption(bool open) {
    FXString caption(catalog_message(kDetailsMessage));
    caption.append(FXString(open ? u" <<" : u" >>"));
    return caption;
}

// Gives null when the application is not an FXQuelmarApp; the label or button is then created
// without an icon.
FXIcon* SharedIcon(FXApp* app, const FXArtData& art, uint32_t options) {
    auto* quelmar = dynamic_cast<FXQuelmarApp*>(app);
    return quelmar != nullptr
               ? quelmar->getSharedIcon(art.data, options, kIconTransparent, false, art.size)
               : nullptr;
}

// Ignore sends ID_ACCEPT, which has no entry here and so goes to the base dialog's handling.
const FXMapEntry FXQErrorDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQErrorDialog::ID_DETAILS, FXQErrorDialog::onCmdDetails),
    FXMAPFUNC(SEL_COMMAND, FXQErrorDialog::ID_COPY, FXQErrorDialog::onCmdCopy),
    FXMAPFUNC(SEL_COMMAND, FXQErrorDialog::ID_QUIT, FXQErrorDialog::onCmdQuit),
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, FXQErrorDialog::onClipboardRequest),
    FXMAPFUNC(SEL_CONFIGURE, 0, FXQErrorDialog::onConfigure),
};

// Adds the stretch flag only when the dialog lies directly over the root window.
uint32_t OptionsFor(FXWindow* owner, uint32_t options) {
    const bool overRoot = owner != nullptr && owner == owner->getApp()->core()->getRootWindow();
    return options | (overRoot ? kStretchable : 0);
}

}  // namespace

FXIMPLEMENT(FXQErrorDialog, FXDialogBox, FXQErrorDialogMap, ARRAYNUMBER(FXQErrorDialogMap))

bool FXQErrorDialog::show(const Common::Error& error, FXApp* app) {
    FXWindow* owner = app->core()->getActiveWindow();
    if (owner == nullptr) {
        owner = app->core()->getRootWindow();
    }
    const auto dialog = std::make_unique<FXQErrorDialog>(owner, error, kDecorations);
    // Any result other than ID_QUIT counts as going on, so closing the window does too. The dialog
    // is destroyed on return.
    return fxqExecuteBox(dialog.get(), PLACEMENT_SCREEN) != ID_QUIT;
}

FXQErrorDialog::FXQErrorDialog(FXWindow* owner, const Common::Error& error, uint32_t options)
    : FXDialogBox(owner, FXString(catalog_message(kTitleMessage)), OptionsFor(owner, options), 0, 0,
                  0, 0, 4, 4, 10, 4, 0, 0),
      error_(error) {
    auto* frame = new FXVerticalFrame(this, kFillBoth);
    auto* row = new FXHorizontalFrame(frame, kFillX, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    const FXArtData& errorIcon = fxMessageBoxIconArt[0];
    new FXLabel(row, FXString(), SharedIcon(getApp(), errorIcon, kErrorIconOptions),
                kIconLabelOptions, 0, 0, 0, 0, 2, 2, 15, 15);
    auto* text = new FXQTextView(row, nullptr, 0, kMainTextOptions);
    (void)text->setText(formatMainText());
    frame->show();
    row->show();
    text->show();

    buttonBar_ = new FXHorizontalFrame(frame, kButtonBarOptions, 0, 0, 0, 0, 15, 15, 4, 4, 15, 4);
    new FXButton(buttonBar_, FXString(catalog_message(kQuitMessage)), nullptr, this, ID_QUIT,
                 kButtonOptions, 0, 0, kButtonWidth, 0, 5, 5, 2, 2);
    detailsButton_ = new FXButton(buttonBar_, DetailsCaption(false), nullptr, this, ID_DETAILS,
                                  kButtonOptions, 0, 0, kButtonWidth, 0, 5, 5, 2, 2);
    // An empty frame one button wide, which sets Ignore apart from Quit and Details.
    new FXFrame(buttonBar_, 0x100, 0, 0, kButtonWidth, 0);
    // Ignore is both the default and the initial button, so the keyboard's default action goes on
    // instead of quitting.
    new FXButton(buttonBar_, FXString(catalog_message(kIgnoreMessage)), nullptr, this, ID_ACCEPT,
                 kIgnoreOptions, 0, 0, kButtonWidth, 0, 5, 5, 2, 2);

    details_ = new FXVerticalFrame(frame, kDetailsOptions, 0, 0, kDetailsSize, kDetailsSize);
    auto* panel = new FXQExplorerToolbarPanel(details_, kPanelOptions);
    panel->setViewMode(VIEWMODE_SMALL);
    auto* toolbar = new FXQExplorerToolbar(panel, nullptr, kToolbarOptions);
    new FXQExplorerButton(toolbar, FXString(catalog_message(kCopyMessage)),
                          SharedIcon(getApp(), fxErrorCopyIconArt, kIconOptions), this, ID_COPY,
                          kCopyButtonOptions, 6, 6, 6, 6, 0);
    // literal() quotes the error's text, so that characters in it that look like markup are shown
    // as they are.
    auto* detailsText = new FXQTextView(details_, nullptr, 0, kDetailsTextOptions);
    (void)detailsText->setText(FXQTextLayout::literal(formatDetails()));
    buttonBar_->show();
    panel->show();
    toolbar->show();
    detailsText->show();
    // Starts folded, in step with the DetailsCaption(false) given to the button; onCmdDetails()
    // keeps the two together afterwards.
    details_->hide();
}

// The code is split into its upper and lower 16 bits: 0x00120005 gives 0x12 and 5. With advice,
// formatText() does the whole job; without it, the support text is spliced in afterwards so that
// its link stays markup.
FXString FXQErrorDialog::formatMainText() const {
    Processor::String message;
    Processor::String advice;
    const uint32_t code = Processor::GetErrorTexts(error_, message, advice);
    if (!advice.isEmpty()) {
        return FXQMessageBox::formatText(kErrorKind, code >> 16, code & 0xFFFF,
                                         fxqToFXString(message), fxqToFXString(advice));
    }
    // Without advice the text tells how to reach support, a markup text of its own with a link.
    const FXString mark(kAdviceMark);
    FXString text = FXQMessageBox::formatText(kErrorKind, code >> 16, code & 0xFFFF,
                                              fxqToFXString(message), mark);
    // The formatter has quoted the mark, so the search must use the quoted form, and its length,
    // not the plain mark's.
    const FXString quoted = FXQTextLayout::literal(mark);
    const int32_t at = text.find(quoted);
    if (at < 0) {
        return text;
    }
    // Keeps what comes before the mark, adds the support text, then what comes after. With the
    // mark at 10, 25 characters long, in a text of 40, the rest starts at 35 and has 5 characters.
    FXString out(text.data(), at);
    out.append(FXString(catalog_message(kSupportMessage)));
    const int32_t rest = at + quoted.length();
    out.append(text.data() + rest, text.length() - rest);
    return out;
}

// The error is the formatter's only argument, so the result is its full text without the dialog's
// own wording.
FXString FXQErrorDialog::formatDetails() const {
    return fxqToFXString(
        Processor::FormatMessage(Processor::String(u"{0}"), Processor::Variant(error_)));
}

void FXQErrorDialog::equalizeButtons() {
    fxqEqualizeButtons(buttonBar_, kMinButtonWidth);
}

void FXQErrorDialog::layout() {
    // While this is set, onConfigure() swallows size events, so that those raised by the base
    // layout do not start another round.
    inLayout_ = true;
    if (!equalized_) {
        // Set before the call, so that a width query or layout arising from it does not equalize
        // again. Whichever of layout() and getDefaultWidth() comes first does the work; by then
        // the object is complete and an overriding equalizeButtons() is reached, which a call from
        // the constructor would miss.
        equalized_ = true;
        equalizeButtons();
    }
    FXDialogBox::layout();
    inLayout_ = false;
}

int32_t FXQErrorDialog::getDefaultWidth() {
    if (!equalized_) {
        equalized_ = true;
        equalizeButtons();
    }
    // The width is limited with kMaxWidth, 420; the button bar and the horizontal padding go into
    // the calculation too.
    return fxqCappedWidth(FXDialogBox::getDefaultWidth(), kMaxWidth, buttonBar_,
                          getPadLeft() + getPadRight());
}

// A fixed width, whatever height is asked about.
int32_t FXQErrorDialog::getWidthForHeight(int32_t) {
    return 360;
}

int32_t FXQErrorDialog::getMinimumHeight() {
    return 130;
}

int32_t FXQErrorDialog::onCmdDetails(FXObject*, FXSelector, void*) {
    // Read before the toggle, so it holds the new state, which the caption needs as well.
    const bool open = !details_->shown();
    if (open) {
        details_->show();
    } else {
        details_->hide();
    }
    detailsButton_->setText(DetailsCaption(open));
    // Keeps the current width and takes the default height for it. This must follow show() or
    // hide(), since the height depends on whether the details count.
    resize(getWidth(), getDefaultHeight(getWidth()));
    return 1;
}

// Only claims the clipboard for the text type; the text itself is delivered by
// onClipboardRequest() when someone asks for it.
int32_t FXQErrorDialog::onCmdCopy(FXObject*, FXSelector, void*) {
    const uint32_t type = getApp()->core()->registerDragType(FXWindow::textType());
    (void)acquireClipboard(&type, 1);
    return 1;
}

int32_t FXQErrorDialog::onClipboardRequest(FXObject*, FXSelector, void* argument) {
    // The dialog's target may answer first, as for the toolkit's own windows.
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_CLIPBOARD_REQUEST, getSelector()), argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const uint32_t type = getApp()->core()->registerDragType(FXWindow::textType());
    // A request for another type, or one without an event, is left unhandled with 0. For text, the
    // details are formatted anew from the stored error, so they need not be unfolded.
    if (event == nullptr || event->target != type) {
        return 0;
    }
    (void)setDNDString(1, type, formatDetails());
    return 1;
}

int32_t FXQErrorDialog::onCmdQuit(FXObject*, FXSelector, void*) {
    // Ends the modal loop with the one code that show() reads as giving up. The dialog is only
    // hidden here, because whoever ran it still owns it.
    getApp()->core()->stopModal(this, ID_QUIT);
    hide();
    return 1;
}

int32_t FXQErrorDialog::onConfigure(FXObject* sender, FXSelector selector, void* argument) {
    // Reports the event as handled without passing it on, as the layout in progress is already
    // placing the children. Outside a layout, the shell's handler gets it.
    if (inLayout_) {
        return 1;
    }
    return FXShell::onConfigure(sender, selector, argument);
}
