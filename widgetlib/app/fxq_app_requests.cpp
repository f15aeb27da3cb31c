// FXQuelmarApp: the two requests that reach the user interface from elsewhere. Network logons
// ask for a user name and password through the process-wide credentials callback, which the
// application answers with its password dialog; windows ask for context help, which is shown in
// a help popup or passed to the installed help handler.
#include <cstring>
#include <memory>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/file/dir.h"
#include "platform/hook_slot.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/app/fxq_format_arg.h"

namespace {

constexpr uint32_t kConnectTextMessage = 301;   // "Connect to {0}{1,choice,0< on {1}}"
constexpr uint32_t kConnectTitleMessage = 302;  // "Connect"
constexpr uint32_t kPasswordDialogOptions = 0x10320000;
constexpr uint32_t kPlacementScreenCentre = 4;
// Bit of a help request's kind: show the request's text in a popup at its point.
constexpr uint32_t kHelpPopup = 0x2;

// The application whose askPassword the credentials callback calls. Read by any thread before
// it takes the GUI lock, so it lives in a hook slot; the other state below is touched under the
// GUI lock.
Platform::HookSlot<FXQuelmarApp*> g_handlerApp;
// Made by the outermost password request, shared by the requests nested in it.
FXQPasswordDialog* g_passwordDialog = nullptr;
int32_t g_requestDepth = 0;

// Overwrites memory so that the compiler cannot drop the stores as dead.
void wipeUnits(char16_t* units, size_t count) {
    volatile char16_t* out = units;
    for (size_t i = 0; i < count; ++i) {
        out[i] = 0;
    }
}

// A private NUL-terminated copy of a secret text, overwritten as soon as it is not needed.
class SecretText {
public:
    explicit SecretText(const FXString& text) {
        const int32_t length = text.length();
        units_.assign(static_cast<size_t>(length) + 1, 0);
        if (length > 0 && text.data() != nullptr) {
            std::memcpy(units_.data(), text.data(), static_cast<size_t>(length) * sizeof(char16_t));
        }
    }
    ~SecretText() { wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    const char16_t* text() const { return units_.data(); }
    void wipe() { wipeUnits(units_.data(), units_.size()); }

private:
    std::vector<char16_t> units_;
};

FXString nameOf(i_dir::iterator& entry) {
    const char16_t* name = entry.name();
    return name != nullptr ? FXString(name) : FXString();
}

}  // namespace

void FXQuelmarApp::installHandlers() {
    if (handlersInstalled_) {
        return;
    }
    previousHandlerApp_ = g_handlerApp.Set(this);
    previousPasswordHandler_ =
        Common::set_credentials_callback(&FXQuelmarApp::passwordHandler, true);
    handlersInstalled_ = true;
}

void FXQuelmarApp::removeHandlers() {
    if (!handlersInstalled_) {
        return;
    }
    (void)Common::set_credentials_callback(previousPasswordHandler_, true);
    (void)g_handlerApp.Set(previousHandlerApp_);
    previousPasswordHandler_ = nullptr;
    previousHandlerApp_ = nullptr;
    handlersInstalled_ = false;
}

bool FXQuelmarApp::passwordHandler(rio_dir* directory, const char16_t* proposed) {
    FXQuelmarApp* application = g_handlerApp.Get();
    if (application == nullptr) {
        return false;
    }
    return application->callLockedMember(application, &FXQuelmarApp::askPassword, directory,
                                         proposed);
}

bool FXQuelmarApp::askPassword(rio_dir* directory, const char16_t* proposed) {
    // Posted chores wait while the outermost request is open, so that none runs inside the
    // dialog's loop unless it was posted during it.
    if (g_requestDepth == 0) {
        suspend();
    }
    ++g_requestDepth;
    // Leaves the request on every path, a handler's error thrown out of the dialog included: the
    // outermost one deletes the dialog and gives the parked chores back.
    struct Depth {
        FXQuelmarApp* application;
        ~Depth() {
            if (--g_requestDepth != 0) {
                return;
            }
            if (FXQPasswordDialog* dialog = g_passwordDialog; dialog != nullptr) {
                g_passwordDialog = nullptr;
                if (dialog->window() != nullptr) {
                    dialog->window()->destroy();
                }
                delete dialog;
            }
            application->resume();
        }
    } depth{this};

    // The share and its computer, released however the request ends.
    if (directory == nullptr) {
        return false;
    }
    const std::unique_ptr<i_dir::iterator> identifier(directory->self_entry());
    if (!identifier) {
        return false;
    }
    const std::unique_ptr<rio_dir> parent(directory->open_dir(u".."));
    if (!parent) {
        return false;
    }
    const std::unique_ptr<i_dir::iterator> parentIdentifier(parent->self_entry());
    if (!parentIdentifier) {
        return false;
    }
    const FXString share = nameOf(*identifier);
    FXString computer = nameOf(*parentIdentifier);
    if (computer == share) {
        computer.clear();
    } else {
        computer.upper();
    }

    if (g_passwordDialog == nullptr) {
        const auto maker = fxqdialogmakers().passwordDialog;
        if (maker == nullptr) {
            return false;
        }
        FXString text;
        (void)formatMessage(text, FXString(catalog_message(kConnectTextMessage)), share, computer);
        g_passwordDialog =
            maker(this, activeOwner(), FXString(catalog_message(kConnectTitleMessage)), text,
                  kPasswordDialogOptions);
        if (g_passwordDialog == nullptr) {
            return false;
        }
    }
    FXQPasswordDialog* dialog = g_passwordDialog;
    dialog->setUserName(FXString(proposed));
    // A nested request while the dialog is on screen: the outer one answers for it.
    if (dialog->window() != nullptr && dialog->window()->isCreated()) {
        return false;
    }

    const bool foreign = !isGuiThread();
    if (foreign) {
        enterForeignLoop();
    }
    uint32_t confirmed = 0;
    try {
        confirmed = dialog->execute(kPlacementScreenCentre);
    } catch (...) {
        if (foreign) {
            leaveForeignLoop();
        }
        dialog->wipePassword();
        throw;
    }
    if (foreign) {
        leaveForeignLoop();
    }
    if (confirmed == 0) {
        dialog->wipePassword();
        return false;
    }
    const FXString user = dialog->getUserName();
    SecretText password(dialog->getPassword());
    spwd_request request;
    request.user = user.text();
    request.password = password.text();
    directory->control(&request);
    // The password goes from the request's copy and from the dialog's field at once.
    password.wipe();
    request.password = nullptr;
    dialog->wipePassword();
    return true;
}

bool FXQuelmarApp::showHelp(FXHelpRequest* request) {
    if (request == nullptr) {
        return false;
    }
    if ((request->kind & kHelpPopup) != 0) {
        const auto maker = fxqdialogmakers().helpPopup;
        if (maker == nullptr) {
            return false;
        }
        const std::unique_ptr<FXWindow> popup(
            maker(this, request->shell, FXString(request->popupText), request->x, request->y));
        if (!popup) {
            return false;
        }
        const int32_t code = runModalFor(popup.get());
        popup->destroy();
        return code == 0;
    }
    if (helpHandler_ == nullptr) {
        return false;
    }
    const bool noText = request->popupText == nullptr || request->popupText[0] == 0;
    if (request->text.empty() && noText) {
        FXApp* owner = request->shell != nullptr ? request->shell->getApp() : this;
        auto* application = dynamic_cast<FXQuelmarApp*>(owner);
        request->text = application != nullptr ? application->helpDocument_ : helpDocument_;
    }
    return helpHandler_(request);
}
