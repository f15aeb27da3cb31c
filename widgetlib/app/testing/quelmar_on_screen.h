// The application class started over the graphics layer's stand-ins (in-memory framebuffer,
// recorded console, scripted kernel mouse, manual clock), with scripted dialogs: wait windows
// whose progress view records every call, message boxes that record their request and answer
// as told (or wait until they are closed), and an error dialog that records the error and
// answers as told.
//
//     QuelmarOnScreen screen;
//     screen.dialogs.boxAnswer = 1 | FXQMessageBox::BUTTON_DONT_SHOW;
//     screen.app.runInWorker(...);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/display/testing/open_display.h"
#include "platform/testing/manual_clock.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/settings/fx_qregistry.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_dialogs.h"

namespace WidgetlibTesting {

// The text's code units, each cut to 8 bits (for the ASCII texts of the tests).
std::string Narrow(const FXString& text);

// What the scripted dialogs saw, and how they answer.
struct ScriptedDialogs {
    std::mutex mutex;
    // Progress-view calls ("title Copying", "progress 40", "bar", "hide", "text ...", "icon 7",
    // "animation 1 2 3", "show"), in order.
    std::vector<std::string> calls;
    // Wait windows made and deleted.
    int waitWindowsMade = 0;
    int waitWindowsDeleted = 0;
    int splashesMade = 0;
    // Message boxes: the requests shown, and the answer of the next ones; with waitForClose a
    // box runs its modal loop until it is closed (it then answers 0).
    std::vector<FXQMessageBox::Request> requests;
    std::vector<uint32_t> boxThreads;
    uint32_t boxAnswer = 1;
    // Called on the asking thread before a box answers boxAnswer (without waitForClose): a test
    // changes there what the answer meets, such as a device that is healed before Retry.
    std::function<void()> beforeAnswer;
    bool waitForClose = false;
    std::atomic<int> boxesOpen{0};
    // Error dialogs: the codes shown, and the button id they answer.
    std::vector<uint32_t> errorCodes;
    uint32_t errorAnswer = 0;

    // Whether the wait cursor was up when a wait window was shown.
    bool cursorAtShow = false;

    bool saw(const std::string& call) {
        const std::lock_guard<std::mutex> guard(mutex);
        for (const std::string& seen : calls) {
            if (seen == call) {
                return true;
            }
        }
        return false;
    }
    void record(const std::string& call) {
        const std::lock_guard<std::mutex> guard(mutex);
        calls.push_back(call);
    }
};

// Installs the scripted dialogs into the application's makers for a scope.
class ScopedScriptedDialogs {
public:
    explicit ScopedScriptedDialogs(ScriptedDialogs& dialogs);
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;

private:
    FXQDialogMakers saved_;
};

// Gives the application (of any class) a root window over the open display, initialises it with
// the default settings and creates the root; the caller deletes the root before the application.
FXWindow* StartOnRoot(FXApp& app);

// The program's registry with its settings file at a path the test chooses instead of beside
// the executable.
class PathRegistry : public FXQRegistry {
public:
    PathRegistry(const FXString& app, const FXString& vendor, const FXString& path)
        : FXQRegistry(app, vendor), path_(path) {}
    FXString settingsPath() override { return path_; }

private:
    FXString path_;
};

// The application with its settings file at a path the test chooses.
class TestApp : public FXQuelmarApp {
public:
    TestApp() : FXQuelmarApp(FXString(u"CORVALEN"), FXString(u"Test")) {}
    FXRegistry* createRegistry() override;
    FXString settingsFile;
};

class QuelmarOnScreen {
public:
    // The settings file, when given, is read at init and written by the registry's write.
    explicit QuelmarOnScreen(
        const Platform::FramebufferMode& mode = Platform::FramebufferMode::Standard(16, 64, 48),
        const std::string& settingsFile = std::string());
    ~QuelmarOnScreen();
    QuelmarOnScreen(const QuelmarOnScreen&) = delete;
    QuelmarOnScreen& operator=(const QuelmarOnScreen&) = delete;

    // Runs cycles while there is work, without waiting for input.
    void Settle();
    // Runs the function on a thread of its own while this thread runs the loop (which lets the
    // thread take the GUI lock), until it has returned.
    void RunOnWorker(const std::function<void()>& function);
    // A shell window of the root (laid out, created and shown), deleted with the fixture
    // unless the test deletes it first.
    FXWindow* Shell();

    Platform::ScopedManualClock clock{100000};
    gr_testing::OpenDisplay display;
    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    ScriptedDialogs dialogs;
    ScopedScriptedDialogs installed{dialogs};
    TestApp app;
    FXWindow* root = nullptr;
    std::vector<FXWindow*> shells;
};

}  // namespace WidgetlibTesting
