// posix_file: a file of the local file system, reached through one open descriptor (opened
// close-on-exec by posix_dir). Once the file has a last error, read, write, flush, truncate, the
// lock calls and control do nothing (reads and writes report 0 bytes); seeks always run.
#pragma once

#include "common/file/file_object.h"

class posix_file : public rio_file {
public:
    // Takes ownership of the descriptor.
    explicit posix_file(int descriptor) noexcept : descriptor_(descriptor) {}
    // Closes the descriptor; a close error is not reported. flush (fsync) is where a writer
    // learns that its data reached the file: it reports the write-back errors a close could
    // report, on network file systems too, so after a successful flush a close loses nothing.
    ~posix_file() override;
    posix_file(const posix_file&) = delete;
    posix_file& operator=(const posix_file&) = delete;

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override;
    void write(const void* buffer, uint32_t length, uint32_t& bytesWritten) override;
    void flush() override;
    int64_t seek(int64_t position) override;
    int64_t seek_relative(int64_t delta) override;
    int64_t seek_from_end(int64_t delta) override;
    void truncate(int64_t length) override;
    void lock_shared(int64_t start, int64_t length, bool wait) override;
    void lock_exclusive(int64_t start, int64_t length, bool wait) override;
    void unlock_range(int64_t start, int64_t length) override;
    // "UIOC" (device control) and "SFTM" (set times); other tags are not supported.
    void control(void* request) override;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }

private:
    int64_t seek_to(int64_t offset, int whence);
    void lock(short kind, int64_t start, int64_t length, bool wait);

    int descriptor_;
};
