/*
 * Builds the parts of a shell window, one factory method for each, and hands every part back
 * already shown. The caller passes in the parent, so outer parts have to exist before inner ones:
 * the top packer before the menu bar and toolbar panel, the panel before its toolbars. The
 * parent's real type decides which toolbar variant is made. Parts that report back, such as the
 * category view and the preview panel, get the shell as target and one of its IDs as selector, so
 * their messages all end up in the shell window's handlers.
 */
#include "widgetlib/shell/fxq_shell_layout.h"

#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/widgets/fx_statusbar.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/fx_toolbar_tab.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/explorer/fxq_explorer_bar.h"
#include "widgetlib/explorer/fxq_explorer_packer.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"
#include "widgetlib/preview/fxq_preview_panel.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

// The tab that collapses the packer's next row; the packer answers its message.
constexpr uint32_t kToolbarTabOptions = 0x2002;
// Decoration bit of a window the user can resize: its status bar gets the drag corner.
constexpr uint32_t kDecorStretchable = 0x400000;

// The toolkit's packers start hidden; every part is shown as it is made, like the widgets that
// show themselves (frames, the explorer bar).
template <typename Window>
Window* Shown(Window* window) {
    window->show();
    // Handing back the same pointer with its own type lets a factory go on configuring the part
    // before it is returned as a plain window.
    return window;
}

// Null when the shell runs under another kind of application. Callers must check, and then leave
// out the shared icon or image.
FXQuelmarApp* QuelmarApp(FXQShellWindow* shell) {
    return dynamic_cast<FXQuelmarApp*>(shell->getApp());
}

}  // namespace

// Only stores its arguments; nothing is built until a factory method is called. The shell is not
// owned and has to outlive this object.
FXQShellLayoutBase::FXQShellLayoutBase(FXQShellWindow* shell, uint32_t options)
    : shell(shell), layoutOptions(options) {}

// The explorer packer type matters later: createToolbarPanel looks for it before adding a collapse
// tab.
FXWindow* FXQShellLayoutBase::createTopPacker(FXComposite* parent) {
    return Shown(new FXQExplorerPacker(parent, LAYOUT_FILL_X));
}

FXWindow* FXQShellLayoutBase::createBottomFrame(FXComposite* parent) {
    return Shown(new FXHorizontalFrame(parent, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
}

FXWindow* FXQShellLayoutBase::createLeftFrame(FXComposite* parent) {
    return Shown(new FXVerticalFrame(parent, LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
}

FXWindow* FXQShellLayoutBase::createMainFrame(FXComposite* parent) {
    return Shown(
        new FXVerticalFrame(parent, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
}

FXWindow* FXQShellLayoutBase::createMenubar(FXComposite* topPacker) {
    auto* tab =
        Shown(new FXToolbarTab(topPacker, topPacker, ID_EXPLORERPACKER_ROWS, kToolbarTabOptions));
    // A new child is appended to its parent's list, so the tab has to be moved to the front.
    tab->linkBefore(topPacker->getFirst());
    auto* container =
        Shown(new FXHorizontalFrame(topPacker, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    auto* menubar = Shown(new FXMenubar(container, 0x2400, 0, 0, 0, 0, 3, 3, 2, 2, 4, 4));
    FXQuelmarApp* app = QuelmarApp(shell);
    FXIcon* link = app != nullptr
                       ? app->getSharedIcon("quelmar_link_16.png", 0x210, 0xFF000000, true)
                       : nullptr;
    // The link button is optional: without the right application or without the icon, the row
    // holds just the menu bar.
    if (link != nullptr) {
        auto* right = Shown(new FXHorizontalFrame(container, 0x2800, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
        auto* button = new FXButton(right, FXString(), link, shell, FXQShellWindow::ID_LINK,
                                    0x10000800, 0, 0, 0, 0, 2, 2, 2, 2);
        button->setBackColor(0xFFFFFFFF);
    }
    return menubar;
}

FXWindow* FXQShellLayoutBase::createToolbarPanel(FXComposite* topPacker) {
    // The tab sends its message to the packer, so it is made only for a packer that answers it. It
    // comes before the panel because it collapses the row after it.
    if (dynamic_cast<FXQExplorerPacker*>(topPacker) != nullptr) {
        (void)Shown(
            new FXToolbarTab(topPacker, topPacker, ID_EXPLORERPACKER_ROWS, kToolbarTabOptions));
    }
    return Shown(new FXQExplorerToolbarPanel(topPacker, 0x8C00));
}

FXWindow* FXQShellLayoutBase::createToolbar(FXComposite* toolbarPanel, FXQBrowser* browser) {
    // The browser is used only by the explorer toolbar; in any other parent a plain toolbar is
    // made and the browser is ignored.
    if (dynamic_cast<FXQExplorerToolbarPanel*>(toolbarPanel) != nullptr) {
        return Shown(new FXQExplorerToolbar(toolbarPanel, browser, 0xC800));
    }
    return Shown(new FXToolbar(toolbarPanel, LAYOUT_FILL_X, 0, 0, 0, 0, 2, 3, 3, 2, 4, 4));
}

FXWindow* FXQShellLayoutBase::createExplorerBar(FXComposite* leftFrame) {
    return Shown(new FXQExplorerBar(leftFrame, LAYOUT_FILL_Y));
}

FXWindow* FXQShellLayoutBase::createCategoryView(FXComposite* mainFrame) {
    auto* view = Shown(new FXQShellCategoryView(mainFrame, shell, categoryViewOptions()));
    // Double clicks and renames in the view reach the shell under this ID.
    view->setTarget(shell);
    view->setSelector(FXQShellWindow::ID_CATEGORY_VIEW);
    FXQuelmarApp* app = QuelmarApp(shell);
    if (app != nullptr) {
        view->setBackgroundImage(app->getSharedImage("background.png", 0x18, true));
    }
    // The tiles mode is added to the view and then takes over the style of the category mode.
    view->addViewStyle(FXQIconList::VIEW_TILES);
    view->setStyle(FXQIconList::VIEW_TILES, view->getStyle(FXQIconList::VIEW_CATEGORY));
    return view;
}

FXWindow* FXQShellLayoutBase::createStatusBar(FXComposite* bottomFrame) {
    // The conditional binds more loosely than |, so the corner bit joins 0x410 only for a
    // resizable window; otherwise the options are 0x410 alone.
    const uint32_t options = (shell->getDecorations() & kDecorStretchable) != 0
                                 ? STATUSBAR_WITH_DRAGCORNER | 0x410
                                 : 0x410;
    return Shown(new FXStatusbar(bottomFrame, options, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0));
}

FXWindow* FXQShellLayoutBase::createPreviewPanel(FXComposite* group, FXQBrowser* browser) {
    auto* panel = Shown(new FXQPreviewPanel(group, browser, 0x10400, 0, 0, 300, 400));
    panel->setTarget(shell);
    panel->setSelector(FXQShellWindow::ID_PREVIEW_VERB);
    return panel;
}
