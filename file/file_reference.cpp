/*
 * Opens references on shared file objects and carries out their reads, writes and controls under
 * the driver's operation lock. Creation checks the object's three counts and raises them;
 * destruction lowers them, flushes when the last writer leaves and deletes the object with its
 * last reference. Each reference has its own position, while the file object is common to all.
 * Once a reference has an error, its data operations return without reaching the file object, and
 * driver errors caught here become that stored error.
 */
#include "file/file_reference.h"

#include <cstring>
#include <exception>
#include <new>

#include "file/driver_requests.h"

namespace {

constexpr uint64_t kSharingTag = 0x4653440700000001ull;
constexpr uint64_t kMemoryTag = 0x4653440700000002ull;
constexpr uint64_t kCloseTag = 0x4653440700000003ull;
constexpr uint64_t kTruncateTag = 0x4653440700000004ull;
constexpr uint64_t kLockSharedTag = 0x4653440700000005ull;
constexpr uint64_t kLockExclusiveTag = 0x4653440700000006ull;
constexpr uint64_t kUnlockTag = 0x4653440700000007ull;
constexpr uint64_t kWriteAccessTag = 0x4653440700000008ull;

// A writer that shares is refused by any exclusive reference, and one that does not share by any
// reference at all. A reader that does not share is refused by any writer. A sharing reader is
// refused only when a writer and an exclusive reference both exist, which need not be the same
// one: with 2 open, 0 writers and 1 exclusive, a sharing reader gets in but a sharing writer does
// not.
bool SharingRefuses(const FileSystemDriver::FileObject& file, bool writeAccess, bool share) {
    if (writeAccess) {
        return share ? file.exclusive_count > 0 : file.open_count > 0;
    }
    return share ? file.writer_count > 0 && file.exclusive_count > 0 : file.writer_count > 0;
}

}  // namespace

// Takes over a file object that has no references yet, even when it raises; one already open stays
// with its existing references. The check and the counting happen under one lock, so no other open
// can slip in between.
FileSystemDriver::FileReference* FileSystemDriver::MakeFileReference(FileSystemDriver& driver,
                                                                     FileObject* file,
                                                                     bool writeAccess, bool share) {
    Common::MutexLock lock(driver.operation_lock());
    if (SharingRefuses(*file, writeAccess, share)) {
        if (file->open_count == 0) {
            delete file;
        }
        throw Common::Error(kSharingTag, file_error::open);
    }
    auto* reference = new (std::nothrow) FileReference(driver, *file, writeAccess, share);
    if (reference == nullptr) {
        // With a count of 0 no reference would ever delete the object, so it has to go here.
        if (file->open_count == 0) {
            delete file;
        }
        throw Common::Error(kMemoryTag, file_error::out_of_memory);
    }
    // The counts rise only once the reference exists, so the failures above have nothing to take
    // back. The destructor lowers the same ones by the same two flags.
    ++file->open_count;
    if (writeAccess) {
        ++file->writer_count;
    }
    if (!share) {
        ++file->exclusive_count;
    }
    return reference;
}

FileSystemDriver::FileReference::~FileReference() {
    Common::MutexLock lock(driver().operation_lock());
    if (!share_) {
        --file_->exclusive_count;
    }
    // The last writer flushes even while readers keep the file open. This comes before the open
    // count drops, since the object may be deleted there, and no exception may leave a destructor.
    if (writeAccess_ && --file_->writer_count == 0) {
        // Nobody can be told of a failure here: the driver's next flush reports it.
        try {
            file_->Flush();
        } catch (const Common::Error& failure) {
            driver().KeepWriteBackFailure(failure);
        } catch (const std::exception& failure) {
            driver().KeepWriteBackFailure(
                Common::Error(kCloseTag, file_error::write, failure.what()));
        } catch (...) {
            driver().KeepWriteBackFailure(Common::Error(kCloseTag, file_error::write));
        }
    }
    if (--file_->open_count == 0) {
        delete file_;
    }
}

void FileSystemDriver::FileReference::read(void* buffer, uint32_t length, uint32_t& bytesRead) {
    bytesRead = 0;
    if (failed()) {
        return;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        file_->ReadAt(buffer, position_, length, bytesRead);
    } catch (const Common::Error& failure) {
        set_error(failure);
    }
    // Also runs after a failure, so the position follows what was really transferred: a read of 50
    // bytes at 100 that raises after 20 leaves it at 120 with the error set.
    position_ += bytesRead;
}

void FileSystemDriver::FileReference::write(const void* buffer, uint32_t length,
                                            uint32_t& bytesWritten) {
    bytesWritten = 0;
    if (failed()) {
        return;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        file_->WriteAt(buffer, position_, length, bytesWritten);
    } catch (const Common::Error& failure) {
        // A full disk is not stored as an error: the caller learns of it from bytesWritten alone,
        // and the reference stays usable.
        if (failure.GetCode() != file_error::disk_full) {
            set_error(failure);
        }
    }
    position_ += bytesWritten;
}

void FileSystemDriver::FileReference::flush() {
    if (failed()) {
        return;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        file_->Flush();
    } catch (const Common::Error& failure) {
        set_error(failure);
    }
}

void FileSystemDriver::FileReference::truncate(int64_t length) {
    if (failed()) {
        return;
    }
    // Checked before the cast, which would turn -1 into the largest 64-bit size. The position is
    // not moved by a truncation and may end up beyond the new end.
    if (length < 0) {
        set_error(kTruncateTag, file_error::seek);
        return;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        file_->SetSize(static_cast<uint64_t>(length));
    } catch (const Common::Error& failure) {
        set_error(failure);
    }
}

// A failure also answers 0, so only the error state tells it from an empty file.
int64_t FileSystemDriver::FileReference::size() {
    if (failed()) {
        return 0;
    }
    Common::MutexLock lock(driver().operation_lock());
    try {
        return static_cast<int64_t>(file_->GetSize());
    } catch (const Common::Error& failure) {
        set_error(failure);
        return 0;
    }
}

void FileSystemDriver::FileReference::rewind() {
    seek(0);
}

int64_t FileSystemDriver::FileReference::seek(int64_t position) {
    if (ok()) {
        position_ = static_cast<uint64_t>(position);
    }
    return static_cast<int64_t>(position_);
}

int64_t FileSystemDriver::FileReference::seek_relative(int64_t delta) {
    if (ok()) {
        // Unsigned addition wraps, so a negative delta moves back: 10 with -3 gives 7.
        position_ += static_cast<uint64_t>(delta);
    }
    return static_cast<int64_t>(position_);
}

int64_t FileSystemDriver::FileReference::seek_from_end(int64_t delta) {
    if (ok()) {
        const int64_t end = size();
        // size() takes the lock itself and may set the error; without this second check its 0
        // would pass for the end of the file. With 100 bytes, a delta of -10 gives 90.
        if (ok()) {
            position_ = static_cast<uint64_t>(end) + static_cast<uint64_t>(delta);
        }
    }
    return static_cast<int64_t>(position_);
}

void FileSystemDriver::FileReference::lock_shared(int64_t start, int64_t length, bool wait) {
    set_unsupported(kLockSharedTag);
}

void FileSystemDriver::FileReference::lock_exclusive(int64_t start, int64_t length, bool wait) {
    set_unsupported(kLockExclusiveTag);
}

void FileSystemDriver::FileReference::unlock_range(int64_t start, int64_t length) {
    set_unsupported(kUnlockTag);
}

void FileSystemDriver::FileReference::control(void* request) {
    if (failed()) {
        return;
    }
    const uint32_t tag = request_tag(request);
    Common::MutexLock lock(driver().operation_lock());
    try {
        // Answered here because the position belongs to the reference and the file object does not
        // know it.
        if (tag == control_tag("GSEC")) {
            auto* sector = static_cast<gsec_request*>(request);
            sector->sector = file_->GetSector(position_);
            sector->flag = 0;
            return;
        }
        if ((tag == control_tag("DFRG") || tag == control_tag("SFTM")) && !writeAccess_) {
            // Raised inside the try, so the caller finds it as the reference's error, as with a
            // refusal by the driver.
            throw Common::Error(kWriteAccessTag, file_error::read_only);
        }
        file_->Control(request);
    } catch (const Common::Error& failure) {
        set_error(failure);
    }
}
