/*
 * Builds the zeroed type record and the temporary file name, and ends a side's part in the
 * hand-over between two threads. Both finish functions go through one helper and differ only in
 * the rendezvous side they pass. The helper reads and clears the side's flag without a lock, so a
 * side belongs to one thread at a time.
 */
#include "fdisk/ver2/backup_stream_helpers.h"

#include <cstring>
#include <limits>
#include <new>

#include "common/util/random.h"

namespace Fdisk {

namespace {
// Exactly 32 characters, so a five-bit index always hits one of them and never the terminating
// zero.
constexpr char kNameAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

void StoreWord(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void Finish(BackupStreamSide& side, int rendezvousSide) {
    if (!side.meeting)
        return;
    side.rendezvous->Meet(rendezvousSide);
    // Cleared only once Meet has returned; a repeated call then leaves above without using the
    // pointer.
    side.meeting = false;
}
}  // namespace

std::unique_ptr<uint8_t[]> alloc_type_record(int32_t fileType, uint32_t textLength) {
    uint64_t length = 20;
    if (fileType == 1 || fileType == 2)
        length = 28;
    else if (fileType == 5)
        length = 2 * static_cast<uint64_t>(textLength) + 24;  // no wrap in 64 bits
    // The largest text length that passes is 0x7FFFFFF3, which gives 0xFFFFFFFE bytes.
    if (length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[length]());
    if (!record)
        return nullptr;
    StoreWord(record.get(), static_cast<uint32_t>(length));
    StoreWord(record.get() + 4, static_cast<uint32_t>(fileType));
    return record;
}

void make_temp_name(char16_t* buffer, const ByteSource& source) {
    uint8_t bytes[8];
    if (source)
        source(bytes, sizeof bytes);
    else
        Common::random_bytes(bytes, sizeof bytes);
    for (size_t i = 0; i < 8; ++i)
        buffer[i] = static_cast<char16_t>(kNameAlphabet[bytes[i] & 0x1F]);
    buffer[8] = u'.';
    buffer[9] = u'T';
    buffer[10] = u'M';
    buffer[11] = u'P';
    buffer[12] = 0;
}

void finish_writer_side(BackupStreamSide& writer) {
    Finish(writer, Common::Rendezvous::kSender);
}

void finish_reader_side(BackupStreamSide& reader) {
    Finish(reader, Common::Rendezvous::kReceiver);
}

}  // namespace Fdisk
