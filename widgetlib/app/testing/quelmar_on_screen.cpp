#include "widgetlib/app/testing/quelmar_on_screen.h"

#include <memory>
#include <string>
#include <thread>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/settings/fx_qregistry.h"
#include "toolkit/text/fx_string.h"

namespace WidgetlibTesting {

std::string Narrow(const FXString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out.push_back(static_cast<char>(text.data()[i]));
    }
    return out;
}

namespace {

ScriptedDialogs* active = nullptr;

// The progress view of a scripted wait window: every call goes to the shared log.
class RecordingView : public FXQProgressBase {
public:
    void setProgress(uint32_t position) override {
        active->record("progress " + std::to_string(position));
    }
    void showProgress() override { active->record("bar"); }
    void hideProgress() override { active->record("hide"); }
    void setTitle(const FXString& text) override { active->record("title " + Narrow(text)); }
    void setText(const FXString& text) override { active->record("text " + Narrow(text)); }
    // The pictures are recorded by their addresses, never looked at.
    void setIcon(FXIcon* icon) override {
        active->record("icon " + std::to_string(reinterpret_cast<uintptr_t>(icon)));
    }
    void setAnimation(FXImage* image, uint32_t frames, uint32_t interval) override {
        active->record("animation " + std::to_string(reinterpret_cast<uintptr_t>(image)) + " " +
                       std::to_string(frames) + " " + std::to_string(interval));
    }
};

// A wait window: a shell of the root, not shown until the application shows it.
class WaitWindow : public FXWindow {
public:
    WaitWindow(FXApp* app, FXWindow* owner)
        : FXWindow(app, app->core()->getRootWindow(), owner, FLAG_SHELL | FLAG_ENABLED) {
        ++active->waitWindowsMade;
    }
    ~WaitWindow() override {
        if (active != nullptr) {
            ++active->waitWindowsDeleted;
        }
    }
    void show() override {
        FXWindow::show();
        active->cursorAtShow = getApp()->waitCursorShown();
        active->record("show");
    }
    RecordingView view;
};

class ScriptedBox : public FXQMessageBox {
public:
    explicit ScriptedBox(FXWindow* owner) : FXQMessageBox(owner, FXString(), 0) {}
    int32_t execute(int32_t) override {
        if (!active->waitForClose) {
            if (active->beforeAnswer) {
                active->beforeAnswer();
            }
            return static_cast<int32_t>(active->boxAnswer);
        }
        // Shown without a window of its own, so that the modal loop runs for it.
        setFlags(FLAG_SHOWN);
        ++active->boxesOpen;
        const int32_t code = getApp()->runModalFor(this);
        --active->boxesOpen;
        clearFlags(FLAG_SHOWN);
        return code;
    }
    // Shown modeless (its asker pushes it modal and goes on): answered, unless it waits to be
    // closed, as a click on one of its buttons would be, by the command to its target.
    void showPlacement(int32_t placement) override {
        FXQMessageBox::showPlacement(placement);
        if (active->waitForClose) {
            return;
        }
        if (active->beforeAnswer) {
            active->beforeAnswer();
        }
        if (getTarget() != nullptr) {
            (void)getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                                      reinterpret_cast<void*>(uintptr_t{active->boxAnswer}));
        }
    }
};

}  // namespace

FXRegistry* TestApp::createRegistry() {
    if (settingsFile.empty()) {
        return FXQuelmarApp::createRegistry();
    }
    return new PathRegistry(getAppName(), getVendorName(), settingsFile);
}

ScopedScriptedDialogs::ScopedScriptedDialogs(ScriptedDialogs& dialogs) : saved_(fxqdialogmakers()) {
    active = &dialogs;
    FXQDialogMakers& makers = fxqdialogmakers();
    makers.errorDialog = [](FXApp*, FXWindow*, const Common::Error& error, uint32_t) {
        active->errorCodes.push_back(error.GetCode());
        return active->errorAnswer;
    };
    makers.progressDialog = [](FXApp* app, FXWindow* owner, const FXString&, uint32_t, int32_t,
                               int32_t, int32_t, int32_t) {
        auto* window = new WaitWindow(app, owner);
        return FXQWaitDialog{window, &window->view};
    };
    makers.splashDialog = [](FXApp* app, FXWindow* owner, const FXString&, FXImage* image,
                             uint32_t) {
        ++active->splashesMade;
        delete image;
        auto* window = new WaitWindow(app, owner);
        return FXQWaitDialog{window, &window->view};
    };
    makers.progressView = [](FXWindow* window) -> FXQProgressBase* {
        auto* wait = dynamic_cast<WaitWindow*>(window);
        return wait != nullptr ? &wait->view : nullptr;
    };
    makers.messageBox = [](FXApp*, const FXQMessageBox::Request& request) -> FXQMessageBox* {
        {
            const std::lock_guard<std::mutex> guard(active->mutex);
            active->requests.push_back(request);
        }
        return new ScriptedBox(request.owner);
    };
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() {
    fxqdialogmakers() = saved_;
    active = nullptr;
}

FXWindow* StartOnRoot(FXApp& app) {
    auto* root = new FXWindow(
        &app, nullptr, nullptr,
        FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY | FLAG_RECALC);
    app.core()->setRootWindow(root);
    std::string name = "test";
    std::string defaults = "-defaults";
    char* argv[] = {name.data(), defaults.data(), nullptr};
    int32_t count = 2;
    app.init(count, argv);
    root->layout();
    root->create();
    return root;
}

QuelmarOnScreen::QuelmarOnScreen(const Platform::FramebufferMode& mode,
                                 const std::string& settingsFile)
    : display(mode, gr_testing::MouseSource::kKernel, false) {
    for (char c : settingsFile) {
        app.settingsFile.append(static_cast<char16_t>(c));
    }
    root = StartOnRoot(app);
}

QuelmarOnScreen::~QuelmarOnScreen() {
    // The wait window goes before the windows it lives among.
    FXWindow* wait = nullptr;
    (void)app.endWait(1, wait);
    if (wait != nullptr) {
        wait->destroy();
        delete wait;
    }
    for (auto it = shells.rbegin(); it != shells.rend(); ++it) {
        if (FXObject::isLive(*it)) {
            delete *it;
        }
    }
    shells.clear();
    delete root;
}

void QuelmarOnScreen::Settle() {
    const FXAppCore::DrainScope draining(*app.core());
    while (app.peekEvent()) {
        app.runOneEvent();
    }
}

void QuelmarOnScreen::RunOnWorker(const std::function<void()>& function) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        function();
        done.store(true);
        app.wakeGui();
    });
    while (!done.load()) {
        app.runOneEvent();
    }
    worker.join();
}

FXWindow* QuelmarOnScreen::Shell() {
    auto* shell = new FXWindow(&app, root, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED);
    shells.push_back(shell);
    shell->position(0, 0, 20, 20);
    shell->layout();
    shell->create();
    return shell;
}

}  // namespace WidgetlibTesting
