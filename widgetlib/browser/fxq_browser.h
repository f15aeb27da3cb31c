// FXQBrowser: the browser model behind every item view. A browser is a document that presents a
// tree of FXQBrowserItem nodes: it answers what the children of a node are and what a node's
// texts and icons are, and it keeps the state of the tree that does not depend on a view: the
// current item, the current folder, six item sets (selected, checked, excluded, disabled,
// unavailable, childless), a target told of changes, and a table of mounted sub-browsers whose
// trees are grafted onto nodes of this one. Views register with the document (FXQDocument) and
// are told of changes by messages with id 60; they never hold the model's state themselves.
//
// The base class knows no tree: its child enumeration yields nothing and every question about a
// node is answered by the mounted sub-browser that owns it, or by a default. Concrete browsers
// derive from it and supply createChildIterator, the texts and the icons.
//
// The model lives in the GUI thread; views and targets are called there, and never while one of
// the sets' mutexes is held. Each item set guards its list with its own recursive mutex, so
// membership may be read (and the childless set filled by an enumeration) on another thread while
// the GUI thread changes the sets. scheduleUpdate may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "processor/interface/ref_object.h"
#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/browser/fxq_document.h"

namespace Common {
class Mutex;
}

class FXIcon;
class FXMenuPane;
class FXQuelmarApp;
class FXWindow;
class FXQBrowser;
class FXQPreview;

// Makes the preview window of an item for a browser (the preview panel asks the browser).
using FXQPreviewFactory = FXQPreview* (*)(FXWindow* parent, FXQBrowser* browser);

// A marker base of the classes that hand out iterators; its nested class is the root of every
// iterator of the browser model.
class FXQIterator {
public:
    class iterator {
    public:
        iterator() = default;
        iterator(const iterator&) = delete;
        iterator& operator=(const iterator&) = delete;
        virtual ~iterator() = default;
        // Back to before the first element; start makes it ready again.
        virtual void reset() = 0;
        virtual void next() = 0;
        virtual bool isValid() const = 0;
    };
};

class FXQBrowser : public FXQDocument, public FXQIterator, public Processor::RefObject {
    FXDECLARE_ABSTRACT(FXQBrowser)
public:
    // The iterators of the browser model: callers loop with start (or isValid after a started
    // iterator was handed out), current and next.
    class iterator : public FXQIterator::iterator {
    public:
        // Makes the iterator ready; true when an element is there.
        virtual bool start() = 0;
        // The current item, owned by the iterator; valid until the next step.
        virtual FXQBrowserItem* current() = 0;
        virtual const FXQBrowserItem* currentConst() const = 0;
        FXQBrowserItem* item() { return current(); }
        const FXQBrowserItem* itemConst() const { return currentConst(); }
    };

    // Owned item clones in insertion order.
    using ItemList = std::list<FXQBrowserItem*>;

    // One of the browser's six item sets: a list of owned clones guarded by a recursive mutex.
    // Membership is decided by isEqual, never by pointer. Notifications (to the browser's
    // target and views) are sent after the mutex is released.
    class ItemSet {
    public:
        ItemSet(FXQBrowser* owner, int32_t index);
        ~ItemSet();  // clears itself silently
        ItemSet(const ItemSet&) = delete;
        ItemSet& operator=(const ItemSet&) = delete;

        int32_t getIndex() const { return index_; }
        // Appends a clone unless an equal element is there; true when it was added.
        bool add(const FXQBrowserItem* item, bool notify);
        // Removes the first equal element; true when there was one.
        bool remove(const FXQBrowserItem* item, bool notify);
        // Removes every element not equal to the item (all of them for null).
        void removeAllExcept(const FXQBrowserItem* item, bool notify);
        void clear(bool notify);
        // Makes the set hold the items of list (an empty list clears it).
        void replace(const ItemList& list, bool notify);
        bool contains(const FXQBrowserItem* item) const;
        bool isEmpty() const;
        size_t size() const;
        // A new clone of the first element, or null.
        std::unique_ptr<FXQBrowserItem> first() const;
        // Appends clones of the elements; false when the set is empty.
        bool copyTo(ItemList& list) const;
        // A new clone of the first element e that the item contains (item's compare (e) is 2).
        std::unique_ptr<FXQBrowserItem> firstContainedBy(const FXQBrowserItem* item) const;
        // A new clone of the nearest element that contains the item, or null.
        std::unique_ptr<FXQBrowserItem> innermostContaining(const FXQBrowserItem* item) const;
        // Removes, each with notification, every element the item contains.
        void removeContainedBy(const FXQBrowserItem* item);

        // The list itself, for the set iterators of the GUI thread; lock around other use.
        const ItemList& items() const { return items_; }
        void lock() const;
        void unlock() const;
        // Locks when no other thread holds the mutex; true when it did.
        [[nodiscard]] bool tryLock() const;

    private:
        void notifyChange(const FXQBrowserItem* item, int32_t kind);

        FXQBrowser* owner_;
        int32_t index_;
        ItemList items_;
        Common::Mutex* mutex_;
    };

    // A mounted sub-browser: its tree is shown under mountItem (nowhere without one).
    // flags bit 0: the sub-browser's children are listed under the mount item directly; bit 1
    // (with bit 0): when it yields none, its root is listed instead.
    struct Mount {
        FXQBrowserItem* mountItem = nullptr;  // owned clone, or null
        FXQBrowserItem* subRoot = nullptr;    // owned clone whose ownerId is the mount id
        Processor::ObjectRef<FXQBrowser> browser;
        uint32_t flags = 0;
    };
    using MountTable = std::map<int32_t, Mount>;

    // The last change told to the target: the item (an owned clone), the set index (6 for the
    // current item or folder) and the kind (1 added, 2 removed, 3 current item, 4 folder).
    struct Change {
        std::unique_ptr<FXQBrowserItem> item;
        int32_t set = 6;
        int32_t kind = 0;
    };

    // Called by walkTree for every child; false stops the walk.
    using Visitor = bool (*)(void* context, FXQBrowserItem* child);

    enum {
        ID_PROPERTIES = 62,
        ID_SELECT = 10062,
        ID_DESELECT = 10063,
        ID_ITEM_HELP = 10064,
        ID_ITEM_TIP = 10065,
        ID_UPDATE_CHORE = 10066,
    };
    enum {
        SET_SELECTED = 0,
        SET_CHECKED = 1,
        SET_EXCLUDED = 2,
        SET_DISABLED = 3,
        SET_UNAVAILABLE = 4,
        SET_CHILDLESS = 5,
        SET_COUNT = 6,
    };
    // The options word.
    static constexpr uint32_t OPTION_SINGLE = 0x1;
    static constexpr uint32_t OPTION_SELECT = 0x2;
    static constexpr uint32_t OPTION_TOGGLE = 0x4;
    static constexpr uint32_t OPTION_EXTENDED = 0x8;
    static constexpr uint32_t OPTION_HIERARCHICAL_CHECKS = 0x100;
    // Modifier bits of selectItem.
    static constexpr uint32_t MODIFIER_SHIFT = 0x1;
    static constexpr uint32_t MODIFIER_CONTROL = 0x4;
    // Refresh flags.
    static constexpr uint32_t REFRESH_ROOT = 0x11;
    static constexpr uint32_t REFRESH_ENABLED = 16;
    static constexpr uint32_t REFRESH_CURRENT = 32;
    static constexpr uint32_t REFRESH_SETS = 64;
    static constexpr uint32_t REFRESH_CHECKS = 128;
    static constexpr uint32_t REFRESH_TOUCHED = 1024;
    static constexpr uint32_t REFRESH_FORCED = 2048;
    static constexpr uint32_t REFRESH_RESYNC = 0x1000;
    static constexpr uint32_t REFRESH_ALL = 0xFFFFFFFF;
    // Icon sizes of getItemIconBySize: 16, 32 and 48 pixels; 3 has no file.
    enum { ICON_SMALL = 0, ICON_MEDIUM = 1, ICON_LARGE = 2, ICON_NONE = 3 };

    explicit FXQBrowser(FXQuelmarApp* app);
    ~FXQBrowser() override;

    // Child enumeration: a null parent means the root. Null without a root, for a parent known
    // to be childless, or when the enumeration is empty (the parent is then marked childless).
    // With flags bit 0 the iterator is started. The caller deletes it.
    virtual iterator* createIterator(const FXQBrowserItem* parent, uint32_t flags);
    virtual bool isItemShown(const FXQBrowserItem* item);
    virtual bool isItemSelected(const FXQBrowserItem* item);
    virtual bool isItemEnabled(const FXQBrowserItem* item);
    // 0 unchecked, 1 checked, 2 partly checked (option 0x100).
    virtual int32_t getItemCheck(const FXQBrowserItem* item);
    virtual bool hasChildren(const FXQBrowserItem* item);
    // Whether a view may show a check box for the item (the tree list asks); true here.
    virtual bool isCheckable(const FXQBrowserItem* item);
    virtual bool isItemAvailable(const FXQBrowserItem* item);
    virtual bool acceptsItem(const FXQBrowserItem* item);
    // For set 1 the check state, else membership.
    virtual int32_t isInSet(int32_t index, const FXQBrowserItem* item);
    // Merges flags into the pending ones and queues the update chore (one per browser).
    virtual void scheduleUpdate(uint32_t flags);
    virtual void refreshNow();
    virtual bool selectItem(const FXQBrowserItem* item, uint32_t reason, uint32_t modifiers,
                            bool notify);
    // state 0 uncheck, 1 check, 2 toggle.
    virtual bool setItemCheck(const FXQBrowserItem* item, uint32_t modifiers, bool notify,
                              int32_t state);
    virtual bool activateItem(const FXQBrowserItem* item, uint32_t reason, uint32_t modifiers,
                              bool notify);
    virtual FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size);
    virtual FXIcon* getItemOpenIcon(const FXQBrowserItem* item, int32_t size);
    virtual int32_t getItemKind(const FXQBrowserItem* item);
    virtual FXIcon* getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size);
    virtual FXString getItemTitle(const FXQBrowserItem* item);
    virtual FXString getItemHelp(const FXQBrowserItem* item);
    virtual FXString getItemDescription(const FXQBrowserItem* item);
    virtual FXString getItemTip(const FXQBrowserItem* item);
    // Appends the Properties command when a properties handler takes it; true when it did.
    virtual bool fillContextMenu(FXMenuPane* menuPane, void* data);
    virtual bool hasFixedItems();
    virtual bool loadItemDetails(FXQBrowserItem* item);
    virtual int32_t compareItems(const FXQBrowserItem* item1, const FXString& text1,
                                 const FXQBrowserItem* item2, const FXString& text2);
    virtual FXQPreviewFactory getPreviewFactory(const FXQBrowserItem* item);
    virtual FXQBrowserItem* setCurrentItemNow(const FXQBrowserItem* item, bool notify,
                                              uint32_t flags);
    virtual void setCurrentFolderNow(const FXQBrowserItem* item, bool notify);
    virtual void setItemInSet(int32_t index, const FXQBrowserItem* item, bool add, bool notify);
    virtual void changeSet(ItemSet& set, const FXQBrowserItem* item, bool add, bool notify);
    virtual FXQBrowserItem* getRoot();
    // Derived browsers enumerate their own children here (an FXQBrowserIterator over mounts);
    // null when there are none.
    virtual iterator* createChildIterator(const FXQBrowserItem* parent, const MountTable& mounts,
                                          uint32_t flags);
    virtual FXQBrowserItem* findItemByPath(const FXQBrowserItem* parent, const FXString& text);
    virtual FXQBrowserItem* findItemByName(const FXQBrowserItem* parent, const FXString& name);
    virtual FXQBrowserItem* makeChildItem(const FXQBrowserItem* parent, const FXString& name,
                                          bool existingOnly);
    // A clone of the deepest node at or below parent under which item is listed.
    virtual FXQBrowserItem* locateItem(const FXQBrowserItem* parent, const FXQBrowserItem* item);
    virtual void onItemRemoved(FXQBrowserItem* item);
    virtual FXQBrowserItem* copyItem(const FXQBrowserItem* item);
    virtual FXIcon* loadIcon(const FXString& name, uint32_t options, FXColor colour);
    virtual void onUpdate(uint32_t flags);
    virtual void release(FXObject* object);

    void setTarget(FXObject* target, uint32_t message);
    FXObject* getTarget() const { return target_; }
    uint32_t getMessage() const { return message_; }
    // Takes ownership of the handler.
    void setPropertiesHandler(FXObject* handler);
    FXObject* getPropertiesHandler() const { return propertiesHandler_; }
    // Whether the properties handler takes SEL_COMMAND with this id (its message map has it).
    bool propertiesHandlerAccepts(uint32_t id) const;
    FXQuelmarApp* getApp() const { return app_; }

    FXQBrowserItem* getCurrentItem() const { return currentItem_; }
    FXQBrowserItem* getCurrentFolder() const { return currentFolder_; }
    FXQBrowserItem* setCurrentItem(const FXQBrowserItem* item, bool notify);
    void touchCurrentItem(const FXQBrowserItem* item, bool notify);
    void setCurrentFolder(const FXQBrowserItem* item, bool notify);
    // The new root (a clone of item).
    FXQBrowserItem* setRoot(const FXQBrowserItem* item);
    FXQBrowserItem* getSelectedItem();
    bool isSetEmpty(int32_t index) const;
    // A new clone of the set's first element, or null.
    FXQBrowserItem* getFirstInSet(int32_t index) const;
    // Appends clones of the set's elements to list; false when the set is empty.
    bool copySet(int32_t index, ItemList& list) const;
    void clearSet(int32_t index, bool notify);
    void replaceSet(int32_t index, const ItemList& list, bool notify);
    ItemSet& getSet(int32_t index) { return *sets_[index]; }
    const ItemSet& getSet(int32_t index) const { return *sets_[index]; }
    void setItemChecked(const FXQBrowserItem* item, bool checked, bool notify);
    void setItemEnabled(const FXQBrowserItem* item, bool enabled, bool notify);
    uint32_t getOptions() const { return options_; }
    void setOptions(uint32_t options);
    // 1 check mode (activation toggles the check mark), other values selection mode.
    uint32_t getMode() const { return mode_; }
    void setMode(uint32_t mode) { mode_ = mode; }
    // A clone of the item (the caller deletes it).
    FXQBrowserItem* removeItem(const FXQBrowserItem* item, bool notify);
    // Grafts subBrowser's tree under mountItem; returns the mount id.
    int32_t mount(const FXQBrowserItem* mountItem, const FXQBrowserItem* subRoot,
                  FXQBrowser* subBrowser, uint32_t flags);
    const MountTable& getMounts() const { return mounts_; }
    // The mount record of the sub-browser that owns the item, or null.
    const Mount* findOwner(const FXQBrowserItem* item) const;
    FXIcon* getItemIconBySize(const FXString& name, int32_t size);
    // A copy of the current item made by its owner (or by this browser), with that browser;
    // null without a current item.
    FXQBrowserItem* getCurrentItemCopy(FXQBrowser** owner);
    FXQBrowserItem* createChildItem(const FXQBrowserItem* parent, const FXString& name,
                                    bool existingOnly);
    FXQBrowserItem* findItem(const FXQBrowserItem* parent, const FXString& name);
    FXQBrowserItem* findItemAtPath(const FXQBrowserItem* parent, const FXString& text);
    // Set 1 with option 0x100: the effective checked items; other sets: their elements. The
    // iterator walks the set's own list (GUI thread): it is valid while the set is unchanged.
    iterator* createSetIterator(int32_t index);
    bool walkTree(Visitor visitor, void* context, const FXQBrowserItem* from, bool recursive);
    // Drops from the current item and every set what is no longer in the tree.
    void resynchronise();
    // Replaces checked (or excluded) children by their parent where all of them are.
    void compactChecks(bool notify);
    // Adds the item to the childless set of the browser that owns it, silently.
    void markChildless(const FXQBrowserItem* item);
    const Change& getLastChange() const { return lastChange_; }
    uint32_t getPendingFlags() const { return pendingFlags_.load(); }

    // scheduleUpdate (flags) on every live browser.
    static void notifyAll(uint32_t flags);
    // Whether the browser is alive; for tests.
    static bool isRegistered(const FXQBrowser* browser);

    int32_t onSelected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeselected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSelect(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDeselect(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdItemHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdItemTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdateChore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSubChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSubInsertedDeleted(FXObject* sender, FXSelector selector, void* argument);

protected:
    // Sent by the sets: lastChange, SEL_CHANGED to the target, the views' SEL_SELECTED (kind
    // 1) or SEL_DESELECTED (kind 2).
    void notifySetChange(const FXQBrowserItem* item, int32_t set, int32_t kind);
    // SEL_CHANGED to the target with the data.
    void tellTarget(void* data);
    void recordChange(const FXQBrowserItem* item, int32_t set, int32_t kind);
    // The owning sub-browser of an item (null for this browser's own), and the item as that
    // browser sees it.
    FXQBrowser* ownerBrowser(const FXQBrowserItem* item) const;

private:
    friend class ItemSet;

    void deleteCurrentItem();

    FXQuelmarApp* app_;
    FXQBrowserItem* root_ = nullptr;
    FXQBrowserItem* currentItem_ = nullptr;
    FXQBrowserItem* currentFolder_ = nullptr;
    FXObject* target_ = nullptr;
    uint32_t message_ = 0;
    FXObject* propertiesHandler_ = nullptr;
    std::atomic<uint32_t> pendingFlags_{0};
    uint32_t options_ = OPTION_SELECT;
    std::unique_ptr<ItemSet> sets_[SET_COUNT];
    MountTable mounts_;
    uint32_t mode_ = 0;
    Change lastChange_;
};
