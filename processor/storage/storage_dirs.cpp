#include "processor/storage/storage_dirs.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/file/file_errors.h"
#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/services/root_directory.h"
#include "platform/path_root.h"
#include "processor/storage/file_identifier.h"
#include "processor/trace/catalog_messages.h"
#include "processor/trace/runtime_texts.h"
#include "processor/trace/trace.h"

namespace Processor {
namespace {

constexpr uint32_t kDirPermissions = 0755;
constexpr uint32_t kOutputDirFailedCode = 0x66;
constexpr uint32_t kDataDirFailedCode = 0x67;

using DirPtr = std::unique_ptr<rio_dir>;

// Opens a sub-directory and makes sure it is there: opening a local directory does not consult
// the file system, so the new object is asked for its own entry.
DirPtr OpenExisting(rio_dir& parent, const String& name) {
    String copy(name);
    DirPtr dir(parent.open_dir(copy.GetTerminatedBuffer()));
    if (dir == nullptr) {
        return nullptr;
    }
    std::unique_ptr<i_dir::iterator> self(dir->self_entry());
    if (self == nullptr || dir->failed()) {
        return nullptr;
    }
    return dir;
}

String JoinedPath(rio_dir& parent, const String& name) {
    String path(parent.path());
    path.append(name);
    return path;
}

void TraceOutputDirFailed(const String& path) {
    const Variant argument(path);
    Trace(4, 1, kOutputDirFailedCode, String(catalog_message(kMsgOutputDirFailed)), &argument, 1);
}

// One level of an output directory: created first unless told not to, then opened. A failed
// creation is traced by make_dir_traced; the open is tried all the same, and its failure names
// the directory that is missing.
DirPtr OpenLevel(rio_dir& parent, const String& name, bool noCreate, uint32_t permissions) {
    if (!noCreate) {
        String copy(name);
        // A failure is traced; OpenExisting below answers whether the directory is there
        (void)make_dir_traced(parent, copy.GetTerminatedBuffer(), permissions);
    }
    DirPtr dir = OpenExisting(parent, name);
    if (dir == nullptr) {
        TraceOutputDirFailed(JoinedPath(parent, name));
    }
    return dir;
}

rio_dir* OutputBelowSpecial(rio_dir* root, uint32_t folder, const String& name1,
                            const String& name2, const String& name3, uint32_t lastPermissions) {
    DirPtr owner(root);
    if (root != nullptr) {
        std::unique_ptr<i_dir> special(root->open_special_dir(folder));
        if (auto* rw = dynamic_cast<rio_dir*>(special.get()); rw != nullptr) {
            if (rio_dir* out = open_output_dir(*rw, name1, name2, name3, false, lastPermissions)) {
                return out;
            }
        }
    }
    return data_dir(name3);
}

}  // namespace

String storage_dir_name() {
    static std::once_flag once;
    static String* name = nullptr;
    std::call_once(once, [] { name = new String(ResourceString("storage_dir_name")); });
    return *name;
}

rio_dir* temp_dir() {
    const icu::UnicodeString path = icu::UnicodeString::fromUTF8(Platform::ResolvePath("/tmp"));
    String copy(path);
    return current_posix_dir()->open_dir(copy.GetTerminatedBuffer());
}

rio_dir* make_temp_dir(String& path) {
    DirPtr tmp(temp_dir());
    if (tmp == nullptr) {
        return nullptr;
    }
    // The names are tried in order; mkdir fails for a name that is taken, so two processes never
    // get the same directory. Any other failure ends the search.
    for (uint32_t n = 0; n < 100000; ++n) {
        const std::string name = "tmp" + std::to_string(n) + ".tmp";
        String wide(name.c_str());
        tmp->clear_error();
        tmp->make_dir(wide.GetTerminatedBuffer(), 0700);
        const uint32_t code = tmp->last_error().GetCode();
        if (code == file_error::exists) {
            continue;
        }
        if (code != 0) {
            return nullptr;
        }
        rio_dir* dir = tmp->open_dir(wide.GetTerminatedBuffer());
        if (dir != nullptr) {
            path = String(dir->path());
        }
        return dir;
    }
    return nullptr;
}

rio_dir* open_output_dir(rio_dir& base, const String& name1, const String& name2,
                         const String& name3, bool noCreate, uint32_t lastPermissions) {
    std::vector<String> levels;
    for (const String* name : {&name1, &name2, &name3}) {
        if (!name->isEmpty()) {
            levels.push_back(*name);
        }
    }
    if (levels.empty()) {
        return OpenExisting(base, String(u".")).release();
    }
    DirPtr current;
    rio_dir* parent = &base;
    for (size_t i = 0; i < levels.size(); ++i) {
        const uint32_t permissions = i + 1 == levels.size() ? lastPermissions : kDirPermissions;
        DirPtr next = OpenLevel(*parent, levels[i], noCreate, permissions);
        if (next == nullptr) {
            return nullptr;
        }
        current = std::move(next);
        parent = current.get();
    }
    return current.release();
}

rio_dir* data_dir(const String& name) {
    DirPtr cwd(current_posix_dir()->open_dir(u"."));
    if (cwd == nullptr) {
        return nullptr;
    }
    cwd->clear_error();
    cwd->make_dir(u"data", kDirPermissions);
    const Common::Error error = cwd->last_error();
    if (error.GetCode() != 0 && error.GetCode() != file_error::exists) {
        const Variant arguments[] = {Variant(u"data"), Variant(cwd->path()),
                                     Variant(error.GetCode())};
        Trace(3, 1, kDataDirFailedCode, String(catalog_message(kMsgCreateDirFailed)), arguments, 3);
    }
    DirPtr data = OpenExisting(*cwd, String(u"data"));
    if (data == nullptr) {
        TraceOutputDirFailed(JoinedPath(*cwd, String(u"data")));
        return nullptr;
    }
    if (name.isEmpty()) {
        return data.release();
    }
    return OpenLevel(*data, name, false, kDirPermissions).release();
}

rio_dir* storage_dir(const String* basePath, const String& name1, const String& name2,
                     const String& name3, uint32_t lastPermissions) {
    DirPtr base;
    if (basePath != nullptr) {
        String copy(*basePath);
        base.reset(current_posix_dir()->open_dir(copy.GetTerminatedBuffer()));
    } else {
        base.reset(current_posix_dir()->open_dir(u"."));
    }
    if (base == nullptr) {
        return data_dir(name3);
    }
    std::unique_ptr<i_dir> firstSpecial(base->open_special_dir(Common::kSpecialFolderStorage1));
    std::unique_ptr<i_dir> secondSpecial(base->open_special_dir(Common::kSpecialFolderStorage2));
    auto* first = dynamic_cast<rio_dir*>(firstSpecial.get());
    auto* second = dynamic_cast<rio_dir*>(secondSpecial.get());
    if (first == nullptr) {
        return data_dir(name3);
    }
    DirPtr out(open_output_dir(*first, name1, name2, name3, false, lastPermissions));
    if (out == nullptr) {
        return data_dir(name3);
    }
    if (second == nullptr || first->relation(second) == 0) {
        return out.release();
    }
    DirPtr mirror(open_output_dir(*second, name1, name2, name3, true, lastPermissions));
    if (mirror == nullptr) {
        return out.release();
    }
    rio_dir* joined = Common::make_union_directory({out.get(), mirror.get()});
    if (joined == nullptr) {
        return out.release();  // no union at hand: the first folder alone
    }
    (void)out.release();
    (void)mirror.release();
    return joined;
}

rio_dir* storage_dir_first(const String& name1, const String& name2, const String& name3,
                           uint32_t lastPermissions) {
    return OutputBelowSpecial(Common::get_root_directory(), Common::kSpecialFolderStorage1, name1,
                              name2, name3, lastPermissions);
}

rio_dir* storage_dir_second(const String& name1, const String& name2, const String& name3,
                            uint32_t lastPermissions) {
    return OutputBelowSpecial(Common::get_root_directory(), Common::kSpecialFolderStorage2, name1,
                              name2, name3, lastPermissions);
}

}  // namespace Processor
