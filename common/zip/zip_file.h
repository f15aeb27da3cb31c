// zip_file: a zip archive presented as a read-only directory. It lists the members of the
// central directory, finds them by name (letters a-z match A-Z, a backslash in the requested
// name matches a slash) and opens them as sequential input files (file_in_zip). Data in front
// of the archive, such as the program itself, is absorbed by the base offset.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "common/ustring.h"
#include "common/zip/file_in_zip.h"

class zip_file : public si_dir {
public:
    // Locates and reads the central directory of the archive in file, which is borrowed and
    // must outlive the archive object. Failure is recorded; opens then fail.
    explicit zip_file(ri_file* file);
    // Same file, own copy of the central directory.
    zip_file(const zip_file& other);
    zip_file& operator=(const zip_file&) = delete;
    ~zip_file() override;

    [[nodiscard]] file_in_zip* open_file(const char16_t* name, bool option = false) override;
    [[nodiscard]] file_in_zip* open_file_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] file_in_zip* open_file_by_id(const file_identifier* id,
                                               bool option = false) override;
    // Only "." is accepted: a copy of the archive object.
    [[nodiscard]] zip_file* open_dir(const char16_t* name) override;
    [[nodiscard]] i_dir* open_dir_at(i_dir::iterator* at) override;
    [[nodiscard]] i_dir* open_dir_by_id(const file_identifier* id) override;
    // A copy of the archive object; the path is left as it is, so member names keep their
    // slashes.
    [[nodiscard]] zip_file* open_path_dir(const char16_t** path) override;

    [[nodiscard]] i_dir::iterator* list() override;
    [[nodiscard]] i_dir::iterator* find(const char16_t* name) override;
    [[nodiscard]] i_dir::iterator* find_by_id(const file_identifier* id) override;
    [[nodiscard]] i_dir::iterator* self_entry() override;
    [[nodiscard]] int relation(i_dir* other) override;
    [[nodiscard]] int compare_ids(const file_identifier* a, const file_identifier* b) override;

    // Where offset 0 of the zip structures lies in the file.
    [[nodiscard]] int64_t base_offset() const noexcept { return base_; }
    [[nodiscard]] uint32_t entry_count() const noexcept { return entries_; }

private:
    void locate();
    [[nodiscard]] file_in_zip* open_entry(uint32_t offset, uint32_t remaining);

    ri_file* file_;
    int64_t base_ = 0;
    uint32_t entries_ = 0;
    uint32_t directorySize_ = 0;
    std::unique_ptr<uint8_t[]> directory_;  // null until read
};

// One position in the central directory.
class zip_iterator : public i_dir::iterator {
public:
    // Positioned on the entry at offset with remaining entries from it to the end; an entry
    // that does not fit the directory is recorded as corrupted.
    zip_iterator(const uint8_t* directory, uint32_t size, uint32_t offset, uint32_t remaining);

    void next() override;
    [[nodiscard]] file_identifier* identifier() override;
    // Each byte of the entry name widened to one code unit.
    [[nodiscard]] const char16_t* name() override;
    [[nodiscard]] int64_t size() override;
    [[nodiscard]] int64_t allocated_size() override;
    [[nodiscard]] uint32_t type() override { return file_type_regular; }

    [[nodiscard]] uint32_t offset() const noexcept { return offset_; }
    [[nodiscard]] uint32_t remaining() const noexcept { return remaining_; }

private:
    void settle();

    const uint8_t* directory_;
    uint32_t size_;
    uint32_t offset_;
    uint32_t remaining_;
    UString name_;
};

// Names an entry by its place in the central directory.
class zip_identifier : public file_identifier {
public:
    zip_identifier(uint32_t offset, uint32_t remaining) : offset_(offset), remaining_(remaining) {}
    [[nodiscard]] file_identifier* clone() const override;

    [[nodiscard]] uint32_t offset() const noexcept { return offset_; }
    [[nodiscard]] uint32_t remaining() const noexcept { return remaining_; }

private:
    uint32_t offset_;
    uint32_t remaining_;
};

namespace zip_detail {

// Whether a whole central-directory entry (fixed part, signature, variable parts) lies at
// offset inside the directory.
[[nodiscard]] bool entry_fits(const uint8_t* directory, uint32_t size, uint32_t offset);

}  // namespace zip_detail
