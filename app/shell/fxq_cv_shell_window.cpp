/*
 * Sets up the main window and runs it. The constructor registers the page layouts and binds task
 * verbs to wizard handlers; runMainLoop then creates the window, shows it and blocks in a modal
 * loop. Menus and bars are built from a resource document loaded for that purpose and released
 * afterwards. The About box is guarded by a flag shared by the whole process, and the
 * pending-operation command is forwarded to the application.
 */
#include "app/shell/fxq_cv_shell_window.h"

#include <memory>
#include <string>

#include "app/shell/fxq_cv_shell_layout.h"
#include "app/shell/fxq_verb_handler.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "widgetlib/app/fxq_about_box.h"
#include "widgetlib/shell/fxq_shell_browser.h"

namespace {

// A message without an entry here is looked up in the base class's map.
const FXMapEntry FXQCVShellWindowMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQCVShellWindow::ID_SHOW_PENDING, FXQCVShellWindow::onCmdShowPending),
};

// Catalog messages: the window title (the product's full name), and the parts of the About
// box's product title.
constexpr uint32_t kTitleMessage = 1829;
constexpr uint32_t kVendorMessage = 81;
constexpr uint32_t kProductSeparatorMessage = 1964;
constexpr uint32_t kProductMessage = 1831;

// The window's options: the left, main and bottom frames, and every decoration.
constexpr uint32_t kWindowOptions = 0xE0FE0000;
constexpr int32_t kWindowWidth = 700;
constexpr int32_t kWindowHeight = 570;
// Options of the two page layouts.
constexpr uint32_t kLayoutOptions = 0xFE0000;

// The application's command that shows the pending-operation dialog.
constexpr uint32_t kAppShowPending = 2;

// What the About box is given.
constexpr uint32_t kAboutFlags = 0x1083;
constexpr int32_t kVersionMajor = 7;
constexpr int32_t kVersionMinor = 0;
constexpr int32_t kBuild = 645;
constexpr int32_t kAboutWidthInAscents = 35;

// A number without a catalog text gives an empty string. Being a free function, it can be called
// in the constructor's initializer list, before the base exists.
FXString Message(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr ? FXString(text) : FXString();
}

// Set while the About box is shown, process-wide.
bool aboutShowing = false;

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQCVShellWindow, FXQXMLShellWindow, FXQCVShellWindowMap,
                     ARRAYNUMBER(FXQCVShellWindowMap))

FXQCVShellWindow::FXQCVShellWindow(FXApp* app)
    : FXQXMLShellWindow(app, Message(kTitleMessage), kWindowOptions, 0, 0, kWindowWidth,
                        kWindowHeight, 0, 0, 0, 0, 0, 0) {
    // No layout is registered yet: the first one registered replaces the window's own and
    // becomes current.
    (void)addLayout("main", new FXQCVShellLayoutCategory(this, kLayoutOptions));
    (void)addLayout("category_backup_tools", new FXQCVShellLayoutCategoryPage(
                                                 this, FXString(u"local_tools"), kLayoutOptions));
    selectLayout("main");
    const struct {
        const char* verb;
        const char* action;
    } kHandlers[] = {{"start", "start_now"},
                     {"clone_bootable", "clone_bootable"},
                     {"clone_additional", "clone_additional"}};
    // Verb and action differ only for "start": its action "start_now" runs the task of the
    // selected item, while the other two name their own wizard.
    for (const auto& handler : kHandlers) {
        bindVerbHandler(handler.verb, new FXQCVWizardVerbhandler(this, handler.action));
    }
}

FXQCVShellWindow::~FXQCVShellWindow() = default;

void FXQCVShellWindow::create() {
    FXQXMLShellWindow::create();
    // A layout selected between construction and this call is therefore replaced by "main".
    selectLayout("main");
}

void FXQCVShellWindow::destroy() {
    onDestroying();
    FXQXMLShellWindow::destroy();
}

// The height passed in plays no part: the answer is 320 for any height.
int32_t FXQCVShellWindow::getWidthForHeight(int32_t) {
    return kMinWidth;
}

int32_t FXQCVShellWindow::getMinimumHeight() {
    return kMinHeight;
}

void FXQCVShellWindow::createMenus() {
    std::unique_ptr<XmlNode> document = loadResourceDocument(nullptr);
    if (!document) {
        return;
    }
    (void)loadPopupMenu(document.get(), "menu_default");
    (void)loadMainMenu(document.get(), "main_menu");
    (void)loadToolbars(document.get(), "main_toolbar");
    (void)loadTaskbar(document.get(), currentLayoutName() + "_taskbar");
    // The loaders above borrow the document through a raw pointer, so ownership is given up only
    // after the last of them.
    freeResourceDocument(std::move(document));
}

void FXQCVShellWindow::showAbout() {
    // This test must come before the guard is made; otherwise a nested call's guard would clear
    // the flag while the first box is still open.
    if (aboutShowing) {
        return;
    }
    // The guard is cleared on every path, also when the box raises an error, which goes on.
    struct Guard {
        Guard() { aboutShowing = true; }
        ~Guard() { aboutShowing = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard;
    const auto* font = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value());
    FXQAboutBoxRequest request;
    request.owner = this;
    request.product = Message(kVendorMessage);
    for (const uint32_t part : {kProductSeparatorMessage, kProductMessage}) {
        // A missing part is skipped, so the title is just shorter.
        if (const char16_t* text = catalog_message(part)) {
            request.product += text;
        }
    }
    request.flags = kAboutFlags;
    request.major = kVersionMajor;
    request.minor = kVersionMinor;
    request.build = kBuild;
    request.buttons = 0;
    // The width follows the font: an ascent of 12 gives 35 * 12 = 420, and no font gives 0.
    request.minWidth = kAboutWidthInAscents * (font != nullptr ? font->getFontAscent() : 0);
    (void)showAboutBox(request);
}

// The notifications are switched on before the modal loop, because that call returns only once the
// loop has ended.
void FXQCVShellWindow::runMainLoop() {
    create();
    showPlacement(PLACEMENT_MAXIMIZED);
    (void)da_set_value(da::DA_NOTIFY, 1);
    (void)getApp()->runModalFor(this);
}

void FXQCVShellWindow::onDestroying() {}

// An item's name serves as its verb: with the item "clone_bootable" current, the answer is
// "clone_bootable".
std::string FXQCVShellWindow::getSelectedVerb() {
    return currentItemName();
}

bool FXQCVShellWindow::hasItemHandler() {
    return hasCategoryItem(currentCategoryRecord());
}

int32_t FXQCVShellWindow::onCmdShowPending(FXObject*, FXSelector, void*) {
    // The argument is the number 1 in pointer form, not an address, and must not be dereferenced.
    return getApp()->handle(this, FXSEL(SEL_COMMAND, kAppShowPending), reinterpret_cast<void*>(1));
}
