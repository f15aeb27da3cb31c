// FXQShellWindow: the program's main window framework (menu bar and tool bars, task bar,
// category view, status bar). This header declares what the shell browser and the category
// view ask of the window: its browsers, its category records with their texts and icons, the
// content-browser items bound to records, and the context menus kept per verb. The window
// itself (its parts, layouts, menus and caches) is built on these declarations.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "toolkit/paint/fx_font_desc.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_main_window.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/shell/fxq_category_record.h"
#include "widgetlib/shell/fxq_command_item.h"

class FXFont;
class FXIcon;
class FXMenuPane;
class FXQBrowser;
class FXQBrowserViewGroup;
class FXQBrowserViewItem;
class FXQShellBrowser;
class FXQShellCategoryGroup;
class FXQShellCategoryView;

class FXQShellWindow : public FXMainWindow {
public:
    // The browser over the category records; the window holds it by a counted reference.
    virtual FXQShellBrowser* getShellBrowser() = 0;
    // The content browser (for example the disk-administration browser), made on first use;
    // null when the window has none.
    virtual FXQBrowser* getContentBrowser() = 0;

    // frame, layouts and parts: what the commands and records below use of the frame. The frame
    // itself declares and builds these; until it does, a window supplies them.
    FXQShellCategoryView* getCategoryView() const { return categoryView; }
    // The category view through the current layout, made with its main frame when missing.
    virtual FXQShellCategoryView* makeCategoryView() = 0;
    virtual FXWindow* addToolbar(const FXString& title, const FXString& name) = 0;
    virtual FXWindow* addTaskbarGroup(const FXString& title, const std::string& name) = 0;
    virtual FXWindow* makeMenubar() = 0;
    virtual FXWindow* addMenubarTitle(const FXString& text) = 0;
    virtual FXWindow* addPreviewPanel(uint32_t flag) = 0;

    // command items, menus and category records

    // The verb processor's identifier of the verb; every command made for a verb sends it to the
    // verb processor's command target.
    int32_t verbId(const std::string& verb);
    // Whether the verb processor has a fixed target for the identifier.
    bool isVerbBound(int32_t id);
    // Runs the verb; false when no verb ran.
    bool executeVerb(const std::string& verb);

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
    FXQShellWindow(FXApp* app, const FXString& title) : FXMainWindow(app, title) {}
    FXQShellWindow(FXApp* app, const FXString& title, FXIcon* icon, FXIcon* miniIcon,
                   uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                   int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                   int32_t vspacing)
        : FXMainWindow(app, title, icon, miniIcon, options, x, y, w, h, padleft, padright, padtop,
                       padbottom, hspacing, vspacing) {}
    FXQShellWindow() = default;

    // frame, layouts and parts (see above)
    FXQShellCategoryView* categoryView = nullptr;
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
    // popups by verb, the default popup.
    std::map<const FXQCategoryRecord*, std::unique_ptr<FXQBrowserItem>> categoryItems;
    std::map<FXFontDesc, std::unique_ptr<FXFont, FontDeleter>, FontOrder> fontCache;
    IconCache iconCache;
    OwnedRecords categoryRecords;
    std::map<int32_t, OwnedPane> popups;
    OwnedPane defaultPopup;
    std::list<FXMenuPane*> menuPanes;
    FXMenuPane* toolbarsPane = nullptr;
    FXMenuPane* viewMenuPane = nullptr;
    uint32_t maxCategory = 0;
};
