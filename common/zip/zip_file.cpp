/*
 * Loads the central directory of a zip archive into memory at construction and answers listing,
 * lookup and member opening from that buffer. The constructor scans back from the end of the file
 * for the end record and works out where the archive starts; a null directory_ afterwards marks an
 * archive that could not be read. An entry is addressed by its byte offset plus the number of
 * entries from it to the end, a pair that iterators and identifiers carry and that is checked
 * against the directory before use. Iterators point into the buffer and must not outlive the
 * archive object.
 */
#include "common/zip/zip_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/util/little_endian.h"
#include "common/zip/archive_read.h"
#include "common/zip/file_in_zip.h"
#include "common/zip/zip_format.h"

using zip_detail::read_result;
using zip_format::central_entry;
using zip_format::end_record;

namespace {

// Each tag is used at one place, so the tag of an error tells which check or step failed. A new
// failure path needs a value of its own.
constexpr uint64_t kScanTag = 0x7C3E1B0100000001ull;
constexpr uint64_t kScanReadTag = 0x7C3E1B0100000002ull;
constexpr uint64_t kScanMemoryTag = 0x7C3E1B0100000003ull;
constexpr uint64_t kEndReadTag = 0x7C3E1B0100000004ull;
constexpr uint64_t kEndTag = 0x7C3E1B0100000005ull;
constexpr uint64_t kDirectoryMemoryTag = 0x7C3E1B0100000006ull;
constexpr uint64_t kDirectoryReadTag = 0x7C3E1B0100000007ull;
constexpr uint64_t kListTag = 0x7C3E1B0100000008ull;
constexpr uint64_t kListMemoryTag = 0x7C3E1B0100000009ull;
constexpr uint64_t kOpenAtTag = 0x7C3E1B010000000Aull;
constexpr uint64_t kOpenByIdTag = 0x7C3E1B010000000Bull;
constexpr uint64_t kOpenMemoryTag = 0x7C3E1B010000000Cull;
constexpr uint64_t kDirTag = 0x7C3E1B010000000Dull;
constexpr uint64_t kDirMemoryTag = 0x7C3E1B010000000Eull;
constexpr uint64_t kFindByIdTag = 0x7C3E1B010000000Full;
constexpr uint64_t kIteratorTag = 0x7C3E1B0100000010ull;
constexpr uint64_t kIteratorEndTag = 0x7C3E1B0100000011ull;
constexpr uint64_t kSizeTag = 0x7C3E1B0100000012ull;
constexpr uint64_t kNoFileTag = 0x7C3E1B0100000013ull;
constexpr uint64_t kTooSmallTag = 0x7C3E1B0100000014ull;
constexpr uint64_t kEntryTag = 0x7C3E1B0100000015ull;
constexpr uint64_t kDirAtTag = 0x7C3E1B0100000016ull;
constexpr uint64_t kDirByIdTag = 0x7C3E1B0100000017ull;
constexpr uint64_t kSelfEntryTag = 0x7C3E1B0100000018ull;
constexpr uint64_t kCopyMemoryTag = 0x7C3E1B0100000019ull;
constexpr uint64_t kDirCopyMemoryTag = 0x7C3E1B010000001Aull;
constexpr uint64_t kFindByIdEntryTag = 0x7C3E1B010000001Bull;
constexpr uint64_t kFindByIdMemoryTag = 0x7C3E1B010000001Cull;

// The end record lies within the last 65535 bytes of the file.
constexpr int64_t kMaxScan = 65517;
constexpr uint32_t kChunk = 1024;

const central_entry* entry_at(const uint8_t* directory, uint32_t offset) {
    return reinterpret_cast<const central_entry*>(directory + offset);
}

char16_t fold_requested(char16_t c) {
    if (c >= u'a' && c <= u'z') {
        return static_cast<char16_t>(c - u'a' + u'A');
    }
    return c == u'\\' ? u'/' : c;
}

// Compares a requested name with an entry name; an entry name holding a backslash never
// matches.
bool names_match(const char16_t* requested, const UString& entry) {
    // The end of the entry name counts as a 0 unit, so both names must end together: hello against
    // hello.txt stops at index 5 with 0 against a full stop. The loop cannot run past the
    // terminator of requested, because there the units either differ or complete the match.
    for (size_t i = 0;; ++i) {
        const char16_t r = fold_requested(requested[i]);
        char16_t e = i < entry.size() ? entry[i] : 0;
        if (e == u'\\') {
            return false;
        }
        if (e >= u'a' && e <= u'z') {
            e = static_cast<char16_t>(e - u'a' + u'A');
        }
        if (r != e) {
            return false;
        }
        if (r == 0) {
            return true;
        }
    }
}

}  // namespace

namespace zip_detail {

bool entry_fits(const uint8_t* directory, uint32_t size, uint32_t offset) {
    // The order matters: offset > size is ruled out before the subtraction, which would wrap, and
    // the fixed part must fit before the signature and lengths are read from it. With size 100 and
    // offset 60, 40 bytes remain, fewer than the 46 of the fixed part, and the entry is refused.
    if (directory == nullptr || offset > size || size - offset < sizeof(central_entry)) {
        return false;
    }
    const central_entry* entry = entry_at(directory, offset);
    return entry->signature() == zip_format::kCentralSignature &&
           entry->total_length() <= size - offset;
}

}  // namespace zip_detail

// zip_file

zip_file::zip_file(ri_file* file) : file_(file) {
    locate();
}

zip_file::zip_file(const zip_file& other)
    : file_object(other),
      si_dir(other),
      file_(other.file_),
      base_(other.base_),
      entries_(other.entries_),
      directorySize_(other.directorySize_) {
    // A source without a directory gives a copy without one, which refuses to list or open in the
    // same way. With its own buffer the copy stays usable after the source is destroyed, as long
    // as the file lives.
    if (other.directory_ != nullptr) {
        directory_.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(directorySize_, 1)]);
        if (directory_ == nullptr) {
            set_error(kCopyMemoryTag, file_error::out_of_memory);
            return;
        }
        std::memcpy(directory_.get(), other.directory_.get(), directorySize_);
    }
}

zip_file::~zip_file() = default;

void zip_file::locate() {
    if (file_ == nullptr) {
        set_error(kNoFileTag, file_error::corrupted);
        return;
    }
    // An error left on the file by its opener is not this archive's.
    file_->clear_error();
    const int64_t fileSize = file_->size();
    if (file_->failed()) {
        set_error(Common::Error(kSizeTag, file_error::read).SetCause(file_->take_error()));
        return;
    }
    if (fileSize < 19) {
        set_error(kTooSmallTag, file_error::corrupted);
        return;
    }
    // The 18 bytes left out are the part of the end record behind its signature, so a signature
    // found in the window has a whole 22-byte record. The window starts at most 65517 bytes
    // earlier, and 65517 + 18 gives 65535. In a file of 100 bytes it runs from 1 to 82, and the
    // last position tried is 78; offset 0 lies outside it.
    const int64_t windowEnd = fileSize - 18;
    const int64_t windowStart = windowEnd - std::min<int64_t>(fileSize - 19, kMaxScan);
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunk]);
    if (chunk == nullptr) {
        set_error(kScanMemoryTag, file_error::out_of_memory);
        return;
    }
    // Backwards in chunks that overlap by 4 bytes, so that no signature is cut in two.
    int64_t found = -1;
    int64_t chunkEnd = windowEnd;
    // At least 4 bytes are left in each round, so length - 4 below cannot wrap. A full round moves
    // the end back by 1024 - 4 = 1020 bytes.
    while (found < 0 && chunkEnd - windowStart >= 4) {
        const int64_t chunkStart = std::max<int64_t>(windowStart, chunkEnd - kChunk);
        const auto length = static_cast<uint32_t>(chunkEnd - chunkStart);
        uint32_t got = 0;
        Common::Error cause;
        if (zip_detail::read_at(*file_, chunkStart, chunk.get(), length, got, &cause) !=
            read_result::complete) {
            set_error(Common::Error(kScanReadTag, file_error::read).SetCause(cause));
            return;
        }
        // Goes from high to low offsets, so the signature nearest the end of the file wins over
        // earlier look-alikes, for instance inside member data.
        for (int64_t p = length - 4; p >= 0; --p) {
            if (little_endian::GetLe32(chunk.get() + p) == zip_format::kEndSignature) {
                found = chunkStart + p;
                break;
            }
        }
        // Without this stop chunkEnd would become windowStart + 4, which still passes the loop
        // condition, and the same 4 bytes would be read again without end.
        if (chunkStart == windowStart) {
            break;
        }
        chunkEnd = chunkStart + 4;
    }
    if (found < 0) {
        set_error(kScanTag, file_error::corrupted);
        return;
    }
    end_record end{};
    uint32_t got = 0;
    Common::Error cause;
    if (zip_detail::read_at(*file_, found, end.Data(), sizeof(end.bytes), got, &cause) !=
        read_result::complete) {
        set_error(Common::Error(kEndReadTag, file_error::read).SetCause(cause));
        return;
    }
    // One-disk archives with at least one entry, whose directory ends before the end record.
    const int64_t directoryEnd =
        static_cast<int64_t>(end.directory_offset()) + end.directory_size();
    // The last condition also keeps base_ from going negative. A record refused here ends the
    // search; the scan does not go on to an earlier signature.
    if (end.entries_on_disk() != end.total_entries() || end.this_disk() != 0 ||
        end.directory_disk() != 0 || end.total_entries() == 0 || found < directoryEnd) {
        set_error(kEndTag, file_error::corrupted);
        return;
    }
    entries_ = end.total_entries();
    directorySize_ = end.directory_size();
    // The directory ends where the end record begins, so it really starts at found -
    // directorySize_, while directory_offset is where the archive says it starts. The difference
    // is the data in front: a record at 1500 with size 300 and offset 200 gives a base of 1500 -
    // 300 - 200 = 1000.
    base_ = found - directorySize_ - end.directory_offset();
    directory_.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(directorySize_, 1)]);
    if (directory_ == nullptr) {
        set_error(kDirectoryMemoryTag, file_error::out_of_memory);
        return;
    }
    const read_result result = zip_detail::read_at(*file_, found - directorySize_, directory_.get(),
                                                   directorySize_, got, &cause);
    if (result != read_result::complete) {
        // list and open_entry go by directory_ being null, so a partly filled buffer must not
        // stay.
        directory_.reset();
        set_error(Common::Error(kDirectoryReadTag, result == read_result::failed
                                                       ? file_error::read
                                                       : file_error::corrupted)
                      .SetCause(cause));
    }
}

file_in_zip* zip_file::open_entry(uint32_t offset, uint32_t remaining) {
    if (directory_ == nullptr || remaining == 0 || remaining > entries_ ||
        !zip_detail::entry_fits(directory_.get(), directorySize_, offset)) {
        set_error(kEntryTag, file_error::open);
        return nullptr;
    }
    auto* member = new (std::nothrow) file_in_zip(file_, base_, directory_.get() + offset);
    if (member == nullptr) {
        set_error(kOpenMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    // The member's error is taken over before the delete, so the caller finds the member's own
    // reason on the archive, such as not_supported for a compression method.
    if (member->failed()) {
        set_error(member->take_error());
        delete member;
        return nullptr;
    }
    clear_error();
    return member;
}

file_in_zip* zip_file::open_file(const char16_t* name, bool) {
    std::unique_ptr<i_dir::iterator> it(find(name));
    return it != nullptr ? open_file_at(it.get()) : nullptr;
}

file_in_zip* zip_file::open_file_at(i_dir::iterator* at, bool) {
    // The cast turns null and iterators of other directory types into the same refusal. A failed
    // iterator, such as one past its last entry, still holds an old offset, so its state is
    // checked as well.
    auto* it = dynamic_cast<zip_iterator*>(at);
    if (it == nullptr || it->failed()) {
        set_error(kOpenAtTag, file_error::open);
        return nullptr;
    }
    return open_entry(it->offset(), it->remaining());
}

file_in_zip* zip_file::open_file_by_id(const file_identifier* id, bool) {
    const auto* zid = dynamic_cast<const zip_identifier*>(id);
    if (zid == nullptr) {
        set_error(kOpenByIdTag, file_error::open);
        return nullptr;
    }
    return open_entry(zid->offset(), zid->remaining());
}

zip_file* zip_file::open_dir(const char16_t* name) {
    if (name == nullptr || name[0] != u'.' || name[1] != 0) {
        set_error(kDirTag, file_error::not_supported);
        return nullptr;
    }
    auto* copy = new (std::nothrow) zip_file(*this);
    if (copy == nullptr) {
        set_error(kDirMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    if (copy->last_error().GetCode() == file_error::out_of_memory) {
        delete copy;
        set_error(kDirCopyMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return copy;
}

i_dir* zip_file::open_dir_at(i_dir::iterator*) {
    set_error(kDirAtTag, file_error::not_supported);
    return nullptr;
}

i_dir* zip_file::open_dir_by_id(const file_identifier*) {
    set_error(kDirByIdTag, file_error::not_supported);
    return nullptr;
}

zip_file* zip_file::open_path_dir(const char16_t**) {
    return open_dir(u".");
}

i_dir::iterator* zip_file::list() {
    if (directory_ == nullptr) {
        set_error(kListTag, file_error::corrupted);
        return nullptr;
    }
    auto* it = new (std::nothrow) zip_iterator(directory_.get(), directorySize_, 0, entries_);
    if (it == nullptr) {
        set_error(kListMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return it;
}

i_dir::iterator* zip_file::find(const char16_t* name) {
    std::unique_ptr<i_dir::iterator> it(list());
    if (it == nullptr) {
        return nullptr;
    }
    const char16_t* requested = name != nullptr ? name : u"";
    // The walk ends: every step moves forward by at least one fixed entry and counts down.
    for (; it->ok(); it->next()) {
        const char16_t* entryName = it->name();
        if (entryName != nullptr && names_match(requested, UString(entryName))) {
            clear_error();
            return it.release();
        }
    }
    // Here end_of_file means that the name is not in the archive, and corrupted that the walk
    // broke off at a bad entry before the name was found.
    set_error(it->take_error());
    return nullptr;
}

i_dir::iterator* zip_file::find_by_id(const file_identifier* id) {
    const auto* zid = dynamic_cast<const zip_identifier*>(id);
    if (zid == nullptr) {
        set_error(kFindByIdTag, file_error::not_found);
        return nullptr;
    }
    if (directory_ == nullptr || zid->remaining() == 0 || zid->remaining() > entries_ ||
        !zip_detail::entry_fits(directory_.get(), directorySize_, zid->offset())) {
        set_error(kFindByIdEntryTag, file_error::corrupted);
        return nullptr;
    }
    auto* it = new (std::nothrow)
        zip_iterator(directory_.get(), directorySize_, zid->offset(), zid->remaining());
    if (it == nullptr) {
        set_error(kFindByIdMemoryTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return it;
}

i_dir::iterator* zip_file::self_entry() {
    set_error(kSelfEntryTag, file_error::not_supported);
    return nullptr;
}

int zip_file::relation(i_dir* other) {
    // A copy from open_dir gives 2 as well, although it reads the same file.
    return other == this ? 0 : 2;
}

int zip_file::compare_ids(const file_identifier* a, const file_identifier* b) {
    const auto* left = dynamic_cast<const zip_identifier*>(a);
    const auto* right = dynamic_cast<const zip_identifier*>(b);
    if (left == nullptr || right == nullptr) {
        return 1;
    }
    return left->offset() == right->offset() && left->remaining() == right->remaining() ? 0 : 1;
}

// zip_iterator

zip_iterator::zip_iterator(const uint8_t* directory, uint32_t size, uint32_t offset,
                           uint32_t remaining)
    : directory_(directory), size_(size), offset_(offset), remaining_(remaining) {
    settle();
}

void zip_iterator::settle() {
    name_.clear();
    // Construction and each step end with this check, so an iterator that is ok() stands on an
    // entry lying wholly inside the directory. next, size and allocated_size read the entry on the
    // strength of that.
    if (remaining_ == 0 || !zip_detail::entry_fits(directory_, size_, offset_)) {
        set_error(kIteratorTag, file_error::corrupted);
        return;
    }
    const central_entry* entry = entry_at(directory_, offset_);
    const uint8_t* name = entry->name();
    name_.reserve(entry->name_length());
    for (uint16_t i = 0; i < entry->name_length(); ++i) {
        name_.push_back(static_cast<char16_t>(name[i]));
    }
}

void zip_iterator::next() {
    if (failed()) {
        return;
    }
    if (remaining_ <= 1) {
        set_error(kIteratorEndTag, file_error::end_of_file);
        return;
    }
    // settle has proved that this length fits in the bytes left, so the sum is at most size_ and
    // cannot wrap. If the end record promised more entries than exist, offset_ now equals size_
    // and settle records corrupted, not end_of_file.
    offset_ += entry_at(directory_, offset_)->total_length();
    --remaining_;
    settle();
}

file_identifier* zip_iterator::identifier() {
    return ok() ? new (std::nothrow) zip_identifier(offset_, remaining_) : nullptr;
}

const char16_t* zip_iterator::name() {
    return ok() ? name_.c_str() : nullptr;
}

int64_t zip_iterator::size() {
    // A failed iterator also gives 0, so ok() is needed to recognise an empty member.
    return ok() ? entry_at(directory_, offset_)->uncompressed_size() : 0;
}

int64_t zip_iterator::allocated_size() {
    return ok() ? entry_at(directory_, offset_)->compressed_size() : 0;
}

file_identifier* zip_identifier::clone() const {
    return new (std::nothrow) zip_identifier(offset_, remaining_);
}
