#include "file/driver_backup.h"

#include "file/driver_objects.h"

namespace {

constexpr uint64_t kBackupTag = 0x4653440400000001ull;
constexpr uint64_t kRestoreTag = 0x4653440400000002ull;

}  // namespace

FileSystemDriver::BackupObject::~BackupObject() = default;
FileSystemDriver::RestoreObject::~RestoreObject() = default;

// The loops come with the backup streams of entries; until then no entry is backed up or
// restored through a driver.
void FileSystemDriver::BackupEntry(FileSystemDriver& driver, DirectoryObject& directory,
                                   IteratorObject* entry, const BackupSink& sink) {
    throw Common::Error(kBackupTag, file_error::not_supported);
}

void FileSystemDriver::RestoreEntry(FileSystemDriver& driver, DirectoryObject& directory,
                                    const UString& name, const RestoreSource& source) {
    throw Common::Error(kRestoreTag, file_error::not_supported);
}
