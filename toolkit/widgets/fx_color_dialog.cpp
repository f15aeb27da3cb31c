/*
 * Wraps one colour selector in a dialog box and relays its messages. The selector is built with
 * the dialog as its target; onChgSelector and onCmdSelector pass what it reports to the dialog's
 * own target, with the dialog as sender and its message id. The colour and the opaque-only setting
 * live in the selector, so the accessors here just ask it.
 */
#include "toolkit/widgets/fx_color_dialog.h"

#include "toolkit/layout/fx_button.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_color_selector.h"

namespace {

const FXMapEntry FXColorDialogMap[] = {
    FXMAPFUNC(SEL_CHANGED, ID_COLORDIALOG_SELECTOR, FXColorDialog::onChgSelector),
    FXMAPFUNC(SEL_COMMAND, ID_COLORDIALOG_SELECTOR, FXColorDialog::onCmdSelector),
};

}  // namespace

FXIMPLEMENT(FXColorDialog, FXDialogBox, FXColorDialogMap, ARRAYNUMBER(FXColorDialogMap))

const FXString& FXColorDialog::defaultTitle() {
    static const FXString title(u"Color Dialog");
    return title;
}

FXColorDialog::FXColorDialog(FXWindow* owner, const FXString& title, uint32_t options, int32_t x,
                             int32_t y, int32_t w, int32_t h)
    : FXDialogBox(owner, title, options | kDialogOptions, x, y, w, h, 0, 0, 0, 0, 4, 4) {
    selector_ =
        new FXColorSelector(this, this, ID_COLORDIALOG_SELECTOR, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // Packers start hidden and the selector is one, so it has to be shown explicitly.
    selector_->show();
    // The selector builds these buttons without a target; they talk straight to the dialog, not
    // through the selector.
    selector_->acceptButton()->setTarget(this);
    selector_->acceptButton()->setSelector(ID_ACCEPT);
    selector_->cancelButton()->setTarget(this);
    selector_->cancelButton()->setSelector(ID_CANCEL);
}

FXColorDialog::~FXColorDialog() {
    // The selector is a child window of the dialog, so the pointer is dropped here without a
    // delete.
    selector_ = nullptr;
}

void FXColorDialog::setRGBA(FXColor color) {
    selector_->setRGBA(color);
}

FXColor FXColorDialog::getRGBA() const {
    return selector_->getRGBA();
}

void FXColorDialog::setOpaqueOnly(bool only) {
    selector_->setOpaqueOnly(only);
}

bool FXColorDialog::isOpaqueOnly() const {
    return selector_->isOpaqueOnly();
}

void FXColorDialog::save(FXStream& store) const {
    FXDialogBox::save(store);
    store.saveObject(selector_);
}

void FXColorDialog::load(FXStream& store) {
    FXDialogBox::load(store);
    // Must read in the order save writes: the dialog box's fields, then the selector.
    fxloadobject(store, selector_);
}

int32_t FXColorDialog::onChgSelector(FXObject*, FXSelector, void* argument) {
    // The argument goes on untouched, and the target's answer is returned; without a target the
    // message counts as not handled.
    return getTarget() != nullptr
               ? getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), argument)
               : 0;
}

int32_t FXColorDialog::onCmdSelector(FXObject*, FXSelector, void* argument) {
    return getTarget() != nullptr
               ? getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), argument)
               : 0;
}
