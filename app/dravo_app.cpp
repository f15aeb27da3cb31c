#include "app/dravo_app.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/fxq_cv_shell_window.h"
#include "common/catalog/message_catalog.h"
#include "common/error.h"
#include "common/text/utf.h"
#include "disk_admin/api/da_life_cycle.h"
#include "processor/gc/collector.h"
#include "toolkit/window/fx_tooltip.h"
#include "widgetlib/app/fxq_help_popup_maker.h"
#include "widgetlib/dialogs/fxq_dialog_makers.h"
#include "widgetlib/iconlist/fxq_choose_details_dialog.h"
#include "widgetlib/widgets/fxq_keyboard_indicator.h"

namespace {

// "Corvalen" and "Quelmar": the application's and the vendor's names.
constexpr uint32_t kMessageAppName = 1830;
constexpr uint32_t kMessageVendorName = 81;

FXString CatalogText(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr ? FXString(text) : FXString();
}

}  // namespace

FXIMPLEMENT(DravoApp, FXQDaApp, nullptr, 0)

DravoApp::DravoApp() : FXQDaApp(CatalogText(kMessageAppName), CatalogText(kMessageVendorName)) {
    // Codes whose processors are missing stay switched on; the layer reports the missing
    // processor when an operation needs it.
    (void)da_register_fs_processors();
    (void)da_register_more_fs_processors();
    // The widget library's dialogs come into the program through their makers: the error
    // dialog, the wait windows and the password dialog, the help popup, the column chooser and
    // the keyboard indicator.
    FXQInstallDialogs();
    FXQInstallHelpPopup();
    FXQInstallChooseDetailsDialog();
    FXQInstallKeyboardIndicator();
    tooltip_ = new FXTooltip(this, TOOLTIP_PERMANENT | TOOLTIP_VARIABLE, 0, 0, 0, 0);
}

DravoApp::~DravoApp() {
    delete mainWindow_;
    mainWindow_ = nullptr;
}

void DravoApp::init(int32_t& argc, char** argv) {
    FXQDaApp::init(argc, argv);
}

void DravoApp::create() {
    if (isInitialized()) {
        FXQDaApp::create();
    }
}

void DravoApp::destroy() {
    if (mainWindow_ != nullptr) {
        mainWindow_->destroy();
    }
    FXQDaApp::destroy();
}

FXQCVShellWindow* DravoApp::createMainWindow() {
    return new FXQCVShellWindow(this);
}

int32_t DravoApp::run() {
    if (!isInitialized()) {
        return 0;
    }
    mainWindow_ = createMainWindow();
    setRunning(true);
    mainWindow_->runMainLoop();
    mainWindow_->destroy();
    return 0;
}

bool DravoApp::isCancelled() {
    return cancelled_;
}

uint32_t DravoApp::diskAdminFlags() {
    return kDaInitNoLocal;
}

int32_t RunDravoApp(DravoApp& app, int32_t argc, char** argv) {
    (void)Processor::GC::Start();
    app.init(argc, argv);
    // destroy (and with it the layer's shutdown) runs whichever way the steps end.
    struct Destroy {
        DravoApp& app;
        ~Destroy() { app.destroy(); }
    } destroy{app};
    if (!app.isInitialized()) {
        std::fprintf(stderr, "corvalen: the display could not be opened\n");
        return 1;
    }
    app.create();
    const int32_t code = app.run();
    if (code != 0) {
        std::fprintf(stderr, "corvalen: the program could not start (%d)\n", code);
        return 1;
    }
    return 0;
}

int32_t RunProgram(const std::function<std::unique_ptr<DravoApp>()>& make, int32_t argc,
                   char** argv) {
    try {
        const std::unique_ptr<DravoApp> app = make();
        return RunDravoApp(*app, argc, argv);
    } catch (const Common::Error& error) {
        std::string text;
        utf16_to_utf8(text, error.GetMessage());
        std::fprintf(stderr, "corvalen: %s (0x%x)\n", text.c_str(), error.GetCode());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalen: %s\n", error.what());
        return 1;
    }
}

int32_t CorvalenMain(int32_t argc, char** argv) {
    return RunProgram([] { return std::make_unique<DravoApp>(); }, argc, argv);
}
