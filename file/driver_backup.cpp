/*
 * Copies one directory entry out to a backup sink and rebuilds one from a restore source, as a
 * series of streams told apart by a kind number. A driver object, made for the entry, produces or
 * consumes the chunks, while the sink's outputs or the provider's inputs carry the bytes. The
 * driver's lock is taken for each call on the driver object but not for stream transfers, so other
 * operations can run between chunks. Holds on the directories keep the cache from trimming them in
 * those gaps. Failures leave both functions as Common::Error.
 */
#include "file/driver_backup.h"

#include <memory>
#include <new>

#include "file/backup/backup_stream.h"
#include "file/driver_objects.h"
#include "file/file_reference.h"

namespace {

constexpr uint64_t kBackupTag = 0x4653440400000001ull;
constexpr uint64_t kRestoreTag = 0x4653440400000002ull;
constexpr uint64_t kBufferTag = 0x4653440400000003ull;
constexpr uint64_t kCancelTag = 0x4653440400000004ull;
constexpr uint64_t kEmptyTag = 0x4653440400000005ull;
constexpr uint64_t kOverlongTag = 0x4653440400000006ull;
constexpr uint64_t kShortKindTag = 0x4653440400000007ull;
constexpr uint64_t kProviderTag = 0x4653440400000008ull;

constexpr uint32_t kRestoreBufferSize = 0x40000;

// Streams and providers record a failure instead of throwing it; this turns the recorded error
// into an exception, so that unwinding releases everything.
void RaiseIfFailed(file_object& object) {
    if (object.failed()) {
        throw object.take_error();
    }
}

}  // namespace

FileSystemDriver::BackupObject::~BackupObject() = default;
FileSystemDriver::RestoreObject::~RestoreObject() = default;

// A null `entry` backs up `directory` itself; otherwise the entry's type decides which object
// supplies the chunks.
void FileSystemDriver::BackupEntry(FileSystemDriver& driver, DirectoryObject& directory,
                                   IteratorObject* entry, const BackupSink& sink) {
    if (!driver.CanBackup()) {
        throw Common::Error(kBackupTag, file_error::not_supported);
    }
    if (sink.factory == nullptr) {
        throw Common::Error(kBackupTag, file_error::write);
    }
    DirectoryHold hold(directory);
    // Released in this order on every exit: the output, the backup object, the file reference,
    // the entry's directory.
    std::unique_ptr<FileReference> file;
    std::unique_ptr<DirectoryHold> entryDirectory;
    std::unique_ptr<BackupObject> object;
    {
        Common::MutexLock lock(driver.operation_lock());
        const uint32_t type = entry != nullptr ? entry->GetType() : file_type_directory;
        if (entry != nullptr && type >= file_type_char_device && type <= file_type_symlink) {
            // Devices, FIFOs, sockets and links have no file object to open: their directory
            // backs them up (a driver that cannot answers not_supported, and the generic streams
            // take over).
            object.reset(directory.CreateBackupObject(entry, sink.option));
        } else if (entry != nullptr && type < file_type_directory) {
            file.reset(MakeFileReference(driver, directory.OpenFileAt(*entry), false, false));
            object.reset(file->file().CreateBackupObject(sink.option));
        } else if (entry != nullptr) {
            const uint32_t id = directory.LookupDirectory(entry->GetName());
            // The hold has to outlast this locked block: the backup object reads from the
            // directory in later passes, and an unheld directory could be trimmed in between.
            entryDirectory = std::make_unique<DirectoryHold>(driver.GetDirectory(id));
            object.reset(entryDirectory->get().CreateBackupObject(nullptr, sink.option));
        } else {
            object.reset(directory.CreateBackupObject(nullptr, sink.option));
        }
    }
    if (object == nullptr) {
        throw Common::Error(kBackupTag, file_error::not_supported);
    }
    std::unique_ptr<file_backup_stream> output;
    uint32_t kind = 0;
    uint64_t total = 0;
    // Only a stream_kind of 0 ends the backup. Kind, chunk size and alignment are read afresh on
    // each pass, because ReadChunk may move the object on to another stream.
    while (object->stream_kind != 0) {
        if (backup_cancelled(sink.progress)) {
            throw Common::Error(kCancelTag, file_error::cancelled);
        }
        if (output == nullptr || object->stream_kind != kind) {
            // The finished output is closed before the next one is opened, so the sink never has
            // two open at once.
            output.reset();
            kind = object->stream_kind;
            output.reset(sink.factory->open_stream_output(static_cast<uint8_t>(kind)));
            if (output == nullptr) {
                throw sink.factory->take_error();
            }
        }
        const uint32_t chunk = object->chunk_size;
        const uint32_t alignment = object->alignment == 0 ? 1 : object->alignment;
        // The spare alignment - 1 bytes let the chunk start on an aligned address wherever the
        // buffer lies. The sum is made in 64 bits so that it cannot wrap; one too large for 32
        // bits skips the allocation and ends as out_of_memory.
        const uint64_t room = uint64_t{chunk} + alignment - 1;
        std::unique_ptr<file_backup_stream::raw_data> buffer;
        if (room <= 0xFFFFFFFFu) {
            buffer = output->allocate_buffer(static_cast<uint32_t>(room));
        }
        if (buffer == nullptr || buffer->data == nullptr || buffer->capacity < room) {
            throw Common::Error(kBufferTag, file_error::out_of_memory);
        }
        const auto address = reinterpret_cast<uintptr_t>(buffer->data.get());
        // For alignment 512 and an address 100 past a boundary, start is 412, and a chunk of 4096
        // ends at 4508 within the room of 4607. The outer remainder turns 512 into 0 for an
        // address already aligned.
        buffer->start = static_cast<uint32_t>((alignment - address % alignment) % alignment);
        buffer->length = chunk;
        uint32_t produced = 0;
        {
            Common::MutexLock lock(driver.operation_lock());
            produced = object->ReadChunk(buffer->bytes());
        }
        // A driver that claims more than the room it was given would have the output send bytes
        // from beyond the chunk.
        if (produced > chunk) {
            throw Common::Error(kOverlongTag, file_error::out_of_memory);
        }
        // An empty read is no end mark: the loop goes back to stream_kind. The output is already
        // open by then, so a stream without data still reaches the sink.
        if (produced == 0) {
            continue;
        }
        buffer->length = produced;
        // Ownership of the buffer passes to the output, which is why each pass allocates a new
        // one.
        output->write_buffer(std::move(buffer));
        RaiseIfFailed(*output);
        total += produced;
        backup_report(sink.progress, total);
    }
    output.reset();
    object.reset();
}

void FileSystemDriver::RestoreEntry(FileSystemDriver& driver, DirectoryObject& directory,
                                    const UString& name, const RestoreSource& source) {
    if (!driver.CanRestore()) {
        throw Common::Error(kRestoreTag, file_error::not_supported);
    }
    if (source.provider == nullptr) {
        throw Common::Error(kProviderTag, file_error::read);
    }
    DirectoryHold hold(directory);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kRestoreBufferSize]);
    if (buffer == nullptr) {
        throw Common::Error(kBufferTag, file_error::out_of_memory);
    }
    // Released in reverse order on every exit: the input, then the restore object before the
    // file reference or directory it writes.
    std::unique_ptr<FileReference> file;
    std::unique_ptr<DirectoryHold> target;
    std::unique_ptr<RestoreObject> object;
    std::unique_ptr<i_file> input;
    uint8_t kind = 0;
    uint64_t total = 0;
    // True until the first read of an input, which tells an empty stream from the end of one that
    // had data.
    bool fresh = false;
    for (;;) {
        if (backup_cancelled(source.progress)) {
            throw Common::Error(kCancelTag, file_error::cancelled);
        }
        if (input == nullptr) {
            input.reset(source.provider->next_stream_input(kind));
            if (input == nullptr) {
                RaiseIfFailed(*source.provider);
                // No further input is the normal end, but only if some stream came before it; a
                // source without any stream is corrupted.
                if (object == nullptr) {
                    throw Common::Error(kEmptyTag, file_error::corrupted);
                }
                return;
            }
            fresh = true;
        }
        uint32_t got = 0;
        input->read(buffer.get(), kRestoreBufferSize, got);
        RaiseIfFailed(*input);
        // Only an empty read ends a stream, not a short one: 262154 bytes arrive as 262144, 10 and
        // 0. An empty first read goes on to WriteChunk with length 0, so the restore object still
        // learns of that stream.
        if (got == 0 && !fresh) {
            input.reset();
            continue;
        }
        const bool drop = got == 0;
        fresh = false;
        {
            Common::MutexLock lock(driver.operation_lock());
            // The target is made at the first chunk, because only that chunk can tell a directory
            // from a file. A first stream of a kind other than 1 makes a file.
            if (object == nullptr) {
                bool isDirectory = false;
                if (kind == 1) {
                    if (got < 4) {
                        throw Common::Error(kShortKindTag, file_error::corrupted);
                    }
                    // The bytes are joined lowest first, whatever the machine's byte order: 10 00
                    // 00 00 in hexadecimal gives 0x10, a directory, and 20 00 00 00 gives a file.
                    const uint32_t attributes = uint32_t{buffer[0]} | uint32_t{buffer[1]} << 8 |
                                                uint32_t{buffer[2]} << 16 |
                                                uint32_t{buffer[3]} << 24;
                    isDirectory = (attributes & 0x10) != 0;
                }
                if (isDirectory) {
                    try {
                        directory.MakeDirectory(name);
                    } catch (const Common::Error& failure) {
                        // An existing directory is restored into. If the name belongs to something
                        // else, the lookup below raises instead.
                        if (failure.GetCode() != file_error::exists) {
                            throw;
                        }
                    }
                    const uint32_t id = directory.LookupDirectory(name);
                    target = std::make_unique<DirectoryHold>(driver.GetDirectory(id));
                    object.reset(target->get().CreateRestoreObject(source.option));
                } else {
                    file.reset(MakeFileReference(driver, directory.CreateFile(name), true, false));
                    object.reset(file->file().CreateRestoreObject(source.option));
                }
                if (object == nullptr) {
                    throw Common::Error(kRestoreTag, file_error::not_supported);
                }
            }
            // One restore object takes the chunks of all streams in the order they arrive; `kind`
            // tells it which stream a chunk belongs to.
            object->WriteChunk(kind, buffer.get(), got);
        }
        total += got;
        backup_report(source.progress, total);
        // The empty stream has been delivered, so its input is closed here without a second read.
        if (drop) {
            input.reset();
        }
    }
}
