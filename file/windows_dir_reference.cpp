/*
 * Resolves names written in drive-letter syntax against a directory's own path and runs the
 * operations that depend on that syntax. A DirReference works from its path text: opening one
 * checks the form of the name and the drive, not whether the directory exists. Lookups go through
 * ThisDirectory() with a last component, or through the driver with a path converted by
 * windows_to_internal. InternalPathOf, RestoreName and KindControl throw Common::Error to their
 * caller, while open_dir and relation record the error on the reference themselves.
 */
#include "file/windows_dir_reference.h"

#include "file/driver_objects.h"
#include "file/driver_path.h"
#include "file/driver_requests.h"
#include "file/iterator_reference.h"

namespace {

// The tag travels beside the file_error code and tells operations apart that fail with the same
// code, as open_dir and find both do with file_error::open.
constexpr uint64_t kOpenDirTag = 0x4653440D00000001ull;
constexpr uint64_t kFindTag = 0x4653440D00000002ull;
constexpr uint64_t kAttributesTag = 0x4653440D00000003ull;
constexpr uint64_t kRestoreNameTag = 0x4653440D00000004ull;
constexpr uint64_t kMkffTag = 0x4653440D00000005ull;
constexpr uint64_t kShortNameTag = 0x4653440D00000006ull;

// Already in normal form with its trailing separator, so OpenRoot can pass it on without resolving
// it.
constexpr char16_t kRoot[] = u"C:\\";

// Looks at the first character alone, which also turns away an empty path and a share such as
// "\\server\share\".
bool OnDriveC(const UString& normalPath) {
    return !normalPath.empty() && normalPath[0] == u'C';
}

}  // namespace

rio_dir* FileSystemDriverWindows::OpenRoot() {
    return new DirReference(*this, kRoot);
}

rio_dir* FileSystemDriverWindows::OpenDirectory(const UString& path) {
    UString resolved;
    if (!windows_dir::full_path(kRoot, path.c_str(), resolved) || !OnDriveC(resolved)) {
        return nullptr;
    }
    return new DirReference(*this, std::move(resolved));
}

FileSystemDriverWindows::DirReference::DirReference(FileSystemDriver& driver, UString path)
    : DriverDirReference<windows_dir>(driver, std::move(path)) {}

// Starts the search at size - 2 to step over the trailing separator. For "C:\a\b\" (7 characters)
// it finds the separator at 4 and takes 7 - 4 - 2 = 1 character from 5, "b". For "C:\" it starts
// at the colon, finds none and returns empty.
UString FileSystemDriverWindows::DirReference::LastComponent(const UString& normalPath) {
    if (normalPath.size() < 2) {
        return UString();
    }
    const size_t previous = normalPath.rfind(u'\\', normalPath.size() - 2);
    if (previous == UString::npos || previous + 1 < 3) {
        return UString();
    }
    return normalPath.substr(previous + 1, normalPath.size() - previous - 2);
}

UString FileSystemDriverWindows::DirReference::InternalPath() {
    return windows_to_internal(full_path_text());
}

// `badCode` covers only a name that does not resolve; another drive is refused by
// windows_to_internal with its own file_error::open.
UString FileSystemDriverWindows::DirReference::InternalPathOf(const char16_t* name, uint64_t tag,
                                                              uint32_t badCode) {
    UString resolved;
    if (!full_path(name, resolved) || resolved.empty()) {
        throw Common::Error(tag, badCode);
    }
    return windows_to_internal(resolved);
}

UString FileSystemDriverWindows::DirReference::RestoreName(const char16_t* name) {
    UString resolved;
    if (!is_valid_name(name, false) || !full_path(name, resolved) || resolved.empty()) {
        throw Common::Error(kRestoreNameTag, file_error::not_found);
    }
    return LastComponent(resolved);
}

rio_dir* FileSystemDriverWindows::DirReference::open_dir(const char16_t* name) {
    UString resolved;
    if (is_empty_name(name) || !full_path(name, resolved) || !OnDriveC(resolved)) {
        set_error(kOpenDirTag, file_error::open);
        return nullptr;
    }
    // The caller owns the new reference. An error left by an earlier call is cleared only now that
    // this one has succeeded.
    auto* opened = new DirReference(driver(), std::move(resolved));
    clear_error();
    return opened;
}

i_dir::iterator* FileSystemDriverWindows::DirReference::find(const char16_t* name) {
    return Guarded<i_dir::iterator*>(nullptr, [&] {
        UString resolved;
        if (!is_valid_name(name, false) || !full_path(name, resolved)) {
            throw Common::Error(kFindTag, file_error::open);
        }
        // Looks up the last component of the resolved path, not the text as given, because
        // full_path may change it: "trail. " becomes "trail".
        return MakeIteratorReference(driver(), ThisDirectory().FindEntry(LastComponent(resolved)));
    });
}

i_dir::iterator* FileSystemDriverWindows::DirReference::self_entry() {
    return Guarded<i_dir::iterator*>(nullptr, [&]() -> i_dir::iterator* {
        const UString& own = full_path_text();
        // The shortest path below the root, "C:\a\", has 5 characters; the root has 3 and no
        // parent to search.
        if (own.size() < 5) {
            return new RootSelfIterator;
        }
        const SplitPath place = split_internal_path(windows_to_internal(own));
        return MakeIteratorReference(driver(),
                                     driver().ResolvePath(place.parent).FindEntry(place.leaf));
    });
}

int FileSystemDriverWindows::DirReference::relation(i_dir* other) {
    if (other == nullptr) {
        return 2;
    }
    if (other == this) {
        return 0;
    }
    // Two volumes can both have the path "C:\", so the drivers are compared before the text.
    // Another kind of directory makes the cast null and is judged by its path alone.
    const auto* sibling = dynamic_cast<const DirReference*>(other);
    if (sibling != nullptr && &sibling->driver() != &driver()) {
        return 2;
    }
    const char16_t* otherText = other->path();
    if (otherText == nullptr) {
        return 2;
    }
    // Copies, because NormalizePath rewrites its argument in place; the stored path must keep its
    // spelling.
    UString mine = full_path_text();
    UString theirs = otherText;
    try {
        Common::MutexLock lock(driver().operation_lock());
        driver().NormalizePath(mine);
        driver().NormalizePath(theirs);
    } catch (const Common::Error& failure) {
        set_error(failure);
        return 2;
    }
    // A plain prefix test is enough because both paths end in a separator: "C:\Abc\" is no prefix
    // of "C:\Abcd\".
    if (theirs.size() < mine.size() || theirs.compare(0, mine.size(), mine) != 0) {
        return 2;
    }
    return theirs.size() == mine.size() ? 0 : 1;
}

void FileSystemDriverWindows::DirReference::set_entry_value(const char16_t* name, uint32_t value) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kAttributesTag, file_error::open);
        }
        const Placed place = PlaceName(name, kAttributesTag, file_error::open);
        place.parent->SetAttributes(place.leaf, value);
    });
}

// Returns true when the request was handled and false for a tag that is neither of the two;
// refusals are thrown.
bool FileSystemDriverWindows::DirReference::KindControl(uint32_t tag, void* request) {
    if (tag == control_tag("MKFF")) {
        if (!IsRoot()) {
            throw Common::Error(kMkffTag, file_error::not_supported);
        }
        driver().Control(request);
        return true;
    }
    if (tag == control_tag("SSFN")) {
        const auto* names = static_cast<const ssfn_request*>(request);
        UString resolved;
        if (!is_valid_name(names->long_name, false) || !is_valid_name(names->short_name, false) ||
            !full_path(names->long_name, resolved)) {
            throw Common::Error(kShortNameTag, file_error::rename);
        }
        ThisDirectory().SetShortName(LastComponent(resolved), names->short_name);
        // Follows the name change so that no path cached before it is used afterwards.
        driver().ClearPathCache();
        return true;
    }
    return false;
}
