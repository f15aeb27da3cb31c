// The blobs the file-relocation operations hand to the disk administration layer: a 32-bit
// length word (the whole blob, the word included), the fields packed little-endian without
// padding, and one reserved byte written as 0. Also the five object counts every operation's
// parameters begin with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/util/little_endian.h"

namespace dirizu_zudivezed {

// Objects of the move list the caller may want to be warned of.
struct OperationCounts {
    uint32_t sparse_files = 0;
    uint32_t symbolic_links = 0;
    uint32_t encrypted_files = 0;
    uint32_t compressed_files = 0;
    uint32_t unopenable_objects = 0;
    bool operator==(const OperationCounts&) const = default;
};

class BlobWriter {
public:
    explicit BlobWriter(uint32_t length) : bytes_(length, 0) { put32(length); }
    void put8(uint8_t value) { bytes_[at_++] = value; }
    void put32(uint32_t value) {
        little_endian::PutLe32(bytes_.data() + at_, value);
        at_ += 4;
    }
    void put64(uint64_t value) {
        little_endian::PutLe64(bytes_.data() + at_, value);
        at_ += 8;
    }
    void put_counts(const OperationCounts& c) {
        for (uint32_t count : {c.sparse_files, c.symbolic_links, c.encrypted_files,
                               c.compressed_files, c.unopenable_objects})
            put32(count);
    }
    [[nodiscard]] std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

class BlobReader {
public:
    // Null unless the blob is there, has `length` bytes and says so in its length word.
    [[nodiscard]] static std::optional<BlobReader> open(const uint8_t* blob, size_t size,
                                                        uint32_t length) {
        if (blob == nullptr || size != length || little_endian::GetLe32(blob) != length)
            return std::nullopt;
        return BlobReader(blob + 4);
    }
    [[nodiscard]] uint8_t get8() { return *at_++; }
    [[nodiscard]] uint32_t get32() {
        const uint32_t value = little_endian::GetLe32(at_);
        at_ += 4;
        return value;
    }
    [[nodiscard]] uint64_t get64() {
        const uint64_t value = little_endian::GetLe64(at_);
        at_ += 8;
        return value;
    }
    [[nodiscard]] OperationCounts get_counts() {
        OperationCounts c;
        for (uint32_t* count : {&c.sparse_files, &c.symbolic_links, &c.encrypted_files,
                                &c.compressed_files, &c.unopenable_objects})
            *count = get32();
        return c;
    }

private:
    explicit BlobReader(const uint8_t* at) : at_(at) {}
    const uint8_t* at_;
};

}  // namespace dirizu_zudivezed
