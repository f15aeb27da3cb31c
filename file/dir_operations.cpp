/*
 * Renames entries and removes directories through the driver's directory objects while keeping its
 * cached paths in step. Both operations split a path into parent and leaf, and make their checks
 * before the change itself. A directory rename clears the path cache after the change, while a
 * removal forgets the directory object before it.
 */
#include "file/dir_operations.h"

#include <memory>
#include <optional>

#include "common/file/file_object.h"
#include "file/driver_objects.h"
#include "file/driver_path.h"

namespace {

constexpr uint64_t kRenameRootTag = 0x4653440A00000001ull;
constexpr uint64_t kRenameIntoItselfTag = 0x4653440A00000002ull;
constexpr uint64_t kRemoveRootTag = 0x4653440A00000003ull;
constexpr uint64_t kRemoveBusyTag = 0x4653440A00000004ull;
constexpr uint64_t kRemoveNotEmptyTag = 0x4653440A00000005ull;
constexpr uint64_t kRemoveListTag = 0x4653440A00000006ull;

using DirectoryObject = FileSystemDriver::DirectoryObject;

// Cache keys have no leading slash: "/a/b" is looked up from "a/b", and the root gives an empty
// key.
UString NormalizedKey(FileSystemDriver& driver, const UString& path) {
    UString key = path.substr(1);
    if (!key.empty()) {
        driver.NormalizePath(key);
    }
    return key;
}

// Walks `parentKey` (a normalized key) from the root; raises when a step is the moved directory.
void CheckNotInside(FileSystemDriver& driver, const UString& parentKey, uint32_t moved) {
    uint32_t id = 0;
    size_t position = 0;
    while (position < parentKey.size()) {
        size_t end = parentKey.find(u'/', position);
        if (end == UString::npos) {
            end = parentKey.size();
        }
        // For "a/b/c" the prefixes are "a", "a/b" and "a/b/c", each found in the cache or looked
        // up in the directory before it.
        const UString prefix = parentKey.substr(0, end);
        uint32_t next = 0;
        if (!driver.CachedPathId(prefix, next)) {
            next =
                driver.GetDirectory(id).LookupDirectory(parentKey.substr(position, end - position));
            driver.CachePath(prefix, next);
        }
        // Compares ids and not text. Moving "/a" to "/a/b/c" walks "a/b" and is refused at its
        // first step.
        if (next == moved) {
            throw Common::Error(kRenameIntoItselfTag, file_error::rename);
        }
        id = next;
        position = end + 1;
    }
}

}  // namespace

void RenameEntry(FileSystemDriver& driver, const UString& from, const UString& to) {
    if (from.size() < 2 || to.size() < 2) {
        throw Common::Error(kRenameRootTag, file_error::rename);
    }
    const SplitPath source = split_internal_path(from);
    const SplitPath target = split_internal_path(to);

    DirectoryObject& oldParent = driver.ResolvePath(source.parent);
    // Held before the second path is resolved, and until the rename is done.
    DirectoryHold holdOld(oldParent);
    DirectoryObject* newParent = &oldParent;
    std::optional<DirectoryHold> holdNew;
    if (target.parent != source.parent) {
        newParent = &driver.ResolvePath(target.parent);
        holdNew.emplace(*newParent);
    }

    const UString key = NormalizedKey(driver, from);
    uint32_t moved = 0;
    if (!driver.CachedPathId(key, moved)) {
        try {
            moved = oldParent.LookupDirectory(source.leaf);
        } catch (const Common::Error& failure) {
            if (failure.GetCode() != file_error::open) {
                throw;
            }
            // Not a directory: nothing can lie below it, and no cached path leads to it.
            oldParent.Rename(source.leaf, *newParent, target.leaf);
            return;
        }
        driver.CachePath(key, moved);
    }
    // An entry that stays in its parent or moves to the root cannot end up inside itself.
    // Comparing objects also covers two spellings of one parent.
    if (newParent != &oldParent && target.parent != u"/") {
        CheckNotInside(driver, NormalizedKey(driver, target.parent), moved);
    }
    oldParent.Rename(source.leaf, *newParent, target.leaf);
    // Paths below the old name would still lead to their ids. A rename that raises leaves the
    // cache as it was.
    driver.ClearPathCache();
}

void RemoveDirectoryAt(FileSystemDriver& driver, const UString& path) {
    if (path.size() < 2) {
        throw Common::Error(kRemoveRootTag, file_error::remove);
    }
    DirectoryObject& directory = driver.ResolvePath(path);
    if (directory.GetCount() != 0) {
        throw Common::Error(kRemoveBusyTag, file_error::remove);
    }
    std::unique_ptr<FileSystemDriver::IteratorObject> first;
    try {
        first.reset(directory.CreateIterator());
    } catch (const Common::Error& failure) {
        // CreateIterator reports an empty directory by raising end_of_file, the one outcome that
        // lets the removal go on.
        if (failure.GetCode() != file_error::end_of_file) {
            Common::Error refused(kRemoveListTag, file_error::remove);
            refused.SetCause(failure);
            throw refused;
        }
    }
    if (first != nullptr) {
        throw Common::Error(kRemoveNotEmptyTag, file_error::remove);
    }
    // The reference to the directory must not be used after this call; only the path is needed
    // from here on.
    driver.ForgetDirectory(directory);
    const SplitPath place = split_internal_path(path);
    driver.ResolvePath(place.parent).RemoveDirectory(place.leaf);
}
