// Selection trees: a set of chosen files and directories, taken from one or more source
// directories, handed out as a directory (a selection directory) that lists only what was
// chosen. A chosen directory either carries an explicit list of chosen children or stands for
// all its content that its filter lets through. The node classes behind it are private to this
// folder (archive/sel_dir/sel_node.h); callers reach a tree through the entry points below and
// the ordinary directory operations of what they return.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/error.h"
#include "common/file/dir.h"
#include "common/ustring.h"

// One entry: the directory that holds it and its identifier there, or the directory itself when
// the identifier is absent. A location owns both.
struct SelLocation {
    std::unique_ptr<rio_dir> dir;
    std::unique_ptr<file_identifier> id;
};
using SelLocationList = std::vector<SelLocation>;

// Decides, node by node, what belongs to a selection made with select_locations. The mask
// syntax belongs to the implementation.
class SelectionCallback {
public:
    virtual ~SelectionCallback();
    // A directory node: its directory, its self iterator (may be null), its path and name.
    [[nodiscard]] virtual bool accept_dir(int32_t value, rio_dir* dir, i_dir::iterator* entry,
                                          const UString& path, const UString& name) = 0;
    // A file node: its parent directory, identifier and entry (may be null), and the path text
    // of the parent directory.
    [[nodiscard]] virtual bool accept_file(int32_t value, rio_dir* parent,
                                           const file_identifier* id, i_dir::iterator* entry,
                                           const UString& path) = 0;
    // Whether the name matches the mask.
    [[nodiscard]] virtual bool match_mask(rio_dir* dir, const char16_t* name,
                                          const UString& mask) = 0;
};

// Maps the directories of a finished tree onto other directories. Both answer a new directory
// owned by the caller, or null to keep the old one, and may change the node's value.
class SelectionRebinder {
public:
    virtual ~SelectionRebinder();
    // The new parent directory of a file node.
    [[nodiscard]] virtual rio_dir* map_file_dir(rio_dir* old_dir, int32_t* value, int flag) = 0;
    // The new directory of a directory node; new_parent is the rebound parent when there is one.
    [[nodiscard]] virtual rio_dir* map_dir(rio_dir* old_dir, rio_dir* new_parent, int32_t* value,
                                           const UString& name, int flag) = 0;
};

// The selection of the paths (relative to base) minus the excluded paths; null when nothing is
// included or no include path resolves. One empty include path with excludes selects base
// minus the excludes. The caller owns the result.
[[nodiscard]] ri_dir* select_paths(rio_dir* base, const std::vector<UString>& include_paths,
                                   const std::vector<UString>& exclude_paths);
// The same over locations; the lists stay the caller's.
[[nodiscard]] ri_dir* select_include_exclude(const SelLocationList& include_locations,
                                             const SelLocationList& exclude_locations);
// The locations, filtered below by the callback (kept alive by the caller for the tree's life)
// and, when a rebinder is given, rebound onto its directories. Null with the reason in
// error_out (when given) when an insertion fails.
[[nodiscard]] ri_dir* select_locations(const SelLocationList& locations,
                                       SelectionCallback* callback, SelectionRebinder* rebinder,
                                       Common::Error* error_out);

// Resolves a path relative to base into the directory holding the entry and, when id_out is
// given, the entry's identifier. Trailing separators are ignored. True when the path named an
// entry.
[[nodiscard]] bool resolve_path(rio_dir* base, const UString& path,
                                std::unique_ptr<rio_dir>& dir_out,
                                std::unique_ptr<file_identifier>* id_out);
// Appends a location for every path that resolves, in order; the others are skipped.
void resolve_paths(rio_dir* base, const std::vector<UString>& paths, SelLocationList& out);
