/*
 * Converts FXString paths to 8-bit text for the length of one C library call, and converts text
 * that comes back to UTF-16. Calls that only send names go through the two templates; readlink,
 * getcwd, readdir, getenv and fgets do their own work on the result as well. Where a buffer is
 * passed in, sizes count UTF-16 units, while the C library counts bytes, so the two must be kept
 * apart. The only state kept between calls is the static record in readdir and the static string
 * in getenv.
 */
#include "toolkit/files/fx_file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/core/fx_heap.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/core/fx_native_text.h"

namespace FXFileOps {
namespace {

// The C library's own limit for a path and a link target.
constexpr size_t kPathBytes = 4096;

// 8-bit text of the default code page in UTF-16 (a new block, freed here); false when it does
// not convert.
bool ToUnits(const char* bytes, std::u16string& out) {
    char16_t* units = nullptr;
    if (!fxnativetoutf16(&units, bytes)) {
        return false;
    }
    out.assign(units);
    // fxfree takes the address of a void pointer, so the typed pointer is copied into one first.
    // The text was copied by assign before this point.
    void* block = units;
    fxfree(&block);
    return true;
}

// Runs a C-library call on the native (8-bit) form of a path, or of two paths, with the rest of
// its arguments after them.
template <class Call, class... Rest>
auto WithPath(const FXString& path, Call call, Rest... rest) {
    // The converted text lives in this local until the call has returned, so a call must not hand
    // back a pointer into it.
    FXNativeString native(path);
    return call(native.text(), rest...);
}

template <class Call>
auto WithPaths(const FXString& first, const FXString& second, Call call) {
    FXNativeString nativeFirst(first);
    FXNativeString nativeSecond(second);
    return call(nativeFirst.text(), nativeSecond.text());
}

// Copies the text into the buffer of size units with a NUL after it, cut to fit.
void CopyOut(const std::u16string& text, char16_t* buffer, size_t size) {
    // With size 0, the size - 1 below would wrap round to the largest size_t.
    if (size == 0) {
        return;
    }
    const size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count * sizeof(char16_t));
    buffer[count] = 0;
}

}  // namespace

FILE* fopen(const FXString& name, const FXString& mode) {
    // The leading :: is needed: inside this namespace a plain fopen names the wrapper itself.
    return WithPaths(name, mode, ::fopen);
}

FILE* fopen64(const FXString& name, const FXString& mode) {
    return WithPaths(name, mode, ::fopen64);
}

int open(const FXString& path, int flags) {
    // ::open is variadic and reads a mode only when the flags ask for creation, so this form suits
    // flags without O_CREAT.
    return WithPath(path, ::open, flags);
}

int open(const FXString& path, int flags, mode_t mode) {
    return WithPath(path, ::open, flags, mode);
}

// The word struct makes the lookup skip the functions named stat and find the C structure.
int stat(const FXString& path, struct stat* info) {
    return WithPath(path, ::stat, info);
}

int lstat(const FXString& path, struct stat* info) {
    return WithPath(path, ::lstat, info);
}

int chmod(const FXString& path, mode_t mode) {
    return WithPath(path, ::chmod, mode);
}

int access(const FXString& path, int how) {
    return WithPath(path, ::access, how);
}

int rename(const FXString& from, const FXString& to) {
    return WithPaths(from, to, ::rename);
}

int remove(const FXString& path) {
    return WithPath(path, ::remove);
}

int chdir(const FXString& path) {
    return WithPath(path, ::chdir);
}

int mkdir(const FXString& path, mode_t mode) {
    return WithPath(path, ::mkdir, mode);
}

int rmdir(const FXString& path) {
    return WithPath(path, ::rmdir);
}

int mkfifo(const FXString& path, mode_t mode) {
    return WithPath(path, ::mkfifo, mode);
}

int mknod(const FXString& path, mode_t mode, dev_t device) {
    return WithPath(path, ::mknod, mode, device);
}

int link(const FXString& existing, const FXString& created) {
    return WithPaths(existing, created, ::link);
}

int symlink(const FXString& target, const FXString& created) {
    // The target is stored as text and need not exist; a relative one is later resolved from the
    // link's own directory.
    return WithPaths(target, created, ::symlink);
}

DIR* opendir(const FXString& path) {
    return WithPath(path, ::opendir);
}

ssize_t readlink(const FXString& path, char16_t* buffer, size_t size) {
    FXNativeString native(path);
    char bytes[kPathBytes + 1];
    const ssize_t count = ::readlink(native.text(), bytes, kPathBytes);
    if (count < 0) {
        return -1;
    }
    // ::readlink writes no NUL. The count is at most kPathBytes, so the array's one extra byte has
    // room for it.
    bytes[count] = 0;
    std::u16string units;
    if (!ToUnits(bytes, units)) {
        // The C call succeeded, so errno has to be set here to give the reason for the -1.
        errno = EILSEQ;
        return -1;
    }
    CopyOut(units, buffer, size);
    // This counts bytes before conversion and cutting: in UTF-8 a target "café/file" gives 10,
    // though it is 9 units long and a buffer of 5 units receives only "café".
    return count;
}

char16_t* getcwd(char16_t* buffer, size_t size) {
    std::vector<char> bytes(kPathBytes);
    if (::getcwd(bytes.data(), bytes.size()) == nullptr) {
        return nullptr;
    }
    char16_t* units = nullptr;
    if (!fxnativetoutf16(&units, bytes.data())) {
        errno = ENOMEM;
        return nullptr;
    }
    // Without a buffer the converted block itself is handed to the caller, and size is not looked
    // at.
    if (buffer == nullptr) {
        return units;
    }
    size_t length = 0;
    while (units[length] != 0) {
        ++length;
    }
    // Unlike in readlink the text is not cut to fit: "/tmp" has length 4 and needs a size of at
    // least 5.
    if (length + 1 > size) {
        void* block = units;
        fxfree(&block);
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, units, (length + 1) * sizeof(char16_t));
    void* block = units;
    fxfree(&block);
    return buffer;
}

const FXDirEntry* readdir(DIR* stream) {
    static FXDirEntry entry;
    const dirent* next = ::readdir(stream);
    if (next == nullptr) {
        return nullptr;
    }
    std::u16string name;
    if (!ToUnits(next->d_name, name)) {
        // A name the code page cannot read keeps its bytes, one unit each.
        name.assign(next->d_name, next->d_name + std::strlen(next->d_name));
    }
    // Only the low 32 bits are kept, so an st_ino must be cast the same way before the two are
    // compared.
    entry.inode = static_cast<uint32_t>(next->d_ino);
    CopyOut(name, entry.name, sizeof(entry.name) / sizeof(entry.name[0]));
    return &entry;
}

const char16_t* getenv(const FXString& name) {
    static std::u16string value;
    FXNativeString native(name);
    const char* bytes = native.text()[0] == 0 ? nullptr : std::getenv(native.text());
    if (bytes == nullptr) {
        return nullptr;
    }
    if (!ToUnits(bytes, value)) {
        // Null is kept for an unset variable, so a value that does not convert gives empty text.
        // Clearing also drops the value an earlier call left here.
        value.clear();
    }
    return value.c_str();
}

char16_t* fgets(char16_t* buffer, int32_t size, FILE* stream) {
    // The test comes before the cast below, which would turn a negative size into a huge one.
    if (size <= 0) {
        return nullptr;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    if (std::fgets(bytes.data(), size, stream) == nullptr) {
        return nullptr;
    }
    std::u16string units;
    if (!ToUnits(bytes.data(), units)) {
        return nullptr;
    }
    CopyOut(units, buffer, static_cast<size_t>(size));
    return buffer;
}

}  // namespace FXFileOps
