// The entry iterators of posix_dir.
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "common/file/name_encoding.h"
#include "common/file/posix_dir.h"
#include "common/file/posix_error.h"

namespace {

constexpr uint64_t kStatusTag = 0x7C3E1A0500000001ull;
constexpr uint64_t kNoEntryTag = 0x7C3E1A0500000002ull;
constexpr uint64_t kEndTag = 0x7C3E1A0500000003ull;
constexpr uint64_t kReadDirTag = 0x7C3E1A0500000004ull;
constexpr uint64_t kSelfNextTag = 0x7C3E1A0500000005ull;
constexpr uint64_t kSelfStatusTag = 0x7C3E1A0500000006ull;

// The longest link content read.
constexpr size_t kLinkCapacity = 4095;

int64_t to_milliseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

uint32_t type_of_mode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return file_type_directory;
        case S_IFIFO:
            return file_type_fifo;
        case S_IFCHR:
            return file_type_char_device;
        case S_IFBLK:
            return file_type_block_device;
        case S_IFLNK:
            return file_type_symlink;
        case S_IFSOCK:
            return file_type_socket;
        default:
            return file_type_regular;
    }
}

}  // namespace

// stat_iterator

void posix_dir::stat_iterator::refresh_status() {
    const std::string path = linkPath_.empty() ? entry_path() : linkPath_;
    const int result =
        followLinks_ ? ::stat(path.c_str(), &status_) : ::lstat(path.c_str(), &status_);
    if (result != 0) {
        set_error(posix_error(kStatusTag, file_error::read));
        return;
    }
    clear_error();
    statusRead_ = true;
}

bool posix_dir::stat_iterator::have_status() {
    if (failed()) {
        return false;
    }
    if (!statusRead_) {
        refresh_status();
    }
    return ok() && statusRead_;
}

void posix_dir::stat_iterator::clear_caches() {
    nameBuilt_ = false;
    name_.clear();
    linkTargetBuilt_ = false;
    linkFailed_ = false;
    linkTarget_.clear();
    linkPath_.clear();
    statusRead_ = false;
}

const char16_t* posix_dir::stat_iterator::name() {
    if (!nameBuilt_) {
        const char* narrow = narrow_name();
        if (narrow == nullptr || !name_from_narrow(narrow, std::strlen(narrow), name_)) {
            return nullptr;
        }
        nameBuilt_ = true;
    }
    return name_.c_str();
}

file_identifier* posix_dir::stat_iterator::identifier() {
    const char* narrow = narrow_name();
    const char16_t* wide = name();
    if (narrow == nullptr || wide == nullptr) {
        return nullptr;
    }
    auto* id = new (std::nothrow) the_identifier(wide, narrow, std::strlen(narrow) + 1);
    if (id != nullptr && !id->valid()) {
        delete id;
        id = nullptr;
    }
    return id;
}

int64_t posix_dir::stat_iterator::size() {
    return have_status() ? static_cast<int64_t>(status_.st_size) : 0;
}

int64_t posix_dir::stat_iterator::allocated_size() {
    return have_status() ? static_cast<int64_t>(status_.st_blocks) * 512 : 0;
}

uint32_t posix_dir::stat_iterator::type() {
    return have_status() ? type_of_mode(status_.st_mode) : file_type_regular;
}

int64_t posix_dir::stat_iterator::modification_time() {
    return have_status() ? to_milliseconds(status_.st_mtim) : 0;
}

int64_t posix_dir::stat_iterator::change_time() {
    return have_status() ? to_milliseconds(status_.st_ctim) : 0;
}

int64_t posix_dir::stat_iterator::access_time() {
    return have_status() ? to_milliseconds(status_.st_atim) : 0;
}

uint32_t posix_dir::stat_iterator::mode() {
    return have_status() ? static_cast<uint32_t>(status_.st_mode) : i_dir::iterator::mode();
}

uint32_t posix_dir::stat_iterator::child_state() {
    if (!have_status() || !S_ISDIR(status_.st_mode)) {
        return 1;
    }
    DIR* stream = ::opendir(entry_path().c_str());
    if (stream == nullptr) {
        return 1;
    }
    uint32_t state = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            state = 2;
            break;
        }
    }
    ::closedir(stream);
    return state;
}

bool posix_dir::stat_iterator::hidden() {
    if (failed()) {
        return true;
    }
    const char* narrow = narrow_name();
    return narrow == nullptr || narrow[0] == '.';
}

uint32_t posix_dir::stat_iterator::owner() {
    return have_status() ? static_cast<uint32_t>(status_.st_uid) : i_dir::iterator::owner();
}

uint32_t posix_dir::stat_iterator::group() {
    return have_status() ? static_cast<uint32_t>(status_.st_gid) : i_dir::iterator::group();
}

uint32_t posix_dir::stat_iterator::link_count() {
    return have_status() ? static_cast<uint32_t>(status_.st_nlink) : i_dir::iterator::link_count();
}

uint64_t posix_dir::stat_iterator::query_u64() {
    return have_status() ? static_cast<uint64_t>(status_.st_ino) : 0;
}

uint32_t posix_dir::stat_iterator::device_major() {
    return have_status() ? static_cast<uint32_t>(major(status_.st_rdev)) : 0;
}

uint32_t posix_dir::stat_iterator::device_minor() {
    return have_status() ? static_cast<uint32_t>(minor(status_.st_rdev)) : 0;
}

const char16_t* posix_dir::stat_iterator::link_target() {
    if (linkTargetBuilt_) {
        return linkTarget_.c_str();
    }
    if (linkFailed_ || !have_status() || !S_ISLNK(status_.st_mode)) {
        return nullptr;
    }
    const std::string path = entry_path();
    char content[kLinkCapacity + 1];
    const ssize_t n = ::readlink(path.c_str(), content, kLinkCapacity);
    if (n < 0 || !name_from_narrow(content, static_cast<size_t>(n), linkTarget_)) {
        linkFailed_ = true;
        return nullptr;
    }
    linkTargetBuilt_ = true;
    // A relative target is taken from the link's own directory.
    const size_t slash = path.rfind('/');
    const posix_dir parent(slash == std::string::npos ? std::string()
                                                      : path.substr(0, slash == 0 ? 1 : slash));
    linkPath_ = parent.join_narrow(std::string(content, static_cast<size_t>(n)));
    return linkTarget_.c_str();
}

// iterator over a directory stream

posix_dir::iterator::iterator(const std::string& dirPath, DIR* stream)
    : prefix_(dirPath), stream_(stream) {
    if (prefix_.empty() || prefix_.back() != '/') {
        prefix_.push_back('/');
    }
    next();
}

posix_dir::iterator::~iterator() {
    if (stream_ != nullptr) {
        ::closedir(stream_);
    }
}

void posix_dir::iterator::next() {
    clear_caches();
    for (;;) {
        errno = 0;
        entry_ = stream_ != nullptr ? ::readdir(stream_) : nullptr;
        if (entry_ == nullptr) {
            if (errno != 0) {
                set_error(posix_error(kReadDirTag, file_error::read));
            } else {
                set_error(kEndTag, file_error::end_of_file);
            }
            return;
        }
        const char* name = entry_->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            clear_error();
            return;
        }
    }
}

uint32_t posix_dir::iterator::type() {
    if (!statusRead_ && entry_ != nullptr && ok()) {
        switch (entry_->d_type) {
            case DT_FIFO:
                return file_type_fifo;
            case DT_CHR:
                return file_type_char_device;
            case DT_DIR:
                return file_type_directory;
            case DT_BLK:
                return file_type_block_device;
            case DT_REG:
                return file_type_regular;
            case DT_LNK:
                return file_type_symlink;
            case DT_SOCK:
                return file_type_socket;
            default:
                break;
        }
    }
    return stat_iterator::type();
}

const char* posix_dir::iterator::narrow_name() {
    return entry_ != nullptr ? entry_->d_name : nullptr;
}

void posix_dir::iterator::refresh_status() {
    if (entry_ == nullptr) {
        set_error(kNoEntryTag, file_error::read);
        return;
    }
    stat_iterator::refresh_status();
}

std::string posix_dir::iterator::entry_path() {
    return entry_ != nullptr ? prefix_ + entry_->d_name : std::string();
}

// iterator of one entry

posix_dir::self_iterator::self_iterator(std::string fullPath, bool followLinks)
    : path_(std::move(fullPath)) {
    followLinks_ = followLinks;
    const size_t slash = path_.rfind('/');
    if (path_ == "/") {
        name_ = "/";
    } else {
        name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    }
    stat_iterator::refresh_status();
}

void posix_dir::self_iterator::next() {
    if (ok()) {
        set_error(kSelfNextTag, file_error::not_supported);
    }
}

const char* posix_dir::self_iterator::narrow_name() {
    return name_.c_str();
}

void posix_dir::self_iterator::refresh_status() {
    if (!statusRead_) {
        if (ok()) {
            set_error(kSelfStatusTag, file_error::not_supported);
        }
        return;
    }
    stat_iterator::refresh_status();
}
