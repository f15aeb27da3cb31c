#include "fdisk/ver2/ldm/ldm_record.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_format.h"
#include "fdisk/ver2/ldm/ldm_log.h"

namespace Fdisk {

namespace {

constexpr uint64_t kUnpackTag = 0x4C444D5245430001ull;

// The stream position after the byte at position: one further, past a fragment's header.
uint32_t Advance(uint32_t position) {
    ++position;
    if (position % LdmRecord::kFragmentSize < Ldm::kVblkHeaderSize)
        position += Ldm::kVblkHeaderSize;
    return position;
}

// Reads the fields of a record. Every read checks that the byte lies within the data length and
// within the fragments; after the first failure nothing more is read.
class Reader {
public:
    Reader(const std::vector<uint8_t>& buffer, uint32_t length)
        : buffer_(buffer), remaining_(length) {}

    bool Byte(uint8_t& value) {
        if (!ok_ || remaining_ == 0 || position_ >= buffer_.size())
            return ok_ = false;
        value = buffer_[position_];
        position_ = Advance(position_);
        --remaining_;
        return true;
    }
    void Number(uint64_t& value) {
        uint8_t length = 0;
        if (!Byte(length))
            return;
        if (length > 8) {
            ok_ = false;
            return;
        }
        uint64_t v = 0;
        for (uint8_t i = 0; i < length; ++i) {
            uint8_t b = 0;
            if (!Byte(b))
                return;
            v = v << 8 | b;
        }
        value = v;
    }
    void Number(uint32_t& value) {
        uint64_t v = 0;
        Number(v);
        if (v > UINT32_MAX)
            ok_ = false;
        else if (ok_)
            value = static_cast<uint32_t>(v);
    }
    void Text(std::string& value, size_t keep) {
        uint8_t length = 0;
        if (!Byte(length))
            return;
        std::string text;
        for (uint8_t i = 0; i < length; ++i) {
            uint8_t c = 0;
            if (!Byte(c))
                return;
            if (text.size() < keep)
                text.push_back(static_cast<char>(c));
        }
        value = text;
    }
    template <class T>
    void Fixed(T& value, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b = 0;
            if (!Byte(b))
                return;
            v = v << 8 | b;
        }
        value = static_cast<T>(v);
    }
    template <size_t N>
    void Raw(std::array<uint8_t, N>& value) {
        std::array<uint8_t, N> v{};
        for (size_t i = 0; i < N; ++i) {
            if (!Byte(v[i]))
                return;
        }
        value = v;
    }
    bool Ok() const { return ok_; }

private:
    const std::vector<uint8_t>& buffer_;
    uint32_t position_ = LdmRecord::kStreamStart;
    uint32_t remaining_;
    bool ok_ = true;
};

// Writes the fields; with no buffer it only counts, which is how a record is sized.
class Writer {
public:
    explicit Writer(uint8_t* buffer) : buffer_(buffer) {}

    void Byte(uint8_t value) {
        if (buffer_ != nullptr)
            buffer_[position_] = value;
        position_ = Advance(position_);
    }
    void Number(uint64_t value) {
        uint8_t length = 0;
        for (uint64_t v = value; v != 0; v >>= 8)
            ++length;
        if (length == 0) {
            Byte(0);
            return;
        }
        Byte(length);
        for (int i = length - 1; i >= 0; --i)
            Byte(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Number(const uint32_t& value) { Number(uint64_t{value}); }
    void Text(const std::string& value, size_t keep) {
        const size_t length = std::min<size_t>({value.size(), keep, 255});
        Byte(static_cast<uint8_t>(length));
        for (size_t i = 0; i < length; ++i)
            Byte(static_cast<uint8_t>(value[i]));
    }
    template <class T>
    void Fixed(const T& value, int bytes) {
        const uint64_t v = value;
        for (int i = bytes - 1; i >= 0; --i)
            Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    template <size_t N>
    void Raw(const std::array<uint8_t, N>& value) {
        for (uint8_t b : value)
            Byte(b);
    }
    uint32_t Position() const { return position_; }

private:
    uint8_t* buffer_;
    uint32_t position_ = LdmRecord::kStreamStart;
};

template <size_t N>
bool NonZero(const std::array<uint8_t, N>& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

// The fields of each type, walked in their order for reading, sizing and writing alike: S is the
// Reader or the Writer, F the fields.
template <class S, class F>
void WalkVolume(S& s, F& v, uint8_t version, uint32_t flags) {
    s.Text(v.typeText, 31);
    s.Text(v.text2, 16);
    s.Raw(v.state);
    s.Fixed(v.typeByte, 1);
    s.Number(v.volumeNumber);
    s.Fixed(v.flags, 4);
    s.Number(v.components);
    s.Fixed(v.commitId, 8);
    s.Fixed(v.secondId, 8);
    s.Number(v.size);
    s.Number(v.further);
    if (version >= 4)
        s.Fixed(v.partitionType, 4);
    if (version >= 5)
        s.Raw(v.guid);
    if (flags & 0x08)
        s.Number(v.opt08);
    if (flags & 0x20)
        s.Number(v.opt20);
    if (flags & 0x40)
        s.Number(v.opt40);
    if (flags & 0x80)
        s.Number(v.opt80);
    if (flags & 0x10)
        s.Fixed(v.opt10, 4);
    if (flags & 0x02)
        s.Text(v.driveHint, 254);
    if (flags & 0x01)
        s.Raw(v.opt01);
}

template <class S, class F>
void WalkPlex(S& s, F& p, uint32_t flags) {
    s.Text(p.state, 14);
    s.Fixed(p.layout, 1);
    s.Fixed(p.flags, 4);
    s.Number(p.subdisks);
    s.Fixed(p.commitId, 8);
    s.Fixed(p.second, 8);
    s.Number(p.parentId);
    s.Number(p.further);
    if (flags & 0x10) {
        s.Number(p.stripeSize);
        s.Number(p.columns);
    }
    if (flags & 0x20)
        s.Number(p.opt20);
    if (flags & 0x40)
        s.Raw(p.opt40);
    if (flags & 0x80)
        s.Number(p.opt80);
}

template <class S, class F>
void WalkSubdisk(S& s, F& d, uint32_t flags) {
    s.Fixed(d.flags, 4);
    s.Fixed(d.logCommitId, 8);
    s.Fixed(d.start, 8);
    s.Fixed(d.volumeOffset, 8);
    s.Number(d.size);
    s.Number(d.parentId);
    s.Number(d.diskId);
    if (flags & 0x08)
        s.Number(d.column);
    if (flags & 0x10)
        s.Fixed(d.opt10, 8);
    if (flags & 0x20)
        s.Fixed(d.opt20, 8);
    if (flags & 0x40)
        s.Number(d.opt40);
    if (flags & 0x02)
        s.Number(d.opt02);
    if (flags & 0x80) {
        s.Number(d.opt80);
        s.Fixed(d.opt80b, 8);
    }
}

// The GUID of a disk or disk-group record: text in version 3, two raw GUIDs in version 4.
template <class S, class F>
void WalkGuid(S& s, F& f, uint8_t version) {
    if (version == 4) {
        s.Raw(f.guid);
        s.Raw(f.guid2);
    } else {
        s.Text(f.guidText, 63);
    }
}

template <class S, class F>
void WalkDisk(S& s, F& d, uint8_t version) {
    WalkGuid(s, d, version);
    s.Text(d.text2, 254);
    s.Fixed(d.flags, 4);
    s.Fixed(d.commitId, 8);
}

// The optional numbers under flags 0x20 and 0x01 are variable-length numbers on reading and on
// writing alike.
template <class S, class F>
void WalkGroup(S& s, F& g, uint8_t version, uint32_t flags) {
    WalkGuid(s, g, version);
    s.Fixed(g.field, 4);
    s.Fixed(g.commitId, 8);
    if (flags & 0x08) {
        s.Number(g.configCopies);
        s.Number(g.logCopies);
    }
    if (flags & 0x20)
        s.Number(g.opt20);
    if (flags & 0x01)
        s.Number(g.opt01);
}

template <class S, class R>
void WalkRecord(S& s, R& r) {
    s.Number(r.id);
    s.Text(r.name, LdmRecord::kNameChars);
    switch (r.type) {
        case kLdmVolumeRecord:
            WalkVolume(s, r.volume, r.version, r.flags);
            break;
        case kLdmComponentRecord:
            WalkPlex(s, r.plex, r.flags);
            break;
        case kLdmPartitionRecord:
            WalkSubdisk(s, r.subdisk, r.flags);
            break;
        case kLdmDiskRecord:
            WalkDisk(s, r.disk, r.version);
            break;
        case kLdmDiskGroupRecord:
            WalkGroup(s, r.group, r.version, r.flags);
            break;
        default:
            break;
    }
}

bool AcceptsVersion(uint8_t type, uint8_t version) {
    switch (type) {
        case kLdmVolumeRecord:
            return version >= 3 && version <= 5;
        case kLdmComponentRecord:
        case kLdmPartitionRecord:
            return version == 3;
        case kLdmDiskRecord:
        case kLdmDiskGroupRecord:
            return version == 3 || version == 4;
        default:
            return false;
    }
}

const char* TypeLine(uint8_t type) {
    switch (type) {
        case kLdmVolumeRecord:
            return "  Unpack Volume";
        case kLdmComponentRecord:
            return "  Unpack Plex";
        case kLdmPartitionRecord:
            return "  Unpack Subdisk";
        case kLdmDiskRecord:
            return "  Unpack Disk";
        default:
            return "  Unpack Dg";
    }
}

}  // namespace

Error LdmRecord::Unpack() {
    LdmLog("  Unpack Record");
    if (buffer.size() < kStreamStart)
        return Error(kUnpackTag + 1, Ldm::Codes::kDatabaseCorrupt);
    const uint8_t typeVersion = buffer[0x13];
    const uint8_t newType = typeVersion & 0x0F;
    const uint8_t newVersion = typeVersion >> 4;
    LdmLog("  Record type = %d", newType);
    if (!AcceptsVersion(newType, newVersion))
        return Error(kUnpackTag + 2, Ldm::Codes::kDatabaseCorrupt);
    LdmLog("%s", TypeLine(newType));
    if ((newType == kLdmDiskRecord || newType == kLdmDiskGroupRecord) && newVersion == 4)
        LdmLog("Version 4 structure unpack");

    // The fields go into a fresh record, which replaces this one's only when all of it read.
    LdmRecord read;
    read.type = newType;
    read.version = newVersion;
    read.flags = buffer[0x12];
    const uint32_t length = big_endian::GetBe32(buffer.data() + 0x14);
    Reader reader(buffer, length);
    WalkRecord(reader, read);
    if (!reader.Ok())
        return Error(kUnpackTag + 3, Ldm::Codes::kDatabaseCorrupt);
    if (newVersion == 4 && newType == kLdmDiskRecord)
        read.disk.guidText = Ldm::LdmGuidText(read.disk.guid.data());
    if (newVersion == 4 && newType == kLdmDiskGroupRecord)
        read.group.guidText = Ldm::LdmGuidText(read.group.guid.data());

    type = read.type;
    version = read.version;
    flags = read.flags;
    id = read.id;
    name = read.name;
    volume = read.volume;
    plex = read.plex;
    subdisk = read.subdisk;
    disk = read.disk;
    group = read.group;
    dataLength = length;
    objectId = id;
    displayName = name;
    recordType = type;
    if (type == kLdmPartitionRecord) {
        LdmLog("    Unpack: sd flags       = %x", subdisk.flags);
        LdmLog("    Unpack: log commit id  = %llx", (unsigned long long)subdisk.logCommitId);
        LdmLog("    Unpack: subdisk start  = %llx", (unsigned long long)subdisk.start);
        LdmLog("    Unpack: volume offset  = %llx", (unsigned long long)subdisk.volumeOffset);
        LdmLog("    Unpack: size           = %llx", (unsigned long long)subdisk.size);
        LdmLog("    Unpack: parent RID     = %llx", (unsigned long long)subdisk.parentId);
        LdmLog("    Unpack: disk   RID     = %llx", (unsigned long long)subdisk.diskId);
        if (flags & 0x08)
            LdmLog("    Unpack:   plex index    = %x", subdisk.column);
        else
            LdmLog("    NoUnpack: plex index    = %x", subdisk.column);
    }
    return Error();
}

uint32_t LdmRecord::Size() {
    switch (type) {
        case kLdmVolumeRecord: {
            const LdmVolumeFields& v = volume;
            flags |= (v.opt08 ? 0x08 : 0) | (v.opt20 ? 0x20 : 0) | (v.opt40 ? 0x40 : 0) |
                     (v.opt80 ? 0x80 : 0) | (v.opt10 ? 0x10 : 0) |
                     (!v.driveHint.empty() ? 0x02 : 0) | (NonZero(v.opt01) ? 0x01 : 0);
            if (v.partitionType != 0)
                version = std::max<uint8_t>(version, 4);
            if (NonZero(v.guid))
                version = std::max<uint8_t>(version, 5);
            break;
        }
        case kLdmComponentRecord: {
            const LdmPlexFields& p = plex;
            flags |= (p.stripeSize || p.columns ? 0x10 : 0) | (p.opt20 ? 0x20 : 0) |
                     (NonZero(p.opt40) ? 0x40 : 0) | (p.opt80 ? 0x80 : 0);
            break;
        }
        case kLdmPartitionRecord: {
            const LdmSubdiskFields& d = subdisk;
            flags |= (d.column ? 0x08 : 0) | (d.opt10 ? 0x10 : 0) | (d.opt20 ? 0x20 : 0) |
                     (d.opt40 ? 0x40 : 0) | (d.opt02 ? 0x02 : 0) | (d.opt80 || d.opt80b ? 0x80 : 0);
            break;
        }
        case kLdmDiskGroupRecord: {
            const LdmGroupFields& g = group;
            flags |= (g.configCopies || g.logCopies ? 0x08 : 0) | (g.opt20 ? 0x20 : 0) |
                     (g.opt01 ? 0x01 : 0);
            break;
        }
        default:
            break;
    }
    flags &= 0xFF;
    Writer counter(nullptr);
    WalkRecord(counter, *this);
    position = counter.Position();
    return 1 + (position - 1) / kFragmentSize;
}

void LdmRecord::Pack() {
    if ((type == kLdmDiskRecord || type == kLdmDiskGroupRecord) && version == 4)
        LdmLog("Version 4 structure pack");
    fragments = Size();
    buffer.resize(size_t{fragments} * kFragmentSize, 0);
    // The data parts are rewritten whole; the fragment headers stay for the caller.
    for (uint32_t f = 0; f < fragments; ++f)
        std::fill_n(buffer.begin() + f * kFragmentSize + Ldm::kVblkHeaderSize, Ldm::kVblkDataSize,
                    0);
    dataLength = position - Ldm::kVblkHeaderSize * (position / kFragmentSize) - kStreamStart;
    big_endian::PutBe16(buffer.data() + 0x10, 0);
    buffer[0x12] = static_cast<uint8_t>(flags);
    buffer[0x13] = static_cast<uint8_t>(version << 4 | (type & 0x0F));
    big_endian::PutBe32(buffer.data() + 0x14, dataLength);
    Writer writer(buffer.data());
    WalkRecord(writer, *this);
}

uint32_t LdmRecord::PlexNumber() const {
    const size_t dash = name.find('-');
    if (dash == std::string::npos)
        return 0;
    uint32_t number = 0;
    for (size_t i = dash + 1; i < name.size(); ++i) {
        if (name[i] >= '0' && name[i] <= '9')
            number = number * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    return number;
}

}  // namespace Fdisk
