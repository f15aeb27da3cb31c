// FXQCVShellWindow: the program's main window. The shell window of the widget library lays out
// its parts and builds menus, tool bar and task bar from the resource document; this class gives
// it the title, size and minimum size, the two page layouts of the start page, the About box, the
// main loop, and the handlers of the task verbs.
#pragma once

#include <cstdint>
#include <string>

#include "widgetlib/shell/fxq_xml_shell_window.h"

class FXQCVShellWindow : public FXQXMLShellWindow {
    FXDECLARE_ABSTRACT(FXQCVShellWindow)
public:
    // Message of the pending-operation dialog.
    static constexpr uint32_t ID_SHOW_PENDING = 20084;
    // The window never gets smaller than this.
    static constexpr int32_t kMinWidth = 320;
    static constexpr int32_t kMinHeight = 200;

    // The layouts "main" (the start page) and "category_backup_tools", "main" shown, and the
    // handlers of "start", "clone_bootable" and "clone_additional".
    explicit FXQCVShellWindow(FXApp* app);
    ~FXQCVShellWindow() override;

    // The shell window's create, then the start page again as the visible page.
    void create() override;
    void destroy() override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getMinimumHeight() override;
    // The context menu, the menu bar, the tool bar and the current layout's task bar from
    // "dravo.xml"; nothing when the document cannot be read.
    void createMenus() override;
    // The About box; not again while it is shown.
    void showAbout() override;
    // Creates the window, shows it maximised, resumes the disk-administration layer's change
    // notifications and runs the window's modal loop until the application quits.
    virtual void runMainLoop();
    // Called by destroy before the base's destroy; nothing here.
    virtual void onDestroying();

    // The verb of the selected item (the shell browser's current one), or empty.
    std::string getSelectedVerb();
    // Whether the selected item has an item of the content browser bound to it.
    bool hasItemHandler();

    // SEL_COMMAND 20084: the application shows the pending-operation dialog.
    int32_t onCmdShowPending(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQCVShellWindow() = default;
};
