#include "products/oss/cfg/bootini_parser.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "products/oss/helpers/loader_codes.h"
#include "products/oss/helpers/oss_numbers.h"
#include "products/oss/helpers/oss_text.h"

namespace oss {

namespace {

constexpr std::string_view kBootLoader = "boot loader";
constexpr std::string_view kOperatingSystems = "operating systems";
constexpr char16_t kFileName[] = u"boot.ini";
// The complete new text waits here until it takes boot.ini's place; the old file waits under
// the second name until the new one is in place. Both are 8.3 names, for FAT without long names.
constexpr char16_t kNewName[] = u"bootini.new";
constexpr char16_t kOldName[] = u"bootini.old";

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_comment(std::string_view line) {
    return starts_with_char(line, ';');
}

// The line end of the text: CR LF when the text uses it, else LF.
std::string_view line_end_of(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

// The number of field name in key: key holds name, "(" right after it and a later ")".
bool find_field(std::string_view key, std::string_view name, size_t& begin, size_t& end) {
    std::string wanted = std::string(name) + "(";
    size_t at = key.find(wanted);
    if (at == std::string_view::npos)
        return false;
    begin = at + wanted.size();
    end = key.find(')', begin);
    return end != std::string_view::npos;
}

bool has_field(std::string_view key, std::string_view name) {
    size_t begin = 0, end = 0;
    return find_field(key, name, begin, end);
}

bool read_file(rio_dir* root, std::string& text) {
    text.clear();
    if (root == nullptr)
        return false;
    std::unique_ptr<ri_file> file(root->open_file(kFileName));
    // The null answer below says it; the directory is cleared for its next call
    (void)root->take_error();
    if (!file)
        return false;
    int64_t size = file->size();
    if (!file->ok() || size < 0 || size > kBootIniLimit)
        return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0 && !i_file::read_all(*file, bytes.data(), static_cast<uint32_t>(size)))
        return false;
    text = std::move(bytes);
    return true;
}

// The attributes of name in dir, when the directory can tell them.
bool file_attributes(rio_dir& dir, const char16_t* name, uint32_t& attributes) {
    std::unique_ptr<i_dir::iterator> entry(dir.find(name));
    bool known = entry && entry->ok();
    if (known)
        attributes = entry->attributes();
    // An entry that cannot be found answers as unknown; the directory is cleared for its next call
    (void)dir.take_error();
    return known && attributes != 0xFFFFFFFFu;
}

// The name under which dir keeps name, as it is spelled there ("BOOT.INI" for "boot.ini" on a
// case-keeping file system); name itself when the directory does not tell.
std::u16string stored_name(rio_dir& dir, const char16_t* name) {
    std::unique_ptr<i_dir::iterator> entry(dir.find(name));
    std::u16string stored = name;
    if (entry && entry->ok() && entry->name() != nullptr && entry->name()[0] != u'\0')
        stored = entry->name();
    // An entry that cannot be found keeps the name as given; the directory is cleared for its next
    // call
    (void)dir.take_error();
    return stored;
}

void set_attributes(rio_dir& dir, const char16_t* name, uint32_t attributes) {
    dir.set_entry_value(name, attributes);
    (void)dir.take_error();  // a file system without attributes has nothing to put back
}

}  // namespace

class bootini_iterator_impl : public nt_boot_iterator {
public:
    explicit bootini_iterator_impl(bootini_parser_impl& parser);
    ~bootini_iterator_impl() override;
    bootini_iterator_impl(const bootini_iterator_impl&) = delete;
    bootini_iterator_impl& operator=(const bootini_iterator_impl&) = delete;

    void prev() override {}
    void next() override;
    bool valid() override { return valid_; }
    nt_boot_entry* current() override;

    void shift(size_t position, int64_t delta) {
        if (next_ > position)
            next_ = static_cast<size_t>(static_cast<int64_t>(next_) + delta);
        if (start_ > position)
            start_ = static_cast<size_t>(static_cast<int64_t>(start_) + delta);
    }

private:
    // Moves to the next line that is not a comment; a header or the end ends the walk.
    void step();

    bootini_parser_impl& parser_;
    bool valid_ = false;
    std::string line_;
    size_t next_ = 0;
    size_t start_ = 0;
    uint32_t stepped_ = 0;
};

class bootini_entry_impl : public nt_boot_entry {
public:
    bootini_entry_impl(bootini_parser_impl& parser, std::string_view line,
                       bootini_parser_impl::position_record* record)
        : parser_(parser), record_(record) {
        std::string value;
        parse_key_value(line, key_, value);
        key_ = lower(key_);
        strip_to_delimiters(value, '"');
        description_ = to_wide(value);
        size_t quote = line.rfind('"');
        description_end_ = quote == std::string_view::npos ? line.size() : quote + 1;
    }

    UString description() override { return description_; }

    bool os_device_bios_disk(uint32_t& number) override {
        uint64_t value = 0;
        if (!field_number("rdisk", 10, value) || value > 0xFFFFFFFFu - 0x80)
            return false;
        number = static_cast<uint32_t>(value + 0x80);
        return true;
    }
    bool set_os_device_bios_disk(uint32_t number) override {
        if (number < 0x80)
            return false;  // not a hard disk: rdisk has no number for it
        return set_field("rdisk", decimal(number - 0x80));
    }
    bool os_device_signature(uint32_t& signature) override {
        uint64_t value = 0;
        if (!field_number("signature", 16, value) || value > 0xFFFFFFFFu)
            return false;
        signature = static_cast<uint32_t>(value);
        return true;
    }
    bool set_os_device_signature(uint32_t signature) override {
        char digits[12] = {};
        size_t length = format_hex32(digits, signature, 0);
        return set_field("signature", std::string(digits, length));
    }
    bool os_device_partition(uint32_t& number) override {
        uint64_t value = 0;
        if (!field_number("partition", 10, value) || value > 0xFFFFFFFFu)
            return false;
        number = static_cast<uint32_t>(value);
        return true;
    }
    bool set_os_device_partition(uint32_t number) override {
        return set_field("partition", decimal(number));
    }

    // boot.ini names only the OS device, by ARC path: no application device, no offsets.
    bool app_device_bios_disk(uint32_t&) override { return false; }
    bool set_app_device_bios_disk(uint32_t) override { return false; }
    bool app_device_signature(uint32_t&) override { return false; }
    bool set_app_device_signature(uint32_t) override { return false; }
    bool os_device_offset(uint64_t&) override { return false; }
    bool set_os_device_offset(uint64_t) override { return false; }
    bool app_device_offset(uint64_t&) override { return false; }
    bool set_app_device_offset(uint64_t) override { return false; }
    bool app_device_partition(uint32_t&) override { return false; }
    bool set_app_device_partition(uint32_t) override { return false; }

    std::string location_text() override { return key_; }
    UString system_root() override {
        if (!is_nt_system())
            return to_wide(key_);
        size_t slash = key_.find('\\');
        return slash == std::string::npos ? UString() : to_wide(key_.substr(slash + 1));
    }
    UString boot_sector_file() override {
        if (!is_dos_path())
            return {};
        std::string path = key_;
        if (path.back() == '\\')
            path += "bootsect.dos";
        return to_wide(path);
    }
    bool is_nt_system() override {
        return has_field(key_, "multi") ||
               (has_field(key_, "signature") && has_field(key_, "disk") &&
                has_field(key_, "rdisk") && has_field(key_, "partition"));
    }
    bool is_legacy_loader() override { return false; }
    bool is_dos_path() override { return key_.size() > 2 && key_[1] == ':' && key_[2] == '\\'; }

    [[nodiscard]] const std::string& key() const { return key_; }

private:
    static std::string decimal(uint32_t value) {
        char digits[12] = {};
        size_t length = format_dec32(digits, value, 0);
        return std::string(digits, length);
    }

    bool field_number(std::string_view name, int base, uint64_t& value) const {
        size_t begin = 0, end = 0;
        if (!find_field(key_, name, begin, end))
            return false;
        return parse_number(std::string_view(key_).substr(begin, end - begin), base, value);
    }

    bool set_field(std::string_view name, const std::string& number) {
        size_t begin = 0, end = 0;
        if (!find_field(key_, name, begin, end))
            return false;
        std::string current;
        bool wasDefault =
            parser_.get_value(kBootLoader, "default", current) && lower(current) == key_;
        key_.replace(begin, end - begin, number);
        bool written = rewrite();
        if (wasDefault)
            // The default was read from the boot loader section, so that section is there and
            // set_value cannot fail
            (void)parser_.set_default(this);
        return written;
    }

    // The line takes the form key="description"; what follows the description stays.
    bool rewrite() {
        if (!parser_.owns(record_))
            return false;
        std::string head = key_ + "=\"" + to_narrow(description_) + "\"";
        size_t start = record_->second;
        size_t oldEnd = description_end_;
        description_end_ = head.size();
        return parser_.replace(start, oldEnd, head);
    }

    bootini_parser_impl& parser_;
    std::string key_;
    UString description_;
    bootini_parser_impl::position_record* record_;
    size_t description_end_ = 0;
};

bootini_iterator_impl::bootini_iterator_impl(bootini_parser_impl& parser) : parser_(parser) {
    parser_.iterators_.push_back(this);
    const std::string& text = parser_.text();
    size_t position = 0;
    if (!find_section(text, kOperatingSystems, position))
        return;
    std::string header;
    (void)read_line(text, position, header);
    next_ = position;
    step();
}

bootini_iterator_impl::~bootini_iterator_impl() {
    parser_.iterators_.remove(this);
}

void bootini_iterator_impl::step() {
    const std::string& text = parser_.text();
    valid_ = false;
    for (;;) {
        size_t start = next_;
        if (!read_line(text, next_, line_))
            return;
        if (is_comment(line_))
            continue;
        if (is_section_header(line_))
            return;
        start_ = start;
        valid_ = true;
        return;
    }
}

void bootini_iterator_impl::next() {
    if (!valid_)
        return;
    step();
    if (valid_)
        ++stepped_;
}

nt_boot_entry* bootini_iterator_impl::current() {
    if (!valid_)
        return nullptr;
    return new bootini_entry_impl(parser_, line_, parser_.add_record(next_, start_));
}

bootini_parser_impl::bootini_parser_impl(rio_dir* root) : root_(reopen_dir(root)) {
    if (root != nullptr)
        // A directory that cannot be reopened leaves root_ null, which read_file answers
        (void)root->take_error();
    if (!read_file(root_.get(), text_))
        text_.clear();
}

bootini_parser_impl::~bootini_parser_impl() = default;

template <class Visit>
void bootini_parser_impl::for_key_lines(std::string_view section, std::string_view key,
                                        Visit visit) const {
    size_t position = 0;
    if (!find_section(text_, section, position))
        return;
    std::string line;
    (void)read_line(text_, position, line);
    for (;;) {
        size_t start = position;
        if (!read_line(text_, position, line))
            return;
        if (is_comment(line))
            continue;
        if (is_section_header(line))
            return;
        std::string lineKey, value;
        parse_key_value(line, lineKey, value);
        if (lower(lineKey) == lower(key) && !visit(start, position, line))
            return;
    }
}

bool bootini_parser_impl::get_value(std::string_view section, std::string_view key,
                                    std::string& value) const {
    bool found = false;
    for_key_lines(section, key, [&](size_t, size_t, const std::string& line) {
        std::string lineKey;
        parse_key_value(line, lineKey, value);
        found = true;
        return false;
    });
    return found;
}

// The edits below gather the matching lines first and change them from the last one back, so
// that the positions of the lines still to change stay as found.
size_t bootini_parser_impl::set_value(std::string_view section, std::string_view key,
                                      std::string_view value, bool all) {
    struct change {
        size_t at, length;
    };
    std::vector<change> changes;
    for_key_lines(section, key, [&](size_t start, size_t, const std::string& line) {
        std::string lineKey, old;
        parse_key_value(line, lineKey, old);
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            // An empty value is filled in right after the "=", not before it.
            int64_t at = old.empty() ? static_cast<int64_t>(equals + 1)
                                     : find_nocase(line, old, static_cast<int64_t>(equals));
            if (at >= 0)
                changes.push_back({start + static_cast<size_t>(at), old.size()});
        }
        return all || changes.empty();
    });
    size_t count = 0;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (replace(it->at, it->length, value))
            ++count;
    return count;
}

size_t bootini_parser_impl::rename_key(std::string_view section, std::string_view oldKey,
                                       std::string_view newKey, bool all) {
    std::vector<size_t> changes;
    for_key_lines(section, oldKey, [&](size_t start, size_t, const std::string& line) {
        int64_t at = find_nocase(line, oldKey, 0);
        if (at >= 0)
            changes.push_back(start + static_cast<size_t>(at));
        return all || changes.empty();
    });
    size_t count = 0;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        count += replace(*it, oldKey.size(), newKey) ? 1 : 0;
    return count;
}

size_t bootini_parser_impl::delete_key(std::string_view section, std::string_view key, bool all) {
    std::vector<std::pair<size_t, size_t>> lines;
    for_key_lines(section, key, [&](size_t start, size_t end, const std::string&) {
        lines.emplace_back(start, end);
        return all;
    });
    size_t count = 0;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        count += replace(it->first, it->second - it->first, {}) ? 1 : 0;
    return count;
}

bool bootini_parser_impl::copy_key_line(std::string_view section, std::string_view key,
                                        std::string_view newKey) {
    bool found = false;
    size_t start = 0, end = 0;
    for_key_lines(section, key, [&](size_t s, size_t e, const std::string&) {
        start = s;
        end = e;
        found = true;
        return false;
    });
    if (!found)
        return false;
    std::string copy = text_.substr(start, end - start);
    int64_t at = find_nocase(copy, key, 0);
    if (at >= 0)
        copy.replace(static_cast<size_t>(at), key.size(), newKey);
    bool lastWithoutEnd = copy.empty() || copy.back() != '\n';
    if (lastWithoutEnd)
        copy.insert(0, line_end_of(text_));  // the original line gets a line end of its own
    return replace(end, 0, copy);
}

void bootini_parser_impl::shift(size_t position, int64_t delta) {
    auto move = [&](size_t& value) {
        if (value > position)
            value = static_cast<size_t>(static_cast<int64_t>(value) + delta);
    };
    for (position_record& record : records_) {
        move(record.first);
        move(record.second);
    }
    for (bootini_iterator_impl* iterator : iterators_)
        iterator->shift(position, delta);
}

bool bootini_parser_impl::replace(size_t position, size_t length, std::string_view replacement) {
    if (position > text_.size() || length > text_.size() - position)
        return false;
    text_.replace(position, length, replacement);
    shift(position, static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(length));
    return save();
}

bootini_parser_impl::position_record* bootini_parser_impl::add_record(size_t end, size_t start) {
    records_.emplace_back(end, start);
    return &records_.back();
}

bool bootini_parser_impl::owns(const position_record* record) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const position_record& r) { return &r == record; });
}

// The new text goes into a file of its own first; boot.ini is swapped for it only when it is
// complete, so a failing device leaves the old text or the new one, never a short file. The
// attributes are cleared only for the swap and come back on every path.
bool bootini_parser_impl::save() {
    if (!root_)
        return false;
    rio_dir& dir = *root_;
    {
        std::unique_ptr<ri_file> present(dir.open_file(kFileName));
        // The null answer below says it; the directory is cleared for its next call
        (void)dir.take_error();
        if (!present)
            return false;
    }
    // The new file takes the old one's name as it was spelled, so a rewrite keeps "BOOT.INI".
    const std::u16string storedName = stored_name(dir, kFileName);
    const char16_t* name = storedName.c_str();
    uint32_t attributes = 0;
    bool hasAttributes = file_attributes(dir, name, attributes);

    bool written = false;
    {
        std::unique_ptr<rio_file> file(dir.create_read_write(kNewName, 0, nullptr));
        // The null answer below says it; the directory is cleared for its next call
        (void)dir.take_error();
        if (file) {
            written = o_file::write_all(*file, text_.data(), static_cast<uint32_t>(text_.size()));
            if (written) {
                file->flush();
                written = file->ok();
            }
        }
    }
    if (!written) {
        dir.remove_file(kNewName);
        // Clearing up after a failed write, which is answered by false
        (void)dir.take_error();
        return false;
    }
    if (hasAttributes)
        set_attributes(dir, name, 0);
    auto putBack = [&] {
        if (hasAttributes)
            set_attributes(dir, name, attributes);
    };
    dir.remove_file(kOldName);
    // There may be no old copy to remove; the rename below says whether the way is clear
    (void)dir.take_error();
    dir.rename(name, kOldName);
    if (dir.take_error()) {
        putBack();
        dir.remove_file(kNewName);
        // Clearing up after a failed rename, which is answered by false
        (void)dir.take_error();
        return false;
    }
    dir.rename(kNewName, name);
    if (dir.take_error()) {
        dir.rename(kOldName, name);
        // Clearing up after a failed rename, which is answered by false
        (void)dir.take_error();
        putBack();
        dir.remove_file(kNewName);
        // Clearing up after a failed rename, which is answered by false
        (void)dir.take_error();
        return false;
    }
    putBack();
    dir.remove_file(kOldName);
    // The new file is in place; an old copy left behind is only a leftover
    (void)dir.take_error();
    return true;
}

nt_boot_entry* bootini_parser_impl::default_entry() {
    std::string wanted;
    if (!get_value(kBootLoader, "default", wanted))
        return nullptr;
    wanted = lower(wanted);
    bootini_iterator_impl walk(*this);
    for (; walk.valid(); walk.next()) {
        std::unique_ptr<nt_boot_entry> entry(walk.current());
        if (entry && static_cast<bootini_entry_impl*>(entry.get())->key() == wanted)
            return entry.release();
    }
    return nullptr;
}

bool bootini_parser_impl::set_default(nt_boot_entry* entry) {
    if (entry == nullptr)
        return false;
    return set_value(kBootLoader, "default", entry->location_text(), true) > 0;
}

bool bootini_parser_impl::save_default(nt_boot_entry* entry) {
    (void)delete_key(kBootLoader, "quelmardefault", true);
    if (!copy_key_line(kBootLoader, "default", "quelmardefault"))
        return false;
    return set_default(entry);
}

bool bootini_parser_impl::restore_default() {
    std::string kept;
    if (!get_value(kBootLoader, "quelmardefault", kept))
        return false;
    size_t changed = delete_key(kBootLoader, "default", true);
    changed += rename_key(kBootLoader, "quelmardefault", "default", true);
    return changed > 0;
}

bool bootini_parser_impl::set_timeout(uint32_t seconds) {
    char digits[12] = {};
    size_t length = format_dec32(digits, seconds, 0);
    return set_value(kBootLoader, "timeout", std::string_view(digits, length), true) > 0;
}

bool bootini_parser_impl::save_timeout(uint32_t seconds) {
    (void)delete_key(kBootLoader, "quelmartimeout", true);
    if (!copy_key_line(kBootLoader, "timeout", "quelmartimeout"))
        return false;
    return set_timeout(seconds);
}

bool bootini_parser_impl::restore_timeout() {
    std::string kept;
    if (!get_value(kBootLoader, "quelmartimeout", kept))
        return false;
    size_t changed = delete_key(kBootLoader, "timeout", true);
    changed += rename_key(kBootLoader, "quelmartimeout", "timeout", true);
    return changed > 0;
}

nt_boot_iterator* bootini_parser_impl::entries() {
    return new bootini_iterator_impl(*this);
}

uint32_t bootini_parser_impl::loader_generation() {
    switch (ntldr_version(root_.get())) {
        case '3':
            return 1;
        case '4':
        case '5':
            return 2;
        default:
            return 3;
    }
}

nt_boot_parser* open_bootini_parser(rio_dir* root) {
    if (root == nullptr)
        return nullptr;
    std::unique_ptr<ri_file> file(root->open_file(kFileName));
    // The null answer below says it; the directory is cleared for its next call
    (void)root->take_error();
    if (!file)
        return nullptr;
    file.reset();
    return new bootini_parser_impl(root);
}

}  // namespace oss
