#include "common/zip/resource_archive.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/ustring.h"
#include "common/zip/file_in_zip.h"
#include "common/zip/zip_file.h"

resource_opener resource_file_opener = open_resource_file;

namespace {

// The archive and its file; at exit the archive goes first, then its file.
struct ResourceArchive {
    std::unique_ptr<posix_file> file;
    std::unique_ptr<zip_file> archive;

    ResourceArchive() {
        const UString exe(executable_path());
        posix_dir* cwd = current_posix_dir();
        file.reset(cwd->open_file((exe + u".dat").c_str()));
        if (file == nullptr) {
            file.reset(cwd->open_file(exe.c_str()));
        }
        (void)cwd->take_error();
        if (file != nullptr) {
            archive = std::make_unique<zip_file>(file.get());
        }
    }
    ~ResourceArchive() {
        archive.reset();
        file.reset();
    }
};

enum class OpenerMode { undecided, files_first, archive_only };
std::atomic<OpenerMode> gMode{OpenerMode::undecided};

}  // namespace

zip_file* resource_archive() {
    static ResourceArchive instance;
    return instance.archive.get();
}

si_file* open_archive_member(const char16_t* name) {
    zip_file* archive = resource_archive();
    return archive != nullptr ? archive->open_file(name) : nullptr;
}

si_file* open_resource_file(const char* name) {
    UString wide;
    for (const char* p = name != nullptr ? name : ""; *p != 0; ++p) {
        wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(*p)));
    }
    si_file* file = nullptr;
    if (gMode.load() != OpenerMode::archive_only) {
        posix_dir* cwd = current_posix_dir();
        file = cwd->open_file(wide.c_str());
        if (file == nullptr) {
            UString exe(executable_path());
            const char16_t* rest = exe.c_str();
            std::unique_ptr<posix_dir> exeDir(cwd->open_path_dir(&rest));
            if (exeDir != nullptr) {
                file = exeDir->open_file(wide.c_str());
            }
        }
        (void)cwd->take_error();
        OpenerMode undecided = OpenerMode::undecided;
        gMode.compare_exchange_strong(
            undecided, file != nullptr ? OpenerMode::files_first : OpenerMode::archive_only);
    }
    if (file == nullptr) {
        file = open_archive_member(wide.c_str());
    }
    return file;
}
