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

uint32_t FXFileStream::saveItems(const void* bytes, uint32_t count) {
    if (direction() != FXStreamSave) {
        fxerror("FXFileStream::saveItems: wrong stream direction.\n");
    }
    if (status() != FXStreamOK) {
        return 0;
    }
    const size_t written = std::fwrite(bytes, 1, count, file_);
    if (written < count) {
        setError(FXStreamFull);
    }
    return static_cast<uint32_t>(written);
}

uint32_t FXFileStream::loadItems(void* bytes, uint32_t count) {
    if (direction() != FXStreamLoad) {
        fxerror("FXFileStream::loadItems: wrong stream direction.\n");
    }
    if (status() != FXStreamOK) {
        return 0;
    }
    const size_t read = std::fread(bytes, 1, count, file_);
    if (read < count) {
        setError(FXStreamEnd);
    }
    return static_cast<uint32_t>(read);
}

bool FXFileStream::position(uint32_t offset) {
    if (direction() == FXStreamDead) {
        fxerror("FXFileStream::position: stream is not open.\n");
    }
    if (status() != FXStreamOK) {
        return false;
    }
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        setError(direction() == FXStreamSave ? FXStreamFull : FXStreamEnd);
        return false;
    }
    const long at = std::ftell(file_);
    if (at < 0) {
        setError(direction() == FXStreamSave ? FXStreamFull : FXStreamEnd);
        return false;
    }
    return FXStream::position(static_cast<uint32_t>(at));
}
