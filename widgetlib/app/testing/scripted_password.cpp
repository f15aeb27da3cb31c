#include "widgetlib/app/testing/scripted_password.h"

#include <cstring>

#include "graphics/display/gr_display.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace WidgetlibTesting {

namespace {

PasswordScript* active = nullptr;

// Whether the calling thread holds the GUI lock: another thread could not take it now.
bool HoldsGuiLock() {
    bool held = false;
    std::thread probe([&held] {
        if (GrGuiLock().try_lock()) {
            GrGuiLock().unlock();
        } else {
            held = true;
        }
    });
    probe.join();
    return held;
}

class ScriptedPasswordDialog : public FXQPasswordDialog {
public:
    ScriptedPasswordDialog(FXApp* app, FXWindow* owner)
        : app_(app), window_(app, app->core()->getRootWindow(), owner, FLAG_SHELL | FLAG_ENABLED) {}
    ~ScriptedPasswordDialog() override { ++active->deleted; }

    FXWindow* window() override { return &window_; }
    void setUserName(const FXString& name) override {
        user_ = name;
        active->calls.push_back("user " + Narrow(name));
        active->calls.push_back(name.empty() ? "focus user" : "focus password");
    }
    void setPassword(const FXString& password) override {
        password_ = password;
        active->calls.push_back("password");
    }
    FXString getUserName() override { return user_; }
    FXString getPassword() override { return password_; }
    FXString getNewPassword() override { return FXString(); }
    void wipePassword() override {
        if (active->atWipe) {
            active->atWipe();
        }
        const int32_t length = password_.length();
        const char16_t* before = password_.data();
        char16_t* units = password_.getBuffer(-1);
        active->calls.push_back(units == before || length == 0 ? "wipe" : "wipe copied");
        std::memset(units, 0, static_cast<size_t>(length) * sizeof(char16_t));
        active->fieldAfterWipe.assign(units, units + length);
        password_.releaseBuffer(0);
    }
    uint32_t execute(uint32_t) override {
        active->calls.push_back("execute");
        active->executeThread = std::this_thread::get_id();
        active->executeHeldLock = HoldsGuiLock();
        window_.create();
        window_.show();
        // A copy: the hook may replace itself.
        if (const std::function<void()> during = active->during) {
            during();
        }
        if (active->pump) {
            while (app_->peekEvent()) {
                app_->runOneEvent();
            }
        }
        user_ = FXString(active->typedUser.c_str());
        // Typed into a record of the field's own, as a text field keeps it.
        password_ = FXString(active->typedPassword.c_str());
        password_.detach(0);
        window_.hide();
        return active->answer;
    }

private:
    FXApp* app_;
    FXWindow window_;
    FXString user_;
    FXString password_;
};

}  // namespace

ScopedScriptedPassword::ScopedScriptedPassword(PasswordScript& script) : saved_(fxqdialogmakers()) {
    active = &script;
    fxqdialogmakers().passwordDialog = [](FXApp* app, FXWindow* owner, const FXString& title,
                                          const FXString& text,
                                          uint32_t options) -> FXQPasswordDialog* {
        PasswordScript::Made made;
        made.owner = owner;
        made.title.assign(title.data(), static_cast<size_t>(title.length()));
        made.text.assign(text.data(), static_cast<size_t>(text.length()));
        made.options = options;
        active->made.push_back(made);
        return new ScriptedPasswordDialog(app, owner);
    };
}

ScopedScriptedPassword::~ScopedScriptedPassword() {
    fxqdialogmakers() = saved_;
    active = nullptr;
}

}  // namespace WidgetlibTesting
