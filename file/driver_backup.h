// The driver side of backing up and restoring single entries: the drivers' backup and restore
// objects, the records the "BKUP" and "RSTR" requests carry, and the two loops that move a
// backup object's chunks into a stream sink and a source's streams into a restore object
// (FileSystemDriver::BackupEntry and RestoreEntry). The sink, the source and their stream objects
// belong to the backup streams of entries, which declare them.
#pragma once

#include <cstdint>

#include "common/file/file_identifier.h"
#include "common/file/file_object.h"
#include "file/file_system_driver.h"

// A driver's reader of one entry's backup, as a sequence of typed streams cut into chunks.
class FileSystemDriver::BackupObject {
public:
    BackupObject() = default;
    virtual ~BackupObject();
    BackupObject(const BackupObject&) = delete;
    BackupObject& operator=(const BackupObject&) = delete;

    // Writes the next chunk of the current stream at the destination (chunk_size bytes of room,
    // aligned to `alignment`) and answers its length; updates the fields below.
    [[nodiscard]] virtual uint32_t ReadChunk(void* destination) = 0;

    uint32_t stream_kind = 0;  // the current stream; 0 when the backup is complete
    uint32_t chunk_size = 65536;
    uint32_t alignment = 1;
};

// A driver's writer of one entry restored from typed streams.
class FileSystemDriver::RestoreObject {
public:
    RestoreObject() = default;
    virtual ~RestoreObject();
    RestoreObject(const RestoreObject&) = delete;
    RestoreObject& operator=(const RestoreObject&) = delete;

    virtual void WriteChunk(uint8_t streamKind, const void* data, uint32_t length) = 0;
};

// The sender's objects (file/backup/backup_stream.h).
class file_backup_writer;
class file_backup_reader;
class backup_callback;

struct FileSystemDriver::BackupSink {
    file_backup_writer* factory = nullptr;
    backup_callback* progress = nullptr;  // may be null
    uint32_t option = 0;                  // passed to the backup object unchanged
};

// The option bits that the generic restore reads (a driver's restore object gets the word as it
// is).
inline constexpr uint32_t kRestoreSkipOwnerAndMode = 1;
inline constexpr uint32_t kRestoreSkipTimes = 2;

struct FileSystemDriver::RestoreSource {
    file_backup_reader* provider = nullptr;
    backup_callback* progress = nullptr;  // may be null
    uint32_t option = 0;                  // passed to the restore object unchanged
};

// "BKUP": backs up the identified entry of the directory, or the directory itself without one.
struct bkup_request {
    uint32_t tag = control_tag("BKUP");
    FileSystemDriver::BackupSink sink;
    const file_identifier* id = nullptr;
};

// "RSTR": restores an entry into the directory under the name.
struct rstr_request {
    uint32_t tag = control_tag("RSTR");
    FileSystemDriver::RestoreSource source;
    const char16_t* name = nullptr;
};
