// The generic backup of an entry: attributes, data, times and the POSIX record, each a stream of
// its own, for a directory that leaves "BKUP" to its caller.
#include <cstring>
#include <memory>

#include "common/util/little_endian.h"
#include "fdisk/ver2/backup_stream_helpers.h"
#include "file/backup/backup_records.h"
#include "file/backup/entry_backup.h"

namespace {

// A tag tells which step failed, the code beside it how. kBufferTag is shared by output streams
// that do not open and by buffers and records that cannot be allocated.
constexpr uint64_t kNoDirectoryTag = 0x46424B5500000001ull;
constexpr uint64_t kNoFactoryTag = 0x46424B5500000002ull;
constexpr uint64_t kCancelTag = 0x46424B5500000003ull;
constexpr uint64_t kBufferTag = 0x46424B5500000004ull;
constexpr uint64_t kLinkTag = 0x46424B5500000005ull;
constexpr uint64_t kEntryTag = 0x46424B5500000006ull;

// 16 KiB, also the step at which cancelling is noticed and progress reported.
constexpr uint32_t kDataPiece = 0x4000;

// Prefers the object's own error and takes it out of the object. The fallback makes sure that a
// null result is never returned as success when the object recorded nothing.
Common::Error ErrorOf(file_object& object, uint64_t tag, uint32_t code) {
    Common::Error error = object.take_error();
    return error ? error : Common::Error(tag, code);
}

// One stream holding the bytes, written in one buffer.
Common::Error WriteStream(const backup_sink& sink, uint8_t kind, const void* bytes,
                          uint32_t length) {
    std::unique_ptr<file_backup_stream> output(sink.factory->open_stream_output(kind));
    if (output == nullptr) {
        return ErrorOf(*sink.factory, kBufferTag, file_error::write);
    }
    std::unique_ptr<file_backup_stream::raw_data> buffer = output->allocate_buffer(length);
    if (buffer == nullptr) {
        return Common::Error(kBufferTag, file_error::out_of_memory);
    }
    std::memcpy(buffer->bytes(), bytes, length);
    buffer->length = length;
    output->write_buffer(std::move(buffer));
    return output->take_error();
}

// Copies the entry's contents piece by piece until a read delivers nothing. The stream is opened
// before the first read, so an empty file still gets a data stream, without any buffer in it.
Common::Error WriteData(ri_dir& directory, i_dir::iterator& entry, const backup_sink& sink) {
    std::unique_ptr<i_file> file(directory.open_file_at(&entry, true));
    if (file == nullptr) {
        return ErrorOf(directory, kEntryTag, file_error::open);
    }
    std::unique_ptr<file_backup_stream> output(sink.factory->open_stream_output(backup_kind::data));
    if (output == nullptr) {
        return ErrorOf(*sink.factory, kBufferTag, file_error::write);
    }
    uint64_t total = 0;
    for (;;) {
        if (backup_cancelled(sink.progress)) {
            return Common::Error(kCancelTag, file_error::cancelled);
        }
        // A new buffer for each piece, since writing hands the previous one over to the stream.
        std::unique_ptr<file_backup_stream::raw_data> buffer = output->allocate_buffer(kDataPiece);
        if (buffer == nullptr) {
            return Common::Error(kBufferTag, file_error::out_of_memory);
        }
        uint32_t count = 0;
        file->read(buffer->bytes(), buffer->length, count);
        // Tested before the count: a failed read may also deliver zero bytes and must not pass for
        // the end of the file.
        if (file->failed()) {
            return file->take_error();
        }
        if (count == 0) {
            return Common::Error();
        }
        // Until here the length was the room offered to the read; now it is what gets written.
        // With full reads, 40000 bytes go out as 16384, 16384 and 7232.
        buffer->length = count;
        // Asked again because the read may have taken long; a piece read after cancelling is not
        // written.
        if (backup_cancelled(sink.progress)) {
            return Common::Error(kCancelTag, file_error::cancelled);
        }
        output->write_buffer(std::move(buffer));
        if (output->failed()) {
            return output->take_error();
        }
        total += count;
        backup_report(sink.progress, total);
    }
}

Common::Error WritePosixRecord(i_dir::iterator& entry, uint32_t type, const backup_sink& sink) {
    // Other types, and a link without a target, go on with zero units.
    const char16_t* target = type == file_type_symlink ? entry.link_target() : nullptr;
    size_t units = 0;
    if (target != nullptr) {
        while (target[units] != 0) {
            ++units;
        }
    }
    // The record counts the target in 16 bits; a longer one cannot be written whole.
    if (units > kPosixLinkMaxUnits) {
        return Common::Error(kLinkTag, file_error::corrupted);
    }
    std::unique_ptr<uint8_t[]> record =
        Fdisk::alloc_type_record(static_cast<int32_t>(type), static_cast<uint32_t>(units));
    if (record == nullptr) {
        return Common::Error(kBufferTag, file_error::out_of_memory);
    }
    auto* head = reinterpret_cast<posix_record_head*>(record.get());
    // The record's size comes from its own head, as the allocation filled it in for this type and
    // target length.
    const uint32_t size = little_endian::GetLe32(head->size);
    little_endian::PutLe32(head->owner, entry.owner());
    little_endian::PutLe32(head->group, entry.group());
    little_endian::PutLe32(head->mode, entry.mode());
    if (type == file_type_char_device || type == file_type_block_device) {
        auto* device = reinterpret_cast<posix_record_device*>(record.get() + kPosixRecordHeadSize);
        little_endian::PutLe32(device->major, entry.device_major());
        little_endian::PutLe32(device->minor, entry.device_minor());
    } else if (type == file_type_symlink) {
        // The unit count goes in front of the target, and the loop copies no terminating zero.
        little_endian::PutLe16(record.get() + kPosixRecordHeadSize, static_cast<uint16_t>(units));
        for (size_t i = 0; i < units; ++i) {
            little_endian::PutLe16(record.get() + kPosixLinkTargetAt + 2 * i, target[i]);
        }
    }
    return WriteStream(sink, backup_kind::posix, record.get(), size);
}

}  // namespace

// The directory is first offered the whole job; only when it answers not_supported are the streams
// written here, in the order attributes, data, times, POSIX record. The first failure ends the
// backup, and streams written before it are not taken back. A null entry means the directory
// itself.
Common::Error write_entry_backup(ri_dir* directory, const file_identifier* entry,
                                 const backup_sink& sink) {
    if (directory == nullptr) {
        return Common::Error(kNoDirectoryTag, file_error::open);
    }
    if (sink.factory == nullptr) {
        return Common::Error(kNoFactoryTag, file_error::write);
    }
    // An error left from earlier work would otherwise be taken for the answer to the request
    // below.
    directory->clear_error();
    bkup_request request;
    request.sink = sink;
    request.id = entry;
    directory->control(&request);
    Common::Error offered = directory->take_error();
    // Any other answer is final, success included: the directory has then dealt with the backup
    // itself.
    if (offered.GetCode() != file_error::not_supported) {
        return offered;
    }

    std::unique_ptr<i_dir::iterator> it(entry != nullptr ? directory->find_by_id(entry)
                                                         : directory->self_entry());
    if (it == nullptr) {
        return ErrorOf(*directory, kEntryTag, file_error::open);
    }
    if (it->failed()) {
        return it->take_error();
    }
    const uint32_t type = it->type();
    uint32_t attributes = it->attributes();
    // All ones stands for attributes that are not known; the type then decides whether the
    // directory bit is set.
    if (attributes == 0xFFFFFFFFu) {
        attributes = type >= file_type_directory ? kDirectoryAttribute : 0;
    }
    // The directory's own entry gets the bit whatever its attributes say, which also keeps the
    // times stream below from being written for it.
    if (entry == nullptr) {
        attributes |= kDirectoryAttribute;
    }
    uint8_t word[4];
    little_endian::PutLe32(word, attributes);
    if (Common::Error error = WriteStream(sink, backup_kind::attributes, word, sizeof word)) {
        return error;
    }
    if (type == file_type_regular || type == 6) {
        if (Common::Error error = WriteData(*directory, *it, sink)) {
            return error;
        }
    }
    if ((attributes & kDirectoryAttribute) == 0) {
        const int64_t modified = it->modification_time();
        const int64_t created = it->creation_time();
        // One known time is enough for the stream; the other then goes in as zero. The
        // modification time takes the first 8 bytes, the creation time the last 8.
        if (modified != 0 || created != 0) {
            uint8_t times[16];
            little_endian::PutLe64(times, static_cast<uint64_t>(modified));
            little_endian::PutLe64(times + 8, static_cast<uint64_t>(created));
            if (Common::Error error = WriteStream(sink, backup_kind::times, times, sizeof times)) {
                return error;
            }
        }
    }
    // Devices through symlinks get the record even with an unknown mode, since it carries their
    // device numbers or link target. Other types get it only when the mode is known, that is, not
    // all ones.
    if ((type >= file_type_char_device && type <= file_type_symlink) || it->mode() != 0xFFFFFFFFu) {
        if (Common::Error error = WritePosixRecord(*it, type, sink)) {
            return error;
        }
    }
    return Common::Error();
}
