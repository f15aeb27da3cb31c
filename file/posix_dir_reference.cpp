/*
 * Keeps directories of a driver with POSIX path syntax as joined internal paths and runs
 * operations on them. Opening a directory only joins strings, so a missing one is noticed when a
 * later operation resolves the path through the driver. Lookups and changes run inside Guarded,
 * where a thrown Common::Error ends the operation and becomes the reference's last error; the
 * opening methods report a bad argument with set_error and a null result. A returned reference
 * belongs to the caller and must not outlive the driver it refers to.
 */
#include "file/posix_dir_reference.h"

#include <string_view>

#include "file/driver_objects.h"
#include "file/driver_path.h"
#include "file/iterator_reference.h"

namespace {

// Each operation puts its own tag into the errors it raises, so the values must stay distinct to
// show which operation failed.
constexpr uint64_t kOpenDirTag = 0x4653440C00000001ull;
constexpr uint64_t kOpenByIdTag = 0x4653440C00000002ull;
constexpr uint64_t kFindTag = 0x4653440C00000003ull;
constexpr uint64_t kModeTag = 0x4653440C00000004ull;
constexpr uint64_t kOwnerTag = 0x4653440C00000005ull;
constexpr uint64_t kNodeTag = 0x4653440C00000006ull;
constexpr uint64_t kRestoreNameTag = 0x4653440C00000007ull;
constexpr uint64_t kPathDirTag = 0x4653440C00000008ull;

}  // namespace

rio_dir* FileSystemDriverPosix::OpenRoot() {
    return new DirReference(*this, u"/");
}

rio_dir* FileSystemDriverPosix::OpenDirectory(const UString& path) {
    return new DirReference(*this, join_posix_path(u"/", path));
}

FileSystemDriverPosix::DirReference::DirReference(FileSystemDriver& driver, UString path)
    : DriverDirReference<rio_dir>(driver), path_(std::move(path)) {}

UString FileSystemDriverPosix::DirReference::InternalPathOf(const char16_t* name, uint64_t tag,
                                                            uint32_t badCode) {
    return join_posix_path(path_, name != nullptr ? std::u16string_view(name) : u"");
}

UString FileSystemDriverPosix::DirReference::RestoreName(const char16_t* name) {
    if (name == nullptr || !is_single_name(name)) {
        throw Common::Error(kRestoreNameTag, file_error::not_found);
    }
    return name;
}

rio_dir* FileSystemDriverPosix::DirReference::open_dir(const char16_t* name) {
    if (is_empty_name(name)) {
        set_error(kOpenDirTag, file_error::open);
        return nullptr;
    }
    auto* opened = new DirReference(driver(), join_posix_path(path_, name));
    clear_error();
    return opened;
}

// For "a/b/file" the last slash is at index 3, so "a/b/" is opened and the cursor moves 4
// characters on to "file". The cursor moves only after a successful open, which leaves the caller
// its whole path on failure.
rio_dir* FileSystemDriverPosix::DirReference::open_path_dir(const char16_t** path) {
    if (path == nullptr || *path == nullptr) {
        set_error(kPathDirTag, file_error::open);
        return nullptr;
    }
    const std::u16string_view text(*path);
    const size_t last = text.rfind(u'/');
    if (last == std::u16string_view::npos) {
        return open_dir(u".");
    }
    // The slash stays in the part so that "/file" opens "/" and not an empty name, which open_dir
    // refuses.
    const UString part(text.substr(0, last + 1));
    rio_dir* opened = open_dir(part.c_str());
    if (opened != nullptr) {
        *path += last + 1;
    }
    return opened;
}

rio_dir* FileSystemDriverPosix::DirReference::open_dir_by_id(const file_identifier* id) {
    // The cast gives null for a null id and for an identifier of another class, so one test covers
    // both.
    const auto* named = dynamic_cast<const the_identifier*>(id);
    if (named == nullptr) {
        set_error(kOpenByIdTag, file_error::open);
        return nullptr;
    }
    return open_dir(named->name());
}

i_dir::iterator* FileSystemDriverPosix::DirReference::find(const char16_t* name) {
    return Guarded<i_dir::iterator*>(nullptr, [&] {
        if (name == nullptr || !is_single_name(name)) {
            throw Common::Error(kFindTag, file_error::open);
        }
        return MakeIteratorReference(driver(), ThisDirectory().FindEntry(name));
    });
}

i_dir::iterator* FileSystemDriverPosix::DirReference::self_entry() {
    return Guarded<i_dir::iterator*>(nullptr, [&]() -> i_dir::iterator* {
        if (IsRoot()) {
            return new RootSelfIterator;
        }
        // For "/a/b" this looks up "b" in "/a"; the root has no parent to search.
        const SplitPath own = split_internal_path(path_);
        return MakeIteratorReference(driver(),
                                     driver().ResolvePath(own.parent).FindEntry(own.leaf));
    });
}

const char16_t* FileSystemDriverPosix::DirReference::path() {
    if (IsRoot()) {
        return u"/";
    }
    // Built at the first call and kept, because the returned pointer must stay valid as long as
    // the reference; path_ does not change after construction.
    if (pathText_.empty()) {
        pathText_ = path_ + u"/";
    }
    return pathText_.c_str();
}

int FileSystemDriverPosix::DirReference::relation(i_dir* other) {
    if (other == nullptr) {
        return 2;
    }
    if (other == this) {
        return 0;
    }
    const auto* that = dynamic_cast<const DirReference*>(other);
    if (that == nullptr || &that->driver() != &driver()) {
        return 2;
    }
    const UString& mine = path_;
    const UString& theirs = that->path_;
    const size_t n = mine.size();
    const size_t m = theirs.size();
    if (m < n) {
        return 2;
    }
    // A common prefix must end at a separator: "/a" against "/ab" finds 'b' at index 2 and is
    // unrelated, while "/a/b" has '/' there. The root "/" passes through the test of index n - 1,
    // as its own last character is the slash.
    if (m > n && n > 0 && theirs[n - 1] != u'/' && theirs[n] != u'/') {
        return 2;
    }
    if (theirs.compare(0, n, mine) != 0) {
        return 2;
    }
    return m == n ? 0 : 1;
}

// The name may be a path such as "d/second"; PlaceName supplies the parent directory and the leaf
// to change in it.
void FileSystemDriverPosix::DirReference::set_mode(const char16_t* name, uint32_t permissions) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kModeTag, file_error::open);
        }
        const Placed place = PlaceName(name, kModeTag, file_error::open);
        place.parent->SetMode(place.leaf, permissions);
    });
}

void FileSystemDriverPosix::DirReference::set_owner(const char16_t* name, uint32_t user,
                                                    uint32_t group) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kOwnerTag, file_error::open);
        }
        const Placed place = PlaceName(name, kOwnerTag, file_error::open);
        place.parent->SetOwner(place.leaf, user, group);
    });
}

void FileSystemDriverPosix::DirReference::make_node(const char16_t* name, uint32_t kind,
                                                    uint32_t permissions, uint32_t major,
                                                    uint32_t minor) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kNodeTag, file_error::open);
        }
        const Placed place = PlaceName(name, kNodeTag, file_error::open);
        place.parent->MakeNode(place.leaf, kind, permissions, major, minor);
    });
}
