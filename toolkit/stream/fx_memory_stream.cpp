/*
 * Keeps a buffer, its space and whether the stream owns it, and changes the three together through
 * use, or through resize when an owned block changes size. The base class turns values into byte
 * runs and calls saveItems or loadItems, which check the run against the space and copy it at
 * position(). The base class moves the position afterwards, so neither does that itself. Errors
 * stay in the base class's status and make later transfers do nothing.
 */
#include "toolkit/stream/fx_memory_stream.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/core/fx_error.h"

FXMemoryStream::FXMemoryStream(const FXObject* container) : FXStream(container) {}

FXMemoryStream::~FXMemoryStream() {
    use(nullptr, 0, false);
}

void FXMemoryStream::use(uint8_t* buffer, uint32_t space, bool owned) {
    // The pointer test lets giveBuffer take the block the stream already owns; without it that
    // block would be freed and then kept.
    if (owned_ && buffer_ != buffer) {
        std::free(buffer_);
    }
    buffer_ = buffer;
    space_ = space;
    owned_ = owned;
}

bool FXMemoryStream::open(uint8_t* buffer, FXStreamDirection save_or_load) {
    return open(buffer, buffer == nullptr ? 1 : kUnlimited, save_or_load);
}

bool FXMemoryStream::open(uint8_t* buffer, uint32_t size, FXStreamDirection save_or_load) {
    if (direction() != FXStreamDead) {
        fxerror("FXMemoryStream::open: stream is already open.\n");
    }
    if (buffer != nullptr) {
        use(buffer, size, false);
        return FXStream::open(save_or_load);
    }
    if (size == 0) {
        size = 1;
    }
    auto* owned = static_cast<uint8_t*>(std::malloc(size));
    if (owned == nullptr) {
        openFailed(FXStreamAlloc);
        return false;
    }
    use(owned, size, true);
    return FXStream::open(save_or_load);
}

bool FXMemoryStream::close() {
    use(nullptr, 0, false);
    return FXStream::close();
}

void FXMemoryStream::takeBuffer(uint8_t*& buffer, uint32_t& size) {
    buffer = buffer_;
    size = space_;
    // Must come before use, which would otherwise free the block just handed out.
    owned_ = false;  // the caller's now
    use(nullptr, 0, false);
}

void FXMemoryStream::giveBuffer(uint8_t* buffer, uint32_t size) {
    if (buffer == nullptr) {
        fxerror("FXMemoryStream::giveBuffer: NULL buffer argument.\n");
    }
    use(buffer, size, true);
}

void FXMemoryStream::setSpace(uint32_t size) {
    if (!owned_) {
        fxerror("FXMemoryStream::setSpace: cannot resize non-owned data buffer.\n");
    }
    // Size 0 is allowed and leaves a space of 0 over a block of one byte.
    if (size != space_ && !resize(size)) {
        setError(FXStreamAlloc);
    }
}

bool FXMemoryStream::resize(uint32_t size) {
    // realloc of 0 bytes may free the block; an owned buffer keeps at least one byte.
    auto* bigger = static_cast<uint8_t*>(std::realloc(buffer_, size == 0 ? 1 : size));
    // A failed realloc leaves the old block valid, so buffer_ and space_ stay as they are and the
    // block is still freed later.
    if (bigger == nullptr) {
        return false;
    }
    buffer_ = bigger;
    space_ = size;
    return true;
}

// Position and count are compared in 64 bits, so that a huge count cannot wrap past the test.
uint32_t FXMemoryStream::saveItems(const void* bytes, uint32_t count) {
    if (!readyToMove(FXStreamSave, "FXMemoryStream::saveItems") || count == 0) {
        return 0;
    }
    const uint64_t end = uint64_t{position()} + count;
    if (end > space_) {
        // An owned buffer must stay below kUnlimited, the value that stands for no limit. With a
        // caller's unlimited buffer, only a run ending past 0xFFFFFFFF gets here.
        if (!owned_ || end >= kUnlimited) {
            setError(FXStreamFull);
            return 0;
        }
        if (!resize(static_cast<uint32_t>(end))) {
            setError(FXStreamFull);
            return 0;
        }
    }
    std::memcpy(buffer_ + position(), bytes, count);
    return count;
}

uint32_t FXMemoryStream::loadItems(void* bytes, uint32_t count) {
    if (!readyToMove(FXStreamLoad, "FXMemoryStream::loadItems") || count == 0) {
        return 0;
    }
    if (uint64_t{position()} + count > space_) {
        setError(FXStreamEnd);
        return 0;
    }
    std::memcpy(bytes, buffer_ + position(), count);
    return count;
}

bool FXMemoryStream::position(uint32_t offset) {
    if (!readyToSeek("FXMemoryStream::position")) {
        return false;
    }
    // The offset equal to the space is allowed: it is the end, where a save appends and a load of
    // one byte fails.
    if (offset > space_) {
        if (direction() == FXStreamLoad) {
            setError(FXStreamEnd);
            return false;
        }
        if (!owned_) {
            setError(FXStreamFull);
            return false;
        }
        if (!resize(offset)) {
            setError(FXStreamFull);
            return false;
        }
    }
    return FXStream::position(offset);
}
