// Test support for selection trees: walks of a selection directory below a base path, GNU find
// as the oracle of include/exclude lists, and a POSIX directory that answers a chosen identity
// and entry kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/ustring.h"

namespace SelTesting {

std::string Narrow(const char16_t* text);
UString Wide(const std::string& text);
std::vector<UString> WideList(const std::vector<std::string>& texts);

// What a walk saw of one entry.
struct Seen {
    uint32_t type = 0;
    int64_t size = 0;
    bool operator==(const Seen&) const = default;
};

// The entries a walk of the selection reaches below the directory whose path is `base` (the
// paths as the directories' path() texts give them, separators '/' or '\'), by their paths
// relative to it ("a/b/x.txt"). `order` receives, for every directory walked below the base
// (and the base as ""), its entry names in walk order.
void WalkBelow(i_dir& selection, const std::string& base, std::map<std::string, Seen>& out,
               std::map<std::string, std::vector<std::string>>* order = nullptr);

// What `find INC... ( -path EXCL -o ... ) -prune -o -printf` prints, run in `dir`: relative
// paths (without "./", trailing or doubled slashes) with find's kind letter and size; an empty
// include list searches ".". The directories between `dir` and each printed path are added with
// kind 'd' and size -1 (the walk reaches them on its way down).
std::map<std::string, std::pair<char, int64_t>> FindSet(const std::string& dir,
                                                        const std::vector<std::string>& includes,
                                                        const std::vector<std::string>& excludes);

// The selection directory at `path` (a directory path as path() gives it), found by descending
// from the selection through the directories whose paths lead there; null when none does.
std::unique_ptr<i_dir> OpenAt(i_dir& selection, const std::string& path);
// The names a selection directory lists, in order, and the iterator's last error code.
std::vector<std::string> Names(i_dir& dir, uint32_t* code = nullptr);

// The entry names of a real directory in its own listing order.
std::vector<std::string> ListingOrder(i_dir& dir);

// A POSIX directory that answers "ARID" with `identity` (and "GTMS" with its masks) and gives its
// own entry the kind `kind` (0: as the file system says). Its subdirectories are directories of the
// same identity and kind, except those whose path the redirect table names: they open the directory
// the table gives instead (how a reference container's entries designate other places).
struct KindSpec {
    std::string path;
    std::string identity;
    uint32_t kind = 0;
    // Answered to "GTMS" when not empty.
    std::vector<std::string> masks = {};
    uint8_t maskMode = 1;
};
using Redirects = std::map<std::string, KindSpec>;

class KindDir : public posix_dir {
public:
    KindDir(const KindSpec& spec, std::shared_ptr<const Redirects> redirects = nullptr);
    posix_dir* open_dir(const char16_t* name) override;
    posix_dir* open_dir_at(i_dir::iterator* at) override;
    posix_dir* open_dir_by_id(const file_identifier* id) override;
    posix_dir* open_path_dir(const char16_t** path) override;
    i_dir::iterator* self_entry() override;
    void control(void* request) override;

private:
    posix_dir* wrap(posix_dir* plain);

    KindSpec spec_;
    std::shared_ptr<const Redirects> redirects_;
};

// A POSIX directory whose listing starts with the entries "." and "..", as some file systems'
// listings do.
class DottedDir : public posix_dir {
public:
    explicit DottedDir(std::string path) : posix_dir(std::move(path)) {}
    posix_dir* open_dir(const char16_t* name) override;
    i_dir::iterator* list() override;
};

}  // namespace SelTesting
