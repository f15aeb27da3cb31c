#include "app/shell/fxq_verb_handler.h"

#include <map>
#include <memory>
#include <utility>

#include "app/shell/fxq_cv_shell_window.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"
#include "processor/commit/progress_state.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_app.h"

namespace {

// What the progress sink is told after every verb.
constexpr uint32_t kAfterVerbMask = 0x2080;
// The wizards' second argument.
constexpr int32_t kWizardMode = 1;
// Every verb control asks its handler again.
constexpr uint32_t kUpdateAll = 0xFFFFFFFF;

std::map<std::string, FXQCVWizardMakers::Maker>& makers() {
    static std::map<std::string, FXQCVWizardMakers::Maker> table;
    return table;
}

// The wizard's window goes before the wizard.
struct WizardDeleter {
    void operator()(FXDialogBox* wizard) const {
        wizard->destroy();
        delete wizard;
    }
};

// The wait cursor, ended once: when told, or when the scope is left on an error.
class WaitCursor {
public:
    explicit WaitCursor(FXApp* app) : app_(app) { (void)app_->beginWaitCursor(1); }
    ~WaitCursor() { end(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void end() {
        if (app_ != nullptr) {
            (void)app_->endWaitCursor(0);
            app_ = nullptr;
        }
    }

private:
    FXApp* app_;
};

}  // namespace

// ---- FXQVerbHandler

int32_t FXQVerbHandler::Execute(const std::string&) {
    return onExecute(nullptr);
}

void FXQVerbHandler::Update(Processor::VerbControl& control) {
    onUpdate(control, nullptr);
}

// ---- FXQCVVerbHandler

int32_t FXQCVVerbHandler::onExecute(FXObject* sender) {
    (void)da_set_value(da::DA_NOTIFY, 0);
    // The progress sink and the resume follow the action on every path: an error of the action
    // must not leave the layer's notifications switched off.
    const auto finish = [this] {
        if (auto* app = dynamic_cast<FXQuelmarApp*>(shellWindow->getApp())) {
            Processor::ProgressInfo info;
            info.mask = kAfterVerbMask;
            (void)app->updateProgress(info);
        }
        (void)da_set_value(da::DA_NOTIFY, 1);
    };
    int32_t result = 0;
    try {
        result = run(sender);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

void FXQCVVerbHandler::onUpdate(Processor::VerbControl& control, FXObject*) {
    control.Enable(!shellWindow->getSelectedVerb().empty() && !shellWindow->hasItemHandler());
}

// ---- FXQCVWizardVerbhandler

FXQCVWizardVerbhandler::FXQCVWizardVerbhandler(FXQCVShellWindow* window, const std::string& action,
                                               int32_t)
    : FXQCVVerbHandler(window), verb(action) {}

void FXQCVWizardVerbhandler::onUpdate(Processor::VerbControl& control, FXObject* sender) {
    if (verb.empty()) {
        FXQCVVerbHandler::onUpdate(control, sender);
        return;
    }
    control.Enable(true);
}

int32_t FXQCVWizardVerbhandler::run(FXObject*) {
    std::string local = verb;
    if (local == "start_now") {
        // "Start Now" of the context menu runs the selected task.
        const std::string selected = shellWindow->getSelectedVerb();
        if (!selected.empty()) {
            local = selected;
        }
    } else if (local.empty()) {
        local = "user_task";
    }
    WaitCursor cursor(shellWindow->getApp());
    std::unique_ptr<FXDialogBox, WizardDeleter> wizard(
        FXQCVWizardMakers::make(local, shellWindow, kWizardMode));
    if (!wizard) {
        return 0;
    }
    wizard->create();
    cursor.end();
    const int32_t result = wizard->execute(PLACEMENT_SCREEN);
    shellWindow->sendUpdate(kUpdateAll);
    return result;
}

// ---- FXQCVWizardMakers

void FXQCVWizardMakers::add(const std::string& verb, Maker maker) {
    if (maker) {
        makers()[verb] = std::move(maker);
    } else {
        makers().erase(verb);
    }
}

FXDialogBox* FXQCVWizardMakers::make(const std::string& verb, FXWindow* owner, int32_t mode) {
    const auto found = makers().find(verb);
    return found != makers().end() ? found->second(owner, mode) : nullptr;
}
