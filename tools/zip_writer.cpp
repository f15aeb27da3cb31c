#include "tools/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace zip_writer {
namespace {

constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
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
        uint16_t method = 8;
        if (packed.size() >= member.data.size()) {
            packed = member.data;
            method = 0;
        }
        uint32_t offset = static_cast<uint32_t>(archive.size());

        Put32(archive, 0x04034b50);
        Put16(archive, 20);  // version needed: 2.0
        Put16(archive, 0);   // flags
        Put16(archive, method);
        Put16(archive, kDosTime);
        Put16(archive, kDosDate);
        Put32(archive, crc);
        Put32(archive, static_cast<uint32_t>(packed.size()));
        Put32(archive, static_cast<uint32_t>(member.data.size()));
        Put16(archive, static_cast<uint32_t>(member.name.size()));
        Put16(archive, 0);  // extra length
        archive += member.name;
        archive += packed;

        Put32(directory, 0x02014b50);
        Put16(directory, (3 << 8) | 20);  // made by: Unix, 2.0
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, method);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(packed.size()));
        Put32(directory, static_cast<uint32_t>(member.data.size()));
        Put16(directory, static_cast<uint32_t>(member.name.size()));
        Put16(directory, 0);               // extra length
        Put16(directory, 0);               // comment length
        Put16(directory, 0);               // disk number
        Put16(directory, 0);               // internal attributes
        Put32(directory, 0100644u << 16);  // external attributes: a regular file, rw-r--r--
        Put32(directory, offset);
        directory += member.name;
    }
    if (members.size() > 0xFFFF)
        throw std::runtime_error("too many members");
    // The last member can carry the directory's offset past what its 32-bit field holds.
    if (archive.size() > 0xFFFFFFFEu || directory.size() > 0xFFFFFFFEu)
        throw std::runtime_error("archive too large for a zip without extensions");
    uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);  // comment length
    return archive;
}

}  // namespace zip_writer
