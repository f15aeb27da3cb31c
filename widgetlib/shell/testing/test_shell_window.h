// A shell window for the tests of the shell browser and the category view: it keeps category
// records with their attributes, an optional content browser over a scripted tree with items
// bound to records, and popups by verb; it logs the icon questions it is asked.
//
//     ShellTesting::TestShellWindow window(&screen.app);
//     window.addRecord("clone", 3, {{"title", "Clone"}});
//     window.useContentBrowser();
//     window.bind("clone", 3, window.content->add(0, false));
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace ShellTesting {

// The content browser: node n is titled "Disk n" (help "help n", description "desc n", tip
// "tip n", kind 7); icon questions are logged as "content icon <id> <size>".
class ContentBrowser : public ViewsTesting::ScriptedBrowser {
public:
    explicit ContentBrowser(FXQuelmarApp* app) : ScriptedBrowser(app) {}
    FXString getItemTitle(const FXQBrowserItem* item) override;
    FXString getItemHelp(const FXQBrowserItem* item) override;
    FXString getItemDescription(const FXQBrowserItem* item) override;
    FXString getItemTip(const FXQBrowserItem* item) override;
    int32_t getItemKind(const FXQBrowserItem* item) override;
    FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size) override;
    FXIcon* getItemOpenIcon(const FXQBrowserItem* item, int32_t size) override;
    FXIcon* getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size) override;
    void scheduleUpdate(uint32_t flags) override;
    // Runs onSetChange before the change.
    void setItemInSet(int32_t index, const FXQBrowserItem* item, bool add, bool notify) override;

    std::vector<std::string> log;
    std::function<void()> onSetChange;
};

class TestShellWindow : public FXQShellWindow {
public:
    // With the options' part bits the window builds its frames; see FXQShellWindow.
    explicit TestShellWindow(FXApp* app, uint32_t options = DECOR_MASK, int32_t w = 0,
                             int32_t h = 0);
    ~TestShellWindow() override;

    FXQBrowser* getContentBrowser() override { return content.Get(); }
    FXQCategoryRecord* findCategoryRecord(const std::string& name, int32_t number) override;
    FXQBrowserItem* getCategoryItem(const FXQCategoryRecord* record) override;
    FXString getCategoryHelp(const std::string& name, int32_t number) override;
    FXString getCategoryDescription(const std::string& name, int32_t number) override;
    FXString getCategoryTitle(const std::string& name, int32_t number) override;
    FXIcon* getCategoryIcon(const std::string& name, int32_t number, int32_t index) override;
    FXIcon* getCategoryOpenIcon(const std::string& name, int32_t number, int32_t index) override;
    FXIcon* getCategoryOverlayIcon(const std::string& name, int32_t number, int32_t index) override;
    FXMenuPane* popupFor(const std::string& verb) override;

    FXQCategoryRecord* addRecord(const std::string& name, int32_t number,
                                 const std::map<std::string, std::string>& attributes = {});
    void useContentBrowser();
    // Binds the record to the content browser's node.
    void bind(const std::string& name, int32_t number, int node);
    // A pane registered for the verb (the window owns it), owned by the owner window (the
    // shell window itself by default).
    FXMenuPane* registerPopup(const std::string& verb, FXWindow* owner = nullptr);

    // Runs onCreateMenus (where the application builds its menus and bars); "about" counts.
    void createMenus() override;
    void showAbout() override { ++abouts; }

    std::function<void(TestShellWindow&)> onCreateMenus;
    int abouts = 0;
    // The window's own fields, for the tests of its parts.
    using FXQShellWindow::bottomFrame;
    using FXQShellWindow::clientWindow;
    using FXQShellWindow::leftFrame;
    using FXQShellWindow::mainFrame;
    using FXQShellWindow::menubar;
    using FXQShellWindow::previewGroup;
    using FXQShellWindow::shellBrowser;
    using FXQShellWindow::statusBar;
    using FXQShellWindow::taskBar;
    using FXQShellWindow::taskbarGroups;
    using FXQShellWindow::toolbarPanel;
    using FXQShellWindow::topPacker;
    using FXQShellWindow::viewModes;

    Processor::ObjectRef<ContentBrowser> content;
    std::list<FXQCategoryRecord> records;
    std::map<const FXQCategoryRecord*, std::unique_ptr<FXQBrowserItem>> bindings;
    std::map<std::string, FXMenuPane*> popups;
    FXMenuPane* defaultPopup = nullptr;
    // "icon <attribute>", "open <attribute>", "overlay <attribute>" for each question.
    std::vector<std::string> log;

private:
    FXString attribute(const std::string& name, int32_t number, const std::string& key,
                       const char* fallback);
};

}  // namespace ShellTesting
