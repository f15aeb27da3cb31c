// The file move object: plain copy, chunked phase 1 (cutting the source from its end) and
// chunked phase 2 (reordering the pieces in the destination file).
#include "dirizu_zudivezed/mover_file.h"

#include "common/file/file_errors.h"

namespace dirizu_zudivezed {

namespace {

constexpr uint64_t C = kChunkSize;
constexpr uint32_t kHeldA = 1;
constexpr uint32_t kHeldB = 2;

// Reads up to length bytes at the offset; the bytes that arrived.
uint64_t read_at(rio_file& file, uint64_t offset, uint8_t* buffer, uint64_t length) {
    // A failure left from an earlier call is not this read's
    (void)file.take_error();
    file.seek(static_cast<int64_t>(offset));
    uint64_t done = 0;
    while (done < length && file.ok()) {
        uint32_t got = 0;
        file.read(buffer + done, static_cast<uint32_t>(length - done), got);
        if (got == 0) {
            break;
        }
        done += got;
    }
    // The count of bytes that arrived is the answer
    (void)file.take_error();
    return done;
}

// Writes length bytes at the offset; the bytes that went out.
uint64_t write_at(rio_file& file, uint64_t offset, const uint8_t* buffer, uint64_t length) {
    // A failure left from an earlier call is not this write's
    (void)file.take_error();
    file.seek(static_cast<int64_t>(offset));
    uint64_t done = 0;
    while (done < length && file.ok()) {
        uint32_t put = 0;
        file.write(buffer + done, static_cast<uint32_t>(length - done), put);
        if (put == 0) {
            break;
        }
        done += put;
    }
    // The count of bytes that went out is the answer
    (void)file.take_error();
    return done;
}

[[nodiscard]] uint64_t file_size(rio_file& file) {
    const int64_t size = file.size();
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

[[nodiscard]] uint64_t available_bytes(rio_dir& dir) {
    uint64_t total = 0;
    uint64_t free = 0;
    uint64_t available = 0;
    dir.space(total, free, available);
    // A file system that reports no space answers 0 bytes available
    (void)dir.take_error();
    return available;
}

}  // namespace

MoverFile::~MoverFile() {
    put_pieces_back();
}

bool MoverFile::start() {
    if (!MoverObjectBase::start()) {
        return false;
    }
    std::unique_ptr<rio_dir> from(source_->open_directory(source_directory_path()));
    if (!opened(from.get())) {
        set_state(kMoveNoSourceDirectory);
        return false;
    }
    std::unique_ptr<rio_dir> to(destination_->create_directories(destination_directory_path()));
    if (!opened(to.get())) {
        set_state(kMoveNoDestinationDirectory);
        return false;
    }
    std::unique_ptr<rio_file> source(from->open_read_write(source_name_.c_str()));
    if (!opened(source.get())) {
        set_state(kMoveSourceFailed);
        return false;
    }
    {
        std::unique_ptr<i_dir::iterator> entry(from->find(source_name_.c_str()));
        if (entry != nullptr) {
            link_count_ = entry->link_count() & 0xFFFF;
            // A link count the file system does not give reads as 0, which counts as a single link
            (void)entry->take_error();
        }
        // An entry that cannot be found keeps the link count it had; the directory is cleared for
        // the next call
        (void)from->take_error();
    }
    uint64_t sourceRoom = available_bytes(*from);
    sourceRoom = sourceRoom <= kSourceReserve ? 0 : sourceRoom - kSourceReserve;
    const uint64_t destinationRoom = available_bytes(*to);
    total_ = file_size(*source);
    source.reset();
    const double needed = static_cast<double>(total_) * (100.0 + reserve_percent_) / 100.0;
    const double both = static_cast<double>(sourceRoom) + static_cast<double>(destinationRoom);
    if (needed <= static_cast<double>(destinationRoom)) {
        set_state(kMoveReady);
    } else if (sourceRoom + destinationRoom < C) {
        set_state(kMoveOutOfSpace);
        return false;
    } else if (needed <= both || link_count_ > 1) {
        // The plain copy is tried; a file of several names waits for room rather than going
        // chunked.
        set_state(kMoveDestinationFull);
    } else {
        chunked_ = true;
        set_state(kMoveReady);
    }
    std::unique_ptr<rio_file> made(to->create_read_write(destination_name_.c_str(), 0, nullptr));
    if (!opened(made.get())) {
        set_state(kMoveDestinationFailed);
        return false;
    }
    made.reset();
    // The file was made just above, so its entry is found; a failure would set the state that ends
    // the move
    (void)apply_attributes(true);
    source_consumed_ = false;
    return true;
}

bool MoverFile::step() {
    if (!begin_step()) {
        return false;
    }
    std::unique_ptr<rio_dir> from;
    std::unique_ptr<rio_dir> to;
    if (!open_both_directories(from, to)) {
        return false;
    }
    std::unique_ptr<rio_file> source;
    if (!(chunked_ && source_consumed_)) {
        source.reset(from->open_read_write(source_name_.c_str()));
        if (!opened(source.get())) {
            set_state(kMoveSourceFailed);
            return false;
        }
    }
    std::unique_ptr<rio_file> target(
        destination_->open_file(destination_directory_path(), destination_name_));
    if (!opened(target.get()) && chunked_ && !source_consumed_) {
        // After the switch from the plain copy the destination file was removed: the chunked
        // move starts it afresh.
        // The failed open is cleared: the file is made afresh just below
        (void)to->take_error();
        target.reset(to->create_read_write(destination_name_.c_str(), 0, nullptr));
    }
    if (!opened(target.get())) {
        set_state(kMoveDestinationFailed);
        return false;
    }
    if (!chunked_) {
        return plain_copy(source, target, *from, *to);
    }
    if (!source_consumed_) {
        return chunked_phase1(source, *target, *from, *to);
    }
    return chunked_phase2(*target);
}

bool MoverFile::remove_source(std::unique_ptr<rio_file>& source, rio_dir& from) {
    source.reset();
    from.remove_file(source_name_.c_str());
    if (from.take_error().GetCode() != 0) {
        return false;
    }
    source_removed();
    return true;
}

bool MoverFile::plain_copy(std::unique_ptr<rio_file>& source, std::unique_ptr<rio_file>& target,
                           rio_dir& from, rio_dir& to) {
    const uint64_t position = file_size(*target);
    const uint64_t sourceSize = file_size(*source);
    if (position > sourceSize) {
        set_state(kMoveDestinationFailed);
        return false;
    }
    const uint64_t n = std::min(sourceSize - position, C);
    uint8_t* a = transfer_buffer_a();
    if (a == nullptr) {
        set_state(kMoveSourceFailed);
        return false;
    }
    claim_transfer_buffers(nullptr);
    if (read_at(*source, position, a, n) != n) {
        set_state(kMoveSourceFailed);
        return false;
    }
    if (write_at(*target, position, a, n) == n) {
        done_ += n;
        if (file_size(*target) != sourceSize) {
            set_state(kMoveReady);
            return true;
        }
        target.reset();
        if (!remove_source(source, from)) {
            set_state(kMoveSourceFailed);
            return false;
        }
        set_state(kMoveDataMoved);
        return true;
    }
    if (state_ == kMoveDestinationFull) {
        // Full again: a file of one name starts over as a chunked move; one of several names
        // gives up, leaving nothing half-written behind.
        target.reset();
        to.remove_file(destination_name_.c_str());
        // Clearing up after a move that gives up; its state says why
        (void)to.take_error();
        if (link_count_ > 1) {
            set_state(kMoveOutOfSpace);
            return false;
        }
        chunked_ = true;
        set_state(kMoveReady);
        return true;
    }
    target->truncate(static_cast<int64_t>(position));
    if (target->failed()) {
        set_state(kMoveDestinationFailed);
        return false;
    }
    set_state(kMoveDestinationFull);
    return true;
}

bool MoverFile::no_room() {
    if (state_ == kMoveDestinationFull) {
        set_state(kMoveOutOfSpace);
        return false;
    }
    set_state(kMoveDestinationFull);
    return true;
}

bool MoverFile::chunked_phase1(std::unique_ptr<rio_file>& source, rio_file& target, rio_dir& from,
                               rio_dir& to) {
    const uint64_t s = file_size(*source);
    const uint64_t n = s < C ? s : C;
    const uint64_t at = s < C ? 0 : s - C;
    if (available_bytes(to) < n) {
        return no_room();
    }
    uint8_t* a = transfer_buffer_a();
    if (a == nullptr) {
        set_state(kMoveSourceFailed);
        return false;
    }
    claim_transfer_buffers(nullptr);
    if (read_at(*source, at, a, n) != n) {
        set_state(kMoveSourceFailed);
        return false;
    }
    const uint64_t position = file_size(target);
    if (write_at(target, position, a, n) != n) {
        target.truncate(static_cast<int64_t>(position));
        // The short write is answered by no_room below
        (void)target.take_error();
        return no_room();
    }
    done_ += n / 2;
    source->truncate(static_cast<int64_t>(s - n));
    if (source->failed()) {
        set_state(kMoveSourceFailed);
        return false;
    }
    if (s - n == 0) {
        reorder_offset_ = 0;
        source_consumed_ = true;
        if (!remove_source(source, from)) {
            // The source is empty and its bytes are all in the destination: the move goes on.
            (void)from.take_error();
        }
    }
    set_state(kMoveReady);
    return true;
}

bool MoverFile::reorder_shortfall(rio_file& target, uint32_t operation, uint64_t progress) {
    reorder_operation_ = operation;
    reorder_progress_ = progress;
    if (++reorder_failures_ > kReorderRetries) {
        put_pieces_back(&target);
        set_state(kMoveReorderFailed);
        return false;
    }
    set_state(kMoveReady);
    return true;
}

bool MoverFile::chunked_phase2(rio_file& target) {
    const uint64_t n = file_size(target);
    if (n < C) {
        // Phase 1 moved the file as one piece, already in order.
        done_ = total_;
        set_state(kMoveDataMoved);
        return true;
    }
    // A step resumed at its last write has already advanced the offset past its pair.
    const uint64_t j = reorder_offset_ / C - (reorder_operation_ == 4 ? 1 : 0);
    const uint64_t q = (n - C) / kReorderStride;
    const uint64_t m = n % C;
    const uint64_t r = j;
    const bool even = n - (q + 1) * kReorderStride < C;
    uint8_t* a = transfer_buffer_a();
    uint8_t* b = transfer_buffer_b();
    if (a == nullptr || b == nullptr) {
        return reorder_shortfall(target, reorder_operation_, reorder_progress_);
    }
    claim_transfer_buffers(this);
    uint64_t x = reorder_progress_;
    switch (reorder_operation_) {
        case 0:
            // The front piece not yet placed.
            if (read_at(target, j * C, a, C) != C) {
                return reorder_shortfall(target, 0, x);
            }
            [[fallthrough]];
        case 1:
            // From here on the front piece's place may be overwritten: it lives in A.
            held_ |= kHeldA;
            if (j == 0 && m > 0) {
                if (read_at(target, n - m, b, m) != m || write_at(target, 0, b, m) != m) {
                    return reorder_shortfall(target, 1, x);
                }
                x = m + C;
            } else if (j == 0) {
                x = C;
            } else {
                if (write_at(target, m + (j - 1) * C, b, C) != C) {
                    return reorder_shortfall(target, 1, x);
                }
                held_ &= ~kHeldB;
                x = C;
            }
            [[fallthrough]];
        case 2:
            if (r < q || even) {
                // The mirror piece, before its place is overwritten.
                const uint64_t got = read_at(target, n - m - j * C - C, b, C);
                if (got != C) {
                    return reorder_shortfall(target, 2, x);
                }
                x += got;
            }
            [[fallthrough]];
        case 3:
            if (r < q || even) {
                held_ |= kHeldB;
            }
            if (write_at(target, n - j * C - C, a, C) != C) {
                return reorder_shortfall(target, 3, x);
            }
            held_ &= ~kHeldA;
            reorder_offset_ += C;
            done_ += x / 2;
            x = 0;
            [[fallthrough]];
        default:
            break;
    }
    reorder_failures_ = 0;
    if (r < q) {
        reorder_operation_ = 0;
        reorder_progress_ = 0;
        set_state(kMoveReady);
        return true;
    }
    if (even) {
        // j is still the old value: the last mirror piece goes to its place.
        if (write_at(target, m + j * C, b, C) != C) {
            return reorder_shortfall(target, 4, 0);
        }
        held_ &= ~kHeldB;
    }
    held_ = 0;
    release_transfer_buffer_hold(this);
    reorder_operation_ = 0;
    reorder_progress_ = 0;
    done_ = total_;
    set_state(kMoveDataMoved);
    return true;
}

void MoverFile::put_pieces_back(rio_file* open) {
    if (held_ == 0) {
        return;
    }
    const uint32_t held = held_;
    held_ = 0;
    release_transfer_buffer_hold(this);
    std::unique_ptr<rio_file> reopened;
    rio_file* target = open;
    if (target == nullptr) {
        reopened.reset(destination_->open_file(destination_directory_path(), destination_name_));
        target = opened(reopened.get()) ? reopened.get() : nullptr;
    }
    if (target != nullptr) {
        uint64_t end = file_size(*target);
        if ((held & kHeldA) != 0) {
            end += write_at(*target, end, transfer_buffer_a(), C);
        }
        if ((held & kHeldB) != 0) {
            // Best effort while the move is failing already: the state set below says so
            (void)write_at(*target, end, transfer_buffer_b(), C);
        }
    }
    set_state(kMoveReorderFailed);
}

}  // namespace dirizu_zudivezed
