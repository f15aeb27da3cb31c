/*
 * Builds the window menu from catalog texts and built-in pictures, and registers a maker for it
 * with FXTopWindowCore. The constructor makes the four icons first and then the entries in display
 * order, the commands sending their own IDs to the one target; the icons belong to the menu and go
 * in its destructor. MakeWindowMenu ties a menu to the root window and the root MDI client, and
 * answers null unless both are set.
 */
#include "toolkit/menu/fx_mdi_menu.h"

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/window/fx_top_window_core.h"

namespace {

// Catalog entries of the captions and help texts.
constexpr uint32_t kCloseEntry = 2349;
constexpr uint32_t kMaximizeEntry = 2350;
constexpr uint32_t kMinimizeEntry = 2351;
constexpr uint32_t kNextEntry = 2352;
constexpr uint32_t kPreviousEntry = 2353;
constexpr uint32_t kRestoreEntry = 2354;

// The pictures' ground, which the icons make transparent.
constexpr FXColor kTransparent = 0xFFC0C0C0;

// Marks an icon pointer whose icon has been deleted; it is never dereferenced and differs from
// null, which means no icon was made.
FXIcon* const kInvalidIcon = reinterpret_cast<FXIcon*>(~uintptr_t{0});

FXIcon* Picture(FXApp* app, const FXArtData& art) {
    return new FXPNGIcon(app, art.data, art.size, kTransparent, 0, 1, 1);
}

FXString Text(uint32_t entry) {
    return FXString(catalog_message(entry));
}

// The window menu the frames of the top windows share: a child of the root window, which
// deletes it, sending its commands to the root MDI client.
FXWindow* MakeWindowMenu(FXApp* app) {
    FXAppCore* core = app->core();
    if (core->getRootWindow() == nullptr || core->getRootMDIClient() == nullptr) {
        return nullptr;
    }
    return new FXMDIMenu(core->getRootWindow(), core->getRootMDIClient());
}

// Initialising this constant fills the maker at program start, with no call from elsewhere.
[[maybe_unused]] const bool kWindowMenuMakerFilled = [] {
    FXTopWindowCore::windowMenuMaker() = &MakeWindowMenu;
    return true;
}();

}  // namespace

FXIMPLEMENT(FXMDIMenu, FXMenuPane, nullptr, 0)

FXMDIMenu::FXMDIMenu(FXWindow* owner, FXObject* target)
    : FXMenuPane(owner, 0),
      closeIcon_(Picture(getApp(), fxMdiCloseArt)),
      maximizeIcon_(Picture(getApp(), fxMdiMaximizeArt)),
      minimizeIcon_(Picture(getApp(), fxMdiMinimizeArt)),
      restoreIcon_(Picture(getApp(), fxMdiRestoreArt)) {
    // The commands are children of this menu, so the pointers from new are not kept.
    new FXMenuCommand(this, Text(kNextEntry), nullptr, target, ID_MDI_NEXT, 0);
    new FXMenuCommand(this, Text(kPreviousEntry), nullptr, target, ID_MDI_PREV, 0);
    new FXMenuCommand(this, Text(kRestoreEntry), restoreIcon_, target, ID_MDI_RESTORE, 0);
    new FXMenuCommand(this, Text(kMinimizeEntry), minimizeIcon_, target, ID_MDI_MINIMIZE, 0);
    new FXMenuCommand(this, Text(kMaximizeEntry), maximizeIcon_, target, ID_MDI_MAXIMIZE, 0);
    new FXMenuSeparator(this);
    new FXMenuCommand(this, Text(kCloseEntry), closeIcon_, target, ID_MDI_CLOSE, 0);
}

FXMDIMenu::~FXMDIMenu() {
    for (FXIcon** icon : {&closeIcon_, &maximizeIcon_, &minimizeIcon_, &restoreIcon_}) {
        // A menu from the default constructor still holds null here.
        if (*icon != nullptr && *icon != kInvalidIcon) {
            delete *icon;
        }
        *icon = kInvalidIcon;
    }
}
