// The boot.ini editor: reads the file of a FAT or NTFS root folder once, presents the lines of
// "operating systems" as entries and edits the text in memory; every change is written back at
// once, through a new file put in boot.ini's place only when it is complete.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "products/oss/cfg/nt_boot_parser.h"

class rio_dir;

namespace oss {

// The most of boot.ini that is read; a longer file is not a boot.ini.
inline constexpr int64_t kBootIniLimit = 1'000'000;

class bootini_iterator_impl;

class bootini_parser_impl : public nt_boot_parser {
public:
    // (end, start) of an entry line; edits move both.
    using position_record = std::pair<size_t, size_t>;

    explicit bootini_parser_impl(rio_dir* root);
    ~bootini_parser_impl() override;
    bootini_parser_impl(const bootini_parser_impl&) = delete;
    bootini_parser_impl& operator=(const bootini_parser_impl&) = delete;

    nt_boot_entry* default_entry() override;
    bool set_default(nt_boot_entry* entry) override;
    bool save_default(nt_boot_entry* entry) override;
    bool restore_default() override;
    bool set_timeout(uint32_t seconds) override;
    bool save_timeout(uint32_t seconds) override;
    bool restore_timeout() override;
    nt_boot_iterator* entries() override;
    uint32_t loader_generation() override;

    // Section operations; each change is saved at once. The counts are of changed lines.
    [[nodiscard]] bool get_value(std::string_view section, std::string_view key,
                                 std::string& value) const;
    size_t set_value(std::string_view section, std::string_view key, std::string_view value,
                     bool all);
    size_t rename_key(std::string_view section, std::string_view oldKey, std::string_view newKey,
                      bool all);
    size_t delete_key(std::string_view section, std::string_view key, bool all);
    bool copy_key_line(std::string_view section, std::string_view key, std::string_view newKey);

    [[nodiscard]] const std::string& text() const { return text_; }
    position_record* add_record(size_t end, size_t start);
    // Replaces length bytes at position by replacement, moves the records and iterators, saves.
    bool replace(size_t position, size_t length, std::string_view replacement);
    [[nodiscard]] bool owns(const position_record* record) const;
    // Writes the text to boot.ini; false when the file is not there or the write failed.
    bool save();

private:
    friend class bootini_iterator_impl;
    // Calls visit(lineStart, lineEnd, line) for each key line of the section (lineEnd past its
    // line end) until visit answers false.
    template <class Visit>
    void for_key_lines(std::string_view section, std::string_view key, Visit visit) const;
    void shift(size_t position, int64_t delta);

    std::unique_ptr<rio_dir> root_;
    std::string text_;
    std::list<position_record> records_;
    std::list<bootini_iterator_impl*> iterators_;
};

// Null for a null folder or one without a readable boot.ini.
[[nodiscard]] nt_boot_parser* open_bootini_parser(rio_dir* root);

}  // namespace oss
