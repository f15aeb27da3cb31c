#include "products/oss/helpers/pe_version.h"

#include <cstring>
#include <functional>
#include <memory>

#include "common/file/dir.h"
#include "common/file/file_object.h"
#include "common/util/little_endian.h"

namespace oss {

namespace {

constexpr uint64_t kNoLimit = UINT64_MAX;
constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

// Reads length bytes at an absolute file offset into buffer; false on a short read or error.
using read_at_fn = std::function<bool(uint64_t offset, void* buffer, uint32_t length)>;

// The state of one version read. Positions are relative to base; a read must end within limit.
// All of it is 64-bit, so a base or position taken from the file cannot wrap around.
class pe_reader {
public:
    explicit pe_reader(read_at_fn readAt) : readAt_(std::move(readAt)) {}

    bool read(uint64_t position, void* buffer, uint32_t length) {
        if (position > limit_ || length > limit_ - position)
            return false;
        if (base_ > UINT64_MAX - position)
            return false;
        return readAt_(base_ + position, buffer, length);
    }
    bool read16(uint64_t position, uint16_t& v) {
        uint8_t b[2];
        if (!read(position, b, 2))
            return false;
        v = little_endian::GetLe16(b);
        return true;
    }
    bool read32(uint64_t position, uint32_t& v) {
        uint8_t b[4];
        if (!read(position, b, 4))
            return false;
        v = little_endian::GetLe32(b);
        return true;
    }

    // Points base and limit at the bytes of the section holding the virtual address rva.
    bool enter_section(uint64_t sectionTable, uint16_t sections, uint32_t rva) {
        for (uint16_t i = 0; i < sections; ++i) {
            uint8_t h[40];
            if (!read(sectionTable + 40u * i, h, sizeof h))
                return false;
            uint32_t virtualSize = little_endian::GetLe32(h + 8);
            uint32_t virtualAddress = little_endian::GetLe32(h + 12);
            uint32_t rawSize = little_endian::GetLe32(h + 16);
            uint32_t rawPointer = little_endian::GetLe32(h + 20);
            if (rva < virtualAddress || uint64_t{rva} >= uint64_t{virtualAddress} + virtualSize)
                continue;
            uint32_t into = rva - virtualAddress;
            if (into > rawSize)
                return false;  // the address lies in the part of the section not in the file
            base_ = uint64_t{rawPointer} + into;
            limit_ = rawSize - into;
            return true;
        }
        return false;
    }

    // One level of the resource tree from directory_: the first entry with the identifier (0 for
    // any) that leads to a subdirectory or to data, as wanted.
    bool descend(uint32_t identifier, bool wantDirectory) {
        uint64_t at = directory_;
        directory_ = 0;
        uint8_t header[16];
        if (!read(at, header, sizeof header))
            return false;
        uint32_t named = little_endian::GetLe16(header + 12);
        uint32_t total = named + little_endian::GetLe16(header + 14);
        for (uint32_t i = 0; i < total; ++i) {
            uint32_t id;
            uint32_t offset;
            if (!read32(at + 16 + 8u * i, id) || !read32(at + 20 + 8u * i, offset))
                return false;
            bool qualifies = identifier == 0 || (i >= named && (id & 0x7FFFFFFF) == identifier);
            if (!qualifies || ((offset & 0x80000000u) != 0) != wantDirectory)
                continue;
            directory_ = offset & 0x7FFFFFFF;
            return true;
        }
        return false;
    }

    uint64_t directory() const { return directory_; }
    // Back to the whole file.
    void reset() {
        base_ = 0;
        limit_ = kNoLimit;
    }

private:
    read_at_fn readAt_;
    uint64_t base_ = 0;
    uint64_t limit_ = kNoLimit;
    uint64_t directory_ = 0;
};

bool read_version(pe_reader& r, uint32_t& major, uint32_t& minor) {
    uint16_t mz;
    uint32_t p;
    if (!r.read16(0, mz) || mz != 0x5A4D || !r.read32(0x3C, p))
        return false;
    uint16_t pe;
    uint16_t sections;
    uint16_t optionalSize;
    uint16_t magic;
    if (!r.read16(p, pe) || pe != 0x4550 || !r.read16(uint64_t{p} + 6, sections) || sections == 0 ||
        !r.read16(uint64_t{p} + 20, optionalSize) || !r.read16(uint64_t{p} + 24, magic))
        return false;
    uint64_t sectionTable = uint64_t{p} + 24 + optionalSize;
    uint64_t resourceEntry;
    if (magic == 0x10B)
        resourceEntry = uint64_t{p} + 136;
    else if (magic == 0x20B)
        resourceEntry = uint64_t{p} + 152;
    else
        return false;
    uint32_t resources;
    if (!r.read32(resourceEntry, resources) || resources == 0)
        return false;
    if (!r.enter_section(sectionTable, sections, resources))
        return false;

    if (!r.descend(kVersionResourceType, true) || !r.descend(0, true) || !r.descend(0, false))
        return false;
    uint8_t dataEntry[16];
    if (!r.read(r.directory(), dataEntry, sizeof dataEntry))
        return false;
    uint32_t data = little_endian::GetLe32(dataEntry);

    // The data may lie in another section than the resource tree: the section table is read
    // again over the whole file, and the data's reads are held to the data's own section.
    r.reset();
    if (!r.enter_section(sectionTable, sections, data))
        return false;
    uint8_t head[200];
    if (!r.read(0, head, sizeof head))
        return false;
    for (uint32_t word = 0; word < 50; ++word) {
        if (little_endian::GetLe32(head + 4 * word) != kFixedInfoSignature)
            continue;
        uint8_t fixed[52];
        if (!r.read(4u * word, fixed, sizeof fixed))
            return false;
        uint32_t version = little_endian::GetLe32(fixed + 8);
        major = version >> 16;
        minor = version & 0xFFFF;
        return true;
    }
    return false;
}

}  // namespace

bool pe_file_version(rio_dir* dir, const char16_t* path, uint32_t& major, uint32_t& minor) {
    if (dir == nullptr || path == nullptr)
        return false;
    std::unique_ptr<rio_dir> holder;
    rio_dir* in = dir;
    const char16_t* name = path;
    for (const char16_t* c = path; *c != 0; ++c) {
        if (*c == u'\\' || *c == u'/') {
            holder.reset(dir->open_path_dir(&name));
            in = holder.get();
            break;
        }
    }
    // The null answer below says it; the directory is cleared for its next call
    (void)dir->take_error();
    if (in == nullptr)
        return false;
    std::unique_ptr<ri_file> file(in->open_file(name));
    // The null answer below says it; the directory is cleared for its next call
    (void)in->take_error();
    if (!file)
        return false;
    pe_reader reader([&file](uint64_t offset, void* buffer, uint32_t length) {
        if (offset > static_cast<uint64_t>(INT64_MAX) ||
            file->seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset) ||
            !i_file::read_all(*file, buffer, length)) {
            // The false answer says it; the file is cleared for its next transfer
            (void)file->take_error();
            return false;
        }
        return true;
    });
    return read_version(reader, major, minor);
}

bool pe_bytes_version(const uint8_t* data, size_t size, uint32_t& major, uint32_t& minor) {
    pe_reader reader([data, size](uint64_t offset, void* buffer, uint32_t length) {
        if (offset > size || length > size - offset)
            return false;
        std::memcpy(buffer, data + offset, length);
        return true;
    });
    return read_version(reader, major, minor);
}

}  // namespace oss
