// FXFileStream: a stream over a C-library file, opened by name through FXFileOps::fopen.
#pragma once

#include <cstdio>

#include "toolkit/stream/fx_stream.h"
#include "toolkit/text/fx_string.h"

class FXFileStream : public FXStream {
public:
    explicit FXFileStream(const FXObject* container = nullptr);
    ~FXFileStream() override;

    // Loading opens the file with mode "rb", saving with "wb"; a file that cannot be opened sets
    // status 4 (reading) or 3 (writing) and gives false.
    bool open(const FXString& filename, FXStreamDirection save_or_load);
    // Closes the file; true when nothing failed since open, the file's own close included.
    bool close();

    using FXStream::position;
    bool position(uint32_t offset) override;

protected:
    uint32_t saveItems(const void* bytes, uint32_t count) override;
    uint32_t loadItems(void* bytes, uint32_t count) override;

private:
    FILE* file_ = nullptr;
};
