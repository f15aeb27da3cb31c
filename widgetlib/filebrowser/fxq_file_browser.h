// FXQFileBrowser: the browser model of the file namespace. Its tree is made of
// FXQFileBrowserItem nodes over the directories of the file layer; around them it keeps what
// the views of the file selector need: the shared icon table and the icon rules, display names
// and type texts, which kinds and names are shown (a type mask and file-name filters), the sort
// order, a history of paths in the registry, the context-menu commands, the check of a file
// name before saving, and the change notification of watched folders.
//
// A browser is a counted object (FXQFileBrowser::create). Watched folders report changes from
// the file layer's watcher thread to a NotificationProxy, which posts the work to the GUI thread
// and forwards nothing once the browser is gone.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "processor/thread/notification_proxy.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_iterators.h"
#include "widgetlib/filebrowser/fxq_file_browser_item.h"
#include "widgetlib/filebrowser/fxq_file_preview_factory.h"

class FXWindow;
class FXQFileBrowserIterator;

class FXQFileBrowser : public FXQBrowser {
    FXDECLARE_ABSTRACT(FXQFileBrowser)
public:
    using Notifier = Processor::NotificationProxy<FXQFileBrowser>;

    // A file-name filter: the whole line ("All files (*)"), its upper-cased patterns and the
    // extension of its first pattern with one.
    struct Filter {
        FXString text;
        std::vector<FXString> patterns;
        FXString defaultExtension;
    };

    using Predicate = bool (*)(const FXQFileBrowserItem* item);
    // Kind bits of an icon rule.
    static constexpr uint32_t RULE_FILES = 0x1;
    static constexpr uint32_t RULE_FOLDERS = 0x2;
    static constexpr uint32_t RULE_CONTAINERS = 0x4;
    struct IconRule {
        FXString pattern;
        FXIcon* icon = nullptr;
        FXIcon* openIcon = nullptr;
        FXString name;
        Predicate predicate = nullptr;
        uint32_t kinds = RULE_FILES;
        // The preview window of the items the rule fits (the file previews' default one unless
        // the rule names another).
        FXQPreviewFactory preview = &fxqFileDefaultPreviewFactory;
    };

    // Mode bits of checkSaveTarget.
    static constexpr uint32_t SAVE_NO_CREATE = 0x1;
    static constexpr uint32_t SAVE_ASK_OVERWRITE = 0x2;
    // Command ids of the context menu.
    enum {
        ID_NEW_FOLDER = 68,
        ID_DELETE_FILE = 69,
        ID_COPY = 70,
        ID_PASTE = 71,
        ID_DELETE = 72,
        ID_EDIT = 73,
        ID_RENAME = 74,
        ID_NEW_TEXT_FILE = 75,
    };
    // The notification of a changed folder sent to the views (type 33, id 60).
    struct FolderChange {
        const FXQFileBrowserItem* item;
        int32_t first;
        int32_t second;
    };
    static constexpr uint32_t kIconCount = 27;
    static constexpr uint32_t kHistoryLimit = 20;
    static constexpr uint32_t kAllKinds = 511;

    static Processor::ObjectRef<FXQFileBrowser> create(rio_dir* directory, FXQuelmarApp* app,
                                                       FXObject* target, uint32_t message);
    FXQFileBrowser(rio_dir* directory, FXQuelmarApp* app, FXObject* target, uint32_t message);
    ~FXQFileBrowser() override;

    // The browser's questions (acceptItem is isItemShown).
    bool isItemShown(const FXQBrowserItem* item) override;
    FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size) override;
    FXIcon* getItemOpenIcon(const FXQBrowserItem* item, int32_t size) override;
    FXString getItemTitle(const FXQBrowserItem* item) override { return getDisplayName(item); }
    FXString getItemDescription(const FXQBrowserItem* item) override { return getTypeName(item); }
    bool fillContextMenu(FXMenuPane* menuPane, void* data) override;
    bool loadItemDetails(FXQBrowserItem* item) override;
    int32_t compareItems(const FXQBrowserItem* item1, const FXString& text1,
                         const FXQBrowserItem* item2, const FXString& text2) override;
    void setCurrentFolderNow(const FXQBrowserItem* item, bool notify) override;
    iterator* createChildIterator(const FXQBrowserItem* parent, const MountTable& mounts,
                                  uint32_t flags) override;
    // createItemForPath: the path opened as a directory relative to the item's directory.
    FXQBrowserItem* findItemByPath(const FXQBrowserItem* parent, const FXString& path) override;
    FXQBrowserItem* findItemByName(const FXQBrowserItem* parent, const FXString& name) override;
    // createItemByName.
    FXQBrowserItem* makeChildItem(const FXQBrowserItem* parent, const FXString& name,
                                  bool mustExist) override;
    // getExistingItem.
    FXQBrowserItem* copyItem(const FXQBrowserItem* item) override;

    // Not FXQBrowser::acceptsItem, which keeps its constant answer.
    // NOLINTNEXTLINE(bugprone-virtual-near-miss)
    bool acceptItem(const FXQBrowserItem* item) { return isItemShown(item); }
    FXIcon* getClosedIcon(const FXQBrowserItem* item);
    FXIcon* getOpenIcon(const FXQBrowserItem* item);
    FXString getDisplayName(const FXQBrowserItem* item);
    FXString getTypeName(const FXQBrowserItem* item);
    // The item's shown name, type and icon; what cannot be read falls back to the entry's
    // name, so a caller may drop the answer.
    bool loadDetails(const FXQFileBrowserItem* item);
    FXQBrowserItem* createItemForPath(const FXQBrowserItem* item, const FXString& path);
    // The folder that holds the path's last component; *position moves to that component.
    FXQBrowserItem* createItemForPathFolder(const FXQBrowserItem* item, const char16_t** position);
    FXQBrowserItem* createItemByName(const FXQBrowserItem* parent, const FXString& name,
                                     bool mustExist) {
        return makeChildItem(parent, name, mustExist);
    }
    FXQBrowserItem* getExistingItem(const FXQBrowserItem* item) { return copyItem(item); }
    // The kind and filter test applied to the iterator's current item.
    bool isItemShown(FXQBrowser::iterator& entries);
    using FXQBrowser::isItemShown;
    rio_dir* getComputerDirectory();
    bool setFilters(const FXString& text);
    void clearFilters();
    bool setCurrentFilter(int32_t index);
    const Filter* getCurrentFilter() const;
    int32_t getCurrentFilterIndex() const { return currentFilter_; }
    const std::vector<Filter>& getFilters() const { return filters_; }
    void setTypeMask(uint32_t mask);
    uint32_t getTypeMask() const { return typeMask_; }
    // Whether the name matches the active filter (true without filters).
    bool matchesFilter(const FXString& name) const;

    void setHistoryKey(const FXString& key) { historyKey_ = key; }
    void addToHistory(const FXString& path);
    void addCurrentToHistory();
    void saveHistory();
    void loadHistory();
    const std::list<FXString>& getHistory() const { return history_; }

    void addIconRule(const IconRule& rule);
    void removeIconRule(const FXString& pattern);
    const IconRule* findIconRule(const FXQFileBrowserItem* item) const;
    const std::vector<IconRule>& getIconRules() const { return iconRules_; }

    bool checkSaveTarget(FXWindow* owner, uint32_t mode);
    bool watchFolder(const FXQBrowserItem* item);
    bool unwatchFolder(const FXQBrowserItem* item);

    FXIcon* getIcon(uint32_t index);
    void openPath(const FXString& path, bool notify);
    FXQBrowserItem* selectFilePath(const FXString& path, bool notify);
    void openDirectory(rio_dir* directory, bool notify);
    const FXQFileBrowserItem* getCurrentFileItem() const;
    rio_dir* getFolderDirectory(bool fromItem);
    FXQBrowserItem* updateCurrentItem(const FXQBrowserItem* item, bool notify);
    void setNewItem(const FXQBrowserItem* item);
    bool isNewItem(const FXQBrowserItem* item) const;

    // The watcher's report, under the notifier's mutex (NotificationProxy).
    static void ForwardChange(FXQFileBrowser& browser, Notifier& notifier, i_dir& dir);
    // The watched folders; for tests.
    size_t watchedCount() const { return watched_.size(); }
    rio_dir* watchedDirectory(size_t index) const { return watched_[index].get(); }
    // The posted work in the GUI thread: the folder of the directory changed.
    void folderChanged(rio_dir* directory);

    // The icon index of a file type (closed picture), and the type-mask bit (0: always shown).
    static uint32_t iconIndexOf(int32_t type);
    static uint32_t maskBitOf(int32_t type);
    // The part of a name from its last '.' on ("." without one; empty when the dot leads).
    static FXString extensionOf(const FXString& name);
    // Live browsers sharing the icon table; for tests.
    static int32_t liveCount();

private:
    static bool isPlainFileType(int32_t type) { return type == 0; }

    std::vector<Filter> filters_;
    int32_t currentFilter_ = 0;
    std::unique_ptr<rio_dir> currentFolderDir_;
    std::list<FXString> history_;
    FXString historyKey_;
    std::vector<IconRule> iconRules_;
    uint32_t typeMask_ = kAllKinds;
    Notifier* notifier_ = nullptr;
    // The watched folders' own directory objects: the watch lives with the object it was
    // installed on, and is armed again on it after each report.
    std::vector<std::unique_ptr<rio_dir>> watched_;
    std::unique_ptr<FXQBrowserItem> newItem_;
};

// The children of a file item: the entries of its directory, then the mount contributions.
class FXQFileBrowserIterator : public FXQBrowserIterator {
public:
    // Option bit: no interactive error handler while stepping.
    static constexpr uint32_t QUIET = 0x2;

    FXQFileBrowserIterator(FXQFileBrowser* browser, const FXQFileBrowserItem* parent,
                           const FXQBrowser::MountTable& mounts, uint32_t options);
    ~FXQFileBrowserIterator() override;

    void reset() override;
    void next() override;
    bool start() override;
    // Ended at the end of the directory (not by an error).
    bool endedNormally() const;
    // The entry under the iterator (null before start and at the end).
    i_dir::iterator* entry() const { return entries_.get(); }

protected:
    FXQBrowserItem* fetch() override;
    bool ownValid() const override;

private:
    void step(bool first);

    Processor::ObjectRef<FXQFileBrowser> browser_;
    std::unique_ptr<FXQFileBrowserItem> item_;
    std::unique_ptr<i_dir::iterator> entries_;
    uint32_t options_;
    uint32_t endCode_ = 0;
};
