// Fdisk::ByteBuffer and Fdisk::AlignedBuffer: the owning byte buffers of the disk model's sector
// I/O. An aligned buffer places its usable bytes at a multiple of a power of two (the sector
// size, or the page size for large copies); the memory is not cleared.
#pragma once

#include <cstdint>

namespace Fdisk {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    virtual ~ByteBuffer();

    uint8_t* GetData() const { return data_; }
    uint32_t GetSize() const { return size_; }

protected:
    // Frees the block and empties the buffer.
    void Release();

    uint8_t* block_ = nullptr;  // what is freed; may be empty
    uint8_t* data_ = nullptr;   // first usable byte, inside block_
    uint32_t size_ = 0;         // usable bytes from data_
};

class AlignedBuffer : public ByteBuffer {
public:
    // Allocates bytes usable bytes aligned to alignment (a power of two); throws Fdisk::Error
    // 0x1003EE when the memory cannot be had.
    AlignedBuffer(uint32_t bytes, uint32_t alignment);
    ~AlignedBuffer() override;

    // Frees what the buffer held and allocates anew, as the constructor does.
    void Allocate(uint32_t bytes, uint32_t alignment);
};

// The alignment of a buffer for whole sectors of a size: the largest power of two that divides
// the size (the size itself for every real disk).
inline uint32_t SectorAlignment(uint32_t sectorSize) {
    return sectorSize & (~sectorSize + 1);
}

}  // namespace Fdisk
