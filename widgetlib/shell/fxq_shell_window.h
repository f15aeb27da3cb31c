// FXQShellWindow: the program's main window framework, laid out like a file explorer: a top
// packer with the menu bar and the tool bars, a task bar of collapsible groups on the left, the
// category view in the main area and a status bar at the bottom. Every part comes from the
// window's current page layout (FXQShellLayout); the layouts are kept by name, the current one's
// name is saved in the settings ("LAYOUTMODE"), and a change of layout rebuilds every part. The
// window binds its built-in commands to verbs of its verb processor and answers the commands of
// its own widgets. It also declares what the shell browser and the category view ask of it: its
// browsers, its category records with their texts and icons, the content-browser items bound to
// records, and the context menus kept per verb.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "processor/interface/ref_object.h"
#include "toolkit/paint/fx_font_desc.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_main_window.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/shell/fxq_category_record.h"
#include "widgetlib/shell/fxq_command_item.h"
#include "widgetlib/shell/fxq_shell_browser.h"

class FXFont;
class FXIcon;
class FXMenuPane;
class FXQBrowser;
class FXQBrowserViewGroup;
class FXQBrowserViewItem;
class FXQShellCategoryGroup;
class FXQShellCategoryView;
class FXQShellLayout;
class FXQVerbProcessor;

namespace Processor {
class VerbHandler;
}

class FXQShellWindow : public FXMainWindow {
    FXDECLARE_ABSTRACT(FXQShellWindow)
public:
    // The browser over the category records, made with the window.
    virtual FXQShellBrowser* getShellBrowser();
    // The content browser (for example the disk-administration browser), made on first use
    // through createContentBrowser; null when the window has none.
    virtual FXQBrowser* getContentBrowser();

    // frame, layouts and parts

    // Message identifiers of the window.
    static constexpr uint32_t ID_LINK = 67;              // the menu bar's link button
    static constexpr uint32_t ID_CATEGORY_VIEW = 20070;  // the category view
    static constexpr uint32_t ID_ABOUT = 20072;          // verb "about"
    static constexpr uint32_t ID_HELP_CONTEXT = 20073;   // verb "help_context"
    static constexpr uint32_t ID_WEB_SUPPORT = 20074;    // verb "web_support"
    static constexpr uint32_t ID_WEB_PRODUCT = 20075;    // verb "web_product"
    static constexpr uint32_t ID_USER_MANUAL = 20076;    // verb "user_manual"
    static constexpr uint32_t ID_EXIT = 20077;           // verb "exit"
    static constexpr uint32_t ID_PREVIEW_VERB = 20078;   // the preview panel; data: the verb
    static constexpr uint32_t ID_RUN_VERB = 20080;       // the page views; data: the verb

    // Option bits that ask buildParts for a part: the top packer, the left frame, the main
    // frame, the bottom frame with the status bar, and a category view of the window's own.
    static constexpr uint32_t SHELL_TOP_PACKER = 0x10000000;
    static constexpr uint32_t SHELL_LEFT_FRAME = 0x20000000;
    static constexpr uint32_t SHELL_MAIN_FRAME = 0x40000000;
    static constexpr uint32_t SHELL_BOTTOM_FRAME = 0x80000000;
    static constexpr uint32_t SHELL_OWN_CATEGORY_VIEW = 0x08000000;

    // Undoes the browser registrations when the window is still created.
    ~FXQShellWindow() override;

    // Loads the settings (so the saved layout is chosen first), makes the menus and the parts,
    // creates them, and registers with the browsers; nothing when created already.
    void create() override;
    // Undoes the browser registrations, then destroys the native windows.
    void destroy() override;
    // The top packer, the bottom frame, then the left and main frames in the rest (or the
    // client container over all of the rest).
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void show() override;
    // "LAYOUTMODE" (the current layout's name), then the placement.
    void saveSettings() override;
    // With a settings section and the placement read, selects the saved layout.
    bool loadSettings() override;
    // A saved placement partly off the screen is pulled onto it before the first show.
    void showPlacement(int32_t placement) override;

    // Opens the category view's editor on the shell browser's current item (its name column);
    // nothing without a category view or a current item.
    virtual void beginRenameCurrent();
    // Makes the parts the window's options ask for.
    virtual void buildParts();
    // Null here: the window has no content browser.
    virtual FXQBrowser* createContentBrowser();
    // Null here: the category view comes from the layout.
    virtual FXWindow* createOwnCategoryView();
    // Empty here; the application loads its menus.
    virtual void createMenus();
    // Empty here; the application shows its about box.
    virtual void showAbout();
    virtual FXWindow* getStatusBar();
    virtual FXWindow** leftFrameField();
    virtual FXWindow* makeTopPacker(FXComposite* parent);
    virtual FXWindow* makeClientContainer(FXWindow* window);
    virtual FXWindow* makeBottomFrame(FXComposite* parent);
    virtual FXWindow* makeLeftFrame(FXWindow* window);
    virtual FXWindow* makeMainFrame(FXWindow* window);

    // Registers the layout under the name (the window owns it); the first one registered
    // replaces the window's own layout and becomes current. Answers the number of layouts - 1.
    int32_t addLayout(const std::string& name, FXQShellLayout* added);
    // Makes the layout current and rebuilds the parts; nothing when it is current already.
    void setLayout(const std::string& name, FXQShellLayout* chosen);
    // The layout at that position in name order; nothing past the end.
    void selectLayout(int32_t index);
    // The layout registered under the name; nothing for an unknown name.
    void selectLayout(const std::string& name);
    // The name the current layout is registered under; empty for the window's own layout.
    std::string currentLayoutName() const;
    // The position of the current layout in name order; 0 when it is not registered.
    int32_t currentLayoutIndex() const;
    FXQShellLayout* getLayout() const { return pageLayout; }

    // The parts, made through the current layout with their containers when those are missing.
    FXWindow* makeStatusBarIn(FXWindow* frame);
    FXWindow* ensureMainFrame();
    FXWindow* makeCategoryView();
    FXWindow* makeExplorerBar();
    FXWindow* addTaskbarGroup(const FXString& title, const std::string& name);
    FXWindow* addPreviewPanel(int32_t flag);
    FXWindow* makeToolbarPanel();
    FXWindow* addToolbar(const FXString& title, const std::string& name);
    FXWindow* makeMenubar();
    FXWindow* addMenubarTitle(const FXString& text);
    // The settings key of a part: the current layout's name followed by the part's name.
    void setPartKey(FXWindow* window, const std::string& name);
    // Destroys and deletes every part and builds them again through the current layout.
    void rebuildParts();

    // The view modes offered in the category view (0 category, 1 tiles, 2 icons, 3 list,
    // 4 details).
    void clearViewModes() { viewModes.clear(); }
    void addViewMode(int32_t mode) { viewModes.push_back(mode); }

    FXQShellCategoryView* getCategoryView() const { return categoryView; }
    FXWindow* findTaskbarGroup(const std::string& name) const;
    // The name of the shell browser's current item; empty without one.
    std::string currentItemName();
    // The category view's operations; nothing without a view.
    FXQShellCategoryGroup* findCategory(const std::string& identifier);
    void clearCategory(FXQBrowserViewGroup* group);
    void removeEmptyCategories();
    // Registers an application handler for the verb (the verb processor takes it over).
    void bindVerbHandler(const std::string& verb, Processor::VerbHandler* handler);
    FXQVerbProcessor* getVerbProcessor() const { return verbProcessor.get(); }

    int32_t onCmdLink(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdAbout(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdHelpContext(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdWebLinks(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdExit(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdPreviewVerb(FXObject* sender, FXSelector selector, void* data);
    int32_t onCmdRunVerb(FXObject* sender, FXSelector selector, void* data);

    // command items, menus and category records

    // The verb processor's identifier of the verb; every command made for a verb sends it to the
    // verb processor's command target.
    int32_t verbId(const std::string& verb);
    // Whether the verb processor has a fixed target for the identifier.
    bool isVerbBound(int32_t id);
    // Runs the verb; the verb processor's answer, 0 when no verb ran.
    int32_t executeVerb(const std::string& verb);

    // A new self-updating pane owned by the window, a view of the shell browser, listed in
    // menuPanes.
    FXMenuPane* newMenuPane(FXWindow* owner);
    // Replaces the default popup by a new pane.
    FXMenuPane* resetDefaultPopup();
    // A new pane kept for the verb, replacing the one kept before.
    FXMenuPane* newPopupForVerb(const std::string& verb);
    // The pane kept for the verb, else the window's default popup; the window owns both.
    virtual FXMenuPane* popupFor(const std::string& verb);
    // The pane a menu title or cascade opens, a pane itself, else null.
    static FXMenuPane* menuParentPane(FXWindow* window);

    // The entries of a command item (parent: a pane, a menu title or cascade, a tool bar or a
    // task-bar group); null when nothing was made.
    FXWindow* makeMenuCommand(FXWindow* parent, const FXQCommandItem& item);
    FXWindow* makeMenuCascade(FXWindow* parent, const FXQCommandItem& item);
    FXWindow* makeToolbarButton(FXWindow* parent, const FXQCommandItem& item);
    FXWindow* makeTaskbarCommand(FXWindow* parent, const FXQCommandItem& item);
    // The item's icon of that size from the application's shared icons; null for no name.
    FXIcon* itemIcon(const FXQCommandItem& item, int32_t index);

    // Standard menu entries: kind 0 the "&Toolbars" cascade (returned), kind 1 marks the pane
    // that receives the category view's entries.
    FXWindow* addStandardItem(FXWindow* parent, int32_t kind);
    // "vad:toolbar" is kind 0, "iconview" kind 1; any other text adds nothing.
    virtual FXWindow* addStandardItemByName(FXWindow* parent, const std::string& text);

    // Category records, scanned in address order.
    virtual FXQCategoryRecord* createCategoryRecord(const std::string& name, int32_t number);
    // The first record with that number and that name, or null.
    virtual FXQCategoryRecord* findCategoryRecord(const std::string& name, int32_t number);
    // The first record of that name (any with an empty name) whose attribute of the key (empty
    // when absent) equals the value (any with an empty key).
    FXQCategoryRecord* findCategoryRecordBy(const std::string& name, const std::string& key,
                                            const FXString& value);
    void selectCategory(const FXQCategoryRecord* record);
    FXQCategoryRecord* currentCategoryRecord();
    FXQCategoryRecord* categoryRecordOf(const FXQBrowserViewItem* item);
    bool collectCategoryRecords(const FXQBrowserViewGroup* group,
                                std::set<FXQCategoryRecord*>& records);
    // Takes the record over (replacing one of the same name and number) and answers the view
    // item in the group, or null without a group.
    FXQBrowserViewItem* addCategoryRecord(FXQBrowserViewGroup* group, FXQCategoryRecord* record);
    // The same, except that a record without a name is refused (and deleted): null.
    FXQBrowserViewItem* addNamedCategoryRecord(FXQBrowserViewGroup* group,
                                               FXQCategoryRecord* record);
    FXQBrowserViewItem* addCategoryFromItem(FXQShellCategoryGroup* group,
                                            const FXQCommandItem& item);
    void removeCategoryRecord(FXQCategoryRecord* record);
    void removeCategoryItem(FXQBrowserViewGroup* group, FXQCategoryRecord* record);
    void removeCategory(FXQCategoryRecord* record);
    // The content-browser item bound to the record (the window owns it), or null.
    virtual FXQBrowserItem* getCategoryItem(const FXQCategoryRecord* record);
    bool hasCategoryItem(const FXQCategoryRecord* record);
    // Binds the item (taken over; null unbinds), deleting the one bound before.
    void setCategoryItem(const FXQCategoryRecord* record, FXQBrowserItem* item);
    static FXString getCategoryAttribute(const FXQCategoryRecord* record, const std::string& key,
                                         const FXString& fallback);
    static void setCategoryAttribute(FXQCategoryRecord* record, const std::string& key,
                                     const std::string& value);
    const std::set<FXQCategoryRecord*>& getCategoryRecords() const { return categoryRecords; }
    uint32_t getMaxCategory() const { return maxCategory; }

    // The record's "help", "desc" and "title" texts; the title is "Untitled" without a record
    // or attribute, the others empty.
    virtual FXString getCategoryHelp(const std::string& name, int32_t number);
    virtual FXString getCategoryDescription(const std::string& name, int32_t number);
    virtual FXString getCategoryTitle(const std::string& name, int32_t number);
    // The icons of "icon_small" .. "icon_extra" (size index 0 to 3), and of "overlay_small" ..
    // "overlay_extra" for the overlay; null without a record.
    virtual FXIcon* getCategoryIcon(const std::string& name, int32_t number, int32_t index);
    virtual FXIcon* getCategoryOpenIcon(const std::string& name, int32_t number, int32_t index);
    virtual FXIcon* getCategoryOverlayIcon(const std::string& name, int32_t number, int32_t index);

    // The icon of that file name from the window's cache, else from the application's shared
    // icons (then cached); null for an empty or unknown name.
    FXIcon* getCachedIcon(const FXString& name);
    // The category view's group of the identifier, captioned with a non-empty title; flag 0x2
    // collapses it. Null when there is no category view.
    FXQShellCategoryGroup* addCategoryGroup(const std::string& id, const FXString& title,
                                            uint32_t flags);
    // A font of the description, shared by equal descriptions; the window owns it.
    FXFont* getFont(const FXFontDesc& description);
    void setGroupFont(FXQBrowserViewGroup* group, const FXFontDesc& description);
    // The category-view style of a view mode (0 to 4).
    static uint32_t viewModeStyle(uint32_t mode);

    // The content browser's rename of a bound item; false when it refuses. A window that
    // supplies a content browser supplies this too.
    virtual bool renameContentItem(FXQBrowserItem* item, const FXString& text);

    // SEL_DOUBLECLICKED from the category view: the default command of the entry's popup.
    int32_t onCategoryDefault(FXObject* sender, FXSelector selector, void* argument);
    // SEL_CHANGED from the category view: an entry renamed in place.
    int32_t onCategoryChanged(FXObject* sender, FXSelector selector, void* argument);

    // Category groups' "flags" words.
    static constexpr uint32_t GROUP_COLLAPSED = 0x2;
    static constexpr uint32_t GROUP_AUTOHIDE = 0x4;

protected:
    FXQShellWindow(FXApp* app, const FXString& title, FXIcon* icon = nullptr,
                   FXIcon* miniIcon = nullptr, uint32_t options = DECOR_MASK, int32_t x = 0,
                   int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                   int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
                   int32_t hspacing = 0, int32_t vspacing = 0);
    FXQShellWindow();

    FXWindow* topPacker = nullptr;
    FXWindow* clientWindow = nullptr;
    FXWindow* bottomFrame = nullptr;
    FXWindow* leftFrame = nullptr;
    FXWindow* mainFrame = nullptr;
    FXWindow* statusBar = nullptr;
    FXWindow* menubar = nullptr;
    FXWindow* toolbarPanel = nullptr;
    FXWindow* taskBar = nullptr;
    FXQShellCategoryView* categoryView = nullptr;
    FXMenuPane* viewMenuPane = nullptr;
    FXWindow* previewGroup = nullptr;
    Processor::ObjectRef<FXQShellBrowser> shellBrowser;
    std::vector<int32_t> viewModes;
    std::map<std::string, FXWindow*> taskbarGroups;
    Processor::ObjectRef<FXQBrowser> viewBrowser;
    Processor::ObjectRef<FXQBrowser> contentBrowser;
    // The settings keys given to the parts, kept for the parts' lifetime.
    std::vector<FXString> settingsKeys;
    // Every menu pane the window made; each is registered as a view of the shell browser.
    std::vector<FXMenuPane*> menuPanes;
    // The current page layout.
    FXQShellLayout* pageLayout = nullptr;
    std::string layoutName;
    std::map<std::string, std::unique_ptr<FXQShellLayout>> layouts;
    std::unique_ptr<FXQVerbProcessor> verbProcessor;

    // command items, menus and category records
    struct FontOrder {
        bool operator()(const FXFontDesc& a, const FXFontDesc& b) const;
    };
    struct FontDeleter {
        void operator()(FXFont* font) const;
    };
    // Hands the cached icons back to the application when the window goes.
    struct IconCache {
        ~IconCache();
        FXApp* app = nullptr;
        std::map<FXString, FXIcon*> icons;
    };
    struct PaneDeleter {
        void operator()(FXMenuPane* pane) const;
    };
    // The records, ordered by address; deleted with the window.
    struct OwnedRecords : std::set<FXQCategoryRecord*> {
        OwnedRecords() = default;
        OwnedRecords(const OwnedRecords&) = delete;
        OwnedRecords& operator=(const OwnedRecords&) = delete;
        ~OwnedRecords();
    };
    using OwnedPane = std::unique_ptr<FXMenuPane, PaneDeleter>;

    // Takes the pane, and the panes its cascades own, out of the shell browser's views and out
    // of menuPanes; dropPane then deletes it.
    void forgetPane(FXMenuPane* pane);
    void dropPane(OwnedPane& pane);

    // Members go in reverse order: the bound items, the fonts, the icons, the records, the
    // popups by verb, the default popup, the tool-bars pane.
    std::map<const FXQCategoryRecord*, std::unique_ptr<FXQBrowserItem>> categoryItems;
    std::map<FXFontDesc, std::unique_ptr<FXFont, FontDeleter>, FontOrder> fontCache;
    IconCache iconCache;
    OwnedRecords categoryRecords;
    std::map<int32_t, OwnedPane> popups;
    OwnedPane defaultPopup;
    // The tool-bars pane that every "toolbar" entry opens. The window keeps it for its whole
    // life, so that a menu rebuilt or dropped never takes it from the cascades of other menus.
    OwnedPane toolbarsPane;
    uint32_t maxCategory = 0;

private:
    // The window's own layout until the first one is registered.
    std::unique_ptr<FXQShellLayout> ownLayout;
    // The category view adds its view entries to the view menu pane.
    void fillViewMenuPane();
    // Unregisters every pane of menuPanes from the shell browser and empties the list.
    void unregisterMenuPanes();
    // A new left frame (or main frame) in the client window, made first when missing.
    FXWindow* makeClientFrame(FXWindow* window, bool left);
    // A centred left or main frame of its own height is centred in the free height.
    void placeFrame(FXWindow* frame, int32_t x, int32_t y, int32_t w, int32_t h);
};
