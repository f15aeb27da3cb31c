/*
 * Serves a directory tree from memory, for code that works through the directory and file
 * interfaces. The store is one flat, ordered map from full backslash-separated names to shared
 * byte strings; a directory has no record and exists as long as some file name begins with its
 * path. Each memory_dir is a prefix on that store, so a change made through one is seen through
 * the others. Opened files share the bytes with the store and keep a position of their own.
 * Failures are reported by setting the object's error and, where a pointer is returned, by null.
 */
#include "products/oss/testing/memory_dir.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "file/driver_requests.h"

#include "common/file/file_type.h"

namespace oss_testing {

namespace {

constexpr uint64_t kSite = 0x6F73737400000001ull;

// A random-access file over bytes shared with its directory.
class memory_rio_file : public rio_file {
public:
    // Shared ownership keeps the bytes and the store alive for an open file, even after its name
    // is removed or the directory object is gone.
    memory_rio_file(std::shared_ptr<memory_store> store, std::shared_ptr<std::string> bytes,
                    std::optional<uint64_t> firstSector = std::nullopt)
        : store_(std::move(store)), bytes_(std::move(bytes)), firstSector_(firstSector) {}

    void control(void* request) override {
        // The request's kind is not known yet at the cast. Its tag, compared with that of a
        // default gsec_request, decides; other requests, and files without a first sector, go to
        // the base class.
        auto* sector = static_cast<gsec_request*>(request);
        if (!firstSector_ || sector->tag != gsec_request().tag) {
            rio_file::control(request);
            return;
        }
        // Treats the file as one unbroken run of 512-byte sectors. With first sector 100,
        // positions 1024 to 1535 all give 102.
        sector->sector = *firstSector_ + static_cast<uint64_t>(position_) / 512;
        sector->flag = 0;
    }

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override {
        bytesRead = 0;
        // Reading at or past the end is no error; the caller sees it by the count of 0. The test
        // also keeps the subtraction below from wrapping.
        if (failed() || position_ >= static_cast<int64_t>(bytes_->size()))
            return;
        // Near the end the read is short: 10 bytes in the file, position 6 and length 8 give 4.
        size_t count = std::min<size_t>(length, bytes_->size() - static_cast<size_t>(position_));
        std::memcpy(buffer, bytes_->data() + position_, count);
        position_ += static_cast<int64_t>(count);
        bytesRead = static_cast<uint32_t>(count);
    }
    void write(const void* buffer, uint32_t length, uint32_t& bytesWritten) override {
        bytesWritten = 0;
        if (failed())
            return;
        // The counter belongs to the store, so writes to all its files count together. With the
        // counter at 0 and fail_write at 3, two writes pass and the third fails without changing
        // the bytes. Writes refused by the test above are not counted.
        if (++store_->writes == store_->fail_write) {
            set_error(kSite, file_error::write);
            return;
        }
        auto end = static_cast<size_t>(position_) + length;
        // Writing behind the end fills the gap with zeros: size 4, position 10 and length 2 give
        // size 12 with bytes 4 to 9 zero. The resize must come before data() is taken, as it may
        // move the bytes.
        if (end > bytes_->size())
            bytes_->resize(end, '\0');
        std::memcpy(bytes_->data() + position_, buffer, length);
        position_ = static_cast<int64_t>(end);
        bytesWritten = length;
    }
    int64_t seek(int64_t position) override { return move_to(position); }
    int64_t seek_relative(int64_t delta) override { return move_to(position_ + delta); }
    int64_t seek_from_end(int64_t delta) override {
        return move_to(static_cast<int64_t>(bytes_->size()) + delta);
    }
    // Also lengthens a file, with zeros. The position is left alone, so it may lie past the new
    // end, where a read gives 0 bytes.
    void truncate(int64_t length) override {
        if (length < 0) {
            set_error(kSite, file_error::write);
            return;
        }
        bytes_->resize(static_cast<size_t>(length), '\0');
    }

private:
    // All three seeks end here. A position past the end is allowed; a negative one sets the error,
    // returns -1 and leaves the position as it was.
    int64_t move_to(int64_t position) {
        if (position < 0) {
            set_error(kSite, file_error::seek);
            return -1;
        }
        position_ = position;
        return position_;
    }

    std::shared_ptr<memory_store> store_;
    std::shared_ptr<std::string> bytes_;
    std::optional<uint64_t> firstSector_;
    int64_t position_ = 0;
};

// The one entry find() answers: a file with its size, or a directory (a name some file lies
// below).
class memory_entry : public i_dir::iterator {
public:
    memory_entry(UString name, int64_t size, bool directory)
        : name_(std::move(name)), size_(size), directory_(directory) {}
    // There is just one entry, so the first step already reaches the end.
    void next() override { set_error(kSite, file_error::end_of_file); }
    file_identifier* identifier() override { return nullptr; }
    const char16_t* name() override { return name_.c_str(); }
    int64_t size() override { return directory_ ? 0 : size_; }
    uint32_t type() override { return directory_ ? file_type_directory : file_type_regular; }

private:
    UString name_;
    int64_t size_;
    bool directory_;
};

}  // namespace

// Takes the full name in the store, without this directory's prefix. A new string replaces the old
// one, so files opened earlier keep the former bytes.
void memory_dir::put(const UString& name, std::string bytes) {
    store_->files[name] = std::make_shared<std::string>(std::move(bytes));
}

// Returns a copy; a missing file and an empty one both give an empty string.
std::string memory_dir::get(const UString& name) const {
    auto it = store_->files.find(name);
    return it == store_->files.end() ? std::string() : *it->second;
}

rio_file* memory_dir::open_existing(const char16_t* name) {
    // The null test comes first because a null name cannot be joined to the prefix.
    auto it = name == nullptr ? store_->files.end() : store_->files.find(prefix_ + name);
    if (it == store_->files.end()) {
        set_error(kSite, file_error::open);
        return nullptr;
    }
    auto sector = store_->first_sector.find(it->first);
    return new memory_rio_file(store_, it->second,
                               sector != store_->first_sector.end()
                                   ? std::optional<uint64_t>(sector->second)
                                   : std::nullopt);
}

// The flag is ignored here and in the next two methods: each hands out the same kind of read-write
// file, and a missing name is an error.
ri_file* memory_dir::open_file(const char16_t* name, bool) {
    return open_existing(name);
}
rio_file* memory_dir::open_read_write(const char16_t* name, bool) {
    return open_existing(name);
}
ro_file* memory_dir::open_for_write(const char16_t* name, bool) {
    return open_existing(name);
}

rio_file* memory_dir::create_read_write(const char16_t* name, uint32_t,
                                        const file_create_attributes*) {
    if (name == nullptr) {
        set_error(kSite, file_error::open);
        return nullptr;
    }
    // An existing file is replaced by an empty one. No parent directory is needed, since the name
    // alone brings it into being.
    put(prefix_ + name, std::string());
    return open_existing(name);
}

rio_dir* memory_dir::open_dir(const char16_t* name) {
    if (name != nullptr && name[0] == u'.' && name[1] == 0)
        return new memory_dir(store_, prefix_);
    if (name == nullptr || name[0] == 0) {
        set_error(kSite, file_error::open);
        return nullptr;
    }
    return subdirectory(name);
}

// Turns a path into a prefix and checks that some file lies below it: "B/C" under the prefix "A\"
// becomes "A\B\C\".
memory_dir* memory_dir::subdirectory(UString path) {
    std::replace(path.begin(), path.end(), u'/', u'\\');
    // A leading backslash starts at the root of the store.
    UString full = !path.empty() && path[0] == u'\\' ? path.substr(1) : prefix_ + path;
    // A lone backslash names the root, which exists even when the store has no files.
    if (full.empty())
        return new memory_dir(store_);
    // The closing backslash keeps "Win" from matching a file below "Windows".
    if (full.back() != u'\\')
        full.push_back(u'\\');
    // In an ordered map the names that begin with the prefix stand together, starting at the first
    // one not below it, so one comparison settles it.
    auto it = store_->files.lower_bound(full);
    if (it == store_->files.end() || it->first.compare(0, full.size(), full) != 0) {
        set_error(kSite, file_error::open);
        return nullptr;
    }
    return new memory_dir(store_, full);
}

// A name that is not there is passed over without an error.
void memory_dir::remove_file(const char16_t* name) {
    store_->files.erase(prefix_ + name);
}

void memory_dir::rename(const char16_t* oldName, const char16_t* newName) {
    auto it = store_->files.find(prefix_ + oldName);
    if (it == store_->files.end()) {
        set_error(kSite, file_error::rename);
        return;
    }
    // The bytes are shared, not copied, and a file already under the new name is replaced. Adding
    // to the map leaves the iterator valid for the erase.
    store_->files[prefix_ + newName] = it->second;
    store_->files.erase(it);
}

// What the hive code never asks of a directory.
ri_file* memory_dir::open_file_at(iterator*, bool) {
    set_unsupported(kSite);
    return nullptr;
}
ri_file* memory_dir::open_file_by_id(const file_identifier*, bool) {
    set_unsupported(kSite);
    return nullptr;
}
rio_dir* memory_dir::open_dir_at(iterator*) {
    set_unsupported(kSite);
    return nullptr;
}
rio_dir* memory_dir::open_dir_by_id(const file_identifier*) {
    set_unsupported(kSite);
    return nullptr;
}
rio_dir* memory_dir::open_path_dir(const char16_t** path) {
    if (path == nullptr || *path == nullptr) {
        set_error(kSite, file_error::open);
        return nullptr;
    }
    const char16_t* last = nullptr;
    for (const char16_t* c = *path; *c != 0; ++c)
        if (*c == u'\\' || *c == u'/')
            last = c;
    if (last == nullptr)
        return new memory_dir(store_, prefix_);
    // Opens all that stands before the last separator and moves the caller's pointer to the rest:
    // "A\B\c.dat" opens A\B and leaves "c.dat". The pointer moves only on success; without a
    // separator it stays and this directory is returned as a new object.
    memory_dir* dir = subdirectory(UString(*path, last));
    if (dir != nullptr)
        *path = last + 1;
    return dir;
}
i_dir::iterator* memory_dir::list() {
    set_unsupported(kSite);
    return nullptr;
}
i_dir::iterator* memory_dir::find(const char16_t* name) {
    if (name == nullptr || *name == 0) {
        set_error(kSite, file_error::not_found);
        return nullptr;
    }
    // A file of that exact name wins over a directory. The entry carries the name as it was asked
    // for, not the full one.
    const UString full = prefix_ + name;
    if (auto it = store_->files.find(full); it != store_->files.end())
        return new memory_entry(name, static_cast<int64_t>(it->second->size()), false);
    // A directory: the first name after full + "\\" in the store's order starts with it.
    const UString below = full + u"\\";
    if (auto it = store_->files.lower_bound(below);
        it != store_->files.end() && it->first.compare(0, below.size(), below) == 0)
        return new memory_entry(name, 0, true);
    set_error(kSite, file_error::not_found);
    return nullptr;
}
i_dir::iterator* memory_dir::find_by_id(const file_identifier*) {
    set_unsupported(kSite);
    return nullptr;
}
i_dir::iterator* memory_dir::self_entry() {
    set_unsupported(kSite);
    return nullptr;
}
// Compares the objects, not the paths: two memory_dir objects on the same prefix give 2.
int memory_dir::relation(i_dir* other) {
    return other == this ? 0 : 2;
}
// Compares addresses only. The entries made here have null identifiers, so two of those count as
// equal.
int memory_dir::compare_ids(const file_identifier* a, const file_identifier* b) {
    return a == b ? 0 : 1;
}
ro_file* memory_dir::open_for_write_at(iterator*, bool) {
    set_unsupported(kSite);
    return nullptr;
}
ro_file* memory_dir::open_for_write_by_id(const file_identifier*, bool) {
    set_unsupported(kSite);
    return nullptr;
}
rio_file* memory_dir::open_read_write_at(iterator*, bool) {
    set_unsupported(kSite);
    return nullptr;
}
rio_file* memory_dir::open_read_write_by_id(const file_identifier*, bool) {
    set_unsupported(kSite);
    return nullptr;
}
// Directories have no record to create or remove; they come and go with the files below them.
void memory_dir::make_dir(const char16_t*, uint32_t) {
    set_unsupported(kSite);
}
void memory_dir::remove_dir(const char16_t*) {
    set_unsupported(kSite);
}

}  // namespace oss_testing
