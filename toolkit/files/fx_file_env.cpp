/*
 * Reads the environment, the working directory and the password database, and turns the system's
 * texts into FXString. Names go the other way through FXNativeString. The home lookups share
 * HomeOfEntry, which takes either a name or a user id, and userHome falls back to "/" when its
 * last source has no entry.
 */
#include "toolkit/files/fx_file_env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/core/fx_heap.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_user_database.h"

namespace FXFileOps {
namespace {

constexpr size_t kMaxUserName = 255;

// The home directory of the password-database entry that the lookup finds; false when there is
// none.
template <class Key, class Lookup>
bool HomeOfEntry(Key key, Lookup lookup, FXString& home) {
    passwd record;
    std::vector<char> buffer;
    if (!fxfindrecord(key, _SC_GETPW_R_SIZE_MAX, lookup, record, buffer) ||
        record.pw_dir == nullptr) {
        return false;
    }
    // pw_dir points into buffer, which ends with this function, so home has to be made here.
    home = FXString(record.pw_dir, nullptr);
    return true;
}

bool HomeOfName(const char* name, FXString& home) {
    return HomeOfEntry(name, getpwnam_r, home);
}

}  // namespace

FXString environmentValue(const FXString& name) {
    if (name.empty()) {
        return FXString();
    }
    const FXNativeString native(name);
    const char* value = std::getenv(native.text());
    return value == nullptr ? FXString() : FXString(value, nullptr);
}

FXString executableSearchPath() {
    return environmentValue(FXString(u"PATH"));
}

FXString currentDirectory() {
    char16_t* units = getcwd(nullptr, 0);
    if (units == nullptr) {
        return FXString();
    }
    // The string is made before the block goes back to the heap. fxfree takes the address of a
    // void pointer, hence the second variable.
    FXString directory(units);
    void* block = units;
    fxfree(&block);
    return directory;
}

bool changeDirectory(const FXString& path) {
    return !path.empty() && chdir(path) == 0;
}

FXString currentDriveText() {
    return FXString();
}

bool changeDrive(const FXString&) {
    return true;
}

FXString userHome(const FXString& user) {
    FXString home;
    if (!user.empty()) {
        // The std::string takes its copy while the temporary FXNativeString still lives, which is
        // until the end of this statement.
        std::string name = FXNativeString(user).text();
        if (name.size() > kMaxUserName) {
            name.resize(kMaxUserName);
        }
        return HomeOfName(name.c_str(), home) ? home : FXString(u"/");
    }
    // A "HOME" that is set but empty is still the answer, and gives an empty string; only an unset
    // one leads on to the entries.
    if (const char* value = std::getenv("HOME"); value != nullptr) {
        return FXString(value, nullptr);
    }
    if (const char* name = std::getenv("USER"); name != nullptr) {
        if (HomeOfName(name, home)) {
            return home;
        }
    } else if (const char* login = std::getenv("LOGNAME"); login != nullptr) {
        if (HomeOfName(login, home)) {
            return home;
        }
    }
    return HomeOfEntry(getuid(), getpwuid_r, home) ? home : FXString(u"/");
}

FXString homeDirectory() {
    return userHome(FXString());
}

}  // namespace FXFileOps
