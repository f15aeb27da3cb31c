#include "widgetlib/filebrowser/fxq_file_browser_item.h"

#include <utility>

#include "common/file/file_errors.h"
#include "common/file/io_error_handler.h"

FXIMPLEMENT_ABSTRACT(FXQFileBrowserItem, FXQBrowserItem, nullptr, 0)

namespace {

constexpr char16_t kParent[] = u"..";

std::unique_ptr<rio_dir> reopened(rio_dir* directory) {
    return std::unique_ptr<rio_dir>(directory != nullptr ? directory->reopen() : nullptr);
}

FXString upperCased(const FXString& text) {
    FXString copy(text);
    copy.upper();
    return copy;
}

}  // namespace

bool fxqIsGoneError(uint32_t code) {
    // The file layer of this program reports a vanished entry as "not found"; 0x4000f is the
    // code with which directories of other namespaces say so.
    return code == file_error::not_found || code == file_error::cancelled;
}

FXQFileBrowserItem::FXQFileBrowserItem(rio_dir* directory) {
    if (directory == nullptr) {
        flags = LOAD_FAILED;
        return;
    }
    fileType = 128;
    ownDir = reopened(directory);
    parentDir.reset(directory->open_dir(kParent));
    if (parentDir != nullptr && parentDir->relation(directory) == 0) {
        // The root of a namespace is its own parent: it has none.
        parentDir.reset();
    }
    io_error_quiet_scope quiet;
    std::unique_ptr<i_dir::iterator> self(directory->self_entry());
    if (self != nullptr && self->ok()) {
        takeEntry(*self);
        if (const char16_t* entryName = self->name(); entryName != nullptr) {
            name = FXString(entryName);
        }
        flags |= LOADED;
    } else {
        directory->clear_error();
    }
}

FXQFileBrowserItem::FXQFileBrowserItem(rio_dir* directory, i_dir::iterator* entry)
    : parentDir(reopened(directory)) {
    if (entry == nullptr) {
        flags = LOAD_FAILED;
        return;
    }
    if (const char16_t* entryName = entry->name(); entryName != nullptr) {
        name = FXString(entryName);
    }
    takeEntry(*entry);
    flags |= LOADED;
}

FXQFileBrowserItem::FXQFileBrowserItem(rio_dir* directory, const file_identifier* id)
    : parentDir(reopened(directory)) {
    if (id != nullptr) {
        identifier.reset(id->clone());
    }
    (void)loadEntry();
    if (identifier != nullptr && name.empty() && parentDir != nullptr) {
        io_error_quiet_scope quiet;
        std::unique_ptr<i_dir::iterator> entry(parentDir->find_by_id(identifier.get()));
        if (entry != nullptr && entry->name() != nullptr) {
            name = FXString(entry->name());
        }
        parentDir->clear_error();
    }
}

FXQFileBrowserItem::FXQFileBrowserItem(rio_dir* directory, const FXString& entryName,
                                       bool knownMissing)
    : parentDir(reopened(directory)), name(entryName) {
    if (knownMissing) {
        flags |= LOAD_FAILED;
    }
    if (directory != nullptr && fxqIsGoneError(directory->last_error().GetCode())) {
        flags |= LOAD_FAILED | GONE;
    }
}

FXQFileBrowserItem::FXQFileBrowserItem(const FXQFileBrowserItem& other)
    : FXQBrowserItem(other),
      fileType(other.fileType),
      parentDir(reopened(other.parentDir.get())),
      ownDir(reopened(other.ownDir.get())),
      name(other.name),
      flags(other.flags),
      identifier(other.identifier != nullptr ? other.identifier->clone() : nullptr),
      linkTarget(other.linkTarget != nullptr ? new FXQFileBrowserItem(*other.linkTarget) : nullptr),
      details(other.details != nullptr ? std::make_unique<Details>(*other.details) : nullptr) {}

FXQFileBrowserItem::~FXQFileBrowserItem() = default;

FXQBrowserItem* FXQFileBrowserItem::clone() const {
    return new FXQFileBrowserItem(*this);
}

void FXQFileBrowserItem::takeEntry(i_dir::iterator& entry) const {
    fileType = static_cast<int32_t>(entry.type());
    identifier.reset(entry.identifier());
    flags &= ~(HAS_CHILDREN | NO_CHILDREN | HIDDEN);
    if (fileType >= 128) {
        const uint32_t state = entry.child_state();
        if (state == 0) {
            flags |= NO_CHILDREN;
        } else if (state == 2) {
            flags |= HAS_CHILDREN;
        }
        if (parentDir != nullptr) {
            ownDir.reset(parentDir->open_dir_at(&entry));
            if (ownDir == nullptr) {
                parentDir->clear_error();
            }
        }
        if (ownDir == nullptr) {
            // A container that cannot be opened is shown as a plain file.
            fileType = 0;
            flags &= ~(HAS_CHILDREN | NO_CHILDREN);
        }
    }
    if (entry.hidden()) {
        flags |= HIDDEN;
    }
}

bool FXQFileBrowserItem::loadEntry() const {
    io_error_quiet_scope quiet;
    std::unique_ptr<i_dir::iterator> entry;
    rio_dir* asked = nullptr;
    if (parentDir != nullptr) {
        asked = parentDir.get();
        if (identifier != nullptr) {
            entry.reset(parentDir->find_by_id(identifier.get()));
        } else {
            entry.reset(parentDir->find(name.text()));
        }
    } else if (ownDir != nullptr) {
        asked = ownDir.get();
        entry.reset(ownDir->self_entry());
    }
    const uint32_t error = asked != nullptr ? asked->take_error().GetCode() : file_error::open;
    if (entry != nullptr && entry->ok()) {
        takeEntry(*entry);
        flags &= ~(LOADED | LOAD_FAILED | GONE);
        flags |= LOADED;
        return true;
    }
    if (fxqIsGoneError(error) ||
        (entry != nullptr && fxqIsGoneError(entry->last_error().GetCode()))) {
        flags |= GONE;
    } else {
        flags |= LOAD_FAILED;
    }
    return false;
}

bool FXQFileBrowserItem::ensureLoaded() const {
    if ((flags & LOADED) != 0) {
        return true;
    }
    if ((flags & (LOAD_FAILED | GONE)) != 0) {
        return false;
    }
    return loadEntry();
}

const FXQFileBrowserItem* FXQFileBrowserItem::subject() const {
    if (fileType == -1) {
        (void)ensureLoaded();
    }
    return isLink() ? getLinkTarget() : this;
}

bool FXQFileBrowserItem::isValid() const {
    if (!ensureLoaded()) {
        return false;
    }
    if (isLink()) {
        const FXQFileBrowserItem* target = getLinkTarget();
        return target != nullptr && target->isValid();
    }
    return true;
}

bool FXQFileBrowserItem::isFile() const {
    const FXQFileBrowserItem* target = subject();
    return target != nullptr && target->fileType == 0;
}

bool FXQFileBrowserItem::isDirectory() const {
    const FXQFileBrowserItem* target = subject();
    return target != nullptr && target->fileType >= 128;
}

bool FXQFileBrowserItem::isFolderType() const {
    const FXQFileBrowserItem* target = subject();
    return target != nullptr && target->fileType == 128;
}

int32_t FXQFileBrowserItem::getType() const {
    if (fileType == -1) {
        (void)ensureLoaded();
    }
    if (isLink()) {
        const FXQFileBrowserItem* target = getLinkTarget();
        return target != nullptr ? target->getType() : 0;
    }
    return fileType;
}

FXString FXQFileBrowserItem::getName() const {
    if (isLink()) {
        const FXQFileBrowserItem* target = getLinkTarget();
        return target != nullptr ? target->getName() : FXString();
    }
    return name;
}

FXString FXQFileBrowserItem::getPath() const {
    if (isLink()) {
        const FXQFileBrowserItem* target = getLinkTarget();
        return target != nullptr ? target->getPath() : FXString();
    }
    if (isContainer()) {
        const char16_t* path = ownDir != nullptr ? ownDir->path() : nullptr;
        return path != nullptr ? FXString(path) : FXString();
    }
    FXString path;
    if (parentDir != nullptr) {
        if (const char16_t* holder = parentDir->path(); holder != nullptr) {
            path = FXString(holder);
        }
    }
    path.append(name);
    return path;
}

rio_dir* FXQFileBrowserItem::getDirectory() const {
    const FXQFileBrowserItem* target = isLink() ? getLinkTarget() : this;
    if (target == nullptr) {
        return nullptr;
    }
    if (target->isContainer() && target->ownDir != nullptr) {
        return target->ownDir.get();
    }
    return target->parentDir.get();
}

uint32_t FXQFileBrowserItem::getDriveKind() const {
    rio_dir* directory = getDirectory();
    return directory != nullptr ? directory->dir_type() : 137;
}

bool FXQFileBrowserItem::isRemovableMedia() const {
    const int32_t type = fileType;
    const uint32_t kind = getDriveKind();
    return type == 133 || type == 134 || kind == 133 || kind == 134;
}

bool FXQFileBrowserItem::isRemovableDrive() const {
    const uint32_t kind = getDriveKind();
    return kind == 129 || kind == 130 || kind == 133 || kind == 134;
}

bool FXQFileBrowserItem::supports(uint32_t operation) const {
    rio_dir* directory = getDirectory();
    if (directory == nullptr) {
        return false;
    }
    // The directory answers through its extension call: the operation code as the request's
    // tag; anything but "not supported" counts as supported.
    // Room for the largest request record a directory answers.
    uint32_t request[16] = {operation};
    directory->clear_error();
    directory->control(request);
    const bool supported = directory->last_error().GetCode() != file_error::not_supported;
    directory->clear_error();
    return supported;
}

int32_t FXQFileBrowserItem::hasChildren() const {
    if ((flags & NO_CHILDREN) != 0) {
        return 0;
    }
    if (isContainer() && (flags & HAS_CHILDREN) != 0) {
        return 1;
    }
    return 2;
}

bool FXQFileBrowserItem::refresh() {
    details.reset();
    identifier.reset();
    flags &= ~(LOADED | LOAD_FAILED | GONE);
    return loadEntry();
}

bool FXQFileBrowserItem::setGone(bool gone) {
    if (gone) {
        flags |= GONE;
    } else {
        flags &= ~GONE;
    }
    return gone;
}

int32_t FXQFileBrowserItem::getRelation(const FXQBrowserItem* other) const {
    const FXQFileBrowserItem* item = fxqFileItem(other);
    if (item == nullptr) {
        return COMPARE_UNRELATED;
    }
    if (ownDir != nullptr) {
        rio_dir* theirs = item->getDirectory();
        if (theirs == nullptr) {
            return COMPARE_UNRELATED;
        }
        const int relation = ownDir->relation(theirs);
        if (relation == 2) {
            return COMPARE_UNRELATED;
        }
        return relation == 0 && item->isContainer() && item->ownDir != nullptr ? COMPARE_SAME
                                                                               : COMPARE_CONTAINS;
    }
    return item->ownDir == nullptr && isSameEntry(item) ? COMPARE_SAME : COMPARE_UNRELATED;
}

bool FXQFileBrowserItem::isSameEntry(const FXQBrowserItem* other) const {
    const FXQFileBrowserItem* item = fxqFileItem(other);
    if (item == nullptr || item->data != data) {
        return false;
    }
    if (ownDir != nullptr && item->ownDir != nullptr && ownDir->relation(item->ownDir.get()) == 0) {
        return true;
    }
    if (parentDir == nullptr && item->parentDir == nullptr) {
        return upperCased(name) == upperCased(item->name);
    }
    if (parentDir != nullptr && item->parentDir != nullptr &&
        parentDir->relation(item->parentDir.get()) == 0) {
        if (identifier != nullptr && item->identifier != nullptr) {
            return parentDir->compare_ids(identifier.get(), item->identifier.get()) == 0;
        }
        return upperCased(name) == upperCased(item->name);
    }
    return false;
}

FXQFileBrowserItem* FXQFileBrowserItem::createChild(i_dir::iterator* entry) const {
    rio_dir* directory = getDirectory();
    if (entry == nullptr || directory == nullptr) {
        return nullptr;
    }
    if (entry->type() < 128) {
        auto* child = new FXQFileBrowserItem(directory, entry);
        child->data = data;
        return child;
    }
    std::unique_ptr<rio_dir> opened(directory->open_dir_at(entry));
    if (opened == nullptr) {
        directory->clear_error();
        return new FXQFileBrowserItem(directory, entry);
    }
    return createFromDirectory(opened.get());
}

FXQFileBrowserItem* FXQFileBrowserItem::createFromDirectory(rio_dir* directory) const {
    auto* item = new FXQFileBrowserItem(directory);
    static_cast<FXQBrowserItem&>(*item) = static_cast<const FXQBrowserItem&>(*this);
    return item;
}

const FXQFileBrowserItem* FXQFileBrowserItem::getLinkTarget() const {
    if (!isLink()) {
        return this;
    }
    if ((flags & LINK_RESOLVED) != 0) {
        return linkTarget.get();
    }
    linkTarget.reset();
    flags |= LINK_RESOLVED;
    if (parentDir == nullptr) {
        return nullptr;
    }
    io_error_quiet_scope quiet;
    i_dir::entry_ref_result ref =
        parentDir->resolve_link(identifier.get(), (flags & LINK_DROPPED) != 0);
    std::unique_ptr<rio_dir> holder(static_cast<rio_dir*>(ref.dir));
    std::unique_ptr<file_identifier> id(ref.id);
    parentDir->clear_error();
    if (holder == nullptr || id == nullptr) {
        return nullptr;
    }
    std::unique_ptr<i_dir::iterator> entry(holder->find_by_id(id.get()));
    if (entry == nullptr || !entry->ok()) {
        return nullptr;
    }
    linkTarget.reset(new FXQFileBrowserItem(holder.get(), entry.get()));
    linkTarget->data = data;
    return linkTarget.get();
}

void FXQFileBrowserItem::dropLinkTarget() {
    if ((flags & LINK_DROPPED) != 0) {
        return;
    }
    linkTarget.reset();
    flags &= ~LINK_RESOLVED;
    flags |= LINK_DROPPED;
}

i_dir::iterator* FXQFileBrowserItem::openEntries() const {
    if ((flags & GONE) != 0 || ownDir == nullptr) {
        return nullptr;
    }
    i_dir::iterator* entries = ownDir->list();
    if (entries == nullptr && fxqIsGoneError(ownDir->last_error().GetCode())) {
        flags |= GONE;
    }
    return entries;
}

ri_file* FXQFileBrowserItem::openFile() const {
    if (fileType != 0 && fileType != -1) {
        return nullptr;
    }
    return parentDir != nullptr ? parentDir->open_file(name.text()) : nullptr;
}

rio_file* FXQFileBrowserItem::createFile(uint32_t createFlags) const {
    if (fileType != 0 && fileType != -1) {
        return nullptr;
    }
    return parentDir != nullptr ? parentDir->create_read_write(name.text(), createFlags, nullptr)
                                : nullptr;
}
