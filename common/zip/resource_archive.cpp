#include "common/zip/resource_archive.h"

#include <atomic>
#include <memory>
#include <new>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/mutex.h"
#include "common/ustring.h"
#include "common/zip/file_in_zip.h"
#include "common/zip/zip_file.h"

resource_opener resource_file_opener = open_resource_file;

namespace {

// The archive, its file, the lock and the opener's own object of the working directory. The
// process-wide current_posix_dir is left to the one thread that uses it: the opener runs on
// many. At exit the archive goes first, then its file.
struct ResourceArchive {
    Common::Mutex lock;
    posix_dir workingDir{working_directory()};
    std::unique_ptr<posix_file> file;
    std::unique_ptr<zip_file> archive;

    ResourceArchive() {
        const UString exe(executable_path());
        file.reset(workingDir.open_file((exe + u".dat").c_str()));
        if (file == nullptr) {
            file.reset(workingDir.open_file(exe.c_str()));
        }
        // Not finding either file is an answer: the resources then come from nowhere else.
        workingDir.clear_error();
        if (file != nullptr) {
            archive = std::make_unique<zip_file>(file.get());
        }
    }
    ~ResourceArchive() {
        archive.reset();
        file.reset();
    }
};

ResourceArchive& shared_archive() {
    static ResourceArchive instance;
    return instance;
}

// A member of the resource archive whose reads run under the archive's lock: every member
// seeks and reads the archive's one file. The member's errors become this object's.
class locked_member final : public si_file {
public:
    locked_member(Common::Mutex& lock, std::unique_ptr<file_in_zip> member)
        : lock_(lock), member_(std::move(member)) {}

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override {
        bytesRead = 0;
        if (failed()) {
            return;
        }
        Common::MutexLock hold(lock_);
        member_->read(buffer, length, bytesRead);
        take_member_error();
    }
    void rewind() override {
        if (ok()) {
            member_->rewind();
            take_member_error();
        }
    }
    [[nodiscard]] int64_t size() override { return member_->size(); }

private:
    void take_member_error() {
        if (member_->failed()) {
            set_error(member_->take_error());
        }
    }

    Common::Mutex& lock_;
    std::unique_ptr<file_in_zip> member_;
};

enum class OpenerMode { undecided, files_first, archive_only };
std::atomic<OpenerMode> gMode{OpenerMode::undecided};

}  // namespace

zip_file* resource_archive() {
    return shared_archive().archive.get();
}

si_file* open_archive_member(const char16_t* name) {
    ResourceArchive& shared = shared_archive();
    if (shared.archive == nullptr) {
        return nullptr;
    }
    Common::MutexLock hold(shared.lock);
    std::unique_ptr<file_in_zip> member(shared.archive->open_file(name));
    if (member == nullptr) {
        return nullptr;
    }
    return new (std::nothrow) locked_member(shared.lock, std::move(member));
}

si_file* open_resource_file(const char* name) {
    UString wide;
    for (const char* p = name != nullptr ? name : ""; *p != 0; ++p) {
        wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(*p)));
    }
    ResourceArchive& shared = shared_archive();
    Common::MutexLock hold(shared.lock);
    si_file* file = nullptr;
    if (gMode.load() != OpenerMode::archive_only) {
        posix_dir& cwd = shared.workingDir;
        file = cwd.open_file(wide.c_str());
        if (file == nullptr) {
            UString exe(executable_path());
            const char16_t* rest = exe.c_str();
            std::unique_ptr<posix_dir> exeDir(cwd.open_path_dir(&rest));
            if (exeDir != nullptr) {
                file = exeDir->open_file(wide.c_str());
            }
        }
        // A file that is not there only decides the mode below.
        cwd.clear_error();
        OpenerMode undecided = OpenerMode::undecided;
        gMode.compare_exchange_strong(
            undecided, file != nullptr ? OpenerMode::files_first : OpenerMode::archive_only);
    }
    if (file == nullptr) {
        file = open_archive_member(wide.c_str());
    }
    return file;
}
