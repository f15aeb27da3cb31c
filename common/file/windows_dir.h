// windows_dir: the common base of every directory with drive-letter path syntax (the namespace of
// drives and network shares, and the directories of the NTFS and FAT drivers). It keeps its full
// path in one normal form, written with backslashes:
//   "C:\"                       a drive root
//   "C:\a\b\"                   a path below it, every component followed by a backslash
//   "\\server\share\a\"         a UNC path
//   "\\?\..."                   the long form
//   ""                          the namespace above the drives
// and implements the path operations of a directory once for all of them. Opening files,
// listing and changing the file system are left to the subclasses.
#pragma once

#include <utility>

#include "common/file/dir.h"
#include "common/ustring.h"

class windows_dir : public rio_dir {
public:
    class root_iterator;

    // Resolves a path against this directory's path into the normal form; false for a bad path.
    // Slash and backslash both separate components of the given path.
    [[nodiscard]] bool full_path(const char16_t* path, UString& result) const;
    // Resolves `path` against the normal-form base `base` (the same rules, for callers that have
    // no directory object).
    [[nodiscard]] static bool full_path(const UString& base, const char16_t* path, UString& result);

    // The directory part ends at the last slash, backslash or colon; without any, "." opens.
    [[nodiscard]] rio_dir* open_path_dir(const char16_t** path) override;
    // open_dir of the name held in the identifier (a the_identifier); none records open.
    [[nodiscard]] rio_dir* open_dir_by_id(const file_identifier* id) override;
    // The normal-form path.
    [[nodiscard]] const char16_t* path() override { return path_.c_str(); }

    [[nodiscard]] const UString& full_path_text() const noexcept { return path_; }

protected:
    explicit windows_dir(UString normalPath) : path_(std::move(normalPath)) {}
    ~windows_dir() override = default;

    void set_path(UString normalPath) { path_ = std::move(normalPath); }

private:
    UString path_;
};

// The single entry of the namespace root: the empty name, type 0x8a, size 0, no identifier.
// next() does nothing, so the caller stops after the first entry on its own.
class windows_dir::root_iterator : public i_dir::iterator {
public:
    void next() override {}
    [[nodiscard]] file_identifier* identifier() override { return nullptr; }
    [[nodiscard]] const char16_t* name() override { return u""; }
    [[nodiscard]] int64_t size() override { return 0; }
    [[nodiscard]] uint32_t type() override { return file_type_drive_root; }
};

// Whether `name` may be the name of a directory entry. At drive level only a letter and a colon
// ("C:") is valid. Otherwise a name is valid without control characters (1-31), without any of
// " * / : < > ? \ | and with at least one character other than dot and space.
[[nodiscard]] bool is_valid_name(const char16_t* name, bool driveLevel);
