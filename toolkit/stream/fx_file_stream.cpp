#include "toolkit/stream/fx_file_stream.h"

#include "toolkit/core/fx_error.h"
#include "toolkit/files/fx_file_ops.h"

FXFileStream::FXFileStream(const FXObject* container) : FXStream(container) {}

FXFileStream::~FXFileStream() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool FXFileStream::open(const FXString& filename, FXStreamDirection save_or_load) {
    if (direction() != FXStreamDead) {
        fxerror("FXFileStream::open: stream is already open.\n");
    }
    const bool loading = save_or_load == FXStreamLoad;
    FILE* file = FXFileOps::fopen(filename, FXString(loading ? u"rb" : u"wb"));
    if (file == nullptr) {
        openFailed(loading ? FXStreamNoRead : FXStreamNoWrite);
        return false;
    }
    if (!FXStream::open(save_or_load)) {
        std::fclose(file);
        return false;
    }
    file_ = file;
    return true;
}

bool FXFileStream::close() {
    if (file_ != nullptr) {
        // Written data may wait in the C library's buffer: a close that cannot write it out is
        // a save that was not stored.
        if (std::fclose(file_) != 0 && direction() == FXStreamSave) {
            setError(FXStreamFull);
        }
        file_ = nullptr;
    }
    return FXStream::close();
}

namespace {

// What a short write or read leaves: the bytes that did move, and the stream's error for the rest.
uint32_t Moved(FXStream& stream, size_t moved, uint32_t count, FXStreamStatus shortfall) {
    if (moved < count) {
        (void)stream.setError(shortfall);
    }
    return static_cast<uint32_t>(moved);
}

}  // namespace

uint32_t FXFileStream::saveItems(const void* bytes, uint32_t count) {
    if (!readyToMove(FXStreamSave, "FXFileStream::saveItems")) {
        return 0;
    }
    return Moved(*this, std::fwrite(bytes, 1, count, file_), count, FXStreamFull);
}

uint32_t FXFileStream::loadItems(void* bytes, uint32_t count) {
    if (!readyToMove(FXStreamLoad, "FXFileStream::loadItems")) {
        return 0;
    }
    return Moved(*this, std::fread(bytes, 1, count, file_), count, FXStreamEnd);
}

bool FXFileStream::position(uint32_t offset) {
    if (!readyToSeek("FXFileStream::position")) {
        return false;
    }
    // A seek that fails, or a place that cannot be told, is a full disk when saving and the end
    // of the file when loading.
    const long at =
        std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 ? std::ftell(file_) : -1;
    if (at < 0) {
        setError(direction() == FXStreamSave ? FXStreamFull : FXStreamEnd);
        return false;
    }
    return FXStream::position(static_cast<uint32_t>(at));
}
