// Small helpers of the backup streams that copy a file: a producer thread writes the file's
// backup stream into a writer side while the calling thread reads it from a reader side and
// restores it. The file access layer's FileReader and FileWriter hold a BackupStreamSide each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/rendezvous.h"

namespace Fdisk {

// One side of a backup hand-over: the rendezvous both sides share (not owned) and whether this
// side still owes the other one meeting. The flag is true when the side is made and is set again
// each time one of the side's stream files is closed.
struct BackupStreamSide {
    Common::Rendezvous* rendezvous = nullptr;
    bool meeting = true;
};

// The file-type record of the backup stream: word 0 its length in bytes (28 for file types 1 and
// 2, 24 + 2 * textLength for type 5, 20 for every other type), word 1 the file type; every other
// byte is zero for the caller to fill. Null when the length does not fit the 32-bit length word
// (or there is no memory for it).
std::unique_ptr<uint8_t[]> alloc_type_record(int32_t fileType, uint32_t textLength);

// Fills a byte buffer; the default is the system's random source.
using ByteSource = std::function<void(void* buffer, size_t count)>;

// Writes a temporary file name of 13 units into buffer: eight characters of
// "0123456789ABCDEFGHIJKLMNOPQRSTUV" picked by the low five bits of eight random bytes, ".TMP"
// and a terminating 0. The name holds only 40 random bits and may already exist: the restore
// must create the file exclusively and draw another name when it does.
void make_temp_name(char16_t* buffer, const ByteSource& source = {});

// Ends a side's part of the hand-over: when the side still owes its meeting, meets the other side
// (the writer as side 1, the reader as side 0) and clears the flag; otherwise does nothing.
void finish_writer_side(BackupStreamSide& writer);
void finish_reader_side(BackupStreamSide& reader);

}  // namespace Fdisk
