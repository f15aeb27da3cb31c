#include "widgetlib/app/fxq_update_message_box.h"

#include <memory>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_box_parts.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {

const FXMapEntry FXQUpdateMessageBoxMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQUpdateMessageBox::ID_DONT_SHOW, FXQUpdateMessageBox::onCmdDontShow),
    FXMAPFUNCS(SEL_COMMAND, FXQUpdateMessageBox::ID_OK, FXQUpdateMessageBox::ID_CANCEL_BUTTON,
               FXQUpdateMessageBox::onCmdButton),
};

constexpr uint32_t kDecorations = 0x320000;
constexpr uint32_t kStretchable = 0x800000;
constexpr uint32_t kFillBoth = 0xC00;
constexpr uint32_t kFramedOptions = 0x3400;
constexpr uint32_t kTextViewOptions = 0xC00;
constexpr uint32_t kCheckOptions = 0x100000;
constexpr uint32_t kButtonBarOptions = 0x18818;
constexpr uint32_t kButtonOptions = 0x106100;
constexpr uint32_t kCancelMessage = 126;
constexpr uint32_t kCheckMessage = 1423;
constexpr int32_t kNotShown = 2;

FXWindow* OwnerOf(const FXQUpdateMessageBox::Request& request) {
    if (request.owner != nullptr) {
        return request.owner;
    }
    return FXAppCore::instance()->getRootWindow();
}

uint32_t DecorationsFor(const FXQUpdateMessageBox::Request& request) {
    FXWindow* owner = OwnerOf(request);
    return kDecorations | (owner == owner->getApp()->core()->getRootWindow() ? kStretchable : 0);
}

// Under the GUI lock, like the message box's: the stored choice is read where the GUI thread
// cannot be writing it.
int32_t ShowLocked(void* argument) {
    const auto& request = *static_cast<const FXQUpdateMessageBox::Request*>(argument);
    FXRegistry* registry = OwnerOf(request)->getApp()->reg();
    if (!request.key.empty() && registry != nullptr &&
        registry->readIntEntry(FXQMessageBox::dontShowSection(), request.key, 0) == 1) {
        return kNotShown;
    }
    return FXQUpdateMessageBox::showNow(request);
}

}  // namespace

FXIMPLEMENT(FXQUpdateMessageBox, FXDialogBox, FXQUpdateMessageBoxMap,
            ARRAYNUMBER(FXQUpdateMessageBoxMap))

FXQUpdateMessageBox::FXQUpdateMessageBox(const Request& request)
    : FXDialogBox(OwnerOf(request), request.title, DecorationsFor(request), 0, 0, 0, 0, 10, 10, 10,
                  10, 4, 4) {
    auto* frame = new FXVerticalFrame(this, kFillBoth, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    frame->show();
    auto* framed = new FXVerticalFrame(frame, kFramedOptions);
    framed->show();
    auto* view = new FXQTextView(framed, nullptr, 0, kTextViewOptions);
    view->show();
    (void)view->setText(request.text);
    if (request.offerDontShow != 0) {
        new FXCheckButton(frame, FXString(catalog_message(kCheckMessage)), this, ID_DONT_SHOW,
                          kCheckOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    }
    buttonBar_ = new FXHorizontalFrame(frame, kButtonBarOptions, 0, 0, 0, 0, 20, 20, 0, 0, 20, 4);
    buttonBar_->show();
    new FXButton(buttonBar_, FXString(catalog_message(kCancelMessage)), nullptr, this,
                 ID_CANCEL_BUTTON, kButtonOptions);
}

int32_t FXQUpdateMessageBox::show(const Request& request) {
    auto* app = dynamic_cast<FXQuelmarApp*>(OwnerOf(request)->getApp());
    if (app == nullptr) {
        return ShowLocked(const_cast<Request*>(&request));
    }
    return app->callLocked(&ShowLocked, const_cast<Request*>(&request));
}

int32_t FXQUpdateMessageBox::showNow(const Request& request) {
    Request shown = request;
    FXWindow* owner = OwnerOf(request);
    while (owner->getOwner() != nullptr && !owner->shown()) {
        owner = owner->getOwner();
    }
    shown.owner = owner->shown() ? owner : owner->getApp()->core()->getRootWindow();
    auto box = std::make_unique<FXQUpdateMessageBox>(shown);
    const int32_t result = fxqExecuteBox(box.get(), PLACEMENT_MAXIMIZED);
    FXRegistry* registry = owner->getApp()->reg();
    if (box->dontShowTicked() && !request.key.empty() && registry != nullptr) {
        (void)registry->writeIntEntry(FXQMessageBox::dontShowSection(), request.key, 1);
    }
    return result;
}

void FXQUpdateMessageBox::equalizeButtons() {
    if (!equalized_) {
        equalized_ = true;
        fxqEqualizeButtons(buttonBar_, kMinButtonWidth);
    }
}

void FXQUpdateMessageBox::layout() {
    equalizeButtons();
    FXDialogBox::layout();
}

int32_t FXQUpdateMessageBox::getDefaultWidth() {
    equalizeButtons();
    return fxqCappedWidth(FXDialogBox::getDefaultWidth(), kMaxWidth, buttonBar_,
                          getPadLeft() + getPadRight());
}

int32_t FXQUpdateMessageBox::onCmdDontShow(FXObject* sender, FXSelector, void*) {
    auto* check = dynamic_cast<FXCheckButton*>(sender);
    dontShow_ = check != nullptr && check->getCheck() == 1;
    return 1;
}

int32_t FXQUpdateMessageBox::onCmdButton(FXObject*, FXSelector selector, void*) {
    const auto code = static_cast<int32_t>(FXSELID(selector)) - 70;
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                            reinterpret_cast<void*>(static_cast<intptr_t>(code))) != 0) {
        return 1;
    }
    getApp()->core()->stopModal(this, code);
    hide();
    return 1;
}
