// The two medium probes of the drive handlers: picking a partition entry out of a boot-record
// sector, through the one declaration of the MBR table sector, and whether an optical drive can
// write media, by the Linux CD-ROM capability request.
#include <fcntl.h>
#include <linux/cdrom.h>

#include <cstring>

#include "common/util/little_endian.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/mbr_type_classes.h"
#include "file/backup/backup_records.h"
#include "file/filesys/ext2/ext2_backup_obj.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"
#include "platform/devices.h"

namespace {

// Serves an inode's metadata and data piece by piece. A caller reads stream_kind, chunk_size and
// alignment, gives ReadChunk a buffer of that size and repeats until stream_kind is 0; each
// ReadChunk fills the current piece and then announces the next. A shared base walks the metadata
// through Step, derived classes change the POSIX record for devices and links, and the file
// variant slips its data in before that record. The medium probes share no state with these
// objects.
constexpr size_t kEntriesAt =
    Fdisk::Mbr::TableImage::kOffsetInSector + offsetof(Fdisk::Mbr::TableImage, entries);
constexpr size_t kSignatureAt =
    Fdisk::Mbr::TableImage::kOffsetInSector + offsetof(Fdisk::Mbr::TableImage, signature);

// Only 0x05 and 0x0F lead to a chain of boot records here; 0x85 is read as an ordinary
// partition, since what follows it need not be a boot record this probe understands.
bool LeadsToBootRecords(uint8_t type) {
    return type != 0x85 && Fdisk::Mbr::IsExtendedType(type);
}

}  // namespace

const uint8_t* FindMbrPrimaryEntry(const uint8_t* sector, uint8_t wantExtended) {
    // Without the signature the table bytes mean nothing, so no entry is looked at.
    if (little_endian::GetLe16(sector + kSignatureAt) != Fdisk::Mbr::kTableSignature) {
        return nullptr;
    }
    for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
        const uint8_t* entry = sector + kEntriesAt + slot * Fdisk::Mbr::RawEntry::kSize;
        const uint8_t type = entry[Fdisk::Mbr::RawEntry::kTypeAt];
        // The comparison turns wantExtended into a yes or no, so any nonzero value asks for
        // extended entries. With type 5 in slot 0 and 0x83 in slot 1, wantExtended 0 gives slot 1
        // and wantExtended 1 gives slot 0.
        if (type == 0 || LeadsToBootRecords(type) != (wantExtended != 0)) {
            continue;
        }
        if (little_endian::GetLe32(entry + Fdisk::Mbr::RawEntry::kCountAt) == 0) {
            continue;
        }
        return entry;
    }
    return nullptr;
}

bool IsRecordableDrive(std::string_view path) {
    // O_NONBLOCK lets an optical drive open with no disc in it; a blocking open could fail for
    // want of a medium.
    const int handle = Platform::Devices::Open(path, O_RDONLY | O_NONBLOCK);
    if (handle < 0) {
        return false;
    }
    // This request takes no argument and returns the capability mask as its result, so a negative
    // value is the only sign of failure.
    const int mask = Platform::Devices::Ioctl(handle, CDROM_GET_CAPABILITY, nullptr);
    // Closing before the mask is looked at covers the refused request and the normal return alike.
    Platform::Devices::Close(handle);
    if (mask < 0) {
        return false;
    }
    // One recording bit is enough; a drive that reports only CDC_DVD reads such discs and yields
    // false.
    return (mask & (CDC_CD_R | CDC_CD_RW | CDC_DVD_R | CDC_DVD_RAM)) != 0;
}

namespace roziri_ext2 {
namespace {

constexpr uint64_t kRegularTag = 0x4558320C00000001ull;

// Sparse files go out as Windows backup streams of the sparse kind: each piece of data is led
// by a stream header and the piece's offset in the file.
constexpr uint32_t kSparseHeaderSize = kWindowsStreamHeaderSize + 8;
// Upper bound handed to BeginScan, in blocks: at 4096 bytes a block, a piece holds at most 1 MiB
// of file data.
constexpr uint32_t kChunkBlocks = 256;

// Attributes, times and the POSIX record, in that order; then the end.
class CommonBackupObject : public FileSystemDriver::BackupObject {
public:
    CommonBackupObject(const InodeRef& inode, uint32_t flags) : flags_(flags) {
        const InodeRecord& image = inode->image();
        // 0x10 is the Windows directory attribute; other inode types report no attributes.
        attributes_ = image.type() == kTypeDirectory ? 0x10 : 0;
        // Seconds become milliseconds; widening first keeps the product from overflowing 32 bits.
        mtime_ = uint64_t{image.mtime()} * 1000;
        ctime_ = uint64_t{image.ctime()} * 1000;
        type_ = EntryTypeOfMode(image.mode());
        // Owner and group ids are stored as two 16-bit halves. Uid 70000 is low half 4464 and high
        // half 1, joined as 65536 + 4464.
        owner_ = image.uid() | uint32_t{image.U16(InodeRecord::kUidHigh)} << 16;
        group_ = image.gid() | uint32_t{image.U16(InodeRecord::kGidHigh)} << 16;
        // Keeps the nine permission bits plus set-uid, set-gid and sticky; the file type travels
        // separately in type_.
        permissions_ = image.mode() & 0xFFF;
        // Announces the attributes piece, so a new object is ready to read. During base
        // construction this call reaches the base Step, not an override, so the file variant's
        // scan cannot start before its own fields exist.
        Step();
    }

    // The destination must have room for chunk_size bytes. The piece is written from the current
    // stream_kind, and Step then overwrites that state, so callers must note the kind and size
    // beforehand.
    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        uint32_t length = 0;
        switch (stream_kind) {
            case backup_kind::attributes:
                little_endian::PutLe32(out, attributes_);
                length = 4;
                break;
            case backup_kind::times:
                little_endian::PutLe64(out, mtime_);
                little_endian::PutLe64(out + 8, ctime_);
                length = 16;
                break;
            case backup_kind::posix:
                length = WritePosix(out);
                break;
            default:
                break;
        }
        Step();
        return length;
    }

protected:
    // The POSIX record of `size` bytes: its first 20 filled, the rest zeroed.
    uint32_t WritePosixHeader(uint8_t* out, uint32_t size) const {
        std::memset(out, 0, size);
        little_endian::PutLe32(out, size);
        little_endian::PutLe32(out + 4, type_);
        little_endian::PutLe32(out + 8, owner_);
        little_endian::PutLe32(out + 12, group_);
        little_endian::PutLe32(out + 16, permissions_);
        return size;
    }
    virtual uint32_t WritePosix(uint8_t* out) {
        return WritePosixHeader(out, kPosixRecordHeadSize);
    }
    // Must agree with the length WritePosix returns, since Step announces this number as the
    // buffer size before the record is written.
    virtual uint32_t PosixSize() const { return kPosixRecordHeadSize; }
    // Moves to the next channel of the common sequence.
    virtual void Step() {
        alignment = 1;
        switch (step_++) {
            case 0:
                stream_kind = backup_kind::attributes;
                chunk_size = 4;
                break;
            case 1:
                stream_kind = backup_kind::times;
                chunk_size = 16;
                break;
            case 2:
                stream_kind = backup_kind::posix;
                chunk_size = PosixSize();
                break;
            default:
                // A stream_kind of 0 tells the caller that nothing is left.
                stream_kind = 0;
                break;
        }
    }

    [[maybe_unused]] uint32_t flags_;
    // Number of the next step, not of the piece now on offer: it is already 1 while the attributes
    // wait to be read.
    uint32_t step_ = 0;
    uint32_t attributes_ = 0;
    uint64_t mtime_ = 0;
    uint64_t ctime_ = 0;
    uint32_t type_ = 0;
    uint32_t owner_ = 0;
    uint32_t group_ = 0;
    uint32_t permissions_ = 0;
};

// Extends the POSIX record by the major and minor numbers, at bytes 20 and 24. They are copied at
// construction, so the device object is not needed later.
class DeviceBackupObject : public CommonBackupObject {
public:
    DeviceBackupObject(const InodeRef& inode, ext2InodeDeviceImpl& device, uint32_t flags)
        : CommonBackupObject(inode, flags), major_(device.GetMajor()), minor_(device.GetMinor()) {}

protected:
    uint32_t WritePosix(uint8_t* out) override {
        WritePosixHeader(out, kPosixRecordDeviceSize);
        little_endian::PutLe32(out + 20, major_);
        little_endian::PutLe32(out + 24, minor_);
        return kPosixRecordDeviceSize;
    }
    uint32_t PosixSize() const override { return kPosixRecordDeviceSize; }

private:
    uint32_t major_;
    uint32_t minor_;
};

class SymlinkBackupObject : public CommonBackupObject {
public:
    SymlinkBackupObject(const InodeRef& inode, ext2InodeSymlinkImpl& link, uint32_t flags)
        : CommonBackupObject(inode, flags) {
        const std::string& bytes = link.GetTarget();
        // When the name converter refuses the target, each stored byte becomes one 16-bit unit, so
        // the link is still backed up.
        if (!inode->driver().nameConverter().ConvertToUnicode(
                bytes.data(), static_cast<uint32_t>(bytes.size()), target_)) {
            target_.assign(bytes.begin(), bytes.end());
        }
        // The size of the channel-6 piece follows the target, known only now.
        if (stream_kind == backup_kind::posix) {
            chunk_size = PosixSize();
        }
    }

protected:
    // Bytes 20-21 and the 4 after the target's terminating unit are zero (the header zeroes the
    // whole record first).
    uint32_t WritePosix(uint8_t* out) override {
        const uint32_t size = PosixSize();
        WritePosixHeader(out, size);
        // The target "abc" fills bytes 22 to 27 of a 34-byte record; the terminator and the bytes
        // after it stay zero from the header's memset.
        for (size_t i = 0; i < target_.size(); ++i) {
            little_endian::PutLe16(out + 22 + 2 * i, target_[i]);
        }
        return size;
    }
    uint32_t PosixSize() const override {
        // The 28 fixed bytes cover the 20-byte head, the two bytes before the target, its two-byte
        // terminator and the four bytes after it.
        return kPosixRecordDeviceSize + 2 * static_cast<uint32_t>(target_.size());
    }

private:
    UString target_;
};

// Attributes, times, the data, the POSIX record.
class FileBackupObject : public CommonBackupObject {
public:
    FileBackupObject(const InodeRef& inode, uint32_t flags)
        : CommonBackupObject(inode, flags), inode_(inode), file_(inode.AsFile()) {}

    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        // Plain data goes out without any header, straight into the aligned buffer.
        if (stream_kind == backup_kind::data) {
            const uint32_t length = static_cast<uint32_t>(file_->ReadChunk(out));
            // Moves on only after the read, because NextChunk replaces the chunk that ReadChunk
            // has just delivered.
            NextDataPiece();
            return length;
        }
        if (stream_kind != backup_kind::windows_stream) {
            return CommonBackupObject::ReadChunk(destination);
        }
        if (chunkBlocks_ == 0) {
            // The end: one header at the file's size without data.
            WriteSparseHeader(out, file_->GetSize(), 0);
            EndData();
            return kSparseHeaderSize;
        }
        uint32_t length = 0;
        // All ones in pendingOffset_ means this piece carries on without a header of its own. The
        // length in a header is that of the whole batch, not of this piece.
        if (pendingOffset_ != ~uint64_t{0}) {
            WriteSparseHeader(out, pendingOffset_, file_->batchLength());
            length = kSparseHeaderSize;
        }
        const uint32_t data = static_cast<uint32_t>(file_->ReadChunk(out + length));
        length += data;
        if (data == 0) {
            EndData();
        } else {
            NextDataPiece();
        }
        return length;
    }

private:
    static void WriteSparseHeader(uint8_t* out, uint64_t offset, uint64_t data) {
        little_endian::PutLe32(out, kWindowsStreamSparse);
        little_endian::PutLe32(out + 4, kWindowsStreamIsSparse);
        // The size counts the 8-byte offset along with the data: 8192 bytes of data give 8200, and
        // the closing record gives 8.
        little_endian::PutLe64(out + 8, 8 + data);
        little_endian::PutLe32(out + 16, 0);
        little_endian::PutLe64(out + 20, offset);
    }

    // When the base step reaches the POSIX record, this puts the data phase in front of it. The
    // record is not lost: EndData announces it again, and the base ReadChunk then writes it and
    // steps to the end.
    void Step() override {
        CommonBackupObject::Step();
        if (stream_kind != backup_kind::posix || dataStarted_) {
            return;
        }
        // The data phase comes before the POSIX record.
        dataStarted_ = true;
        // Data pieces reuse chunk_size, so the record's size is kept for EndData.
        savedPosixSize_ = chunk_size;
        file_->BeginScan(kChunkBlocks);
        // An empty file counts as sparse and so still yields one record, the closing one.
        sparse_ = file_->GetSize() == 0 || file_->HasHoles();
        NextDataPiece();
    }

    void NextDataPiece() {
        const uint32_t blockSize = file_->super().blockSize();
        file_->NextChunk(pendingOffset_, chunkBlocks_);
        alignment = blockSize;
        if (sparse_) {
            stream_kind = backup_kind::windows_stream;
            // The 28 header bytes are added only when a header is due: two 4096-byte blocks with
            // an offset ask for 8220 bytes.
            chunk_size =
                chunkBlocks_ * blockSize + (pendingOffset_ != ~uint64_t{0} ? kSparseHeaderSize : 0);
        } else if (chunkBlocks_ > 0) {
            stream_kind = backup_kind::data;
            chunk_size = chunkBlocks_ * blockSize;
        } else {
            EndData();
        }
    }

    void EndData() {
        stream_kind = backup_kind::posix;
        chunk_size = savedPosixSize_;
        alignment = 1;
    }

    InodeRef inode_;
    ext2InodeFileImpl* file_;
    uint32_t savedPosixSize_ = 0;
    bool dataStarted_ = false;
    bool sparse_ = false;
    // File offset for the next sparse header, or all ones when none is due.
    uint64_t pendingOffset_ = ~uint64_t{0};
    uint32_t chunkBlocks_ = 0;
};

}  // namespace

FileSystemDriver::BackupObject* CreateInodeBackupObject(const InodeRef& inode, uint32_t flags) {
    // Links and devices are recognised first because they need their longer records; what is left,
    // such as a directory, gets the plain one. The caller owns the returned object.
    if (ext2InodeSymlinkImpl* link = AsSymlinkInode(inode)) {
        return new SymlinkBackupObject(inode, *link, flags);
    }
    if (ext2InodeDeviceImpl* device = AsDeviceInode(inode)) {
        return new DeviceBackupObject(inode, *device, flags);
    }
    if (inode->image().type() == kTypeRegular) {
        Raise(kRegularTag, file_error::not_supported);
    }
    return new CommonBackupObject(inode, flags);
}

FileSystemDriver::BackupObject* CreateFileBackupObject(const InodeRef& inode, uint32_t flags) {
    (void)CheckedFileInode(inode);
    // Reached only once CheckedFileInode has accepted the inode, since the constructor takes its
    // file pointer from AsFile. The caller owns the result.
    return new FileBackupObject(inode, flags);
}

}  // namespace roziri_ext2
