#include "common/file/posix_dir.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/file/name_encoding.h"
#include "common/file/posix_error.h"
#include "platform/path_root.h"

static_assert(offsetof(gsyp_request, major) == 16 && offsetof(gsyp_request, minor) == 20);

namespace {

constexpr uint32_t kModule = 0x7C3E1A04;
constexpr uint64_t kJoinTag = file_site(kModule, 1);
constexpr uint64_t kOpenTag = file_site(kModule, 2);
constexpr uint64_t kOpenMemoryTag = file_site(kModule, 3);
constexpr uint64_t kOpenAtTag = file_site(kModule, 4);
constexpr uint64_t kOpenByIdTag = file_site(kModule, 5);
constexpr uint64_t kCreateTag = file_site(kModule, 6);
constexpr uint64_t kDirMemoryTag = file_site(kModule, 7);
constexpr uint64_t kSpecialTag = file_site(kModule, 8);
constexpr uint64_t kHomeTag = file_site(kModule, 9);
constexpr uint64_t kListTag = file_site(kModule, 10);
constexpr uint64_t kListMemoryTag = file_site(kModule, 11);
constexpr uint64_t kFindTag = file_site(kModule, 12);
constexpr uint64_t kFindMemoryTag = file_site(kModule, 13);
constexpr uint64_t kSpaceTag = file_site(kModule, 14);
constexpr uint64_t kControlTag = file_site(kModule, 15);
constexpr uint64_t kRemoveTag = file_site(kModule, 16);
constexpr uint64_t kRenameTag = file_site(kModule, 17);
constexpr uint64_t kHardLinkTag = file_site(kModule, 18);
constexpr uint64_t kSymlinkTag = file_site(kModule, 19);
constexpr uint64_t kMakeDirTag = file_site(kModule, 20);
constexpr uint64_t kRemoveDirTag = file_site(kModule, 21);
constexpr uint64_t kModeTag = file_site(kModule, 22);
constexpr uint64_t kOwnerTag = file_site(kModule, 23);
constexpr uint64_t kNodeTag = file_site(kModule, 24);
constexpr uint64_t kEmptyTag = file_site(kModule, 25);
constexpr uint64_t kOpenFileAtTag = file_site(kModule, 26);
constexpr uint64_t kOpenFileByIdTag = file_site(kModule, 27);
constexpr uint64_t kOpenWriteTag = file_site(kModule, 28);
constexpr uint64_t kOpenWriteAtTag = file_site(kModule, 29);
constexpr uint64_t kOpenWriteByIdTag = file_site(kModule, 30);
constexpr uint64_t kOpenReadWriteTag = file_site(kModule, 31);
constexpr uint64_t kOpenReadWriteAtTag = file_site(kModule, 32);
constexpr uint64_t kOpenReadWriteByIdTag = file_site(kModule, 33);
constexpr uint64_t kOpenEmptyTag = file_site(kModule, 34);
constexpr uint64_t kCreateMemoryTag = file_site(kModule, 35);
constexpr uint64_t kCreateEmptyTag = file_site(kModule, 36);
constexpr uint64_t kDirAtMemoryTag = file_site(kModule, 37);
constexpr uint64_t kDirByIdMemoryTag = file_site(kModule, 38);
constexpr uint64_t kEtcMemoryTag = file_site(kModule, 39);
constexpr uint64_t kHomeMemoryTag = file_site(kModule, 40);
constexpr uint64_t kTempMemoryTag = file_site(kModule, 41);
constexpr uint64_t kFindByIdNameTag = file_site(kModule, 42);
constexpr uint64_t kFindByIdTag = file_site(kModule, 43);
constexpr uint64_t kSelfEntryTag = file_site(kModule, 44);
constexpr uint64_t kControlStatTag = file_site(kModule, 45);
constexpr uint64_t kControlRootTag = file_site(kModule, 46);
constexpr uint64_t kRenameEmptyTag = file_site(kModule, 47);
constexpr uint64_t kHardLinkEmptyTag = file_site(kModule, 48);
constexpr uint64_t kMakeDirEmptyTag = file_site(kModule, 49);
constexpr uint64_t kRemoveDirEmptyTag = file_site(kModule, 50);
constexpr uint64_t kModeEmptyTag = file_site(kModule, 51);
constexpr uint64_t kOwnerEmptyTag = file_site(kModule, 52);
constexpr uint64_t kSymlinkNameTag = file_site(kModule, 53);
constexpr uint64_t kNodeKindTag = file_site(kModule, 54);

size_t text_length(const char16_t* text) {
    size_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0) {
            ++n;
        }
    }
    return n;
}

// The narrow name a POSIX iterator put into a the_identifier's extra bytes.
const char* identifier_name(const file_identifier* id) {
    const auto* held = dynamic_cast<const the_identifier*>(id);
    if (held == nullptr || held->extra() == nullptr || held->extra_length() == 0) {
        return nullptr;
    }
    const char* name = static_cast<const char*>(held->extra());
    if (std::memchr(name, 0, held->extra_length()) == nullptr) {
        return nullptr;
    }
    return name;
}

}  // namespace

posix_dir::posix_dir(std::string path) : path_(std::move(path)) {}

posix_dir::~posix_dir() {
    i_dir::reset_notification(*this);
}

// Paths.

std::string posix_dir::join_narrow(const std::string& name) const {
    std::string result = !name.empty() && name.front() == '/' ? std::string("/") : path_;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string_view component(name.data() + pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            const size_t slash = result.rfind('/');
            if (slash == std::string::npos) {
                result.clear();
            } else if (slash == 0) {
                result = "/";
            } else {
                result.resize(slash);
            }
            continue;
        }
        if (!result.empty() && result.back() != '/') {
            result.push_back('/');
        }
        result.append(component);
    }
    return result;
}

bool posix_dir::join(const char16_t* name, std::string& out) {
    clear_error();
    std::string narrow;
    if (!name_to_narrow(name, text_length(name), narrow)) {
        set_error(kJoinTag, file_error::out_of_memory);
        return false;
    }
    out = join_narrow(narrow);
    return true;
}

bool posix_dir::name_at(i_dir::iterator* at, std::string& out) {
    auto* entry = dynamic_cast<stat_iterator*>(at);
    const char* name = entry != nullptr && entry->ok() ? entry->narrow_name() : nullptr;
    if (name == nullptr) {
        set_error(kOpenAtTag, file_error::open);
        return false;
    }
    clear_error();
    out = join_narrow(name);
    return true;
}

bool posix_dir::name_by_id(const file_identifier* id, std::string& out) {
    const char* name = identifier_name(id);
    if (name == nullptr) {
        set_error(kOpenByIdTag, file_error::open);
        return false;
    }
    clear_error();
    out = join_narrow(name);
    return true;
}

const char16_t* posix_dir::path() {
    if (!widePathBuilt_) {
        if (!name_from_narrow(path_, widePath_)) {
            return nullptr;
        }
        if (widePath_.empty() || widePath_.back() != u'/') {
            widePath_.push_back(u'/');
        }
        widePathBuilt_ = true;
    }
    return widePath_.c_str();
}

// Files.

posix_file* posix_dir::open_path(const std::string& path, int flags, uint64_t tag) {
    if (path.empty()) {
        set_error(kOpenEmptyTag, file_error::open);
        return nullptr;
    }
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        set_error(posix_error(tag, file_error::open));
        return nullptr;
    }
    auto* file = new (std::nothrow) posix_file(descriptor);
    if (file == nullptr) {
        ::close(descriptor);
        set_error(kOpenMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return file;
}

posix_file* posix_dir::open_file(const char16_t* name, bool) {
    std::string full;
    return join(name, full) ? open_path(full, O_RDONLY, kOpenTag) : nullptr;
}

posix_file* posix_dir::open_file_at(i_dir::iterator* at, bool) {
    std::string full;
    return name_at(at, full) ? open_path(full, O_RDONLY, kOpenFileAtTag) : nullptr;
}

posix_file* posix_dir::open_file_by_id(const file_identifier* id, bool) {
    std::string full;
    return name_by_id(id, full) ? open_path(full, O_RDONLY, kOpenFileByIdTag) : nullptr;
}

posix_file* posix_dir::open_for_write(const char16_t* name, bool) {
    std::string full;
    return join(name, full) ? open_path(full, O_WRONLY, kOpenWriteTag) : nullptr;
}

posix_file* posix_dir::open_for_write_at(i_dir::iterator* at, bool) {
    std::string full;
    return name_at(at, full) ? open_path(full, O_WRONLY, kOpenWriteAtTag) : nullptr;
}

posix_file* posix_dir::open_for_write_by_id(const file_identifier* id, bool) {
    std::string full;
    return name_by_id(id, full) ? open_path(full, O_WRONLY, kOpenWriteByIdTag) : nullptr;
}

posix_file* posix_dir::open_read_write(const char16_t* name, bool) {
    std::string full;
    return join(name, full) ? open_path(full, O_RDWR, kOpenReadWriteTag) : nullptr;
}

posix_file* posix_dir::open_read_write_at(i_dir::iterator* at, bool) {
    std::string full;
    return name_at(at, full) ? open_path(full, O_RDWR, kOpenReadWriteAtTag) : nullptr;
}

posix_file* posix_dir::open_read_write_by_id(const file_identifier* id, bool) {
    std::string full;
    return name_by_id(id, full) ? open_path(full, O_RDWR, kOpenReadWriteByIdTag) : nullptr;
}

posix_file* posix_dir::create_read_write(const char16_t* name, uint32_t,
                                         const file_create_attributes* attributes) {
    std::string full;
    if (!join(name, full)) {
        return nullptr;
    }
    if (full.empty()) {
        set_error(kCreateEmptyTag, file_error::create);
        return nullptr;
    }
    const mode_t permissions = attributes != nullptr ? attributes->permissions : 0644;
    int descriptor;
    do {
        descriptor = ::open(full.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        set_error(posix_error(kCreateTag, file_error::create));
        return nullptr;
    }
    auto* file = new (std::nothrow) posix_file(descriptor);
    if (file == nullptr) {
        ::close(descriptor);
        set_error(kCreateMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    return file;
}

// Directories.

posix_dir* posix_dir::make_dir_object(const std::string& path, uint64_t tag) {
    auto* dir = new (std::nothrow) posix_dir(path);
    if (dir == nullptr) {
        set_error(tag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return dir;
}

posix_dir* posix_dir::open_dir(const char16_t* name) {
    std::string full;
    return join(name, full) ? make_dir_object(full, kDirMemoryTag) : nullptr;
}

posix_dir* posix_dir::open_dir_at(i_dir::iterator* at) {
    std::string full;
    return name_at(at, full) ? make_dir_object(full, kDirAtMemoryTag) : nullptr;
}

posix_dir* posix_dir::open_dir_by_id(const file_identifier* id) {
    std::string full;
    return name_by_id(id, full) ? make_dir_object(full, kDirByIdMemoryTag) : nullptr;
}

posix_dir* posix_dir::open_path_dir(const char16_t** path) {
    if (path == nullptr || *path == nullptr) {
        return open_dir(u".");
    }
    const char16_t* text = *path;
    const size_t length = text_length(text);
    size_t last = length;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == u'/') {
            last = i;
        }
    }
    if (last == length) {
        return open_dir(u".");
    }
    const UString part(text, last + 1);
    posix_dir* dir = open_dir(part.c_str());
    if (dir != nullptr) {
        *path = text + last + 1;
    }
    return dir;
}

posix_dir* posix_dir::open_special_dir(uint32_t kind) {
    switch (kind) {
        case 0x8f:
            return make_dir_object(Platform::ResolvePath("/etc"), kEtcMemoryTag);
        case 0x90:
        case 0x91: {
            const char* home = std::getenv("HOME");
            if (home == nullptr || home[0] != '/') {
                set_error(kHomeTag, file_error::open);
                return nullptr;
            }
            return make_dir_object(home, kHomeMemoryTag);
        }
        case 0x95:
            return make_dir_object(Platform::ResolvePath("/tmp"), kTempMemoryTag);
        default:
            set_error(kSpecialTag, file_error::not_supported);
            return nullptr;
    }
}

// Listing.

i_dir::iterator* posix_dir::list() {
    DIR* stream = ::opendir(path_.c_str());
    if (stream == nullptr) {
        set_error(posix_error(kListTag, file_error::open));
        return nullptr;
    }
    auto* it = new (std::nothrow) iterator(path_, stream);
    if (it == nullptr) {
        ::closedir(stream);
        set_error(kListMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return it;
}

i_dir::iterator* posix_dir::find_path(const std::string& path, bool followLinks, uint64_t tag) {
    if (path.empty()) {
        set_error(tag, file_error::open);
        return nullptr;
    }
    auto* it = new (std::nothrow) self_iterator(path, followLinks);
    if (it == nullptr) {
        set_error(kFindMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    if (it->failed()) {
        set_error(it->take_error());
        delete it;
        return nullptr;
    }
    clear_error();
    return it;
}

i_dir::iterator* posix_dir::find(const char16_t* name) {
    std::string full;
    return join(name, full) ? find_path(full, false, kFindTag) : nullptr;
}

i_dir::iterator* posix_dir::find_by_id(const file_identifier* id) {
    const char* name = identifier_name(id);
    if (name == nullptr) {
        set_error(kFindByIdNameTag, file_error::open);
        return nullptr;
    }
    return find_path(join_narrow(name), false, kFindByIdTag);
}

i_dir::iterator* posix_dir::self_entry() {
    return find_path(path_, true, kSelfEntryTag);
}

// Queries.

int posix_dir::relation(i_dir* other) {
    auto* dir = dynamic_cast<posix_dir*>(other);
    if (dir == nullptr) {
        return 2;
    }
    if (dir == this) {
        return 0;
    }
    const std::string& mine = path_;
    const std::string& theirs = dir->path_;
    if (theirs.compare(0, mine.size(), mine) != 0 || theirs.size() < mine.size()) {
        return 2;
    }
    if (theirs.size() == mine.size()) {
        return 0;
    }
    if (mine.empty() || mine.back() == '/' || theirs[mine.size()] == '/') {
        return 1;
    }
    return 2;
}

int posix_dir::compare_ids(const file_identifier* a, const file_identifier* b) {
    const char* left = identifier_name(a);
    const char* right = identifier_name(b);
    const int result = std::strcmp(left != nullptr ? left : "", right != nullptr ? right : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void posix_dir::space(uint64_t& total, uint64_t& free, uint64_t& available) {
    struct statvfs info {};
    if (::statvfs(path_.c_str(), &info) != 0) {
        total = 0;
        free = 0;
        available = 0;
        set_error(posix_error(kSpaceTag, file_error::read));
        return;
    }
    total = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    free = static_cast<uint64_t>(info.f_bfree) * info.f_frsize;
    available = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    clear_error();
}

void posix_dir::control(void* request) {
    if (request == nullptr || *static_cast<const uint32_t*>(request) != control_tag("GSYP")) {
        set_error(kControlTag, file_error::not_supported);
        return;
    }
    // A path that does not exist (yet) is answered for the nearest existing parent.
    std::string path = path_;
    struct stat status {};
    while (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        if ((error != ENOENT && error != ENOTDIR) || path.size() < 3) {
            set_error(kControlStatTag, file_error::not_supported);
            return;
        }
        const size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : (slash == 0 ? 1 : slash));
        if (path.empty()) {
            set_error(kControlRootTag, file_error::not_supported);
            return;
        }
    }
    auto* record = static_cast<gsyp_request*>(request);
    record->major = major(status.st_dev);
    record->minor = minor(status.st_dev);
    clear_error();
}

// Changes.

void posix_dir::remove_file(const char16_t* name) {
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty()) {
        set_error(kEmptyTag, file_error::remove);
    } else if (::unlink(full.c_str()) != 0) {
        set_error(posix_error(kRemoveTag, file_error::remove));
    }
}

void posix_dir::rename(const char16_t* oldName, const char16_t* newName) {
    std::string from;
    std::string to;
    if (!join(oldName, from) || !join(newName, to)) {
        return;
    }
    if (from.empty() || to.empty()) {
        set_error(kRenameEmptyTag, file_error::rename);
    } else if (::rename(from.c_str(), to.c_str()) != 0) {
        set_error(posix_error(kRenameTag, file_error::rename));
    }
}

void posix_dir::make_hard_link(const char16_t* newName, const char16_t* existingName) {
    std::string created;
    std::string existing;
    if (!join(newName, created) || !join(existingName, existing)) {
        return;
    }
    if (created.empty() || existing.empty()) {
        set_error(kHardLinkEmptyTag, file_error::create);
    } else if (::link(existing.c_str(), created.c_str()) != 0) {
        set_error(posix_error(kHardLinkTag, file_error::create));
    }
}

void posix_dir::make_symlink(const char16_t* newName, const char16_t* target) {
    std::string created;
    if (!join(newName, created)) {
        return;
    }
    std::string content;
    if (created.empty() || !name_to_narrow(target, text_length(target), content)) {
        set_error(kSymlinkNameTag, file_error::create);
    } else if (::symlink(content.c_str(), created.c_str()) != 0) {
        set_error(posix_error(kSymlinkTag, file_error::create));
    }
}

void posix_dir::make_dir(const char16_t* name, uint32_t permissions) {
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty()) {
        set_error(kMakeDirEmptyTag, file_error::create);
    } else if (::mkdir(full.c_str(), static_cast<mode_t>(permissions)) != 0) {
        set_error(posix_error(kMakeDirTag, file_error::create));
    }
}

void posix_dir::remove_dir(const char16_t* name) {
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty()) {
        set_error(kRemoveDirEmptyTag, file_error::remove);
    } else if (::rmdir(full.c_str()) != 0) {
        set_error(posix_error(kRemoveDirTag, file_error::remove));
    }
}

void posix_dir::set_mode(const char16_t* name, uint32_t permissions) {
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty()) {
        set_error(kModeEmptyTag, file_error::open);
    } else if (::chmod(full.c_str(), static_cast<mode_t>(permissions)) != 0) {
        set_error(posix_error(kModeTag, file_error::access_denied));
    }
}

void posix_dir::set_owner(const char16_t* name, uint32_t user, uint32_t group) {
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty()) {
        set_error(kOwnerEmptyTag, file_error::open);
    } else if (::chown(full.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) != 0) {
        set_error(posix_error(kOwnerTag, file_error::access_denied));
    }
}

void posix_dir::make_node(const char16_t* name, uint32_t kind, uint32_t permissions, uint32_t major,
                          uint32_t minor) {
    static constexpr mode_t kTypes[] = {S_IFREG, S_IFCHR, S_IFBLK, S_IFIFO, S_IFSOCK};
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty() || kind >= std::size(kTypes)) {
        set_error(kNodeKindTag, file_error::create);
        return;
    }
    const mode_t mode = (static_cast<mode_t>(permissions) & ~S_IFMT) | kTypes[kind];
    if (::mknod(full.c_str(), mode, makedev(major, minor)) != 0) {
        set_error(posix_error(kNodeTag, file_error::create));
    }
}
