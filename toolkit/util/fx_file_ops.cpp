/*
 * Converts FXString names to native bytes that live just for the one C library call made with
 * them, and returns that call's result. getcwd goes the other way, turning the bytes into UTF-16
 * and either copying the units out or handing over the block.
 */
#include "toolkit/util/fx_file_ops.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "toolkit/core/fx_heap.h"
#include "toolkit/core/fx_native_text.h"
#include "toolkit/util/fx_native_string.h"

namespace FXFileOps {

FILE* fopen(const FXString& name, const FXString& mode) {
    FXNativeString nativeName(name);
    FXNativeString nativeMode(mode);
    return std::fopen(nativeName.text(), nativeMode.text());
}

int stat(const FXString& path, struct stat* info) {
    FXNativeString native(path);
    return ::stat(native.text(), info);
}

int lstat(const FXString& path, struct stat* info) {
    FXNativeString native(path);
    return ::lstat(native.text(), info);
}

int mkdir(const FXString& path, mode_t mode) {
    FXNativeString native(path);
    return ::mkdir(native.text(), mode);
}

char16_t* getcwd(char16_t* buffer, size_t size) {
    // The C library's own limit for a path (4096 bytes) holds every directory it can name.
    std::vector<char> bytes(4096);
    if (::getcwd(bytes.data(), bytes.size()) == nullptr) {
        return nullptr;
    }
    char16_t* units = nullptr;
    if (!fxnativetoutf16(&units, bytes.data())) {
        errno = ENOMEM;
        return nullptr;
    }
    if (buffer == nullptr) {
        return units;
    }
    size_t length = 0;
    while (units[length] != 0) {
        ++length;
    }
    // The size counts the terminator too: "/tmp" has length 4 and needs a size of 5, while a size
    // of 4 ends here.
    if (length + 1 > size) {
        // fxfree takes the address of a void pointer, hence the copy. errno is set after the free,
        // which might change it.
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

}  // namespace FXFileOps
