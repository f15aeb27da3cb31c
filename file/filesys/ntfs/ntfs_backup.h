// The backup and restore objects of NTFS files and directories. A backup is a tree of objects:
// each leaf hands out one thing of the file (attributes, times, descriptor, reparse data,
// object id, the data streams block by block, or the raw export of an encrypted file) as chunks
// on its stream kind; a container hands out its children's chunks in order. A restore object
// routes each chunk by its stream kind to the handlers that understand it.
//
// Stream kinds (file/backup/backup_records.h): 1 the file attributes (u32), 2 Windows
// backup-stream records, 3 the raw export of an encrypted file, 4 plain data without headers
// (restore only), 5 the times (two signed 64-bit milliseconds since 1970: modification,
// creation).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/ustring.h"
#include "file/driver_backup.h"

namespace ntfs {

class Attribute;
class NTFSFileObject;

// Option bits of CreateBackupObject and CreateRestoreObject: bit 0 leaves the descriptor out
// (both sides); bit 1 takes an encrypted file as a plain one (backup) or, as kRestoreSkipTimes,
// leaves the backup's times out (restore).
inline constexpr uint32_t kBackupSkipSecurity = 1;
inline constexpr uint32_t kBackupPlainEncrypted = 2;

// Every node of a backup tree.
class BackupSubObject : public virtual FileSystemDriver::BackupObject {};

// A node that hands out the chunks of its children in order, skipping finished ones.
class BackupObject : public virtual FileSystemDriver::BackupObject {
public:
    uint32_t ReadChunk(void* destination) override;
    void Add(std::unique_ptr<BackupSubObject> child);
    // Makes the position current and takes over its child's kind, chunk size and alignment,
    // moving on past children with nothing to give.
    void Advance(size_t position);
    // Starts at the first child.
    void Start() { Advance(0); }

protected:
    // Drops the children (before what they read from goes away).
    void ClearChildren() noexcept { children_.clear(); }

private:
    std::vector<std::unique_ptr<BackupSubObject>> children_;
    size_t current_ = 0;
};

// The Windows name of a $DATA stream: ":name:$DATA", empty for the unnamed stream unless forced
// ("::$DATA").
[[nodiscard]] UString MakeStreamName(Attribute& attribute, bool force);
// The attribute name in a Windows stream name (empty for the unnamed stream); 0x4000d for a
// name not of the form ":name:$DATA".
[[nodiscard]] UString ParseStreamName(const UString& name);

// The five leaves every file and directory shares: attributes, times, descriptor, reparse data,
// object id.
[[nodiscard]] std::unique_ptr<BackupObject> MakeCommonBackup(NTFSFileObject& file, uint32_t flags);
// A file's whole tree (with its data streams and raw export) and a directory's.
[[nodiscard]] FileSystemDriver::BackupObject* CreateFileBackup(NTFSFileObject& file,
                                                               uint32_t flags);
[[nodiscard]] FileSystemDriver::BackupObject* CreateDirectoryBackup(NTFSFileObject& directory,
                                                                    uint32_t flags);

// A handler of restore chunks: answers the bytes of the chunk it took.
class RestoreSubObject {
public:
    virtual ~RestoreSubObject() = default;
    virtual uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) = 0;
};

// Offers each chunk to its children, from the one that took the last bytes on. Bytes that no
// child takes are a chunk the entry's restore cannot place: WriteChunk raises 0x4000d for them.
class RestoreObject : public FileSystemDriver::RestoreObject, public RestoreSubObject {
public:
    void WriteChunk(uint8_t streamKind, const void* data, uint32_t length) override;
    uint32_t WritePiece(uint32_t kind, const uint8_t* data, uint32_t length) override;
    void Add(std::unique_ptr<RestoreSubObject> child);

private:
    std::vector<std::unique_ptr<RestoreSubObject>> children_;
    size_t current_ = 0;
};

// The restore of a file (with the plain-data handler: its unnamed $DATA must exist, 0x4000d)
// and of a directory.
[[nodiscard]] std::unique_ptr<RestoreObject> MakeCommonRestore(NTFSFileObject& file,
                                                               uint32_t flags);
[[nodiscard]] FileSystemDriver::RestoreObject* CreateFileRestore(NTFSFileObject& file,
                                                                 uint32_t flags);

}  // namespace ntfs
