// Reading file data out of backup streams: plain copies, Windows backup streams extracted into a
// file with holes or read as a plain input, and the data stream of a restore source.
#include <cstring>
#include <limits>
#include <memory>

#include "common/util/little_endian.h"
#include "file/backup/backup_records.h"
#include "file/backup/entry_backup.h"

namespace {

constexpr uint64_t kCancelTag = 0x4644415400000001ull;
constexpr uint64_t kHeaderTag = 0x4644415400000002ull;
constexpr uint64_t kSparseTag = 0x4644415400000003ull;
constexpr uint64_t kOrderTag = 0x4644415400000004ull;
constexpr uint64_t kRangeTag = 0x4644415400000005ull;
constexpr uint64_t kSeekTag = 0x4644415400000006ull;
constexpr uint64_t kNoDataTag = 0x4644415400000007ull;
constexpr uint64_t kOffsetTag = 0x4644415400000008ull;

constexpr uint32_t kPiece = 0x4000;
constexpr uint64_t kLargestOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

struct Header {
    uint32_t id = 0;
    uint64_t size = 0;
    uint32_t nameSize = 0;
};

Header Decode(const windows_stream_header& raw) {
    return {little_endian::GetLe32(raw.id), little_endian::GetLe64(raw.size),
            little_endian::GetLe32(raw.name_size)};
}

bool IsUnnamed(const Header& header, uint32_t id) {
    return header.id == id && header.nameSize == 0;
}

// Reads past `bytes` bytes in pieces, asking for cancellation before each.
Common::Error SkipInput(i_file& input, uint64_t bytes, backup_callback* progress) {
    uint8_t scratch[kPiece];
    while (bytes > 0) {
        if (backup_cancelled(progress)) {
            return Common::Error(kCancelTag, file_error::cancelled);
        }
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(bytes, kPiece));
        if (!read_exact(input, scratch, piece)) {
            return input.take_error();
        }
        bytes -= piece;
    }
    return Common::Error();
}

}  // namespace

Common::Error copy_file_data(i_file& input, o_file& output, backup_callback* progress) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
    for (;;) {
        if (backup_cancelled(progress)) {
            return Common::Error(kCancelTag, file_error::cancelled);
        }
        uint32_t got = 0;
        input.read(buffer.get(), kPiece, got);
        if (input.failed()) {
            return input.take_error();
        }
        if (got == 0) {
            return Common::Error();
        }
        if (backup_cancelled(progress)) {
            return Common::Error(kCancelTag, file_error::cancelled);
        }
        if (!o_file::write_all(output, buffer.get(), got)) {
            return output.take_error();
        }
        backup_report(progress, got);
    }
}

Common::Error extract_backup_data(i_file* owned, o_file& output, backup_callback* progress) {
    std::unique_ptr<i_file> input(owned);
    if (input == nullptr) {
        return Common::Error(kHeaderTag, file_error::read);
    }
    auto* seekable = dynamic_cast<raccess_file*>(&output);
    // Moves the output's position forward, leaving a hole.
    auto advance = [&](uint64_t bytes) -> Common::Error {
        if (bytes == 0) {
            return Common::Error();
        }
        if (seekable == nullptr) {
            return Common::Error(kSeekTag, file_error::not_supported);
        }
        seekable->seek_relative(static_cast<int64_t>(bytes));
        return output.take_error();
    };
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
    uint64_t written = 0;
    uint64_t end = 0;
    for (;;) {
        windows_stream_header raw;
        const uint32_t got = read_up_to(*input, &raw, sizeof raw);
        if (input->failed()) {
            return input->take_error();
        }
        if (got == 0) {
            if (end > written) {
                if (Common::Error error = advance(end - written - 1)) {
                    return error;
                }
                const uint8_t zero = 0;
                if (!o_file::write_all(output, &zero, 1)) {
                    return output.take_error();
                }
            }
            return output.take_error();
        }
        if (got < sizeof raw) {
            return Common::Error(kHeaderTag, file_error::end_of_file);
        }
        const Header header = Decode(raw);
        uint64_t offset = 0;
        uint64_t length = header.size;
        if (IsUnnamed(header, kWindowsStreamSparse)) {
            if (header.size < 8) {
                return Common::Error(kSparseTag, file_error::corrupted);
            }
            uint8_t word[8];
            if (!read_exact(*input, word, sizeof word)) {
                return input->take_error();
            }
            offset = little_endian::GetLe64(word);
            length = header.size - 8;
        } else if (!IsUnnamed(header, kWindowsStreamData)) {
            // Any other record is passed over, its name with it; the two sizes come from the
            // stream and must not wrap.
            if (header.size > std::numeric_limits<uint64_t>::max() - header.nameSize) {
                return Common::Error(kRangeTag, file_error::corrupted);
            }
            if (Common::Error error = SkipInput(*input, header.size + header.nameSize, progress)) {
                return error;
            }
            continue;
        }
        // Runs come in increasing order, never overlap, and end where a file can.
        if (offset < end) {
            return Common::Error(kOrderTag, file_error::corrupted);
        }
        if (offset > kLargestOffset || length > kLargestOffset - offset) {
            return Common::Error(kRangeTag, file_error::corrupted);
        }
        end = offset + length;
        if (length == 0) {
            continue;
        }
        if (Common::Error error = advance(offset - written)) {
            return error;
        }
        for (uint64_t left = length; left > 0;) {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, kPiece));
            if (backup_cancelled(progress)) {
                return Common::Error(kCancelTag, file_error::cancelled);
            }
            if (!read_exact(*input, buffer.get(), piece)) {
                return input->take_error();
            }
            if (backup_cancelled(progress)) {
                return Common::Error(kCancelTag, file_error::cancelled);
            }
            if (!o_file::write_all(output, buffer.get(), piece)) {
                return output.take_error();
            }
            backup_report(progress, piece);
            left -= piece;
        }
        written = end;
    }
}

NTBackupStreamData::~NTBackupStreamData() {
    delete source_;
}

bool NTBackupStreamData::Skip(uint64_t bytes) {
    if (Common::Error error = SkipInput(*source_, bytes, progress_)) {
        set_error(error);
        return false;
    }
    return true;
}

void NTBackupStreamData::read(void* buffer, uint32_t length, uint32_t& count) {
    count = 0;
    if (source_->failed()) {
        set_error(source_->last_error());
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    while (count < length && ok()) {
        if (backup_cancelled(progress_)) {
            set_error(kCancelTag, file_error::cancelled);
            break;
        }
        if (remaining_ == 0) {
            windows_stream_header raw;
            const uint32_t got = read_up_to(*source_, &raw, sizeof raw);
            if (source_->failed()) {
                set_error(source_->last_error());
                break;
            }
            if (got == 0) {
                break;
            }
            if (got < sizeof raw) {
                if (count == 0) {
                    set_error(kHeaderTag, file_error::end_of_file);
                }
                break;
            }
            const Header header = Decode(raw);
            if (IsUnnamed(header, kWindowsStreamData)) {
                remaining_ = header.size;
                continue;
            }
            if (IsUnnamed(header, kWindowsStreamSparse)) {
                if (header.size < 8) {
                    set_error(kSparseTag, file_error::corrupted);
                    break;
                }
                uint8_t word[8];
                if (!read_exact(*source_, word, sizeof word)) {
                    set_error(source_->last_error());
                    break;
                }
                // A plain input has no holes: each block must start where the data so far ends.
                if (little_endian::GetLe64(word) != delivered_ + count) {
                    set_error(kOffsetTag, file_error::corrupted);
                    break;
                }
                remaining_ = header.size - 8;
                continue;
            }
            if (header.size > std::numeric_limits<uint64_t>::max() - header.nameSize) {
                set_error(kRangeTag, file_error::corrupted);
                break;
            }
            if (!Skip(header.size + header.nameSize)) {
                break;
            }
            continue;
        }
        const uint32_t piece =
            static_cast<uint32_t>(std::min<uint64_t>(length - count, remaining_));
        if (!read_exact(*source_, out + count, piece)) {
            set_error(source_->last_error());
            break;
        }
        remaining_ -= piece;
        count += piece;
    }
    delivered_ += count;
}

i_file* open_backup_data(file_backup_reader& provider, Common::Error& error) {
    for (;;) {
        uint8_t kind = 0;
        std::unique_ptr<i_file> input(provider.next_stream_input(kind));
        if (input == nullptr) {
            error = provider.take_error();
            if (!error) {
                error = Common::Error(kNoDataTag, file_error::end_of_file);
            }
            return nullptr;
        }
        if (kind == backup_kind::windows_stream) {
            error = Common::Error();
            return new NTBackupStreamData(input.release(), nullptr);
        }
        if (kind == backup_kind::data) {
            error = Common::Error();
            return input.release();
        }
    }
}
