// file_in_zip: one member of a zip archive as a sequential input file. Stored data is read
// directly, deflated data is inflated through zlib; the CRC-32 of the delivered bytes is checked
// against the central directory as soon as the last byte has been delivered.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "common/file/file_object.h"

class file_in_zip : public si_file {
public:
    // Opens the member whose central-directory entry is given (46 bytes and its variable
    // parts); base is the archive's base offset. Failure is recorded on the member.
    file_in_zip(ri_file* archive, int64_t base, const uint8_t* entry);
    ~file_in_zip() override;
    file_in_zip(const file_in_zip&) = delete;
    file_in_zip& operator=(const file_in_zip&) = delete;

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override;
    // Members cannot be rewound.
    void rewind() override;
    // The uncompressed size.
    [[nodiscard]] int64_t size() override { return uncompressedSize_; }

private:
    void read_stored(uint8_t* buffer, uint32_t length, uint32_t& count);
    void read_deflated(uint8_t* buffer, uint32_t length, uint32_t& count);

    ri_file* archive_;
    uint16_t method_ = 0;
    std::unique_ptr<uint8_t[]> input_;
    z_stream stream_{};
    bool streamReady_ = false;
    int64_t headerPosition_ = 0;
    int64_t position_ = 0;
    uint32_t crc_ = 0;
    uint32_t compressedLeft_ = 0;
    uint32_t uncompressedLeft_ = 0;
    uint32_t expectedCrc_ = 0;
    uint32_t uncompressedSize_ = 0;
};
