/*
 * Turns a file or directory into a sequence of typed backup chunks and applies such chunks to a
 * file again. On the backup side a tree of leaves is built; each leaf announces its next chunk
 * through stream_kind, chunk_size and alignment, and a kind of 0 means it has nothing more.
 * BackupObject mirrors the current child's announcement and moves on when that child ends. On the
 * restore side RestoreObject offers each piece to its handlers, which take the bytes of their kind
 * and keep state between calls, since a record may be cut at any byte.
 */
#include "file/filesys/ntfs/ntfs_backup.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

#include "file/backup/backup_records.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_extend_indexes.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {
namespace {

// Every Raise in this file adds its own low number to the tag, so an error code names one place. A
// new Raise needs a number not yet used here.
constexpr uint64_t kTag = 0x4E54461000000000ull;
constexpr uint32_t kEfsType = 0x100;
// Bounds one read of stream data, and also the size of an $EFS attribute that is exported in a
// single chunk.
constexpr uint32_t kMaxDataPiece = 65536;
// A raw export block covers at most this many sectors: 128 * 512 = 65536 bytes with 512-byte
// sectors.
constexpr uint32_t kBlockSectors = 128;
constexpr uint16_t kRecordIsDirectory = 0x0002;
constexpr uint32_t kAttrEncrypted = 0x4000;
// The largest descriptor a restore takes (a block of the descriptor store) and the largest
// reparse data (the format's limit); a stream name longer than any $DATA name can be.
constexpr uint32_t kMaxDescriptor = 256 * 1024;
constexpr uint32_t kMaxReparseData = 16 * 1024;
// Compared with the name size in the stream header, which counts bytes, so 512 UTF-16 units pass.
// The longest NTFS name in the form ":name:$DATA" has 1 + 255 + 6 = 262 units, or 524 bytes.
constexpr uint32_t kMaxStreamName = 1024;
// The name follows the Windows stream header.
constexpr uint32_t kStreamName = kWindowsStreamHeaderSize;

uint32_t NameBytes(const UString& name) {
    return static_cast<uint32_t>(2 * name.size());
}

void PutName(uint8_t* out, const UString& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        Put<uint16_t>(out, static_cast<uint32_t>(2 * i), static_cast<uint16_t>(name[i]));
    }
}

// Writes the fixed header and the name right behind it, without a terminator. The caller's buffer
// must hold kWindowsStreamHeaderSize + NameBytes(name) bytes, and `size` counts only the data that
// follows the name.
void PutStreamHeader(uint8_t* out, uint32_t id, uint32_t attributes, uint64_t size,
                     const UString& name) {
    Put<uint32_t>(out, offsetof(windows_stream_header, id), id);
    Put<uint32_t>(out, offsetof(windows_stream_header, attributes), attributes);
    Put<uint64_t>(out, offsetof(windows_stream_header, size), size);
    Put<uint32_t>(out, offsetof(windows_stream_header, name_size), NameBytes(name));
    PutName(out + kStreamName, name);
}

// Rounds down to a power of two: 4096 gives 12 and 5000 gives 12 as well. Both 0 and 1 give 0.
uint32_t Log2(uint64_t value) {
    uint32_t shift = 0;
    while ((uint64_t{1} << (shift + 1)) <= value) {
        ++shift;
    }
    return shift;
}

// A stream whose allocated ranges are one range over all of it (or none, when it is empty).
bool IsDense(const std::map<uint64_t, uint64_t>& ranges, uint64_t size) {
    return ranges.empty() ||
           (ranges.size() == 1 && ranges.begin()->first == 0 && ranges.begin()->second == size);
}

// Leaves and handlers work long after the call that made them, so they keep a file object of their
// own and do not depend on the lifetime of the caller's.
std::unique_ptr<NTFSFileObject> CopyOf(NTFSFileObject& file) {
    return std::make_unique<NTFSFileObject>(file);
}

// The unnamed attribute of the type, held; empty when the record has none.
AttributeHandle Find(NTFSFileObject& file, uint32_t type, const UString& name = {}) {
    BaseFileRecord& record = file.record();
    return AttributeHandle(record.FindAttribute(type, 0, name), true, &record);
}

// The file's $DATA attributes in record order (each once, from its first extent).
std::vector<AttributeHandle> DataAttributes(NTFSFileObject& file) {
    BaseFileRecord& record = file.record();
    std::vector<AttributeHandle> found;
    AttributeHandle current;
    for (Attribute* a = record.NextAttributeSkippingExtents(nullptr); a != nullptr;) {
        current.Set(a, true, &record);
        const uint32_t type = a->GetType();
        // The walk relies on attributes coming in ascending type order: the first type above kData
        // proves that no further $DATA follows.
        if (type > kData) {
            break;
        }
        if (type == kData) {
            found.emplace_back(record.FindAttribute(kData, 0, a->GetName()), true, &record);
        }
        a = record.NextAttributeSkippingExtents(a);
    }
    return found;
}

// A buffer filled across chunks up to its capacity.
class FillBuffer {
public:
    // A capacity of 0 is full from the start. The restore code depends on this: a stream without a
    // name passes the name stage without consuming a byte.
    explicit FillBuffer(uint32_t capacity) : bytes_(capacity) {}
    uint32_t Fill(const uint8_t* data, uint32_t length) {
        // Takes only what still fits and returns that count, so the caller knows where the next
        // field begins. With capacity 4 and 3 bytes held, a piece of 10 gives up 1 byte.
        const uint32_t n = std::min<uint32_t>(Capacity() - filled_, length);
        std::memcpy(bytes_.data() + filled_, data, n);
        filled_ += n;
        return n;
    }
    [[nodiscard]] bool Full() const noexcept { return filled_ == Capacity(); }
    [[nodiscard]] uint32_t Capacity() const noexcept {
        return static_cast<uint32_t>(bytes_.size());
    }
    [[nodiscard]] const uint8_t* data() const noexcept { return bytes_.data(); }
    void Clear() noexcept { filled_ = 0; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t filled_ = 0;
};

// Backup leaves.

class BackupAttributes final : public BackupSubObject {
public:
    BackupAttributes(NTFSFileObject& file, uint32_t flags) {
        value_ = file.GetFileAttributes();
        // The record's own flag decides what is a directory. For one, the indexed bit is replaced
        // by the directory bit in the value that is backed up.
        if ((Get<uint16_t>(file.record().GetRecordData(), record::kFlags) & kRecordIsDirectory) !=
            0) {
            value_ = (value_ & ~kAttrIndexed) | kAttrDirectoryBit;
        }
        // With this flag BackupStreams emits the data of an encrypted file as ordinary streams, so
        // the attributes must not call the restored file encrypted.
        if ((flags & kBackupPlainEncrypted) != 0) {
            value_ &= ~kAttrEncrypted;
        }
        stream_kind = backup_kind::attributes;
        chunk_size = 4;
    }
    uint32_t ReadChunk(void* destination) override {
        Put<uint32_t>(static_cast<uint8_t*>(destination), 0, value_);
        // Setting the kind to 0 ends the leaf: the container checks it after each chunk and passes
        // on to the next child. The other leaves end the same way.
        stream_kind = 0;
        return 4;
    }

private:
    uint32_t value_ = 0;
};

class BackupFileTimes final : public BackupSubObject {
public:
    explicit BackupFileTimes(NTFSFileObject& file) {
        AttributeHandle info = Find(file, kStandardInformation);
        uint8_t value[stdinfo::kShortSize];
        // The attribute must hold at least the short form of the value. The times are read once
        // here, so a damaged file fails when the backup is created and not in the middle of it.
        if (!info || info->GetDataSize() < sizeof value ||
            info->Read(0, sizeof value, value) != sizeof value) {
            Raise(kTag | 1, file_error::corrupted);
        }
        modification_ = ToMilliseconds(Get<uint64_t>(value, stdinfo::kModification));
        creation_ = ToMilliseconds(Get<uint64_t>(value, stdinfo::kCreation));
        stream_kind = backup_kind::times;
        chunk_size = 16;
    }
    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        Put<int64_t>(out, 0, modification_);
        Put<int64_t>(out, 8, creation_);
        stream_kind = 0;
        return 16;
    }

private:
    // NTFS counts units of 100 ns, 10000 to the millisecond. The unsigned subtraction may wrap,
    // but the cast makes the result negative again: 20000 units before the epoch give -2. Division
    // truncates toward zero, so 25000 units after it give 2.
    static int64_t ToMilliseconds(uint64_t time) {
        return static_cast<int64_t>(time - kNtfsEpochOffset) / 10000;
    }
    int64_t modification_ = 0;
    int64_t creation_ = 0;
};

class BackupSecurity final : public BackupSubObject {
public:
    BackupSecurity(NTFSFileObject& file, uint32_t flags) : file_(CopyOf(file)) {
        stream_kind = (flags & kBackupSkipSecurity) != 0 ? 0 : backup_kind::windows_stream;
        // The descriptor's size is not known yet, so the leaf announces 0 bytes and lets ReadChunk
        // ask for the room it needs.
        chunk_size = 0;
    }
    uint32_t ReadChunk(void* destination) override {
        std::vector<uint8_t> descriptor = file_->GetSecurityDescriptor();
        const auto length = static_cast<uint32_t>(descriptor.size());
        // When the announced size is too small, the call writes nothing, raises chunk_size and
        // returns 0 with the kind still set. The caller must then come back with a larger buffer;
        // a return of 0 is not the end. For a descriptor of 100 bytes the second call needs 100
        // plus the header size. The descriptor is fetched anew on each call, so one that grew in
        // between is simply asked for again.
        if (chunk_size < length + kWindowsStreamHeaderSize) {
            chunk_size = length + kWindowsStreamHeaderSize;
            return 0;
        }
        auto* out = static_cast<uint8_t*>(destination);
        PutStreamHeader(out, kWindowsStreamSecurity, kWindowsStreamHasSecurity, length, {});
        std::memcpy(out + kWindowsStreamHeaderSize, descriptor.data(), length);
        stream_kind = 0;
        return length + kWindowsStreamHeaderSize;
    }

private:
    std::unique_ptr<NTFSFileObject> file_;
};

class BackupReparse final : public BackupSubObject {
public:
    explicit BackupReparse(NTFSFileObject& file) : file_(CopyOf(file)) {
        // The attribute is looked up in the leaf's own copy, whose record the handle refers to.
        // `file_` is declared before `reparse_`, so the handle is destroyed while that record
        // still exists.
        reparse_ = Find(*file_, kReparsePoint);
        if (!reparse_) {
            stream_kind = 0;
            chunk_size = 0;
            return;
        }
        const uint64_t size = reparse_->GetDataSize();
        // The check comes before the size is narrowed to 32 bits and announced, so a damaged size
        // cannot ask the caller for a huge buffer.
        if (size > kMaxReparseData) {
            Raise(kTag | 2, file_error::corrupted);
        }
        stream_kind = backup_kind::windows_stream;
        chunk_size = static_cast<uint32_t>(size) + kWindowsStreamHeaderSize;
    }
    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        const uint32_t size = chunk_size - kWindowsStreamHeaderSize;
        PutStreamHeader(out, kWindowsStreamReparseData, kWindowsStreamNormal, size, {});
        if (size != 0 && reparse_->Read(0, size, out + kWindowsStreamHeaderSize) != size) {
            Raise(kTag | 3, file_error::read);
        }
        stream_kind = 0;
        return chunk_size;
    }

private:
    std::unique_ptr<NTFSFileObject> file_;
    AttributeHandle reparse_;
};

class BackupObjectIds final : public BackupSubObject {
public:
    explicit BackupObjectIds(NTFSFileObject& file) : file_(CopyOf(file)) {
        chunk_size = kWindowsStreamHeaderSize + 64;
        // Volumes below version 3.0 (0x300) give no object id record. Whether the file has an id
        // is looked up only in ReadChunk, so a chunk may be announced and then come out as 0
        // bytes.
        stream_kind = file.ntfs().version() > 0x2FF ? backup_kind::windows_stream : 0;
    }
    uint32_t ReadChunk(void* destination) override {
        stream_kind = 0;
        AttributeHandle id = Find(*file_, kObjectId);
        if (!id) {
            return 0;
        }
        auto* out = static_cast<uint8_t*>(destination);
        PutStreamHeader(out, kWindowsStreamObjectId, kWindowsStreamNormal, 64, {});
        uint8_t* value = out + kWindowsStreamHeaderSize;
        const auto wanted = static_cast<uint32_t>(std::min<uint64_t>(id->GetDataSize(), 64));
        const uint32_t n = wanted == 0 ? 0 : id->Read(0, wanted, value);
        // Without a full 16-byte id there is nothing to record. The header already written to the
        // buffer does not count, because 0 bytes are reported.
        if (n < 16) {
            return 0;
        }
        // The record holds 64 bytes: the id and three further ids of 16 bytes. When only the first
        // is present, or the other 48 bytes are zero, the rest is filled in below. A partial value
        // is padded instead: 40 bytes read get 24 zeros.
        const bool onlyId = n == 16 || (n == 64 && std::all_of(value + 16, value + 64,
                                                               [](uint8_t b) { return b == 0; }));
        if (onlyId) {
            // The birth ids a file that never moved carries: this volume and its own id.
            std::memcpy(value + 16, file_->ntfs().volume_object_id(), 16);
            std::memcpy(value + 32, value, 16);
            std::memset(value + 48, 0, 16);
        } else {
            std::memset(value + n, 0, 64 - n);
        }
        return kWindowsStreamHeaderSize + 64;
    }

private:
    std::unique_ptr<NTFSFileObject> file_;
};

// One $DATA stream's records.

class BackupDataHeader final : public BackupSubObject {
public:
    BackupDataHeader(UString name, uint64_t size, bool sparse)
        : name_(std::move(name)), size_(size), sparse_(sparse) {
        stream_kind = backup_kind::windows_stream;
        chunk_size = kWindowsStreamHeaderSize + NameBytes(name_);
    }
    uint32_t ReadChunk(void* destination) override {
        // A sparse stream announces 0 bytes here, because its data follows in separate records
        // with their own offsets. A dense stream announces its full size, and its data chunks
        // follow this header directly.
        PutStreamHeader(static_cast<uint8_t*>(destination),
                        name_.empty() ? kWindowsStreamData : kWindowsStreamAlternateData,
                        sparse_ ? kWindowsStreamIsSparse : kWindowsStreamNormal,
                        sparse_ ? 0 : size_, name_);
        stream_kind = 0;
        return chunk_size;
    }

private:
    UString name_;
    uint64_t size_;
    bool sparse_;
};

class BackupDataBlockHeader final : public BackupSubObject {
public:
    BackupDataBlockHeader(Attribute& attribute, uint64_t offset, uint64_t length, bool sparse)
        : offset_(offset), length_(length) {
        // A dense stream's bytes belong to the stream header already written. The kind stays 0, so
        // the container skips this leaf and no header lands between that header and the data.
        if (!sparse) {
            stream_kind = 0;
            chunk_size = 0;
            return;
        }
        name_ = MakeStreamName(attribute, false);
        stream_kind = backup_kind::windows_stream;
        chunk_size = kWindowsStreamHeaderSize + NameBytes(name_) + 8;
    }
    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        // The 8-byte offset counts as part of the record's data: a range of 4096 bytes announces
        // 4104. RestoreSparseData takes those 8 bytes off again.
        PutStreamHeader(out, kWindowsStreamSparse, kWindowsStreamIsSparse, length_ + 8, name_);
        Put<uint64_t>(out, kWindowsStreamHeaderSize + NameBytes(name_), offset_);
        stream_kind = 0;
        return chunk_size;
    }

private:
    UString name_;
    uint64_t offset_;
    uint64_t length_;
};

class BackupDataBlockData final : public BackupSubObject {
public:
    // Only a reference to the attribute is kept; the handle in the enclosing BackupStreams keeps
    // it alive. A block of length 0 ends in the first Evaluate and so contributes no chunk.
    BackupDataBlockData(Attribute& attribute, uint64_t offset, uint64_t length)
        : attribute_(attribute), end_(offset + length), position_(offset) {
        Evaluate();
    }
    uint32_t ReadChunk(void* destination) override {
        uint32_t got = attribute_.ReadAligned(position_, chunk_size, destination);
        // Clusters that end before the stream does give nothing; asked again, they would give
        // nothing for ever.
        if (got == 0) {
            Raise(kTag | 4, file_error::corrupted);
        }
        // Reads cover whole sectors, so the last one may reach past the block. With 512-byte
        // sectors and 1000 bytes left, 1024 are asked for but at most 1000 are reported, which
        // keeps the output equal to the size announced in the header.
        got = static_cast<uint32_t>(std::min<uint64_t>(got, end_ - position_));
        position_ += got;
        Evaluate();
        return got;
    }

private:
    void Evaluate() {
        if (position_ >= end_) {
            stream_kind = 0;
            return;
        }
        const uint32_t ss = attribute_.GetSectorSize();
        // Rounds the rest up to whole sectors, as ReadAligned demands. The announced chunk_size,
        // and with it the buffer needed, can therefore be larger than the bytes finally returned.
        const uint64_t left = (end_ - position_ + ss - 1) / ss * ss;
        stream_kind = backup_kind::windows_stream;
        chunk_size = static_cast<uint32_t>(std::min<uint64_t>(left, kMaxDataPiece));
        alignment = ss;
    }

    Attribute& attribute_;
    uint64_t end_;
    uint64_t position_;
};

class BackupDataBlock final : public BackupSubObject, private BackupObject {
public:
    BackupDataBlock(Attribute& attribute, uint64_t offset, uint64_t length, bool sparse) {
        // The header must be added first, because children are read in the order they were added
        // and a restore needs the offset before the bytes.
        Add(std::make_unique<BackupDataBlockHeader>(attribute, offset, length, sparse));
        Add(std::make_unique<BackupDataBlockData>(attribute, offset, length));
        Start();
    }
};

class BackupDataStream final : public BackupSubObject, private BackupObject {
public:
    explicit BackupDataStream(Attribute& attribute) {
        const UString name = MakeStreamName(attribute, false);
        const uint64_t size = attribute.GetDataSize();
        std::map<uint64_t, uint64_t> ranges;
        attribute.GetDataRanges(0, size, ranges);
        const bool dense = IsDense(ranges, size);
        Add(std::make_unique<BackupDataHeader>(name, size, !dense));
        if (!dense) {
            const auto last = ranges.empty() ? ranges.end() : std::prev(ranges.end());
            // When the last range stops short of the stream's end, an empty block at the end is
            // added so that the record stream still carries the length. A stream of 300000 bytes
            // with the single range 0 to 65536 gets the extra block (300000, 0), which a restore
            // meets as a write of no bytes at 300000.
            if (last == ranges.end() || last->first + last->second != size) {
                ranges.emplace(size, 0);
            }
        }
        for (const auto& [offset, length] : ranges) {
            Add(std::make_unique<BackupDataBlock>(attribute, offset, length, !dense));
        }
        Start();
    }
};

// The data streams of a file (directory: its named streams only).
class BackupStreams final : public BackupSubObject, private BackupObject {
public:
    BackupStreams(NTFSFileObject& file, uint32_t flags, bool directory) : file_(CopyOf(file)) {
        // The condition mirrors ExportApplies: the data of an encrypted file leaves either here in
        // clear or through the raw export leaves, not through both.
        if (file_->IsEncrypted() && (flags & kBackupPlainEncrypted) == 0) {
            Start();
            return;
        }
        for (AttributeHandle& data : DataAttributes(*file_)) {
            // The unnamed stream of a directory is left out; its named streams are backed up like
            // those of a file.
            if (directory && data->GetName().empty()) {
                continue;
            }
            // The reference is taken before the handle is moved into `held_`. It stays good, since
            // the handle only points to the attribute, and the children below keep it for the
            // whole backup.
            Attribute& attribute = *data.get();
            held_.push_back(std::move(data));
            Add(std::make_unique<BackupDataStream>(attribute));
        }
        Start();
    }
    // Members are destroyed before base classes, so `held_` would release the attributes while the
    // children in the base still refer to them. The children are cleared first for that reason.
    ~BackupStreams() override { ClearChildren(); }

private:
    std::unique_ptr<NTFSFileObject> file_;
    std::vector<AttributeHandle> held_;
};

// The raw export of an encrypted file.

bool ExportApplies(NTFSFileObject& file, uint32_t flags) {
    return (flags & kBackupPlainEncrypted) == 0 && file.IsEncrypted();
}

class BackupEFSStream final : public BackupSubObject {
public:
    BackupEFSStream(NTFSFileObject& file, uint32_t flags) : file_(CopyOf(file)) {
        if (!ExportApplies(*file_, flags)) {
            stream_kind = 0;
            return;
        }
        efs_ = Find(*file_, kEfsType, u"$EFS");
        // An encrypted file without its $EFS attribute could not be decrypted after a restore, so
        // it is reported as damaged and not exported without keys.
        if (!efs_) {
            Raise(kTag | 5, file_error::corrupted);
        }
        const uint64_t size = efs_->GetDataSize();
        if (size > kMaxDataPiece) {
            Raise(kTag | 6, file_error::corrupted);
        }
        stream_kind = backup_kind::driver_data;
        // The 66 bytes are the headers in front of the $EFS value: the file header, a stream
        // header with a 2-byte name, and a data header. ReadChunk subtracts the same number to get
        // the value's size, so the two must change together.
        chunk_size = static_cast<uint32_t>(size) + 66;
    }
    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        const uint32_t size = chunk_size - 66;
        // The headers are zeroed first, so the fields that are not set below are stored as 0 and
        // carry nothing from the caller's buffer.
        std::memset(out, 0, 66);
        Put<uint32_t>(out, 0, rawefs::kVersion);
        std::memcpy(out + rawefs::kSignature, rawefs::kRobs, 8);
        uint8_t* stream = out + rawefs::kFileHeaderSize;
        Put<uint32_t>(stream, 0, rawefs::kStreamHeaderSize + 2);
        std::memcpy(stream + rawefs::kSignature, rawefs::kNtfs, 8);
        Put<uint32_t>(stream, rawefs::kStreamNameLength, 2);
        Put<uint16_t>(stream, rawefs::kStreamName, 0x1910);
        uint8_t* data = stream + rawefs::kStreamHeaderSize + 2;
        // This length covers the data header and the value, as the stream header's length above
        // covers that header and its 2-byte name.
        Put<uint32_t>(data, 0, size + rawefs::kDataHeaderSize);
        std::memcpy(data + rawefs::kSignature, rawefs::kGure, 8);
        if (size != 0 && efs_->Read(0, size, data + rawefs::kDataHeaderSize) != size) {
            Raise(kTag | 7, file_error::read);
        }
        stream_kind = 0;
        return chunk_size;
    }

private:
    std::unique_ptr<NTFSFileObject> file_;
    AttributeHandle efs_;
};

class BackupEFSDataHeader final : public BackupSubObject {
public:
    // The name is forced, so the unnamed stream is written as "::$DATA", 14 bytes. In the Windows
    // stream records it has no name at all.
    explicit BackupEFSDataHeader(Attribute& attribute) : name_(MakeStreamName(attribute, true)) {
        stream_kind = backup_kind::driver_data;
        chunk_size = rawefs::kStreamHeaderSize + NameBytes(name_);
    }
    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        std::memset(out, 0, chunk_size);
        Put<uint32_t>(out, 0, chunk_size);
        std::memcpy(out + rawefs::kSignature, rawefs::kNtfs, 8);
        Put<uint32_t>(out, rawefs::kStreamNameLength, NameBytes(name_));
        PutName(out + rawefs::kStreamName, name_);
        stream_kind = 0;
        return chunk_size;
    }

private:
    UString name_;
};

// Exports one stream as blocks, each a header sector that may be followed by stored, still
// encrypted bytes. NextBlock plans a block into `position_`, `length_` and `inside_`; ReadChunk
// writes exactly that block and plans the next. A block lies wholly in an allocated range or
// wholly in a hole, and a hole costs only its header sector.
class BackupEFSDataData final : public BackupSubObject {
public:
    explicit BackupEFSDataData(Attribute& attribute)
        : attribute_(attribute), sector_(attribute.GetSectorSize()) {
        size_ = attribute.GetDataSize();
        attribute.GetDataRanges(0, size_, ranges_);
        const bool dense = IsDense(ranges_, size_);
        if (!dense) {
            // The unit of a sparse stream is the cluster size shifted by the record's compression
            // unit: 4096 << 4 is 65536. It stays 0 for a dense stream, and the code below uses
            // that 0 to tell the two apart.
            unit_ = attribute.GetClusterSize()
                    << attribute.GetRecordHeader()[attr::kCompressionUnit];
        }
        NextBlock();
    }
    uint32_t ReadChunk(void* destination) override {
        // The size is saved because NextBlock overwrites chunk_size with that of the following
        // block before this call returns.
        const uint32_t produced = chunk_size;
        auto* out = static_cast<uint8_t*>(destination);
        std::memset(out, 0, sector_);
        Put<uint32_t>(out, 0, produced);
        std::memcpy(out + rawefs::kSignature, rawefs::kGure, 8);
        Put<uint64_t>(out, rawefs::kBlockOffset, position_);
        Put<uint32_t>(out, rawefs::kDataOffset, sector_ - 16);
        // `length_` is rounded up to sectors, while the header also tells how many of those bytes
        // belong to the stream. For 1000 bytes left and 512-byte sectors, `length_` is 1024 and
        // this is 1000. NextBlock plans a block only below `size_`, so the subtraction cannot
        // wrap.
        const auto within = static_cast<uint32_t>(std::min<uint64_t>(length_, size_ - position_));
        Put<uint32_t>(out, rawefs::kFileBytes, within);
        Put<uint32_t>(out, rawefs::kValidBytes, within);
        const uint32_t clusterShift = Log2(attribute_.GetClusterSize());
        // Without units the cluster takes the place of the unit. Clusters of 4096 bytes and units
        // of 65536 give the shifts 12 and 16.
        out[rawefs::kUnitShift] = static_cast<uint8_t>(unit_ == 0 ? clusterShift : Log2(unit_));
        out[rawefs::kChunkShift] = out[rawefs::kUnitShift];
        out[rawefs::kClusterShift] = static_cast<uint8_t>(clusterShift);
        out[rawefs::kEncryption] = 1;
        std::vector<uint32_t> sizes;
        // A dense block lists one size. A sparse one lists a size per unit and a shorter last one:
        // 20480 bytes in units of 8192 give 8192, 8192 and 4096. In a hole the sizes are 0 but the
        // entries stay, so their count still shows how many units the hole covers.
        if (unit_ == 0) {
            sizes.push_back(inside_ ? static_cast<uint32_t>(length_) : 0);
        } else {
            for (uint64_t i = 0; i < length_ / unit_; ++i) {
                sizes.push_back(inside_ ? unit_ : 0);
            }
            if (length_ % unit_ != 0) {
                sizes.push_back(inside_ ? static_cast<uint32_t>(length_ % unit_) : 0);
            }
        }
        Put<uint16_t>(out, rawefs::kBlockCount, static_cast<uint16_t>(sizes.size()));
        for (size_t i = 0; i < sizes.size(); ++i) {
            Put<uint32_t>(out, static_cast<uint32_t>(rawefs::kBlockSizes + 4 * i), sizes[i]);
        }
        if (inside_) {
            // ReadPadded returns the stored bytes without the key, while Read and ReadAligned
            // refuse an encrypted stream. The data goes one sector in, right behind the header.
            attribute_.ReadPadded(position_, static_cast<uint32_t>(length_), out + sector_, true);
        }
        // After the last block the position may lie beyond `size_` because of the rounding;
        // NextBlock then sees the end and sets the kind to 0.
        position_ += length_;
        NextBlock();
        return produced;
    }

private:
    // Whether the position lies in an allocated range; `range_` is that range or the next.
    bool Lookup(uint64_t position) {
        // upper_bound gives the first range starting after the position, so only the one before it
        // can contain the position. With ranges of 65536 bytes at 0 and 131072, position 70000 is
        // in neither and `range_` ends up at 131072, which NextBlock takes as the end of the hole.
        range_ = ranges_.upper_bound(position);
        if (range_ != ranges_.begin()) {
            const auto before = std::prev(range_);
            if (position < before->first + before->second) {
                range_ = before;
                return true;
            }
        }
        return false;
    }

    void NextBlock() {
        if (position_ >= size_) {
            stream_kind = 0;
            return;
        }
        inside_ = Lookup(position_);
        const uint64_t most = uint64_t{sector_} * kBlockSectors;
        // A block stops where the allocation changes: at the end of the current range, or for a
        // hole at the next range or the end of the stream.
        const uint64_t limit = inside_ ? range_->first + range_->second
                                       : (range_ == ranges_.end() ? size_ : range_->first);
        uint64_t length = std::min(limit - position_, most);
        // Rounds up to whole sectors after the cap. A dense stream of 200000 bytes with 512-byte
        // sectors gives three blocks of 65536 and one for the remaining 3392 bytes, rounded to
        // 3584.
        length = (length + sector_ - 1) / sector_ * sector_;
        if (unit_ != 0) {
            // The block sizes must stay inside the header sector: a block of more units than
            // it can list is split.
            const uint64_t room = (sector_ - rawefs::kBlockSizes) / 4;
            const uint64_t units = (length + unit_ - 1) / unit_;
            if (units > room) {
                length = room * unit_;
            }
        }
        length_ = length;
        stream_kind = backup_kind::driver_data;
        // A hole is announced as its header sector alone. ReadChunk clears only that sector and
        // fills the rest from the stream, so the caller's buffer must have room for the full
        // announced size.
        chunk_size = static_cast<uint32_t>(inside_ ? sector_ + length_ : sector_);
        alignment = sector_;
    }

    Attribute& attribute_;
    uint32_t sector_;
    uint64_t size_ = 0;
    std::map<uint64_t, uint64_t> ranges_;
    std::map<uint64_t, uint64_t>::const_iterator range_;
    bool inside_ = false;
    uint32_t unit_ = 0;
    uint64_t position_ = 0;
    uint64_t length_ = 0;
};

class BackupEFSDataStream final : public BackupSubObject, private BackupObject {
public:
    explicit BackupEFSDataStream(Attribute& attribute) {
        Add(std::make_unique<BackupEFSDataHeader>(attribute));
        Add(std::make_unique<BackupEFSDataData>(attribute));
        Start();
    }
};

class BackupEFSData final : public BackupSubObject, private BackupObject {
public:
    BackupEFSData(NTFSFileObject& file, uint32_t flags) : file_(CopyOf(file)) {
        if (ExportApplies(*file_, flags)) {
            // Both the unnamed and the named streams are exported, each as a name header followed
            // by its blocks. For a file that is not exported raw the object starts without
            // children and ends at once.
            for (AttributeHandle& data : DataAttributes(*file_)) {
                Attribute& attribute = *data.get();
                held_.push_back(std::move(data));
                Add(std::make_unique<BackupEFSDataStream>(attribute));
            }
        }
        Start();
    }
    // As in BackupStreams, the children refer to attributes in `held_` and so have to go first.
    ~BackupEFSData() override { ClearChildren(); }

private:
    std::unique_ptr<NTFSFileObject> file_;
    std::vector<AttributeHandle> held_;
};

class BackupTree final : public BackupSubObject, public BackupObject {};

// Restore handlers.

class FileObjectHolder {
public:
    // Handlers and attribute handles refer to this copy, so it lives in a base class, which is
    // destroyed after the members of the derived handler.
    explicit FileObjectHolder(NTFSFileObject& file) : file_(CopyOf(file)) {}
    virtual ~FileObjectHolder() = default;

protected:
    [[nodiscard]] NTFSFileObject& file() const noexcept { return *file_; }

private:
    std::unique_ptr<NTFSFileObject> file_;
};

// Times, sizes and attributes are kept twice, in the standard information and beside the file's
// names, and both are brought up to date here. FileInfoUpdate holds pointers to the caller's
// variables, which must live until this returns.
void UpdateInformation(NTFSFileObject& file, const FileInfoUpdate& update, bool masked) {
    file.UpdateStandardInformation(update, masked);
    file.UpdateFileNames(update, masked);
}

class RestoreAttributes final : public RestoreSubObject, private FileObjectHolder {
public:
    explicit RestoreAttributes(NTFSFileObject& file) : FileObjectHolder(file), fill_(4) {}
    uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) override {
        // Once the 4 bytes are complete the handler takes no more. A second attributes record is
        // therefore left over and makes WriteChunk raise.
        if (kind != backup_kind::attributes || fill_.Full()) {
            return 0;
        }
        const uint32_t taken = fill_.Fill(data, length);
        // The value may arrive split over several pieces and is applied once, when the last byte
        // is in.
        if (fill_.Full()) {
            file().SetAttributesAndTouch(Get<uint32_t>(fill_.data(), 0));
        }
        return taken;
    }

private:
    FillBuffer fill_;
};

class RestoreFileTimes final : public RestoreSubObject, private FileObjectHolder {
public:
    RestoreFileTimes(NTFSFileObject& file, uint32_t flags)
        : FileObjectHolder(file), skip_((flags & kRestoreSkipTimes) != 0), fill_(16) {}
    uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) override {
        if (kind != backup_kind::times || fill_.Full()) {
            return 0;
        }
        const uint32_t taken = fill_.Fill(data, length);
        // With times skipped the 16 bytes are still taken, because bytes left over would make
        // WriteChunk fail.
        if (fill_.Full() && !skip_) {
            // A time of 0 is one the source did not know (a backup records its times when
            // either is known): the file keeps the time it was made with.
            const int64_t m = Get<int64_t>(fill_.data(), 0);
            const int64_t c = Get<int64_t>(fill_.data(), 8);
            const uint64_t modification = ToNtfsTime(m);
            const uint64_t creation = ToNtfsTime(c);
            FileInfoUpdate update;
            update.creation = c != 0 ? &creation : nullptr;
            update.modification = m != 0 ? &modification : nullptr;
            UpdateInformation(file(), update, true);
        }
        return taken;
    }

private:
    // A time NTFS cannot hold (before 1601 or past its 64-bit end) is a damaged backup.
    static uint64_t ToNtfsTime(int64_t milliseconds) {
        constexpr int64_t kEarliest = -static_cast<int64_t>(kNtfsEpochOffset / 10000);
        // Rounding down keeps the conversion in range: the largest value accepted, times 10000
        // plus the epoch offset, still fits in 64 unsigned bits.
        constexpr int64_t kLatest = static_cast<int64_t>((~uint64_t{0} - kNtfsEpochOffset) / 10000);
        if (milliseconds < kEarliest || milliseconds > kLatest) {
            Raise(kTag | 22, file_error::corrupted);
        }
        return NtfsTimeFromMilliseconds(milliseconds);
    }

    bool skip_;
    FillBuffer fill_;
};

// A handler of one stream id of the Windows backup stream.
class RestoreWinStream {
public:
    virtual ~RestoreWinStream() = default;
    // `position`: the bytes of this stream's data taken before.
    virtual uint32_t WriteStream(const UString& name, uint64_t position, const uint8_t* data,
                                 uint32_t length) = 0;
};

class RestorePlainData : public RestoreWinStream {
public:
    RestorePlainData(NTFSFileObject& file, const FillBuffer& header, uint32_t flags)
        : file_(file), header_(header), flags_(flags) {}
    uint32_t WriteStream(const UString& name, uint64_t position, const uint8_t* data,
                         uint32_t length) override {
        const UString stream = ParseStreamName(name);
        BaseFileRecord& record = file_.record();
        AttributeHandle attribute(record.FindAttribute(kData, 0, stream), true, &record);
        // The stream is looked up on each call and created when missing. This also happens for a
        // piece of 0 bytes, so an empty named stream is restored too.
        if (!attribute) {
            attribute.Set(record.CreateAttribute(kData, stream, true), true, &record);
        }
        const uint64_t before = attribute->GetDataSize();
        if (attribute->Write(position, length, length == 0 ? nullptr : data) != length) {
            Raise(kTag | 8, file_error::disk_full);
        }
        const uint64_t size = attribute->GetDataSize();
        // The names carry the unnamed stream's sizes; a write of nothing at the end of a
        // sparse stream can still have moved them.
        if (stream.empty() && (length != 0 || size != before)) {
            const uint64_t allocated = attribute->GetAllocatedSize();
            const uint64_t now = CurrentNtfsTime();
            FileInfoUpdate update;
            update.dataSize = &size;
            update.allocatedSize = &allocated;
            // When the backup's times are skipped, the write counts as a normal change and stamps
            // the current time. Otherwise the times are left alone, or data arriving after the
            // times record would overwrite the restored ones.
            if ((flags_ & kRestoreSkipTimes) != 0 && length != 0) {
                update.modification = &now;
                update.access = &now;
            }
            UpdateInformation(file_, update, true);
        }
        return length;
    }

protected:
    NTFSFileObject& file_;
    const FillBuffer& header_;
    uint32_t flags_;
};

class RestoreSparseData final : public RestorePlainData {
public:
    using RestorePlainData::RestorePlainData;
    uint32_t WriteStream(const UString& name, uint64_t position, const uint8_t* data,
                         uint32_t length) override {
        // One handler serves all sparse records of the restore, so the offset of the previous
        // record is dropped when a new one begins.
        if (position == 0) {
            offset_.Clear();
        }
        uint32_t taken = 0;
        if (!offset_.Full()) {
            taken = offset_.Fill(data, length);
            if (!offset_.Full()) {
                return taken;
            }
        }
        const uint64_t block = Get<uint64_t>(offset_.data(), 0);
        // `position` also counts the 8 offset bytes, which are taken off here. With a block at
        // 65536, a first piece of 108 bytes uses 8 for the offset and writes 100 at 65536. The
        // next piece comes with position 108, takes nothing for the offset, and goes to 65536 +
        // 100.
        const uint64_t at = position + taken - 8;
        // The offset comes from the backup and may be any 64-bit value, so the sum is checked
        // before it can wrap to a low position in the stream.
        if (block > ~uint64_t{0} - at) {
            Raise(kTag | 9, file_error::corrupted);
        }
        return taken +
               RestorePlainData::WriteStream(name, block + at, data + taken, length - taken);
    }

private:
    FillBuffer offset_{8};
};

// A handler that collects its stream's data whole (bounded by `limit`), then applies it.
class RestoreCollected : public RestoreWinStream {
public:
    RestoreCollected(NTFSFileObject& file, const FillBuffer& header, uint32_t limit)
        : file_(file), header_(header), limit_(limit) {}
    uint32_t WriteStream(const UString& name, uint64_t position, const uint8_t* data,
                         uint32_t length) override {
        (void)name;
        (void)position;
        // The buffer is sized from the header on the first call and kept afterwards, so a handler
        // applies one stream per restore. Another non-empty stream with the same id gets 0 here,
        // stays unconsumed and ends in an error.
        if (fill_ == nullptr) {
            const uint64_t size =
                Get<uint64_t>(header_.data(), offsetof(windows_stream_header, size));
            // The limit is tested before the allocation, so a damaged size field cannot demand a
            // huge buffer. It also makes the narrowing to 32 bits lossless.
            if (size > limit_) {
                Raise(kTag | 10, file_error::corrupted);
            }
            fill_ = std::make_unique<FillBuffer>(static_cast<uint32_t>(size));
        }
        // A stream of size 0 is full at once and returns here, so Apply is not called for it.
        if (fill_->Full()) {
            return 0;
        }
        const uint32_t taken = fill_->Fill(data, length);
        if (fill_->Full()) {
            Apply(fill_->data(), fill_->Capacity());
        }
        return taken;
    }

protected:
    virtual void Apply(const uint8_t* data, uint32_t length) = 0;

    NTFSFileObject& file_;

private:
    const FillBuffer& header_;
    uint32_t limit_;
    std::unique_ptr<FillBuffer> fill_;
};

class RestoreSecurity final : public RestoreCollected {
public:
    RestoreSecurity(NTFSFileObject& file, const FillBuffer& header)
        : RestoreCollected(file, header, kMaxDescriptor) {}

protected:
    void Apply(const uint8_t* data, uint32_t length) override {
        file_.SetSecurityDescriptor(data, length);
    }
};

class RestoreReparse final : public RestoreCollected {
public:
    RestoreReparse(NTFSFileObject& file, const FillBuffer& header)
        : RestoreCollected(file, header, kMaxReparseData) {}

protected:
    void Apply(const uint8_t* data, uint32_t length) override {
        ReparseIndex* index = file_.ntfs().GetReparseIndex();
        if (index == nullptr || index->index() == nullptr) {
            return;  // a volume without reparse points: the record is passed over
        }
        // The tag, the data length and a reserved word lead every reparse value.
        if (length < 8) {
            Raise(kTag | 11, file_error::corrupted);
        }
        const uint32_t tag = Get<uint32_t>(data, 0);
        BaseFileRecord& record = file_.record();
        // A file has one reparse point: one already there is replaced, not joined by another.
        AttributeHandle reparse(record.FindAttribute(kReparsePoint, 0, {}), true, &record);
        std::optional<uint32_t> oldTag;
        if (reparse) {
            uint8_t head[4];
            // The old tag has to be read before the new value overwrites it, since it is needed
            // below to find the old index entry.
            if (reparse->GetDataSize() >= 4 && reparse->Read(0, 4, head) == 4) {
                oldTag = Get<uint32_t>(head, 0);
            }
            // A write alone would leave the tail of a longer old value in place, so the attribute
            // is first set to the new length.
            if (reparse->GetDataSize() != length) {
                reparse->SetSize(length, true);
            }
        } else {
            reparse.Set(record.CreateAttribute(kReparsePoint, {}, true), true, &record);
        }
        if (reparse->Write(0, length, data) != length) {
            Raise(kTag | 12, file_error::disk_full);
        }
        const uint32_t attributes = file_.GetFileAttributes() | kAttrReparsePoint;
        const MftReference reference = record.GetReference();
        // The index entry is filed under tag and file reference. When the tag changes, the entry
        // under the old tag would otherwise remain and point to a file that no longer has that
        // tag.
        if (oldTag && *oldTag != tag) {
            index->DeleteReparsePoint(*oldTag, reference);
        }
        index->AddReparsePoint(tag, reference);
        FileInfoUpdate update;
        update.attributes = &attributes;
        update.reparse = &tag;
        UpdateInformation(file_, update, false);
    }
};

// Splits Windows stream records back into header, name and data, and passes the data to the
// handler for the stream id. The progress lives in `header_`, `name_` and `consumed_`, so a piece
// may end inside any of the three, and one piece may hold several records.
class RestoreWinStreams final : public RestoreSubObject, private FileObjectHolder {
public:
    RestoreWinStreams(NTFSFileObject& file, uint32_t flags)
        : FileObjectHolder(file), header_(kWindowsStreamHeaderSize) {
        // The call through `this` matters: the parameter hides the method, and the handlers must
        // refer to the copy held by the base, not to the caller's object. They also refer to
        // `header_`, whose contents change from record to record.
        handlers_[kWindowsStreamData] =
            std::make_unique<RestorePlainData>(this->file(), header_, flags);
        handlers_[kWindowsStreamAlternateData] =
            std::make_unique<RestorePlainData>(this->file(), header_, flags);
        handlers_[kWindowsStreamSparse] =
            std::make_unique<RestoreSparseData>(this->file(), header_, flags);
        if ((flags & kBackupSkipSecurity) == 0) {
            handlers_[kWindowsStreamSecurity] =
                std::make_unique<RestoreSecurity>(this->file(), header_);
        }
        handlers_[kWindowsStreamReparseData] =
            std::make_unique<RestoreReparse>(this->file(), header_);
    }

    uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) override {
        if (kind != backup_kind::windows_stream) {
            return 0;
        }
        uint32_t taken = 0;
        // Each pass moves the current record on as far as the bytes allow. If a piece holds the
        // last 10 bytes of one stream and the header of the next, the first pass finishes the old
        // record and clears the state, and the second starts filling the header.
        for (;;) {
            const uint32_t before = taken;
            if (!header_.Full()) {
                taken += header_.Fill(data + taken, length - taken);
            }
            if (header_.Full() && name_ == nullptr) {
                const uint32_t nameSize =
                    Get<uint32_t>(header_.data(), offsetof(windows_stream_header, name_size));
                // The size comes from the backup and is checked before memory is allocated for it.
                // An odd size could not be a sequence of 16-bit units.
                if (nameSize > kMaxStreamName || nameSize % 2 != 0) {
                    Raise(kTag | 13, file_error::corrupted);
                }
                name_ = std::make_unique<FillBuffer>(nameSize);
            }
            if (header_.Full() && !name_->Full()) {
                taken += name_->Fill(data + taken, length - taken);
            }
            bool called = false;
            // This is reached even when no data byte is left in the piece, so a handler learns of
            // a stream that announces 0 bytes.
            if (header_.Full() && name_->Full()) {
                const uint64_t size =
                    Get<uint64_t>(header_.data(), offsetof(windows_stream_header, size));
                // Only the bytes the header still announces belong to this stream.
                const auto offered =
                    static_cast<uint32_t>(std::min<uint64_t>(size - consumed_, length - taken));
                const auto handler = handlers_.find(
                    Get<uint32_t>(header_.data(), offsetof(windows_stream_header, id)));
                // A stream id without a handler counts as fully used, so its bytes are skipped in
                // step with the header. Object id records pass this way, and so do security
                // records when security is skipped.
                uint32_t used = offered;
                if (handler != handlers_.end()) {
                    used = handler->second->WriteStream(Name(), consumed_, data + taken, offered);
                    called = true;
                }
                consumed_ += used;
                taken += used;
                // Clearing all three together makes the next byte the start of a new header. A
                // leftover name or count would be applied to the wrong stream.
                if (consumed_ == size) {
                    header_.Clear();
                    name_.reset();
                    consumed_ = 0;
                }
            }
            // Stops when the piece is used up, or when a pass took nothing and either no handler
            // ran or a record is still open. Without the latter cases a handler that refuses its
            // bytes would keep the loop running for ever.
            if (taken == length || (taken == before && !called) ||
                (taken == before && header_.Full())) {
                break;
            }
        }
        return taken;
    }

private:
    [[nodiscard]] UString Name() const {
        UString name(name_->Capacity() / 2, u'\0');
        for (size_t i = 0; i < name.size(); ++i) {
            name[i] =
                static_cast<char16_t>(Get<uint16_t>(name_->data(), static_cast<uint32_t>(2 * i)));
        }
        return name;
    }

    FillBuffer header_;
    std::unique_ptr<FillBuffer> name_;
    std::map<uint32_t, std::unique_ptr<RestoreWinStream>> handlers_;
    uint64_t consumed_ = 0;
};

class RestoreEFSStreams final : public RestoreSubObject {
public:
    uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) override {
        (void)data;
        (void)length;
        if (kind == backup_kind::driver_data) {
            // The clear text cannot be rebuilt from the raw export here.
            Raise(kTag | 14, file_error::create);
        }
        return 0;
    }
};

// Takes chunks of the kind `data`, which carry no header and no name, and writes them one after
// another into the unnamed stream from offset 0. That stream must exist already when the handler
// is made.
class RestorePlainStreams final : public RestoreSubObject, private FileObjectHolder {
public:
    explicit RestorePlainStreams(NTFSFileObject& file) : FileObjectHolder(file) {
        data_ = Find(this->file(), kData);
        if (!data_) {
            Raise(kTag | 15, file_error::corrupted);
        }
    }
    uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) override {
        if (kind != backup_kind::data) {
            return 0;
        }
        if (data_->Write(position_, length, data) != length) {
            Raise(kTag | 16, file_error::disk_full);
        }
        position_ += length;
        return length;
    }

private:
    uint64_t position_ = 0;
    AttributeHandle data_;
};

}  // namespace

// Containers.

uint32_t BackupObject::ReadChunk(void* destination) {
    if (current_ >= children_.size()) {
        stream_kind = 0;
        return 0;
    }
    const uint32_t produced = children_[current_]->ReadChunk(destination);
    Advance(current_);
    return produced;
}

void BackupObject::Add(std::unique_ptr<BackupSubObject> child) {
    children_.push_back(std::move(child));
}

void BackupObject::Advance(size_t position) {
    // The search starts at the given child, not after it, and skips those whose kind is 0, such as
    // a reparse leaf for a file without one. Past the last child only the kind is reset;
    // chunk_size and alignment then mean nothing.
    for (current_ = position; current_ < children_.size(); ++current_) {
        const BackupSubObject& child = *children_[current_];
        stream_kind = child.stream_kind;
        chunk_size = child.chunk_size;
        alignment = child.alignment;
        if (stream_kind != 0) {
            return;
        }
    }
    stream_kind = 0;
}

UString MakeStreamName(Attribute& attribute, bool force) {
    const UString name = attribute.GetName();
    if (name.empty() && !force) {
        return {};
    }
    // A stream named "x" becomes ":x:$DATA". The unnamed one gives an empty string, or "::$DATA"
    // when forced.
    return u":" + name + u":$DATA";
}

// The inverse of MakeStreamName: ":x:$DATA" has its second colon at 2 and yields "x", while
// "::$DATA" has it at 1 and yields an empty name, as an empty input does. Any other type after the
// second colon is refused, so a backup cannot direct data into another kind of attribute.
UString ParseStreamName(const UString& name) {
    if (name.empty()) {
        return {};
    }
    if (name[0] != u':') {
        Raise(kTag | 17, file_error::corrupted);
    }
    const size_t second = name.find(u':', 1);
    if (second == UString::npos) {
        Raise(kTag | 18, file_error::corrupted);
    }
    if (name.compare(second + 1, UString::npos, u"$DATA") != 0) {
        Raise(kTag | 19, file_error::corrupted);
    }
    return name.substr(1, second - 1);
}

// The tree is returned before it is started, so that callers can append their stream leaves;
// Finish starts it when the last is in. The order of the calls is the order of the records in the
// backup.
std::unique_ptr<BackupObject> MakeCommonBackup(NTFSFileObject& file, uint32_t flags) {
    auto tree = std::make_unique<BackupTree>();
    tree->Add(std::make_unique<BackupAttributes>(file, flags));
    tree->Add(std::make_unique<BackupFileTimes>(file));
    tree->Add(std::make_unique<BackupSecurity>(file, flags));
    tree->Add(std::make_unique<BackupReparse>(file));
    tree->Add(std::make_unique<BackupObjectIds>(file));
    return tree;
}

namespace {
// Ownership leaves the unique_ptr here, and the caller has to delete the object. Start runs while
// the pointer is still owned, so an exception from it leaks nothing.
FileSystemDriver::BackupObject* Finish(std::unique_ptr<BackupObject> tree) {
    tree->Start();
    return tree.release();
}
}  // namespace

FileSystemDriver::BackupObject* CreateFileBackup(NTFSFileObject& file, uint32_t flags) {
    std::unique_ptr<BackupObject> tree = MakeCommonBackup(file, flags);
    // All three leaves are added for any file, but their conditions exclude each other: either the
    // first gives ordinary streams, or the other two give the raw export.
    tree->Add(std::make_unique<BackupStreams>(file, flags, false));
    tree->Add(std::make_unique<BackupEFSStream>(file, flags));
    tree->Add(std::make_unique<BackupEFSData>(file, flags));
    return Finish(std::move(tree));
}

FileSystemDriver::BackupObject* CreateDirectoryBackup(NTFSFileObject& directory, uint32_t flags) {
    std::unique_ptr<BackupObject> tree = MakeCommonBackup(directory, flags);
    tree->Add(std::make_unique<BackupStreams>(directory, flags, true));
    // An encrypted directory exports its $EFS value only; there is no leaf for raw stream data as
    // there is for files.
    tree->Add(std::make_unique<BackupEFSStream>(directory, flags));
    return Finish(std::move(tree));
}

void RestoreObject::WriteChunk(uint8_t streamKind, const void* data, uint32_t length) {
    const uint32_t taken = WritePiece(streamKind, static_cast<const uint8_t*>(data), length);
    // Bytes no handler takes would be lost without a word.
    if (taken != length) {
        Raise(kTag | 20, file_error::corrupted);
    }
}

// Starts with the handler that finished the previous piece, since a long stream arrives in many
// pieces of one kind, and goes round all handlers once. Each is offered what the ones before it
// left, so the parts of a piece can go to different handlers. A result below `length` means that
// nobody took the rest.
uint32_t RestoreObject::WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) {
    if (children_.empty()) {
        return 0;
    }
    uint32_t sum = 0;
    const size_t count = children_.size();
    const size_t start = current_ < count ? current_ : 0;
    for (size_t step = 0; step < count; ++step) {
        const size_t at = (start + step) % count;
        sum += children_[at]->WritePiece(kind, data + sum, length - sum);
        // The starting handler is remembered only when the piece was used up. A piece of length 0
        // also returns here, after the first handler.
        if (sum == length) {
            current_ = at;
            return sum;
        }
    }
    return sum;
}

void RestoreObject::Add(std::unique_ptr<RestoreSubObject> child) {
    children_.push_back(std::move(child));
}

// The order of the handlers does not decide who gets a chunk, because each one answers only to its
// own kind.
std::unique_ptr<RestoreObject> MakeCommonRestore(NTFSFileObject& file, uint32_t flags) {
    auto object = std::make_unique<RestoreObject>();
    object->Add(std::make_unique<RestoreAttributes>(file));
    object->Add(std::make_unique<RestoreFileTimes>(file, flags));
    object->Add(std::make_unique<RestoreWinStreams>(file, flags));
    object->Add(std::make_unique<RestoreEFSStreams>());
    return object;
}

FileSystemDriver::RestoreObject* CreateFileRestore(NTFSFileObject& file, uint32_t flags) {
    std::unique_ptr<RestoreObject> object = MakeCommonRestore(file, flags);
    // Only files get this handler. A chunk of the kind `data` offered to a directory is taken by
    // nobody and raises in WriteChunk.
    object->Add(std::make_unique<RestorePlainStreams>(file));
    return object.release();
}

// The file objects' operations.

FileSystemDriver::BackupObject* NTFSFileObject::CreateCommonBackupObject(uint32_t flags) {
    return Finish(MakeCommonBackup(*this, flags));
}

FileSystemDriver::RestoreObject* NTFSFileObject::CreateCommonRestoreObject(uint32_t flags) {
    return MakeCommonRestore(*this, flags).release();
}

FileSystemDriver::BackupObject* NTFSFile::CreateBackupObject(uint32_t option) {
    return CreateFileBackup(*this, option);
}

FileSystemDriver::RestoreObject* NTFSFile::CreateRestoreObject(uint32_t option) {
    return CreateFileRestore(*this, option);
}

FileSystemDriver::BackupObject* NTFSDirectory::CreateBackupObject(IteratorObject* entry,
                                                                  uint32_t option) {
    // A backup covers the directory itself; asking for one of a single entry through the iterator
    // is refused.
    if (entry != nullptr) {
        Raise(kTag | 21, file_error::not_supported);
    }
    return CreateDirectoryBackup(*this, option);
}

FileSystemDriver::RestoreObject* NTFSDirectory::CreateRestoreObject(uint32_t option) {
    return CreateCommonRestoreObject(option);
}

}  // namespace ntfs
