/*
 * Gives access to the cells of one registry hive file and holds changes in memory until a flush.
 * After open has checked the base block, effectiveLength_ divides the later accesses: a range that
 * ends at or below it is served from changed pages or the file, and one that ends beyond it must
 * lie in a single in-memory bin. Cells are named by their offset from the first bin, so
 * kBaseBlockSize is added to reach a file offset. New cells are cut from the last in-memory bin,
 * and a further bin is appended when that one is full. The flush has to be called before the
 * object goes, and it works once.
 */
#include "products/oss/registry/reg_hive.h"

#include <algorithm>
#include <cstring>

#include "products/oss/registry/hive_format.h"

namespace oss {

using namespace hive;

namespace {

// Site tags of the refusals ("regh" and the step).
constexpr uint64_t site(uint32_t step) {
    return (0x7265676800000000ull | step);
}

// Returns nullptr_t so that open can refuse in a single return statement, which converts to the
// null unique_ptr.
std::nullptr_t refuse(Common::Error* why, uint32_t step, uint32_t code, const char* text) {
    if (why != nullptr)
        *why = Common::Error(site(step), code, text);
    return nullptr;
}

// Prefers the error the directory reported, and falls back to the step's own text when that error
// carries code 0.
std::nullptr_t refuse(Common::Error* why, const Common::Error& cause, uint32_t step,
                      const char* text) {
    if (why != nullptr)
        *why = cause.GetCode() != 0 ? cause : Common::Error(site(step), file_error::open, text);
    return nullptr;
}

}  // namespace

std::unique_ptr<reg_hive> reg_hive::open(rio_dir* dir, const char16_t* name, bool readOnly,
                                         Common::Error* why) {
    if (dir == nullptr || name == nullptr)
        return refuse(why, 1, file_error::open, "no hive directory or name");
    // The constructor is private, so make_unique cannot reach it and the object is built with new.
    std::unique_ptr<reg_hive> h(new reg_hive());
    h->readOnly_ = readOnly;
    // Both opens let the other kind share the file: a store that detection reads stays open
    // while an edit opens it for writing, on drivers that refuse a second open otherwise.
    if (readOnly) {
        // The hive keeps a directory object of its own and opens the file from that one, not from
        // the caller's.
        h->dir_.reset(dir->open_dir(u"."));
        if (!h->dir_)
            return refuse(why, dir->take_error(), 2, "the hive's directory cannot be opened");
        h->file_.reset(h->dir_->open_file(name, true));
    } else {
        h->dir_.reset(dir->reopen());
        if (!h->dir_)
            return refuse(why, dir->take_error(), 2, "the hive's directory cannot be opened");
        // writable_ and file_ are the same object: file_ owns it and writable_ is a plain pointer
        // for the writing calls. On a read-only hive writable_ stays null, which write_file and
        // flush test.
        h->writable_ = h->dir_->open_read_write(name, true);
        h->file_.reset(h->writable_);
    }
    // The null answer below says it; the directory is cleared for its next call
    (void)dir->take_error();
    if (!h->file_)
        return refuse(why, h->dir_->take_error(), 3, "the hive file cannot be opened");

    ri_file& file = *h->file_;
    int64_t length = file.size();
    // A size that cannot be read is refused below as a wrong length
    (void)file.take_error();
    // The low 32 bits are enough for the remainder, because 4096 divides 2^32. A negative length
    // fails the first comparison, so the cast never sees one.
    if (length < static_cast<int64_t>(kBaseBlockSize) ||
        (static_cast<uint32_t>(length) % kPageSize) != 0)
        return refuse(why, 4, file_error::corrupted, "hive length is not a multiple of 4096");
    uint8_t block[kBaseBlockSize];
    if (!h->read_file(0, block, kBaseBlockSize))
        return refuse(why, 5, file_error::read, "hive base block cannot be read");
    // The checksum comes before the other fields, so the refusals below speak of a block that is
    // intact but not acceptable.
    if (Get<uint32_t>(block, base::kChecksum) != base::Checksum(block))
        return refuse(why, 6, file_error::corrupted, "hive base block checksum does not match");
    if (!HasTag(block, base::kSignature, "regf", 4) || Get<uint32_t>(block, base::kMajor) != 1)
        return refuse(why, 7, file_error::corrupted, "not a hive of major version 1");
    uint32_t minor = Get<uint32_t>(block, base::kMinor);
    // Minor versions 1 to 5 pass.
    if (minor == 0 || minor >= 6 || Get<uint32_t>(block, base::kFormat) != 1)
        return refuse(why, 8, file_error::corrupted, "hive minor version or format not known");
    if (Get<uint32_t>(block, base::kPrimarySequence) !=
        Get<uint32_t>(block, base::kSecondarySequence))
        return refuse(why, 9, file_error::corrupted,
                      "hive sequence numbers differ: its last write did not finish");
    // The bins the base block counts must lie in the file; a shorter file is a cut-off hive.
    uint32_t binsLength = Get<uint32_t>(block, base::kBinsLength);
    // The sum is made in 64 bits so that a huge bins length cannot wrap. With a file of 12288
    // bytes a bins length of 8192 passes (8192 + 4096 = 12288), while 12288 is refused. A file
    // longer than the sum is accepted, and the bytes behind the bins are not read as cells.
    if (binsLength == 0 || binsLength % kPageSize != 0 ||
        static_cast<uint64_t>(binsLength) + kBaseBlockSize > static_cast<uint64_t>(length))
        return refuse(why, 10, file_error::corrupted, "hive bins length does not fit the file");
    h->minor_ = minor;
    h->root_ = Get<uint32_t>(block, base::kRootCell);
    // Cell offsets count from the first bin, whose header stands at offset 0, so 0 can never be a
    // cell.
    if (h->root_ == 0 || h->root_ >= binsLength)
        return refuse(why, 11, file_error::corrupted, "hive root key offset out of its bins");
    // Both lengths start equal. openedLength_ keeps this value and tells flush which bins lie in
    // the old part of the file; effectiveLength_ drops by one page if the tail bin is taken back.
    h->openedLength_ = static_cast<uint64_t>(binsLength) + kBaseBlockSize;
    h->effectiveLength_ = h->openedLength_;
    return h;
}

// Destruction writes nothing: changes that were not flushed are dropped with pages_ and bins_.
// file_ is declared after dir_, so the file closes before its directory.
reg_hive::~reg_hive() = default;

// The last bin is also the furthest one, because add_bin places each new bin right behind the one
// before it.
uint64_t reg_hive::end() const {
    if (bins_.empty())
        return effectiveLength_;
    const memory_bin& last = bins_.back();
    return static_cast<uint64_t>(last.offset) + kBaseBlockSize + last.image.size();
}

bool reg_hive::read_file(uint64_t fileOffset, uint8_t* buffer, uint32_t length) {
    file_->seek(static_cast<int64_t>(fileOffset));
    bool ok = file_->ok() && i_file::read_all(*file_, buffer, length);
    // The false answer says it; the file is cleared for its next transfer
    (void)file_->take_error();
    return ok;
}

namespace {
constexpr uint64_t kReadAheadBlock = 64 * 1024;
constexpr size_t kReadAheadBlocks = 64;
}  // namespace

// Copies the range piece by piece out of cached blocks, loading those that are absent. A read of
// 1000 bytes at 65000 takes 536 bytes from block 0 and 464 from block 1. Ranges past openedLength_
// are refused, since no block reaches beyond it.
bool reg_hive::read_ahead(uint64_t fileOffset, uint8_t* buffer, uint32_t length) {
    uint64_t at = fileOffset;
    uint64_t endAt = fileOffset + length;
    if (endAt > openedLength_)
        return false;
    while (at < endAt) {
        uint64_t number = at / kReadAheadBlock;
        uint64_t start = number * kReadAheadBlock;
        auto it = readAhead_.find(number);
        if (it == readAhead_.end()) {
            // A full cache is emptied as a whole, which caps it at 64 blocks of 64 KiB, or 4 MiB.
            // The iterator is set again by the emplace below, so clearing does not leave it
            // dangling.
            if (readAhead_.size() >= kReadAheadBlocks)
                readAhead_.clear();
            // The last block is cut at openedLength_, so the read never asks for bytes behind the
            // bins.
            std::vector<uint8_t> block(std::min(kReadAheadBlock, openedLength_ - start));
            if (!read_file(start, block.data(), static_cast<uint32_t>(block.size())))
                return false;
            it = readAhead_.emplace(number, std::move(block)).first;
        }
        uint64_t pieceEnd = std::min(endAt, start + it->second.size());
        std::memcpy(buffer + (at - fileOffset), it->second.data() + (at - start), pieceEnd - at);
        at = pieceEnd;
    }
    return true;
}

bool reg_hive::write_file(uint64_t fileOffset, const uint8_t* buffer, uint32_t length) {
    if (writable_ == nullptr)
        return false;
    writable_->seek(static_cast<int64_t>(fileOffset));
    bool ok = writable_->ok() && o_file::write_all(*writable_, buffer, length);
    // The false answer says it; the file is cleared for its next transfer
    (void)writable_->take_error();
    return ok;
}

// The whole range must lie within one bin. A range that crosses from one bin into the next, or
// from the file's part into a bin, finds none, and the read or write fails.
reg_hive::memory_bin* reg_hive::bin_holding(uint64_t fileOffset, uint32_t length) {
    for (memory_bin& b : bins_) {
        uint64_t start = static_cast<uint64_t>(b.offset) + kBaseBlockSize;
        if (fileOffset >= start && fileOffset + length <= start + b.image.size())
            return &b;
    }
    return nullptr;
}

bool reg_hive::read(uint64_t fileOffset, void* buffer, uint32_t length) {
    if (length == 0)
        return true;
    // Bounding the offset first keeps the 64-bit sum below from wrapping.
    if (fileOffset > kLargestOffset)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t endAt = fileOffset + length;
    if (endAt > effectiveLength_) {
        memory_bin* b = bin_holding(fileOffset, length);
        if (b == nullptr)
            return false;
        std::memcpy(out, b->image.data() + (fileOffset - b->offset - kBaseBlockSize), length);
        return true;
    }
    // With no rewritten pages the cached file is the whole truth, and the lookup per page is
    // spared.
    if (pages_.empty())
        return read_ahead(fileOffset, out, length);
    // Page by page: a rewritten page from memory, runs of the others from the file.
    uint64_t at = fileOffset;
    // Reading 0x1F00 to 0x4100 with only page 0x2000 rewritten takes three pieces: 0x1F00 to
    // 0x2000 from the file, 0x2000 to 0x3000 from memory, and 0x3000 to 0x4100 from the file in
    // one run.
    while (at < endAt) {
        uint64_t page = at / kPageSize * kPageSize;
        uint64_t pieceEnd = std::min(endAt, page + kPageSize);
        auto it = pages_.find(page);
        if (it != pages_.end()) {
            std::memcpy(out + (at - fileOffset), it->second.data() + (at - page), pieceEnd - at);
        } else {
            // Extend the run over the following pages that were not rewritten.
            while (pieceEnd < endAt && pages_.count(pieceEnd / kPageSize * kPageSize) == 0)
                pieceEnd = std::min(endAt, pieceEnd + kPageSize);
            if (!read_ahead(at, out + (at - fileOffset), static_cast<uint32_t>(pieceEnd - at)))
                return false;
        }
        at = pieceEnd;
    }
    return true;
}

bool reg_hive::write(uint64_t fileOffset, const void* buffer, uint32_t length) {
    if (length == 0)
        return true;
    if (fileOffset > kLargestOffset)
        return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint64_t endAt = fileOffset + length;
    if (endAt > effectiveLength_) {
        memory_bin* b = bin_holding(fileOffset, length);
        if (b == nullptr)
            return false;
        std::memcpy(b->image.data() + (fileOffset - b->offset - kBaseBlockSize), in, length);
        return true;
    }
    // An existing record: the changed page is kept in memory until the flush.
    uint64_t at = fileOffset;
    while (at < endAt) {
        uint64_t page = at / kPageSize * kPageSize;
        uint64_t pieceEnd = std::min(endAt, page + kPageSize);
        auto it = pages_.find(page);
        if (it == pages_.end()) {
            // The first change to a page loads all of it, because flush writes whole pages and the
            // bytes around the change must survive.
            std::vector<uint8_t> image(kPageSize);
            if (!read_file(page, image.data(), kPageSize))
                return false;
            it = pages_.emplace(page, std::move(image)).first;
        }
        std::memcpy(it->second.data() + (at - page), in + (at - fileOffset), pieceEnd - at);
        at = pieceEnd;
    }
    return true;
}

bool reg_hive::cell_capacity(uint32_t cell, uint32_t& capacity) {
    capacity = 0;
    if (cell >= kLargestOffset)
        return false;
    uint8_t word[4];
    uint64_t at = static_cast<uint64_t>(cell) + kBaseBlockSize;
    if (!read(at, word, 4))
        return false;
    auto size = static_cast<int32_t>(Get<uint32_t>(word, 0));
    // A negative size marks a cell in use and a positive one a free cell. INT32_MIN is refused
    // because it cannot be negated. A size word of -32 gives 32 bytes used and a capacity of 28.
    if (size >= 0 || size == INT32_MIN)
        return false;
    auto used = static_cast<uint32_t>(-size);
    if (used < 8 || used % 8 != 0 || at + used > end())
        return false;
    capacity = used - 4;
    return true;
}

bool reg_hive::read_record(uint32_t cell, uint32_t length, std::vector<uint8_t>& out) {
    uint32_t capacity = 0;
    if (!cell_capacity(cell, capacity) || length > capacity)
        return false;
    out.resize(length);
    return read(static_cast<uint64_t>(cell) + kRecordBias, out.data(), length);
}

// The length is not compared with the cell's capacity here, so the caller must already know that
// the record fits.
bool reg_hive::write_record(uint32_t cell, const uint8_t* record, uint32_t length) {
    if (cell >= kLargestOffset)
        return false;
    return write(static_cast<uint64_t>(cell) + kRecordBias, record, length);
}

bool reg_hive::add_bin(uint32_t size) {
    uint32_t offset = 0;
    if (!bins_.empty()) {
        offset = bins_.back().offset + static_cast<uint32_t>(bins_.back().image.size());
    } else {
        // The first new bin starts where the file's cells end, counted from the first bin and not
        // from the start of the file.
        offset = static_cast<uint32_t>(effectiveLength_ - kBaseBlockSize);
    }
    if (static_cast<uint64_t>(offset) + size + kBaseBlockSize > kLargestOffset)
        return false;
    memory_bin b;
    b.offset = offset;
    b.image.assign(size, 0xFF);
    uint8_t* p = b.image.data();
    std::memcpy(p + bin::kSignature, "hbin", 4);
    Put<uint32_t>(p, bin::kOffset, offset);
    Put<uint32_t>(p, bin::kSize, size);
    Put<uint64_t>(p, bin::kUnknown, ~0ull);
    Put<uint32_t>(p, bin::kNextFree, kBinHeaderSize);
    std::memcpy(p + bin::kTag, "smba", 4);
    Put<uint32_t>(p, bin::kSizeAgain, size);
    // Everything behind the header starts as one free cell, hence the positive size.
    Put<uint32_t>(p, kBinHeaderSize, size - kBinHeaderSize);
    bins_.push_back(std::move(b));
    nextFree_ = kBinHeaderSize;
    return true;
}

// A bin this program appended in an earlier run is filled further: the file's last page, when
// it is one of those bins and its free space begins where its header says.
bool reg_hive::take_back_tail_bin() {
    // Set before any check, so the tail is examined at most once, whatever the outcome.
    tailTried_ = true;
    if (effectiveLength_ < kBaseBlockSize + kPageSize)
        return false;
    uint64_t at = effectiveLength_ - kPageSize;
    std::vector<uint8_t> image(kPageSize);
    // Goes through read and not read_file, so a tail page already rewritten in pages_ is taken
    // with its changes.
    if (!read(at, image.data(), kPageSize))
        return false;
    const uint8_t* p = image.data();
    if (!HasTag(p, bin::kSignature, "hbin", 4) || !HasTag(p, bin::kTag, "smba", 4))
        return false;
    // One page at its own place: its image stands for nothing else.
    uint32_t offset = Get<uint32_t>(p, bin::kOffset);
    if (Get<uint32_t>(p, bin::kSize) != kPageSize ||
        at != static_cast<uint64_t>(offset) + kBaseBlockSize)
        return false;
    uint32_t position = Get<uint32_t>(p, bin::kNextFree);
    auto filled = [&](uint32_t cellAt) { return Get<uint32_t>(p, cellAt + 4) == kNone; };
    // Steps over cells in use until it meets the free one. Each step is a positive multiple of 8,
    // so the position always grows and the fill limit ends the walk.
    while (true) {
        if (position < kBinHeaderSize || position > kBinFillLimit || !filled(position))
            return false;
        auto size = static_cast<int32_t>(Get<uint32_t>(p, position));
        if (size > 0)
            break;
        if (size == 0 || size == INT32_MIN || -size % 8 != 0)
            return false;
        position += static_cast<uint32_t>(-size);
    }
    memory_bin b;
    b.offset = offset;
    b.image = std::move(image);
    bins_.push_back(std::move(b));
    nextFree_ = position;
    tailTaken_ = true;
    // From here on the page belongs to the bin: reads and writes of it go to the image in bins_,
    // and no longer to pages_ or the file.
    effectiveLength_ -= kPageSize;
    return true;
}

uint32_t reg_hive::allocate(uint32_t n) {
    if (n > kLargestOffset / 2)
        return 0;
    // Adds the 4 bytes of the size word and rounds up to a multiple of 8: n = 4 gives 8, n = 5
    // gives 16, n = 20 gives 24.
    uint32_t cellSize = (n + 11) & ~7u;
    if (bins_.empty() || n + nextFree_ + 4 > kBinFillLimit) {
        // The header, the cell and the size word of the free cell behind it must fit.
        uint32_t binSize = (kBinHeaderSize + cellSize + 4 + kPageSize - 1) / kPageSize * kPageSize;
        bool taken = false;
        if (bins_.empty() && !tailTried_ && binSize == kPageSize)
            taken = take_back_tail_bin();
        // A bin taken back may still be too full for this cell. It stays in bins_, and the new bin
        // is placed behind it.
        if (taken && n + nextFree_ + 4 > kBinFillLimit)
            taken = false;
        if (!taken && !add_bin(binSize))
            return 0;
    }
    memory_bin& b = bins_.back();
    uint8_t* p = b.image.data();
    // The free cell's size word is written right after the new cell, so its 4 bytes must fit in
    // the image too.
    if (static_cast<uint64_t>(nextFree_) + cellSize + 4 > b.image.size())
        return 0;
    Put<uint32_t>(p, nextFree_, static_cast<uint32_t>(-static_cast<int32_t>(cellSize)));
    // The result is never 0, since nextFree_ starts behind the bin header; that leaves 0 free to
    // mean failure.
    uint32_t cell = b.offset + nextFree_;
    nextFree_ += cellSize;
    Put<uint32_t>(p, nextFree_, static_cast<uint32_t>(b.image.size()) - nextFree_);
    Put<uint32_t>(p, bin::kNextFree, nextFree_);
    return cell;
}

bool reg_hive::free_cell(uint32_t cell) {
    uint8_t word[4];
    uint64_t at = static_cast<uint64_t>(cell) + kBaseBlockSize;
    if (cell >= kLargestOffset || !read(at, word, 4))
        return false;
    auto size = static_cast<int32_t>(Get<uint32_t>(word, 0));
    if (size >= 0 || size == INT32_MIN)
        return false;
    // Only the sign of the size changes. Neighbouring free cells are not joined, and allocate does
    // not hand the room out again, as it cuts cells only at nextFree_.
    Put<uint32_t>(word, 0, static_cast<uint32_t>(-size));
    return write(at, word, 4);
}

// Works on the block as it stands in the file, so the second call builds on the first. A hive
// opened with sequence numbers 7 and 7 goes to 8 and 7 with (1, false), then to 8 and 8 with (0,
// true).
bool reg_hive::write_base_block(uint32_t primaryRaise, bool finished) {
    uint8_t block[kBaseBlockSize];
    if (!read_file(0, block, kBaseBlockSize))
        return false;
    uint32_t sequence = Get<uint32_t>(block, base::kPrimarySequence) + primaryRaise;
    Put<uint32_t>(block, base::kPrimarySequence, sequence);
    if (finished) {
        Put<uint32_t>(block, base::kSecondarySequence, sequence);
        Put<uint32_t>(block, base::kBinsLength, static_cast<uint32_t>(end() - kBaseBlockSize));
        uint64_t stamp = Get<uint64_t>(block, base::kTimeStamp);
        if (stamp != 0)
            Put<uint64_t>(block, base::kTimeStamp, stamp + 1);
    }
    // Computed last, because it has to match the fields changed above; open refuses a block whose
    // checksum differs.
    Put<uint32_t>(block, base::kChecksum, base::Checksum(block));
    if (!write_file(0, block, kBaseBlockSize))
        return false;
    writable_->flush();
    bool ok = writable_->ok();
    // The false answer says it; the file is cleared for its next step
    (void)writable_->take_error();
    return ok;
}

bool reg_hive::flush() {
    if (flushed_ || readOnly_ || writable_ == nullptr)
        return true;
    // Set before the work, so a failed flush is not tried again and only the first call's answer
    // tells whether the changes arrived.
    flushed_ = true;
    readAhead_.clear();
    if (bins_.empty() && pages_.empty())
        return true;
    uint64_t newLength = end();
    // 1. The new bins, beyond what the base block counts.
    for (const memory_bin& b : bins_) {
        uint64_t at = static_cast<uint64_t>(b.offset) + kBaseBlockSize;
        // A bin taken back from the tail lies in the part the old base block still counts, so it
        // waits until the hive is marked unfinished.
        if (at < openedLength_)
            continue;
        if (!write_file(at, b.image.data(), static_cast<uint32_t>(b.image.size())))
            return false;
    }
    writable_->truncate(static_cast<int64_t>(newLength));
    writable_->flush();
    if (!writable_->ok()) {
        // The false answer says it; the file is cleared for its next step
        (void)writable_->take_error();
        return false;
    }
    // 2. Marked unfinished until the existing bins are rewritten.
    if (!write_base_block(1, false))
        return false;
    // 3. The rewritten pages and the bin taken back from the tail.
    for (const auto& [at, image] : pages_)
        if (!write_file(at, image.data(), kPageSize))
            return false;
    // The bins follow the pages for a reason: pages_ may hold an older copy of the page that was
    // taken back as a bin, and the bin's image must be the one that stays.
    for (const memory_bin& b : bins_) {
        uint64_t at = static_cast<uint64_t>(b.offset) + kBaseBlockSize;
        if (at < openedLength_ &&
            !write_file(at, b.image.data(), static_cast<uint32_t>(b.image.size())))
            return false;
    }
    writable_->flush();
    if (!writable_->ok()) {
        // The false answer says it; the file is cleared for its next step
        (void)writable_->take_error();
        return false;
    }
    // 4. Finished: both sequence numbers equal, the new length.
    return write_base_block(0, true);
}

}  // namespace oss
