#include "toolkit/settings/fx_registry.h"

#include "platform/path_root.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/core/fx_utils.h"
#include "toolkit/files/fx_file_env.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_file_paths.h"
#include "toolkit/files/fx_file_query.h"
#include "toolkit/files/fx_file_tree.h"

namespace {

constexpr mode_t kDirectoryMode = 0777;

// The system-wide directories searched for "fxrc", each through the path root.
FXString SystemSearchList() {
    FXString list;
    for (const char* directory : {"/etc", "/usr/lib", "/usr/local/lib"}) {
        if (!list.empty()) {
            list += u':';
        }
        list += FXString(Platform::ResolvePath(directory).c_str(), nullptr);
    }
    return list;
}

// The directory is there, or is made; false with a warning otherwise.
bool EnsureDirectory(const FXString& directory) {
    if (FXFileOps::pathExists(directory)) {
        if (FXFileOps::isDirectoryPath(directory)) {
            return true;
        }
        fxwarning("%s: is not a directory.\n", FXNativeString(directory).text());
        return false;
    }
    if (!FXFileOps::makeDirectory(directory, kDirectoryMode)) {
        fxwarning("%s: unable to create directory.\n", FXNativeString(directory).text());
        return false;
    }
    return true;
}

}  // namespace

FXRegistry::FXRegistry(const FXString& applicationKey, const FXString& vendorKey)
    : applicationKey_(applicationKey), vendorKey_(vendorKey) {}

bool FXRegistry::readFromDir(const FXString& directory, bool mark) {
    if (directory.empty()) {
        return false;
    }
    bool read = readFile(directory + u"/Desktop", false);
    if (!vendorKey_.empty()) {
        const FXString vendorDirectory = directory + u'/' + vendorKey_;
        read = readFile(vendorDirectory + u'/' + vendorKey_, false) || read;
        if (!applicationKey_.empty()) {
            read = readFile(vendorDirectory + u'/' + applicationKey_, mark) || read;
        }
    } else if (!applicationKey_.empty()) {
        read = readFile(directory + u'/' + applicationKey_, mark) || read;
    }
    return read;
}

bool FXRegistry::read() {
    bool read = false;
    const FXString fxdir = FXFileOps::environmentValue(FXString(u"FXDIR"));
    if (!fxdir.empty()) {
        read = readFromDir(fxdir, false);
    }
    if (!read) {
        const FXString name(u"fxrc");
        const FXString system = FXFileOps::searchPathList(SystemSearchList(), name);
        read = !system.empty() && readFromDir(system, false);
        if (!read) {
            const FXString found =
                FXFileOps::searchPathList(FXFileOps::executableSearchPath(), name);
            read = !found.empty() && readFromDir(found, false);
        }
    }
    const bool user = readFromDir(FXFileOps::homeDirectory() + u"/.fxrc", true);
    return read || user;
}

bool FXRegistry::write() {
    if (!isModified()) {
        return true;
    }
    if (applicationKey_.empty()) {
        return false;
    }
    FXString directory = FXFileOps::homeDirectory() + u"/.fxrc";
    if (!EnsureDirectory(directory)) {
        return false;
    }
    if (!vendorKey_.empty()) {
        directory = directory + u'/' + vendorKey_;
        if (!EnsureDirectory(directory)) {
            return false;
        }
    }
    const FXString file = directory + u'/' + applicationKey_;
    FXString temporary;
    if (!writeTemporary(file, temporary)) {
        return false;
    }
    if (!replaceWith(temporary, file)) {
        fxwarning("Unable to save registry.\n");
        return false;
    }
    setModified(false);
    return true;
}

bool FXRegistry::writeTemporary(const FXString& file, FXString& temporary) {
    temporary.format(u"%s_%d", FXNativeWideString(file).text(), fxgetpid());
    // A leftover of that name (a link above all) is not written through; one that cannot be
    // removed makes the write below fail.
    (void)FXFileOps::remove(temporary);
    bool written = writeFile(temporary);
    if (written && !FXFileOps::pathExists(temporary)) {
        // Settings without any section write no file; an empty one takes the old one's place.
        void* handle = nullptr;
        written = openWrite(handle, temporary) && closeFile(handle, false);
    }
    if (!written) {
        // Cleanup after the failure already answered; a file left over is replaced next time.
        (void)FXFileOps::remove(temporary);
    }
    return written;
}

bool FXRegistry::replaceWith(const FXString& temporary, const FXString& file) {
    if (FXFileOps::moveTree(temporary, file, true)) {
        return true;
    }
    // Cleanup after the failure already answered; a file left over is replaced next time.
    (void)FXFileOps::remove(temporary);
    return false;
}
