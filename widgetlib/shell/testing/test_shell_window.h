// A shell window for the tests of the shell browser, the category view and the XML shell window.
// It keeps its category records, bound content items and popups in the shell window's own
// fields, has an optional content browser over a scripted tree, logs the icon questions it is
// asked, and runs what a test gives it where the application builds its menus. Commands sent to
// the verb processor's command target are recorded.
//
//     ShellTesting::TestShellWindow window(&screen.app);
//     window.addRecord("clone", 3, {{"title", "Clone"}});
//     window.useContentBrowser();
//     window.bind("clone", 3, window.content->add(0, false));
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

namespace ShellTesting {

// The source tree, as the test support gives it.
std::string Source();
// The resource document read from the text by the XML shell window; null when it does not read.
std::unique_ptr<XmlNode> Load(const std::string& text);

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

// The verb processor's command target: records "<type> <id>" of every message, with the sender,
// and answers `answer`.
class CommandLog : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;
    std::vector<std::pair<std::string, FXObject*>> seen;
    int32_t answer = 1;
};

class TestShellWindow : public FXQXMLShellWindow {
public:
    // With the options' part bits the window builds its frames; see FXQShellWindow.
    explicit TestShellWindow(FXApp* app, uint32_t options = DECOR_MASK, int32_t w = 0,
                             int32_t h = 0);
    ~TestShellWindow() override;

    FXQBrowser* getContentBrowser() override { return content.Get(); }
    FXIcon* getCategoryIcon(const std::string& name, int32_t number, int32_t index) override;
    FXIcon* getCategoryOpenIcon(const std::string& name, int32_t number, int32_t index) override;
    FXIcon* getCategoryOverlayIcon(const std::string& name, int32_t number, int32_t index) override;

    // The content browser's side of keeping categories in step: its item's kind, identity and
    // group, from `contentKinds` by node id (kind, identity, group); the renames it is asked.
    std::string contentItemKind(const FXQBrowserItem* item) override;
    FXString contentItemIdentity(const FXQBrowserItem* item) override;
    std::string contentItemGroup(const FXQBrowserItem* item) override;
    bool renameContentItem(FXQBrowserItem* item, const FXString& text) override;
    const XmlNode* resourceDocument() override { return document.get(); }

    // A record kept by the window (not shown anywhere).
    FXQCategoryRecord* addRecord(const std::string& name, int32_t number,
                                 const std::map<std::string, std::string>& attributes = {});
    void useContentBrowser();
    // Binds the record to the content browser's node.
    void bind(const std::string& name, int32_t number, int node);
    // A pane kept for the verb (the window owns it), owned by the owner window (the shell window
    // itself by default).
    FXMenuPane* registerPopup(const std::string& verb, FXWindow* owner = nullptr);

    FXMenuPane* getDefaultPopup() const { return defaultPopup.get(); }
    const std::vector<FXMenuPane*>& getMenuPanes() const { return menuPanes; }
    FXMenuPane* getToolbarsPane() const { return toolbarsPane.get(); }
    FXMenuPane* getViewMenuPane() const { return viewMenuPane; }
    size_t numCachedFonts() const { return fontCache.size(); }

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
    std::unique_ptr<XmlNode> document;
    CommandLog commands;
    // "icon <attribute>", "open <attribute>", "overlay <attribute>" for each question.
    std::vector<std::string> log;
    std::map<int, std::vector<std::string>> contentKinds;
    std::vector<std::string> renames;
    bool acceptRenames = true;
};

}  // namespace ShellTesting
