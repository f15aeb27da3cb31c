/*
 * Answers path questions about one volume through a single root handle, opened on first need and
 * shared by the methods until close(). Most lookups split the path, open its directory from the
 * root and then ask that directory for the name. Even the plain string helpers may open the
 * volume, since the separator comes from the root.
 */
#include "dirizu_zudivezed/mounter.h"

#include "dirizu_zudivezed/control_requests.h"
#include "dirizu_zudivezed/volume_root.h"

namespace dirizu_zudivezed {

// A virtual call made in a destructor runs this class's close(), even if a subclass overrides it.
Mounter::~Mounter() {
    close();
}

// The new value is used at the next opening, so a root that is already open has to be closed first
// for it to take effect.
void Mounter::set_volume(uint32_t volume) {
    volume_ = volume;
}

// The pointer is borrowed: root_ keeps ownership and close() ends its life. A failed opening
// leaves root_ null, so the next call tries again.
rio_dir* Mounter::open_root() {
    if (root_ == nullptr) {
        root_.reset(open_volume_root(volume_, 0));
    }
    return root_.get();
}

char16_t Mounter::separator() {
    rio_dir* root = open_root();
    return root == nullptr ? u'/' : root->separator();
}

void Mounter::add_separator(UString& path) {
    const char16_t sep = separator();
    if (path.empty() || path.back() != sep) {
        path.push_back(sep);
    }
}

// dir and name must not be the same string as path, because both are cleared before path is read.
// With '/' as separator, "a/b/" gives "a/" and "b", a bare "b" gives an empty dir, and "/" leaves
// both empty. dir keeps its separator so that dir + name joins back into a path.
void Mounter::split_path(const UString& path, UString& dir, UString& name) {
    dir.clear();
    name.clear();
    if (path.empty()) {
        return;
    }
    const char16_t sep = separator();
    UString rest = path;
    if (rest.back() == sep) {
        rest.pop_back();
    }
    const size_t last = rest.rfind(sep);
    if (last == UString::npos) {
        name = rest;
        return;
    }
    dir = rest.substr(0, last + 1);
    name = rest.substr(last + 1);
}

UString Mounter::parent_path(const UString& path) {
    UString dir;
    UString name;
    split_path(path, dir, name);
    return dir;
}

UString Mounter::last_component(const UString& path) {
    UString dir;
    UString name;
    split_path(path, dir, name);
    return name;
}

bool Mounter::is_plain_name(const UString& name) {
    if (name.empty() || name == u"." || name == u"..") {
        return false;
    }
    rio_dir* root = open_root();
    for (const char16_t c : name) {
        // The root may accept more separators than the one it reports, so both tests are needed. A
        // NUL would cut the name short once it is passed on through c_str().
        if (c == u'\0' || c == separator() || (root != nullptr && root->is_separator(c))) {
            return false;
        }
    }
    return true;
}

bool Mounter::is_driver_volume() {
    rio_dir* root = open_root();
    // An error already on the root answers false before the request is sent.
    if (root == nullptr || root->take_error().GetCode() != 0) {
        return false;
    }
    GetVolumeDeviceRequest request;
    root->control(&request);
    if (root->take_error().GetCode() != 0) {
        return false;
    }
    // A zero volume still counts as long as reserved[1], major and minor are all zero as well.
    return request.volume != 0 ||
           (request.reserved[1] == 0 && request.major == 0 && request.minor == 0);
}

bool Mounter::exists(const UString& path) {
    UString dir;
    UString name;
    split_path(path, dir, name);
    return exists(dir, name);
}

// With an empty name this tells whether the listing of dir opened without error.
bool Mounter::exists(const UString& dir, const UString& name) {
    std::unique_ptr<i_dir::iterator> found(entry(dir, name));
    return opened(found.get());
}

i_dir::iterator* Mounter::entry(const UString& path) {
    UString dir;
    UString name;
    split_path(path, dir, name);
    return entry(dir, name);
}

// The directory handle is deleted on return, while the iterator lives on with the caller. It may
// carry an error, hence the opened() tests on it in exists() and type().
i_dir::iterator* Mounter::entry(const UString& dir, const UString& name) {
    std::unique_ptr<rio_dir> directory(open_directory(dir));
    if (!opened(directory.get())) {
        return nullptr;
    }
    return name.empty() ? directory->list() : directory->find(name.c_str());
}

UString Mounter::full_path(const UString& path) {
    UString dir;
    UString name;
    split_path(path, dir, name);
    std::unique_ptr<rio_dir> directory(open_directory(dir));
    if (!opened(directory.get())) {
        return UString();
    }
    const char16_t* own = directory->path();
    if (own == nullptr || directory->failed()) {
        return UString();
    }
    // The name is never looked up, so an entry that does not exist yet gets a full path too.
    return UString(own) + name;
}

uint32_t Mounter::type(const UString& path) {
    UString dir;
    UString name;
    split_path(path, dir, name);
    return type(dir, name);
}

uint32_t Mounter::type(const UString& dir, const UString& name) {
    std::unique_ptr<i_dir::iterator> found(entry(dir, name));
    if (!opened(found.get())) {
        return kMissingEntryType;
    }
    const uint32_t kind = found->type();
    // The error is checked after type() because reading the type can itself fail; such a failure
    // also answers kMissingEntryType.
    return found->failed() ? kMissingEntryType : kind;
}

// Walks down one component at a time, each made and opened through the handle of its parent. Empty
// components are skipped, so "a//b/" makes a and then b. Directories made before a failure stay in
// place.
rio_dir* Mounter::create_directories(const UString& path) {
    rio_dir* root = open_root();
    if (root == nullptr) {
        return nullptr;
    }
    std::unique_ptr<rio_dir> current(root->reopen());
    if (!opened(current.get())) {
        return nullptr;
    }
    const char16_t sep = separator();
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find(sep, at);
        if (end == UString::npos) {
            end = path.size();
        }
        const UString component = path.substr(at, end - at);
        at = end + 1;
        if (component.empty()) {
            continue;
        }
        current->make_dir(component.c_str(), 0755);
        if (current->take_error().GetCode() != 0) {
            // Most often the directory exists already; anything else than a directory there
            // ends the walk.
            std::unique_ptr<i_dir::iterator> there(current->find(component.c_str()));
            if (!opened(there.get()) || there->type() < file_type_directory) {
                return nullptr;
            }
        }
        // Has to be opened before current is replaced, as that assignment deletes the parent
        // handle it is opened through.
        std::unique_ptr<rio_dir> next(current->open_dir(component.c_str()));
        if (!opened(next.get())) {
            return nullptr;
        }
        current = std::move(next);
    }
    return current.release();
}

rio_dir* Mounter::open_directory(const UString& path) {
    rio_dir* root = open_root();
    if (root == nullptr) {
        return nullptr;
    }
    // The root is reopened rather than returned, so the caller can delete the result without
    // touching root_.
    return path.empty() ? root->reopen() : root->open_dir(path.c_str());
}

rio_dir* Mounter::open_directory(const UString& dir, const UString& name) {
    return open_directory(dir + name);
}

rio_file* Mounter::open_file(const UString& path) {
    rio_dir* root = open_root();
    if (root == nullptr) {
        return nullptr;
    }
    // Returned without a test: the caller has to check it with opened().
    return root->open_read_write(path.c_str());
}

rio_file* Mounter::open_file(const UString& dir, const UString& name) {
    return open_file(dir + name);
}

uint64_t Mounter::free_space() {
    rio_dir* root = open_root();
    if (root == nullptr) {
        return 0;
    }
    uint64_t total = 0;
    uint64_t free = 0;
    uint64_t available = 0;
    // Of the three figures only available is used, and it starts at 0 in case the call leaves it
    // unset.
    root->space(total, free, available);
    // A file system that reports no space answers 0 bytes available
    (void)root->take_error();
    return available;
}

void Mounter::close() {
    root_.reset();
}

}  // namespace dirizu_zudivezed
