// The shell window's commands: verbs through the verb processor, the menu panes it owns, the
// entries it builds for command items and its standard menu entries.
#include <algorithm>
#include <utility>

#include "common/catalog/message_catalog.h"
#include "common/catalog/resource_xml.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/explorer/fxq_explorer_bar.h"
#include "widgetlib/explorer/fxq_explorer_button.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

// Catalog message of the tool-bars cascade, "&Toolbars".
constexpr uint32_t kToolbarsMessage = 1398;

// Options of the entries built for command items.
constexpr uint32_t kMenuCommandOptions = ENTRY_NO_WRAP;
// ENTRY_OWNS_PANE makes the cascade the owner of its pane, and forgetPane follows this bit to find
// nested panes. The tool-bars cascade is built without it, because its pane belongs to the window.
constexpr uint32_t kCascadeOptions = ENTRY_OWNS_PANE | ENTRY_NO_WRAP;
constexpr uint32_t kToolbarSeparatorOptions = 0x20800;
constexpr uint32_t kToolbarButtonOptions = 0x02202000;
constexpr uint32_t kToolbarButtonAutohide = 0x01000000;
constexpr uint32_t kTaskbarCommandOptions = 0x28000400;

}  // namespace

// Without a verb processor every verb gets the id 0, so all verbs then share one slot in popups.
int32_t FXQShellWindow::verbId(const std::string& verb) {
    return verbProcessor ? verbProcessor->getVerbId(verb) : 0;
}

bool FXQShellWindow::isVerbBound(int32_t id) {
    return verbProcessor && verbProcessor->findBinding(id);
}

int32_t FXQShellWindow::executeVerb(const std::string& verb) {
    return verbProcessor ? verbProcessor->executeVerb(verb) : 0;
}

// destroy works on the live object, so it has to come before the delete.
void FXQShellWindow::PaneDeleter::operator()(FXMenuPane* pane) const {
    pane->destroy();
    delete pane;
}

// The caller must give the pane an owner; menuPanes only lists it. Listing and SEL_CREATE
// registration are both undone by forgetPane, so a pane has to pass through there before it is
// deleted, or menuPanes keeps a dangling pointer.
FXMenuPane* FXQShellWindow::newMenuPane(FXWindow*) {
    auto* pane = new FXMenuPane(this, 0);
    pane->enableSelfUpdate();
    if (FXQShellBrowser* browser = getShellBrowser()) {
        browser->handle(pane, FXSEL(SEL_CREATE, 0), nullptr);
    }
    menuPanes.push_back(pane);
    return pane;
}

// Reverses newMenuPane but deletes nothing. The pane and its children must still exist, since the
// nested panes are found by walking them: for a popup whose cascade owns a sub pane, the sub pane
// is forgotten first and then the popup.
void FXQShellWindow::forgetPane(FXMenuPane* pane) {
    // The panes of its cascades go with the pane: they are forgotten too.
    for (FXWindow* child = pane->getFirst(); child != nullptr; child = child->getNext()) {
        auto* cascade = dynamic_cast<FXMenuCascade*>(child);
        // A cascade that does not own its pane is passed over: that pane outlives the cascade and
        // must stay registered.
        if (cascade != nullptr && (cascade->getOptions() & ENTRY_OWNS_PANE) != 0) {
            if (auto* sub = dynamic_cast<FXMenuPane*>(cascade->getMenu())) {
                forgetPane(sub);
            }
        }
    }
    if (FXQShellBrowser* browser = getShellBrowser()) {
        browser->handle(pane, FXSEL(SEL_DESTROY, 0), nullptr);
    }
    // Takes out every occurrence of the pane and leaves the list as it is when the pane is not in
    // it.
    menuPanes.erase(std::remove(menuPanes.begin(), menuPanes.end(), pane), menuPanes.end());
    // viewMenuPane is a borrowed pointer set by addStandardItem and would dangle once the pane is
    // deleted.
    if (viewMenuPane == pane) {
        viewMenuPane = nullptr;
    }
}

// reset deletes the pane together with the cascades that forgetPane has to walk, so the two steps
// cannot change places. An empty slot is left alone, which makes the first use of a slot work like
// a replacement.
void FXQShellWindow::dropPane(OwnedPane& pane) {
    if (pane) {
        forgetPane(pane.get());
        pane.reset();
    }
}

// Any pointer to the previous default popup is invalid after this call.
FXMenuPane* FXQShellWindow::resetDefaultPopup() {
    dropPane(defaultPopup);
    defaultPopup.reset(newMenuPane(this));
    return defaultPopup.get();
}

FXMenuPane* FXQShellWindow::newPopupForVerb(const std::string& verb) {
    // For a new verb id this makes an empty slot, which dropPane skips; for a known id the old
    // pane is dropped before its successor is made.
    OwnedPane& slot = popups[verbId(verb)];
    dropPane(slot);
    slot.reset(newMenuPane(this));
    return slot.get();
}

FXMenuPane* FXQShellWindow::popupFor(const std::string& verb) {
    // Uses find and not the subscript operator, which would leave an empty slot behind, and that
    // slot would then hide the default popup on the next call. With no default popup set, an
    // unknown verb gets null.
    const auto found = popups.find(verbId(verb));
    return found != popups.end() ? found->second.get() : defaultPopup.get();
}

// Lets a caller name either a pane or the entry that opens it, so the result of makeMenuCascade
// can serve as the parent of further entries. Null or any other window gives null, on which the
// menu makers build nothing.
FXMenuPane* FXQShellWindow::menuParentPane(FXWindow* window) {
    if (auto* cascade = dynamic_cast<FXMenuCascade*>(window)) {
        return dynamic_cast<FXMenuPane*>(cascade->getMenu());
    }
    if (auto* title = dynamic_cast<FXMenuTitle*>(window)) {
        return dynamic_cast<FXMenuPane*>(title->getMenu());
    }
    return dynamic_cast<FXMenuPane*>(window);
}

FXIcon* FXQShellWindow::itemIcon(const FXQCommandItem& item, int32_t index) {
    // The range is tested before the name because index subscripts iconNames.
    if (index < ICONSIZE_SMALL || index > ICONSIZE_LARGE || item.iconNames[index].empty()) {
        return nullptr;
    }
    // The shared icons belong to FXQuelmarApp; under another application class the entries simply
    // have no icon.
    auto* app = dynamic_cast<FXQuelmarApp*>(getApp());
    return app != nullptr ? app->getSharedIcon(item.iconNames[index].c_str(), kCommandIconOptions,
                                               kCommandIconTransparent, true)
                          : nullptr;
}

FXWindow* FXQShellWindow::makeMenuCommand(FXWindow* parent, const FXQCommandItem& item) {
    FXMenuPane* pane = menuParentPane(parent);
    if (pane == nullptr) {
        return nullptr;
    }
    // An item without a verb stands for a separator, so null here can also mean that a separator
    // was not wanted, not that the parent was wrong.
    if (item.verb.empty()) {
        // A separator only below an entry: none at the top of a pane.
        return pane->getFirst() != nullptr ? new FXMenuSeparator(pane) : nullptr;
    }
    uint32_t options = kMenuCommandOptions;
    if ((item.flags & COMMAND_DEFAULT) != 0) {
        options |= ENTRY_DEFAULT;
    }
    if ((item.flags & COMMAND_AUTOHIDE) != 0) {
        options |= ENTRY_HIDE_DISABLED;
    }
    // The verb's id doubles as the message id the entry sends to the processor's command target.
    // Without a processor the id is 0 and the target null.
    const int32_t id = verbId(item.verb);
    auto* command = new FXMenuCommand(pane, item.title, itemIcon(item, ICONSIZE_SMALL),
                                      verbProcessor ? verbProcessor->getCommandTarget() : nullptr,
                                      static_cast<uint32_t>(id), options);
    if (!item.help.empty()) {
        command->setHelpText(item.help);
    }
    // Self update needs an item not marked COMMAND_NO_BROWSER and an id without a binding. With no
    // processor nothing counts as bound, so the flag alone decides.
    if ((item.flags & COMMAND_NO_BROWSER) == 0 && !isVerbBound(id)) {
        command->enableSelfUpdate();
    }
    return command;
}

FXWindow* FXQShellWindow::makeMenuCascade(FXWindow* parent, const FXQCommandItem& item) {
    FXMenuPane* pane = menuParentPane(parent);
    if (pane == nullptr) {
        return nullptr;
    }
    // Made only after the parent is known, since the cascade is to be its sole owner. It must not
    // go into an OwnedPane as well, or it would be deleted twice.
    FXMenuPane* sub = newMenuPane(this);
    return new FXMenuCascade(pane, item.title, itemIcon(item, ICONSIZE_SMALL), sub,
                             kCascadeOptions);
}

FXWindow* FXQShellWindow::makeToolbarButton(FXWindow* parent, const FXQCommandItem& item) {
    if (parent == nullptr) {
        return nullptr;
    }
    // Unlike in a menu, the separator does not depend on what is already there, so a tool bar can
    // begin with one.
    if (item.verb.empty()) {
        return new FXVerticalSeparator(parent, kToolbarSeparatorOptions, 0, 0, 0, 0, 2, 2, 1, 1);
    }
    const uint32_t options =
        kToolbarButtonOptions | ((item.flags & COMMAND_AUTOHIDE) != 0 ? kToolbarButtonAutohide : 0);
    auto* button = new FXQExplorerButton(
        parent, item.title, itemIcon(item, ICONSIZE_SMALL), itemIcon(item, ICONSIZE_MEDIUM),
        itemIcon(item, ICONSIZE_LARGE), verbProcessor ? verbProcessor->getCommandTarget() : nullptr,
        static_cast<uint32_t>(verbId(item.verb)), options, 0, 0, 0, 0, 6, 6, 6, 6);
    // Starts from the style the button already has and only adds bits, so what its constructor set
    // is kept.
    uint32_t style = button->getTextStyle();
    if ((item.flags & COMMAND_TEXT_ALWAYS) != 0) {
        style |= EXPLORERBUTTON_ALWAYS_TEXT;
    }
    if ((item.flags & COMMAND_NO_BROWSER) != 0) {
        style |= EXPLORERBUTTON_NO_UPDATE;
    }
    button->setTextStyle(style);
    // The tip comes from the description and not from the help, which goes to setHelpText below.
    if (!item.description.empty()) {
        button->setTipText(item.description);
    }
    if (!item.help.empty()) {
        button->setHelpText(item.help);
    }
    return button;
}

FXWindow* FXQShellWindow::makeTaskbarCommand(FXWindow* parent, const FXQCommandItem& item) {
    // There are no separators here: an item without a verb adds nothing.
    if (parent == nullptr || item.verb.empty()) {
        return nullptr;
    }
    auto* command =
        new FXQExplorerBarCommand(parent, item.title, itemIcon(item, ICONSIZE_SMALL),
                                  verbProcessor ? verbProcessor->getCommandTarget() : nullptr,
                                  static_cast<uint32_t>(verbId(item.verb)), kTaskbarCommandOptions);
    if (!item.help.empty()) {
        command->setHelpText(item.help);
    }
    return command;
}

// Kind 0 adds the tool-bars cascade. Kind 1 only records the parent's pane as the view menu, so
// null is its normal result and no sign of failure.
FXWindow* FXQShellWindow::addStandardItem(FXWindow* parent, int32_t kind) {
    if (kind == 0) {
        FXMenuPane* pane = menuParentPane(parent);
        if (pane == nullptr) {
            return nullptr;
        }
        // No cascade owns the pane: the window does, and registers it again with the shell
        // browser after a rebuild of its parts unregistered it.
        if (!toolbarsPane) {
            toolbarsPane.reset(newMenuPane(this));
        } else if (std::find(menuPanes.begin(), menuPanes.end(), toolbarsPane.get()) ==
                   menuPanes.end()) {
            if (FXQShellBrowser* browser = getShellBrowser()) {
                browser->handle(toolbarsPane.get(), FXSEL(SEL_CREATE, 0), nullptr);
            }
            // Completes the same registration newMenuPane did for the pane the first time. The
            // search above keeps it from being listed twice.
            menuPanes.push_back(toolbarsPane.get());
        }
        return new FXMenuCascade(pane, FXString(catalog_message(kToolbarsMessage)), nullptr,
                                 toolbarsPane.get(), ENTRY_NO_WRAP);
    }
    if (kind == 1) {
        // A parent that leads to no pane resets viewMenuPane to null.
        viewMenuPane = menuParentPane(parent);
    }
    return nullptr;
}

// The names must match exactly, including case. Null does not tell an unknown name from
// "iconview", which adds no window either.
FXWindow* FXQShellWindow::addStandardItemByName(FXWindow* parent, const std::string& text) {
    if (text == kResourceToolbarTag) {
        return addStandardItem(parent, 0);
    }
    if (text == "iconview") {
        return addStandardItem(parent, 1);
    }
    return nullptr;
}
