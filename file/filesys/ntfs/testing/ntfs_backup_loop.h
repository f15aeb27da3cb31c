// Test support: the framework's backup and restore loops in small, over the NTFS objects. The
// backup loop pulls chunks into aligned buffers of the size asked for, the restore loop hands
// them back as produced or cut at random places; a channel-2 stream is split into its records.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "file/driver_backup.h"

namespace NtfsTesting {

struct Piece {
    uint32_t kind = 0;
    std::string bytes;
};

// Every chunk the object gives, in order. A chunk longer than its buffer, or more than two
// empty answers in a row, fails the test (and ends the loop).
std::vector<Piece> RunBackup(FileSystemDriver::BackupObject& object);

// Hands the pieces to the object; with a generator, each piece is cut at random places first.
void RunRestore(FileSystemDriver::RestoreObject& object, const std::vector<Piece>& pieces,
                std::mt19937* cut = nullptr);

// One record of a Windows backup stream.
struct StreamRecord {
    uint32_t id = 0;
    uint32_t attributes = 0;
    uint64_t size = 0;
    std::u16string name;
    std::string data;  // the `size` bytes after the name
};
// The records of the concatenated channel-2 pieces; a truncated record fails the test.
std::vector<StreamRecord> ParseStreams(const std::vector<Piece>& pieces);
// The bytes of the pieces of one kind, joined.
std::string Joined(const std::vector<Piece>& pieces, uint32_t kind);

}  // namespace NtfsTesting
