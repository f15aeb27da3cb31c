// Processor::FileIdentifier: one file inside a directory object, named by its name or by an entry
// identifier, as a value that can be copied and outlives the iterator it came from. Opening and
// creating are forwarded to the directory, which the handle holds as an object of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "processor/string/string.h"

namespace Processor {

class FileIdentifierI;

class FileIdentifier {
public:
    FileIdentifier() noexcept;  // empty: every operation answers null or the empty name
    // Read-write forms: the file can also be opened for writing and created.
    FileIdentifier(rio_dir& dir, const String& name);
    FileIdentifier(rio_dir& dir, i_dir::iterator& at);
    FileIdentifier(rio_dir& dir, const file_identifier& id);
    // Read-only forms.
    FileIdentifier(ri_dir& dir, const String& name);
    FileIdentifier(ri_dir& dir, i_dir::iterator& at);
    FileIdentifier(ri_dir& dir, const file_identifier& id);

    // Copies hold their own directory object and name or identifier.
    FileIdentifier(const FileIdentifier& other);
    FileIdentifier& operator=(const FileIdentifier& other);
    FileIdentifier(FileIdentifier&& other) noexcept;
    FileIdentifier& operator=(FileIdentifier&& other) noexcept;
    ~FileIdentifier();

    [[nodiscard]] bool IsEmpty() const noexcept { return impl_ == nullptr; }

    // The held directory (null for an empty handle or when reopening the directory failed).
    [[nodiscard]] i_dir* directory() const;
    // The held directory's read-write view; null for the read-only forms.
    [[nodiscard]] rio_dir* rw_directory() const;
    // Each of the following returns a new object that the caller owns, or null.
    [[nodiscard]] i_dir::iterator* find() const;
    [[nodiscard]] String name() const;
    [[nodiscard]] i_file* open_read() const;
    [[nodiscard]] o_file* open_write() const;  // null for the read-only forms
    [[nodiscard]] o_file* create() const;      // by name and read-write only

private:
    std::unique_ptr<FileIdentifierI> impl_;
};

// Creates the sub-directory and reports a failure other than "already exists" through the trace
// (catalog message 645). True when the directory was created or already there.
[[nodiscard]] bool make_dir_traced(rio_dir& dir, const char16_t* name, uint32_t permissions);

}  // namespace Processor
