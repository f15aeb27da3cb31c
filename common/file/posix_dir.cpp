/*
 * Treats a directory as a path string: a UTF-16 name, an iterator's entry or an identifier's
 * stored name is joined to path_, and the resulting narrow path goes to a system call. join,
 * name_at and name_by_id do that first step and clear the object's error on success. The changing
 * operations return nothing, so they report failure only through the error set on the object.
 * Opening a directory by name merely creates another object, without checking that the path
 * exists.
 */
#include "common/file/posix_dir.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/file/name_encoding.h"
#include "common/file/posix_error.h"
#include "platform/path_root.h"

// control writes through gsyp_request into memory supplied by the caller, so the two fields must
// keep these offsets.
static_assert(offsetof(gsyp_request, major) == 16 && offsetof(gsyp_request, minor) == 20);

namespace {

// The tags mark the place where an error was set, so a new one needs a value not yet in this list.
// Helpers such as open_path and find_path take the tag from their caller, which tells an open by
// name apart from an open by identifier although both fail at the same line.
constexpr uint64_t kJoinTag = 0x7C3E1A0400000001ull;
constexpr uint64_t kOpenTag = 0x7C3E1A0400000002ull;
constexpr uint64_t kOpenMemoryTag = 0x7C3E1A0400000003ull;
constexpr uint64_t kOpenAtTag = 0x7C3E1A0400000004ull;
constexpr uint64_t kOpenByIdTag = 0x7C3E1A0400000005ull;
constexpr uint64_t kCreateTag = 0x7C3E1A0400000006ull;
constexpr uint64_t kDirMemoryTag = 0x7C3E1A0400000007ull;
constexpr uint64_t kSpecialTag = 0x7C3E1A0400000008ull;
constexpr uint64_t kHomeTag = 0x7C3E1A0400000009ull;
constexpr uint64_t kListTag = 0x7C3E1A040000000Aull;
constexpr uint64_t kListMemoryTag = 0x7C3E1A040000000Bull;
constexpr uint64_t kFindTag = 0x7C3E1A040000000Cull;
constexpr uint64_t kFindMemoryTag = 0x7C3E1A040000000Dull;
constexpr uint64_t kSpaceTag = 0x7C3E1A040000000Eull;
constexpr uint64_t kControlTag = 0x7C3E1A040000000Full;
constexpr uint64_t kRemoveTag = 0x7C3E1A0400000010ull;
constexpr uint64_t kRenameTag = 0x7C3E1A0400000011ull;
constexpr uint64_t kHardLinkTag = 0x7C3E1A0400000012ull;
constexpr uint64_t kSymlinkTag = 0x7C3E1A0400000013ull;
constexpr uint64_t kMakeDirTag = 0x7C3E1A0400000014ull;
constexpr uint64_t kRemoveDirTag = 0x7C3E1A0400000015ull;
constexpr uint64_t kModeTag = 0x7C3E1A0400000016ull;
constexpr uint64_t kOwnerTag = 0x7C3E1A0400000017ull;
constexpr uint64_t kNodeTag = 0x7C3E1A0400000018ull;
constexpr uint64_t kEmptyTag = 0x7C3E1A0400000019ull;
constexpr uint64_t kOpenFileAtTag = 0x7C3E1A040000001Aull;
constexpr uint64_t kOpenFileByIdTag = 0x7C3E1A040000001Bull;
constexpr uint64_t kOpenWriteTag = 0x7C3E1A040000001Cull;
constexpr uint64_t kOpenWriteAtTag = 0x7C3E1A040000001Dull;
constexpr uint64_t kOpenWriteByIdTag = 0x7C3E1A040000001Eull;
constexpr uint64_t kOpenReadWriteTag = 0x7C3E1A040000001Full;
constexpr uint64_t kOpenReadWriteAtTag = 0x7C3E1A0400000020ull;
constexpr uint64_t kOpenReadWriteByIdTag = 0x7C3E1A0400000021ull;
constexpr uint64_t kOpenEmptyTag = 0x7C3E1A0400000022ull;
constexpr uint64_t kCreateMemoryTag = 0x7C3E1A0400000023ull;
constexpr uint64_t kCreateEmptyTag = 0x7C3E1A0400000024ull;
constexpr uint64_t kDirAtMemoryTag = 0x7C3E1A0400000025ull;
constexpr uint64_t kDirByIdMemoryTag = 0x7C3E1A0400000026ull;
constexpr uint64_t kEtcMemoryTag = 0x7C3E1A0400000027ull;
constexpr uint64_t kHomeMemoryTag = 0x7C3E1A0400000028ull;
constexpr uint64_t kTempMemoryTag = 0x7C3E1A0400000029ull;
constexpr uint64_t kFindByIdNameTag = 0x7C3E1A040000002Aull;
constexpr uint64_t kFindByIdTag = 0x7C3E1A040000002Bull;
constexpr uint64_t kSelfEntryTag = 0x7C3E1A040000002Cull;
constexpr uint64_t kControlStatTag = 0x7C3E1A040000002Dull;
constexpr uint64_t kControlRootTag = 0x7C3E1A040000002Eull;
constexpr uint64_t kRenameEmptyTag = 0x7C3E1A040000002Full;
constexpr uint64_t kHardLinkEmptyTag = 0x7C3E1A0400000030ull;
constexpr uint64_t kMakeDirEmptyTag = 0x7C3E1A0400000031ull;
constexpr uint64_t kRemoveDirEmptyTag = 0x7C3E1A0400000032ull;
constexpr uint64_t kModeEmptyTag = 0x7C3E1A0400000033ull;
constexpr uint64_t kOwnerEmptyTag = 0x7C3E1A0400000034ull;
constexpr uint64_t kSymlinkNameTag = 0x7C3E1A0400000035ull;
constexpr uint64_t kNodeKindTag = 0x7C3E1A0400000036ull;
constexpr uint64_t kResolveNameTag = 0x7C3E1A0400000037ull;
constexpr uint64_t kResolveTargetTag = 0x7C3E1A0400000038ull;
constexpr uint64_t kResolveEntryTag = 0x7C3E1A0400000039ull;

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
    // Callers treat the result as a C string, so a terminator must lie within the extra bytes. The
    // pointer leads into the identifier and is valid only as long as those bytes are.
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
    // Joining works on the text alone: links are not read, so ".." after a link drops the link's
    // name. From "/a/b", the name "../c" gives "/a/c", while "/x" ignores path_. An empty name
    // gives path_ itself.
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
            // ".." drops the last component. At "/" it stays at "/"; in a relative path of a
            // single component the result becomes empty, which callers such as open_path refuse.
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
        // No slash is added after the root or to an empty result, so "/" and "a" give "/a" rather
        // than "//a", and a relative path stays relative.
        if (!result.empty() && result.back() != '/') {
            result.push_back('/');
        }
        result.append(component);
    }
    return result;
}

bool posix_dir::join(const char16_t* name, std::string& out) {
    // Cleared first, so that an error seen after an operation belongs to that operation and not to
    // an earlier one.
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
    // A null iterator, one of another class, one whose ok() is false and one without a narrow name
    // all end in the same error.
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
    // The wide form is built once and kept. The flag is set only after success, so a failed
    // conversion is tried again on the next call. A slash is added unless the path already ends
    // with one, and the returned text belongs to this object.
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
        // O_CLOEXEC closes the descriptor when the process runs another program. A call
        // interrupted by a signal is repeated. The mode counts only with O_CREAT, which the
        // callers here do not pass.
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        set_error(posix_error(tag, file_error::open));
        return nullptr;
    }
    auto* file = new (std::nothrow) posix_file(descriptor);
    // No file object took the descriptor, so it must be closed here.
    if (file == nullptr) {
        ::close(descriptor);
        set_error(kOpenMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return file;
}

// The unnamed bool has no effect here or in the other file-opening functions.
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

// Without create_exclusive an existing file is opened and cut to zero length. join has already
// cleared the error, so the success path leaves it alone.
posix_file* posix_dir::create_read_write(const char16_t* name, uint32_t flags,
                                         const file_create_attributes* attributes) {
    // Exclusive creation fails on any existing entry, a link (even a dangling one) included.
    const int openFlags = O_RDWR | O_CREAT | O_CLOEXEC |
                          ((flags & create_exclusive) != 0 ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    std::string full;
    if (!join(name, full)) {
        return nullptr;
    }
    if (full.empty()) {
        set_error(kCreateEmptyTag, file_error::create);
        return nullptr;
    }
    // The process umask still removes bits: 0644 under umask 027 creates the file with 0640.
    const mode_t permissions = attributes != nullptr ? attributes->permissions : 0644;
    int descriptor;
    do {
        descriptor = ::open(full.c_str(), openFlags, permissions);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        // A folder the user may not write to is told apart from other failures, so that the
        // caller can say why.
        const int cause = errno;
        set_error(posix_error(
            kCreateTag,
            cause == EACCES || cause == EPERM ? file_error::access_denied : file_error::create,
            cause));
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
    // Nothing on disk is checked: an object for a missing path is created all the same, and list
    // fails later.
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

// Splits the caller's path at the last slash, opens the part up to it and moves *path to the name
// behind it: "sub/dir/file" opens "sub/dir/" and leaves "file". Without a slash this directory is
// opened. On failure *path keeps its value, so the caller still has the full text.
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
    // The slash is kept in the part, so "/file" opens the root and not an empty name, which would
    // mean this directory.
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
            // A missing or relative HOME is an error, since a relative one would depend on the
            // working directory.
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
    // The error has to be taken out of the iterator before it is deleted. Callers get either an
    // iterator that did not fail or null.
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

// Yields the directory that holds the link's target together with the target's identifier: a link
// to "/usr/lib/x" gives a posix_dir for "/usr/lib" and the identifier of the entry x. On failure
// the directory object made on the way is deleted and the result is a default one.
i_dir::entry_ref_result posix_dir::resolve_link(const file_identifier* id, bool) {
    // Nothing is cached: every call reads the link again.
    const char* name = identifier_name(id);
    if (name == nullptr) {
        set_error(kResolveNameTag, file_error::out_of_memory);
        return {};
    }
    // The whole chain of links is followed, as the C library resolves it; a dangling link or a
    // loop has no target.
    char* resolved = ::realpath(join_narrow(name).c_str(), nullptr);
    if (resolved == nullptr) {
        set_error(posix_error(kResolveTargetTag, file_error::out_of_memory, errno));
        return {};
    }
    std::string target(resolved);
    std::free(resolved);
    if (target == "/") {
        // The root has no holding directory; it stands for itself.
        auto* root = new (std::nothrow) posix_dir("/");
        auto* self = root != nullptr ? root->self_entry() : nullptr;
        entry_ref_result result;
        if (self != nullptr) {
            // The identifier is kept while its iterator is deleted, so it must not depend on the
            // iterator's life.
            result.id = self->identifier();
            delete self;
        }
        if (result.id == nullptr) {
            delete root;
            set_error(kResolveEntryTag, file_error::out_of_memory);
            return {};
        }
        result.dir = root;
        clear_error();
        return result;
    }
    // For "/etc" the slash is at 0 and cutting there would leave an empty path, so the holder
    // becomes "/" instead.
    const size_t slash = target.rfind('/');
    auto* holder =
        new (std::nothrow) posix_dir(slash == 0 ? std::string("/") : target.substr(0, slash));
    if (holder == nullptr) {
        set_error(kResolveEntryTag, file_error::out_of_memory);
        return {};
    }
    // find_path runs on holder and leaves its error there, so a failure is set again on this
    // object. The unique_ptr frees the iterator on each way out.
    std::unique_ptr<i_dir::iterator> entry(holder->find_path(target, false, kResolveEntryTag));
    file_identifier* targetId = entry ? entry->identifier() : nullptr;
    if (targetId == nullptr) {
        delete holder;
        set_error(kResolveEntryTag, file_error::out_of_memory);
        return {};
    }
    clear_error();
    return {holder, targetId};
}

i_dir::iterator* posix_dir::self_entry() {
    return find_path(path_, true, kSelfEntryTag);
}

// Queries.

int posix_dir::relation(i_dir* other) {
    // Answers 0 for the same path, 1 when other lies at any depth below this directory and 2 for
    // the rest, including a parent or an object of another class. Only the path texts are
    // compared, so links play no part.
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
    // A shared prefix is not enough: with "/a/b" here, "/a/b/c" has a slash at index 4 and gives
    // 1, while "/a/bc" has a 'c' there and gives 2. A path ending in a slash, such as the root,
    // needs no such check.
    if (mine.empty() || mine.back() == '/' || theirs[mine.size()] == '/') {
        return 1;
    }
    return 2;
}

int posix_dir::compare_ids(const file_identifier* a, const file_identifier* b) {
    const char* left = identifier_name(a);
    const char* right = identifier_name(b);
    // An identifier without a name counts as the empty string, so two of them compare equal. The
    // order is by bytes, and the result is brought to -1, 0 or 1.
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
    // Counts are in units of f_frsize: 1000 blocks of 4096 bytes give 4096000. The cast comes
    // first so that the product is formed in 64 bits. f_bfree includes blocks reserved for
    // privileged users, f_bavail does not.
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
        // Only a missing entry or a non-directory within the path leads upward: "/data/x/y" is
        // tried again as "/data/x", "/data" and "/". The size check also ends the climb at the
        // root, whose parent would be itself.
        if ((error != ENOENT && error != ENOTDIR) || path.size() < 3) {
            set_error(kControlStatTag, file_error::not_supported);
            return;
        }
        const size_t slash = path.rfind('/');
        // A slash at index 0 is kept, so "/data" becomes "/". A relative name without a slash
        // becomes empty and is refused below.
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
    // join has cleared the error, so after this and the other changing calls a set error means
    // failure and none means success.
    if (!join(name, full)) {
        return;
    }
    // The system call is made only for a non-empty path. unlink removes a link itself, not its
    // target.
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
    // rename replaces an existing file at the new name without asking, and it fails across file
    // systems.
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
    // link takes the existing path first, the reverse of this method's parameters.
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
    // The target is converted but not joined, so it is stored as given: "../lib" is later resolved
    // from the directory that holds the link.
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
    // The umask lowers the permissions, and missing parents are not created.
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
    // rmdir accepts only an empty directory; one with entries is left as it is and reported as an
    // error.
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
    // chmod follows a link and changes its target.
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
    // chown also follows links. An id of 0xFFFFFFFF becomes -1 for the system and leaves that user
    // or group unchanged.
    if (full.empty()) {
        set_error(kOwnerEmptyTag, file_error::open);
    } else if (::chown(full.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) != 0) {
        set_error(posix_error(kOwnerTag, file_error::access_denied));
    }
}

void posix_dir::make_node(const char16_t* name, uint32_t kind, uint32_t permissions, uint32_t major,
                          uint32_t minor) {
    // Indexed by node_kind, so the order must match the enum: 0 is a regular file, 4 a socket. A
    // kind of 5 or more is refused before the lookup.
    static constexpr mode_t kTypes[] = {S_IFREG, S_IFCHR, S_IFBLK, S_IFIFO, S_IFSOCK};
    std::string full;
    if (!join(name, full)) {
        return;
    }
    if (full.empty() || kind >= std::size(kTypes)) {
        set_error(kNodeKindTag, file_error::create);
        return;
    }
    // Type bits in the permissions are masked out so that only kind decides the type: kind 3 with
    // 0644 gives S_IFIFO | 0644. The device numbers matter only for the two device kinds.
    const mode_t mode = (static_cast<mode_t>(permissions) & ~S_IFMT) | kTypes[kind];
    if (::mknod(full.c_str(), mode, makedev(major, minor)) != 0) {
        set_error(posix_error(kNodeTag, file_error::create));
    }
}
