#include "tools/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "common/zip/zip_format.h"

namespace zip_writer {
namespace {

constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;
// External attributes of a Unix host: a regular file, rw-r--r--.
constexpr uint32_t kRegularFileAttributes = 0100644u << 16;

template <class Record>
void Append(std::string& out, const Record& record) {
    out.append(reinterpret_cast<const char*>(record.Data()), sizeof record.bytes);
}

// The fields that a member's local header and its directory entry both carry.
struct MemberFields {
    uint16_t method;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t size;
    uint16_t nameLength;
};

template <class Record>
void SetMemberFields(Record& record, const MemberFields& fields) {
    record.set_version_needed(zip_format::kVersion20);
    record.set_flags(0);
    record.set_method(fields.method);
    record.set_time(kDosTime);
    record.set_date(kDosDate);
    record.set_crc32(fields.crc);
    record.set_compressed_size(fields.compressedSize);
    record.set_uncompressed_size(fields.size);
    record.set_name_length(fields.nameLength);
    record.set_extra_length(0);
}

std::string Deflate(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace

std::string Build(const std::vector<Member>& members) {
    std::string archive;
    std::string directory;
    for (const Member& member : members) {
        if (member.name.size() > 0xFFFF)
            throw std::runtime_error("member name too long");
        if (member.data.size() > 0xFFFFFFFEu || archive.size() > 0xFFFFFFFEu) {
            throw std::runtime_error("archive too large for a zip without extensions");
        }
        uint32_t crc = crc32(0L, reinterpret_cast<const Bytef*>(member.data.data()),
                             static_cast<uInt>(member.data.size()));
        std::string packed = Deflate(member.data);
        uint16_t method = zip_format::kMethodDeflated;
        if (packed.size() >= member.data.size()) {
            packed = member.data;
            method = zip_format::kMethodStored;
        }
        const auto offset = static_cast<uint32_t>(archive.size());
        const MemberFields fields{method, crc, static_cast<uint32_t>(packed.size()),
                                  static_cast<uint32_t>(member.data.size()),
                                  static_cast<uint16_t>(member.name.size())};

        zip_format::local_header local{};
        local.set_signature(zip_format::kLocalSignature);
        SetMemberFields(local, fields);
        Append(archive, local);
        archive += member.name;
        archive += packed;

        zip_format::central_entry entry{};
        entry.set_signature(zip_format::kCentralSignature);
        entry.set_version_made_by(
            static_cast<uint16_t>(zip_format::kMadeByUnix | zip_format::kVersion20));
        SetMemberFields(entry, fields);
        entry.set_comment_length(0);
        entry.set_start_disk(0);
        entry.set_internal_attributes(0);
        entry.set_external_attributes(kRegularFileAttributes);
        entry.set_local_header_offset(offset);
        Append(directory, entry);
        directory += member.name;
    }
    if (members.size() > 0xFFFF)
        throw std::runtime_error("too many members");
    // The last member can carry the directory's offset past what its 32-bit field holds.
    if (archive.size() > 0xFFFFFFFEu || directory.size() > 0xFFFFFFFEu)
        throw std::runtime_error("archive too large for a zip without extensions");
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    zip_format::end_record end{};
    end.set_signature(zip_format::kEndSignature);
    end.set_this_disk(0);
    end.set_directory_disk(0);
    end.set_entries_on_disk(static_cast<uint16_t>(members.size()));
    end.set_total_entries(static_cast<uint16_t>(members.size()));
    end.set_directory_size(static_cast<uint32_t>(directory.size()));
    end.set_directory_offset(directoryOffset);
    end.set_comment_length(0);
    Append(archive, end);
    return archive;
}

}  // namespace zip_writer
