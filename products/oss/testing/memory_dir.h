// memory_dir: a directory of files held in memory, for the hive tests and the fuzz targets. A file
// put under a name with backslashes ("system32\\ntoskrnl.exe") lies in subdirectories, which
// open_dir and open_path_dir open as views on the same store; find answers the entry of a file
// (with its size) or of such a subdirectory. Its files can be told to fail the
// n-th write call (counted over every file of the directory and of the handles on it), as a disk
// that stops part way through a close would. A file given a first sector tells the volume sector
// of each of its bytes, as a file system does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/file/dir.h"
#include "common/ustring.h"

namespace oss_testing {

struct memory_store {
    std::map<UString, std::shared_ptr<std::string>> files;
    uint64_t writes = 0;      // write calls so far
    uint64_t fail_write = 0;  // the write call (1-based) that fails; 0 for none
    // Files laid out on a volume: the first of the consecutive sectors (from the volume's
    // start) that hold the file; its handles answer the file-sector request from it.
    std::map<UString, uint64_t> first_sector;
};

class memory_dir : public rio_dir {
public:
    memory_dir() : store_(std::make_shared<memory_store>()) {}
    explicit memory_dir(std::shared_ptr<memory_store> store, UString prefix = {})
        : store_(std::move(store)), prefix_(std::move(prefix)) {}

    memory_store& store() { return *store_; }
    void put(const UString& name, std::string bytes);
    // The bytes of a file (its full name from the root of the store), empty when there is none.
    [[nodiscard]] std::string get(const UString& name) const;

    [[nodiscard]] ri_file* open_file(const char16_t* name, bool option = false) override;
    [[nodiscard]] ri_file* open_file_at(iterator* at, bool option = false) override;
    [[nodiscard]] ri_file* open_file_by_id(const file_identifier* id, bool option = false) override;
    [[nodiscard]] rio_dir* open_dir(const char16_t* name) override;
    [[nodiscard]] rio_dir* open_dir_at(iterator* at) override;
    [[nodiscard]] rio_dir* open_dir_by_id(const file_identifier* id) override;
    [[nodiscard]] rio_dir* open_path_dir(const char16_t** path) override;
    [[nodiscard]] iterator* list() override;
    [[nodiscard]] iterator* find(const char16_t* name) override;
    [[nodiscard]] iterator* find_by_id(const file_identifier* id) override;
    [[nodiscard]] iterator* self_entry() override;
    [[nodiscard]] int relation(i_dir* other) override;
    [[nodiscard]] int compare_ids(const file_identifier* a, const file_identifier* b) override;

    [[nodiscard]] ro_file* open_for_write(const char16_t* name, bool option = false) override;
    [[nodiscard]] ro_file* open_for_write_at(iterator* at, bool option = false) override;
    [[nodiscard]] ro_file* open_for_write_by_id(const file_identifier* id,
                                                bool option = false) override;
    [[nodiscard]] rio_file* open_read_write(const char16_t* name, bool option = false) override;
    [[nodiscard]] rio_file* open_read_write_at(iterator* at, bool option = false) override;
    [[nodiscard]] rio_file* open_read_write_by_id(const file_identifier* id,
                                                  bool option = false) override;
    [[nodiscard]] rio_file* create_read_write(const char16_t* name, uint32_t flags,
                                              const file_create_attributes* attributes) override;
    void remove_file(const char16_t* name) override;
    void rename(const char16_t* oldName, const char16_t* newName) override;
    void make_dir(const char16_t* name, uint32_t permissions) override;
    void remove_dir(const char16_t* name) override;

private:
    [[nodiscard]] rio_file* open_existing(const char16_t* name);
    // The view of a subdirectory: prefix_ + path + "\\", when a file lies below it.
    [[nodiscard]] memory_dir* subdirectory(UString path);
    std::shared_ptr<memory_store> store_;
    UString prefix_;  // the full name of this directory with a closing backslash; empty at the root
};

}  // namespace oss_testing
