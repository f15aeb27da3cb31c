// FXMemoryStream: a stream over a memory buffer. A buffer the stream owns grows to exactly the
// bytes written; a buffer the caller gives stays the caller's and is never written past its
// space. The image loaders read PNG data this way.
#pragma once

#include "toolkit/stream/fx_stream.h"

class FXMemoryStream : public FXStream {
public:
    // The space that stands for "unlimited": the caller guarantees the buffer's length.
    static constexpr uint32_t kUnlimited = UINT32_MAX;

    explicit FXMemoryStream(const FXObject* container = nullptr);
    ~FXMemoryStream() override;

    // Over the caller's buffer with unlimited space; without one, an owned buffer of 1 byte.
    bool open(uint8_t* buffer, FXStreamDirection save_or_load);
    // Over the caller's buffer of size bytes; without one, an owned buffer of that size (1
    // when the size is 0).
    bool open(uint8_t* buffer, uint32_t size, FXStreamDirection save_or_load);
    // Frees an owned buffer and forgets the buffer; true when nothing failed since open.
    bool close();

    // Hands the buffer and its space to the caller, who frees it (free); the stream forgets it.
    void takeBuffer(uint8_t*& buffer, uint32_t& size);
    // The stream takes the buffer (from malloc) as its own, with that space.
    void giveBuffer(uint8_t* buffer, uint32_t size);
    // Resizes an owned buffer to exactly size bytes (status 7 when that fails).
    void setSpace(uint32_t size);
    uint32_t getSpace() const { return space_; }

    using FXStream::position;
    bool position(uint32_t offset) override;

protected:
    uint32_t saveItems(const void* bytes, uint32_t count) override;
    uint32_t loadItems(void* bytes, uint32_t count) override;

private:
    // The stream works on this buffer from now on; an owned buffer it had is freed.
    void use(uint8_t* buffer, uint32_t space, bool owned);
    [[nodiscard]] bool resize(uint32_t size);

    uint8_t* buffer_ = nullptr;
    uint32_t space_ = 0;
    bool owned_ = false;
};
