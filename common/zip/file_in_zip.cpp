/*
 * Opens one zip member and delivers its uncompressed bytes in order. The constructor checks the
 * central entry against the local header and the archive's size; read then limits each request,
 * passes it to the stored or the deflated path and runs the CRC over what came back. Both paths
 * advance position_ and compressedLeft_, and each archive read seeks to position_ first, so
 * members can take turns on one file as long as their calls do not overlap. After a recorded
 * failure, read delivers nothing.
 */
#include "common/zip/file_in_zip.h"

#include <algorithm>
#include <new>

#include "common/zip/archive_read.h"
#include "common/zip/zip_format.h"

using zip_detail::read_result;

namespace {

// Each failure point has its own tag, so that equal error codes can be told apart: kCrcTag and
// kCrcLastByteTag both come with corrupted. A new check needs an unused value.
constexpr uint64_t kMethodTag = 0x7C3E1B0200000001ull;
constexpr uint64_t kHeaderReadTag = 0x7C3E1B0200000002ull;
constexpr uint64_t kHeaderTag = 0x7C3E1B0200000003ull;
constexpr uint64_t kInflateMemoryTag = 0x7C3E1B0200000004ull;
constexpr uint64_t kDataReadTag = 0x7C3E1B0200000005ull;
constexpr uint64_t kCrcTag = 0x7C3E1B0200000006ull;
constexpr uint64_t kDataEndTag = 0x7C3E1B0200000007ull;
constexpr uint64_t kRewindTag = 0x7C3E1B0200000008ull;
constexpr uint64_t kBoundsTag = 0x7C3E1B0200000009ull;
constexpr uint64_t kSizeReadTag = 0x7C3E1B020000000Aull;
constexpr uint64_t kInflateInitTag = 0x7C3E1B020000000Bull;
constexpr uint64_t kCrcLastByteTag = 0x7C3E1B020000000Cull;
constexpr uint64_t kDeflatedReadTag = 0x7C3E1B020000000Dull;

constexpr uint32_t kInputSize = 32768;

}  // namespace

file_in_zip::file_in_zip(ri_file* archive, int64_t base, const uint8_t* entryBytes)
    : archive_(archive) {
    // The entry is only looked at during construction; the values needed later are copied into
    // fields.
    const auto* entry = reinterpret_cast<const zip_format::central_entry*>(entryBytes);
    method_ = entry->method();
    if (method_ != zip_format::kMethodStored && method_ != zip_format::kMethodDeflated) {
        set_error(kMethodTag, file_error::not_supported);
        return;
    }
    headerPosition_ = base + entry->local_header_offset();
    zip_format::local_header header{};
    uint32_t got = 0;
    Common::Error cause;
    const read_result result = zip_detail::read_at(*archive_, headerPosition_, header.Data(),
                                                   sizeof(header.bytes), got, &cause);
    if (result != read_result::complete) {
        set_error(Common::Error(kHeaderReadTag, result == read_result::failed
                                                    ? file_error::read
                                                    : file_error::corrupted)
                      .SetCause(cause));
        return;
    }
    // With this flag the CRC and sizes follow the data instead of standing in the local header, so
    // only signature and method are compared. The central entry's values are used in either case.
    const bool sizesLater = (header.flags() & zip_format::kFlagDataDescriptor) != 0;
    if (header.signature() != zip_format::kLocalSignature || header.method() != method_ ||
        (!sizesLater && (header.crc32() != entry->crc32() ||
                         header.compressed_size() != entry->compressed_size() ||
                         header.uncompressed_size() != entry->uncompressed_size()))) {
        set_error(kHeaderTag, file_error::corrupted);
        return;
    }
    // The lengths come from the local header, whose extra field may differ from the central one. A
    // header at 1000 with a 9-byte name and 28 extra bytes puts the data at 1000 + 30 + 9 + 28 =
    // 1067.
    position_ = headerPosition_ + static_cast<int64_t>(sizeof(header.bytes)) +
                header.name_length() + header.extra_length();
    // The member's data must lie inside the archive file.
    const int64_t fileSize = archive_->size();
    if (archive_->failed()) {
        set_error(Common::Error(kSizeReadTag, file_error::read).SetCause(archive_->take_error()));
        return;
    }
    // The sum is made in 64 bits so that a large size cannot wrap. Data ending exactly at the end
    // of the file is accepted.
    if (position_ + static_cast<int64_t>(entry->compressed_size()) > fileSize) {
        set_error(kBoundsTag, file_error::corrupted);
        return;
    }
    compressedLeft_ = entry->compressed_size();
    uncompressedLeft_ = entry->uncompressed_size();
    uncompressedSize_ = entry->uncompressed_size();
    expectedCrc_ = entry->crc32();
    crc_ = static_cast<uint32_t>(::crc32(0L, Z_NULL, 0));
    if (method_ == zip_format::kMethodDeflated) {
        input_.reset(new (std::nothrow) uint8_t[kInputSize]);
        if (input_ == nullptr) {
            set_error(kInflateMemoryTag, file_error::out_of_memory);
            return;
        }
        stream_ = z_stream{};
        // Negative window bits select raw deflate data, which is how zip stores it, without zlib's
        // header and trailer.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            set_error(kInflateInitTag, file_error::out_of_memory);
            return;
        }
        // Set only after inflateInit2 succeeded, so the destructor never ends a stream that was
        // not set up.
        streamReady_ = true;
    }
}

file_in_zip::~file_in_zip() {
    if (streamReady_) {
        inflateEnd(&stream_);
    }
}

void file_in_zip::rewind() {
    set_unsupported(kRewindTag);
}

void file_in_zip::read(void* buffer, uint32_t length, uint32_t& bytesRead) {
    bytesRead = 0;
    if (length == 0 || failed()) {
        return;
    }
    // For an empty member this is the only CRC check, since no last byte is ever delivered.
    if (uncompressedLeft_ == 0) {
        if (crc_ != expectedCrc_) {
            set_error(kCrcTag, file_error::corrupted);
        }
        return;
    }
    // Keeps the helpers from taking more off uncompressedLeft_ than it holds: with 10 bytes left,
    // a request for 4096 becomes 10.
    length = std::min(length, uncompressedLeft_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t count = 0;
    if (method_ == zip_format::kMethodStored) {
        read_stored(out, length, count);
    } else {
        read_deflated(out, length, count);
    }
    if (count != 0) {
        crc_ = static_cast<uint32_t>(::crc32(crc_, out, count));
        // The check runs when the last byte is delivered, so that a caller who reads exactly
        // the member's size still learns of damaged data.
        if (uncompressedLeft_ == 0 && crc_ != expectedCrc_ && ok()) {
            set_error(kCrcLastByteTag, file_error::corrupted);
        }
    } else if (ok()) {
        // Bytes are still owed but none came, so the data ended early. An error already set by a
        // helper is kept.
        set_error(kDataEndTag, file_error::corrupted);
    }
    bytesRead = count;
}

void file_in_zip::read_stored(uint8_t* buffer, uint32_t length, uint32_t& count) {
    // A damaged entry may give a stored member two different sizes. With 5 compressed and 8
    // uncompressed bytes, the first reads deliver 5 and the next gets none, which read reports.
    const uint32_t wanted = std::min(length, compressedLeft_);
    if (wanted == 0) {
        return;
    }
    uint32_t got = 0;
    Common::Error cause;
    if (zip_detail::read_at(*archive_, position_, buffer, wanted, got, &cause) ==
        read_result::failed) {
        set_error(Common::Error(kDataReadTag, file_error::read).SetCause(cause));
        return;
    }
    position_ += got;
    compressedLeft_ -= got;
    uncompressedLeft_ -= got;
    count = got;
}

void file_in_zip::read_deflated(uint8_t* buffer, uint32_t length, uint32_t& count) {
    stream_.next_out = buffer;
    stream_.avail_out = length;
    while (stream_.avail_out != 0) {
        // Input left over from the previous call is used up first. With no compressed data left,
        // inflate still runs, as it may hold output that did not fit before.
        if (stream_.avail_in == 0 && compressedLeft_ != 0) {
            const uint32_t wanted = std::min(kInputSize, compressedLeft_);
            uint32_t got = 0;
            Common::Error cause;
            const read_result result =
                zip_detail::read_at(*archive_, position_, input_.get(), wanted, got, &cause);
            // Leaves the loop instead of returning, so that bytes already inflated are still
            // counted below.
            if (result == read_result::failed) {
                set_error(Common::Error(kDeflatedReadTag, file_error::read).SetCause(cause));
                break;
            }
            if (got == 0) {
                break;
            }
            position_ += got;
            compressedLeft_ -= got;
            stream_.next_in = input_.get();
            stream_.avail_in = got;
        }
        // The end of the stream, damaged data and a call without progress all stop the loop here;
        // read notices missing bytes or a wrong CRC.
        if (inflate(&stream_, Z_SYNC_FLUSH) != Z_OK) {
            break;
        }
    }
    count = length - stream_.avail_out;
    uncompressedLeft_ -= count;
    // The caller's buffer is valid only during this call, so the stream must not keep pointing to
    // it.
    stream_.next_out = nullptr;
    stream_.avail_out = 0;
}
