// A password dialog that plays the user from a script: it records how it was made and what it
// was told, and during execute it runs the test's hook (which may post chores or ask again),
// optionally lets the loop run what is pending, "types" the script's user name and password,
// and answers as told. Installed into the application's makers for a scope.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/text/fx_string.h"
#include "widgetlib/app/fxq_dialogs.h"

namespace WidgetlibTesting {

struct PasswordScript {
    // How the dialogs were made.
    struct Made {
        FXWindow* owner = nullptr;
        std::u16string title;
        std::u16string text;
        uint32_t options = 0;
    };
    std::vector<Made> made;
    int deleted = 0;
    // Every call of the dialog, in order: "user alice" (with "focus password" or "focus user"
    // after it), "execute", "wipe", "wipe copied" when the field's text had to be copied first.
    std::vector<std::string> calls;

    // What the user types and answers.
    std::u16string typedUser = u"bob";
    std::u16string typedPassword = u"Secret-99";
    uint32_t answer = 1;
    // Run in execute before the answer, while the dialog is on screen.
    std::function<void()> during;
    // With pump, execute then runs the events and chores that are pending.
    bool pump = false;
    // Run by wipePassword before it wipes (to look at the request's copy then).
    std::function<void()> atWipe;

    // Where execute ran and whether that thread held the GUI lock there.
    std::thread::id executeThread;
    bool executeHeldLock = false;
    // The field's text right after the last wipe (all zero units when wiped in place).
    std::vector<char16_t> fieldAfterWipe;
};

class ScopedScriptedPassword {
public:
    explicit ScopedScriptedPassword(PasswordScript& script);
    ~ScopedScriptedPassword();
    ScopedScriptedPassword(const ScopedScriptedPassword&) = delete;
    ScopedScriptedPassword& operator=(const ScopedScriptedPassword&) = delete;

private:
    FXQDialogMakers saved_;
};

}  // namespace WidgetlibTesting
