// The test driver's own backup layout: kind 1 the attributes word, then for a file kind 4 its
// data in chunks and kind 5 its modification and creation times; restore takes the same.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "file/driver_backup.h"
#include "file/testing/test_driver.h"

namespace FileTesting {

namespace {

using FileNode = TestVolume::FileNode;

// A source driven by stream_kind and chunk_size: ReadChunk emits the current chunk and sets both
// for the next call, with kind 0 as the end. A file goes through 1, then 4 until its data runs
// out, then 5 and 0; a directory, which has neither file nor node, goes through 1 and 0.
class TestBackupObject : public FileSystemDriver::BackupObject {
public:
    TestBackupObject(TestVolume& volume, FileSystemDriver::FileObject* file,
                     std::shared_ptr<FileNode> node)
        : volume_(volume), file_(file), node_(std::move(node)) {
        // With backupNothing set the object starts at its end, and ReadChunk answers 0 bytes.
        stream_kind = volume.backupNothing ? 0 : 1;
        chunk_size = 4;
        alignment = volume.backupAlignment;
    }

    uint32_t ReadChunk(void* destination) override {
        auto* out = static_cast<uint8_t*>(destination);
        switch (stream_kind) {
            case 1:
                little_endian::PutLe32(out, node_ != nullptr ? node_->attributes : 0x10);
                if (node_ == nullptr) {
                    stream_kind = 0;
                    return 4;
                }
                stream_kind = 4;
                chunk_size = volume_.backupChunk;
                // A nonzero overlongChunk makes the answer larger than the 4 bytes written: 3
                // gives 7.
                return 4 + volume_.overlongChunk;
            case 4: {
                uint32_t done = 0;
                file_->ReadAt(out, position_, chunk_size, done);
                position_ += done;
                // The end of the data shows only as an empty read: 10 bytes in chunks of 4 give 4,
                // 4, 2 and 0, and the 0 comes back with the kind already set to 5.
                if (done == 0) {
                    stream_kind = 5;
                    chunk_size = 16;
                }
                return done + (done != 0 ? volume_.overlongChunk : 0);
            }
            case 5:
                little_endian::PutLe64(out, static_cast<uint64_t>(node_->times[0]));
                little_endian::PutLe64(out + 8, static_cast<uint64_t>(node_->times[1]));
                stream_kind = 0;
                return 16;
            default:
                stream_kind = 0;
                return 0;
        }
    }

private:
    TestVolume& volume_;
    FileSystemDriver::FileObject* file_;
    std::shared_ptr<FileNode> node_;
    uint64_t position_ = 0;
};

// Data chunks carry no offset and are appended at position_, so they must arrive in file order.
class TestFileRestoreObject : public FileSystemDriver::RestoreObject {
public:
    TestFileRestoreObject(FileSystemDriver::FileObject& file, std::shared_ptr<FileNode> node)
        : file_(file), node_(std::move(node)) {}

    // Unknown kinds, and chunks too short for their fields, are passed over without an error.
    void WriteChunk(uint8_t kind, const void* data, uint32_t length) override {
        const auto* in = static_cast<const uint8_t*>(data);
        if (kind == 1 && length >= 4) {
            node_->attributes = little_endian::GetLe32(in);
        } else if (kind == 4) {
            uint32_t done = 0;
            file_.WriteAt(data, position_, length, done);
            // Not reached when the volume runs full, as TestFile::WriteAt then throws after its
            // partial write.
            position_ += done;
        } else if (kind == 5 && length >= 16) {
            // The access time is not in the stream and becomes 0.
            file_.SetTimes(static_cast<int64_t>(little_endian::GetLe64(in)),
                           static_cast<int64_t>(little_endian::GetLe64(in + 8)), 0);
        }
    }

private:
    FileSystemDriver::FileObject& file_;
    std::shared_ptr<FileNode> node_;
    uint64_t position_ = 0;
};

// Accepts a directory's chunks and drops them, so its attributes stay as they are.
class TestDirectoryRestoreObject : public FileSystemDriver::RestoreObject {
public:
    void WriteChunk(uint8_t, const void*, uint32_t) override {}
};

}  // namespace

FileSystemDriver::BackupObject* MakeFileBackupObject(TestVolume& volume,
                                                     FileSystemDriver::FileObject& file,
                                                     const std::shared_ptr<FileNode>& node) {
    // The object refers to the volume and the file, so both must outlive it; the node it shares.
    return new TestBackupObject(volume, &file, node);
}

FileSystemDriver::RestoreObject* MakeFileRestoreObject(FileSystemDriver::FileObject& file,
                                                       const std::shared_ptr<FileNode>& node) {
    return new TestFileRestoreObject(file, node);
}

FileSystemDriver::BackupObject* MakeDirectoryBackupObject(TestVolume& volume) {
    return new TestBackupObject(volume, nullptr, nullptr);
}

FileSystemDriver::RestoreObject* MakeDirectoryRestoreObject() {
    return new TestDirectoryRestoreObject;
}

}  // namespace FileTesting
