#include "file/filesys/ntfs/testing/ntfs_backup_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace NtfsTesting {

std::vector<Piece> RunBackup(FileSystemDriver::BackupObject& object) {
    std::vector<Piece> pieces;
    int empty = 0;
    while (object.stream_kind != 0) {
        const uint32_t kind = object.stream_kind;
        const uint32_t size = object.chunk_size;
        const uint32_t alignment = object.alignment == 0 ? 1 : object.alignment;
        std::vector<uint8_t> room(size + alignment);
        const auto address = reinterpret_cast<uintptr_t>(room.data());
        uint8_t* buffer = room.data() + (alignment - address % alignment) % alignment;
        const uint32_t produced = object.ReadChunk(buffer);
        if (produced > size) {
            ADD_FAILURE() << "chunk of " << produced << " bytes in a buffer of " << size;
            break;
        }
        if (produced == 0) {
            if (++empty > 2) {
                ADD_FAILURE() << "the object keeps answering empty chunks";
                break;
            }
            continue;
        }
        empty = 0;
        pieces.push_back({kind, std::string(reinterpret_cast<const char*>(buffer), produced)});
    }
    return pieces;
}

void RunRestore(FileSystemDriver::RestoreObject& object, const std::vector<Piece>& pieces,
                std::mt19937* cut) {
    for (const Piece& piece : pieces) {
        size_t at = 0;
        while (at < piece.bytes.size()) {
            size_t length = piece.bytes.size() - at;
            if (cut != nullptr && length > 1) {
                length = std::uniform_int_distribution<size_t>(1, length)(*cut);
            }
            object.WriteChunk(static_cast<uint8_t>(piece.kind), piece.bytes.data() + at,
                              static_cast<uint32_t>(length));
            at += length;
        }
    }
}

namespace {
template <typename T>
T Load(const std::string& s, size_t at) {
    T value;
    std::memcpy(&value, s.data() + at, sizeof value);
    return value;
}
}  // namespace

std::string Joined(const std::vector<Piece>& pieces, uint32_t kind) {
    std::string all;
    for (const Piece& piece : pieces) {
        if (piece.kind == kind) {
            all += piece.bytes;
        }
    }
    return all;
}

std::vector<StreamRecord> ParseStreams(const std::vector<Piece>& pieces) {
    const std::string all = Joined(pieces, 2);
    std::vector<StreamRecord> records;
    size_t at = 0;
    while (at < all.size()) {
        if (all.size() - at < 20) {
            ADD_FAILURE() << "truncated stream header at " << at;
            break;
        }
        StreamRecord r;
        r.id = Load<uint32_t>(all, at);
        r.attributes = Load<uint32_t>(all, at + 4);
        r.size = Load<uint64_t>(all, at + 8);
        const uint32_t nameSize = Load<uint32_t>(all, at + 16);
        at += 20;
        if (all.size() - at < nameSize || all.size() - at - nameSize < r.size) {
            ADD_FAILURE() << "truncated stream record at " << at;
            break;
        }
        r.name.resize(nameSize / 2);
        std::memcpy(r.name.data(), all.data() + at, nameSize);
        at += nameSize;
        r.data = all.substr(at, r.size);
        at += r.size;
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace NtfsTesting
