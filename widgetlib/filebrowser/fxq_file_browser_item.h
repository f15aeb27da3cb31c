// FXQFileBrowserItem: an item of the file browser, standing for one entry of the file namespace
// (the computer, a drive, a network container, a folder, a file, a link). It keeps the
// directory that holds the entry and, for a container, the opened directory itself, and learns
// the rest (type, identifier, child state, hidden flag) lazily: an item made by name touches the
// file layer only when a query needs it, and a failed load is not retried until refresh.
//
// A link item answers the path, name and type of its target; the target is resolved on first
// use and kept until dropLinkTarget.
//
// Items are values: clone makes a deep copy (the directories opened again); items made on a
// worker thread are handed to the GUI thread and deleted there.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "widgetlib/browser/fxq_browser_item.h"

class FXQFileBrowserItem : public FXQBrowserItem {
    FXDECLARE_ABSTRACT(FXQFileBrowserItem)
public:
    // Item flags.
    static constexpr uint32_t HAS_CHILDREN = 0x1;
    static constexpr uint32_t NO_CHILDREN = 0x2;
    static constexpr uint32_t HIDDEN = 0x4;
    static constexpr uint32_t LOADED = 0x8;
    static constexpr uint32_t LOAD_FAILED = 0x10;
    static constexpr uint32_t LINK_RESOLVED = 0x40;
    static constexpr uint32_t GONE = 0x80;
    static constexpr uint32_t WORK_DIRECTORY = 0x200;
    static constexpr uint32_t LINK_DROPPED = 0x400;

    // Display name and type text, made on demand by the browser.
    struct Details {
        FXString displayName;
        FXString typeName;
    };

    // A root item for the directory (a clone of it is kept; the directory stays the caller's).
    explicit FXQFileBrowserItem(rio_dir* directory);
    // The item of an entry of the directory.
    FXQFileBrowserItem(rio_dir* directory, i_dir::iterator* entry);
    // The entry with the identifier, looked up at once.
    FXQFileBrowserItem(rio_dir* directory, const file_identifier* id);
    // The entry of that name, not loaded; knownMissing: the caller knows no such entry exists.
    FXQFileBrowserItem(rio_dir* directory, const FXString& name, bool knownMissing);
    FXQFileBrowserItem(const FXQFileBrowserItem& other);
    FXQFileBrowserItem& operator=(const FXQFileBrowserItem&) = delete;
    ~FXQFileBrowserItem() override;

    // The browser item's questions.
    FXString getFullName() const override { return getPath(); }
    FXString getName() const override;
    // Relation of another item to this one (getRelation).
    int32_t compare(const FXQBrowserItem* other) const override { return getRelation(other); }
    bool isEqual(const FXQBrowserItem* other) const override { return isSameEntry(other); }
    FXQBrowserItem* clone() const override;
    // Whether the node can hold children for the views: isContainer (links are not followed,
    // so a link to a folder never makes a walk go round in circles).
    bool isFolder() const override { return isContainer(); }
    int32_t getChildState() const override { return hasChildren(); }
    void invalidate() override { (void)refresh(); }

    FXString getText() const { return getName(); }
    FXString getPath() const;
    int32_t getRelation(const FXQBrowserItem* other) const;
    bool isSameEntry(const FXQBrowserItem* other) const;
    bool isContainer() const { return fileType >= 128; }
    bool isValid() const;
    bool isFile() const;
    bool isDirectory() const;
    // The entry is a folder (type 128 exactly; for a link, its target).
    bool isFolderType() const;
    int32_t getType() const;
    rio_dir* getDirectory() const;
    uint32_t getDriveKind() const;
    bool isRemovableMedia() const;
    bool isRemovableDrive() const;
    bool supports(uint32_t operation) const;
    // 0 none, 1 some, 2 not known.
    int32_t hasChildren() const;
    // Reads the entry afresh. False when it could not be read: the item is marked LOAD_FAILED
    // and shows its name only, which is all a caller that drops the answer wants.
    bool refresh();

    // A child for an entry of this item's directory.
    virtual FXQFileBrowserItem* createChild(i_dir::iterator* entry) const;
    // A root item for the directory, carrying this item's base data.
    virtual FXQFileBrowserItem* createFromDirectory(rio_dir* directory) const;
    // For a link, the item of its target (null when it has none); any other item answers
    // itself.
    virtual const FXQFileBrowserItem* getLinkTarget() const;
    virtual void dropLinkTarget();
    // The entries of the container's own directory (the caller's), or null.
    virtual i_dir::iterator* openEntries() const;

    bool setGone(bool gone);
    bool isLink() const { return fileType == 5 || fileType == 6; }
    // The file of the entry's name in parentDir: opened for reading, or created (plain files
    // only). The caller owns the file.
    ri_file* openFile() const;
    rio_file* createFile(uint32_t createFlags) const;

    int32_t getFileType() const { return fileType; }
    uint32_t getFlags() const { return flags; }
    void setFlags(uint32_t value) { flags = value; }
    rio_dir* getParentDir() const { return parentDir.get(); }
    rio_dir* getOwnDir() const { return ownDir.get(); }
    const FXString& getEntryName() const { return name; }
    const file_identifier* getIdentifier() const { return identifier.get(); }
    Details* getDetails() const { return details.get(); }
    void setDetails(std::unique_ptr<Details> made) const { details = std::move(made); }

private:
    // Loads the entry's information once (flags LOADED and LOAD_FAILED both clear). False when
    // it could not be read; LOAD_FAILED then says so to whoever asks later.
    bool ensureLoaded() const;
    bool loadEntry() const;
    // Reads type, identifier, child state and hidden flag from the entry.
    void takeEntry(i_dir::iterator& entry) const;
    // The item whose properties answer: the link's target, or this item.
    const FXQFileBrowserItem* subject() const;

    mutable int32_t fileType = -1;
    mutable std::unique_ptr<rio_dir> parentDir;
    mutable std::unique_ptr<rio_dir> ownDir;
    FXString name;
    mutable uint32_t flags = 0;
    mutable std::unique_ptr<file_identifier> identifier;
    mutable std::unique_ptr<FXQFileBrowserItem> linkTarget;
    mutable std::unique_ptr<Details> details;
};

// The file browser's item behind a browser item, or null.
inline const FXQFileBrowserItem* fxqFileItem(const FXQBrowserItem* item) {
    return dynamic_cast<const FXQFileBrowserItem*>(item);
}

// The codes with which a directory says that an entry no longer exists.
bool fxqIsGoneError(uint32_t code);
