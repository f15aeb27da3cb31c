// Fuzz target: a Windows backup stream extracted into a file in memory and read plainly.
//
// Input: the stream itself. With CORVALEN_FUZZ_WRITE_SEEDS set, the start writes seeds: streams
// of data, sparse, security and named records as the backup-stream tests build them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"

namespace {

using BackupTesting::Le32;
using BackupTesting::Le64;

// A random-access output that keeps what is written, at most 64 MiB; holes count as zeros.
class MemoryOutput : public rio_file {
public:
    // Reads report zero bytes, because write() stores no content and only moves the position and
    // the end.
    void read(void*, uint32_t, uint32_t& count) override { count = 0; }
    void write(const void* buffer, uint32_t length, uint32_t& count) override {
        count = 0;
        // A write may end exactly at the limit: at position 67108860, 4 bytes fit, while 5 are
        // refused whole with count 0 and position and end unchanged.
        if (position_ + length > kLimit) {
            set_error(1, file_error::disk_full);
            return;
        }
        // Overwriting inside the file leaves the end alone; writing after a seek past it takes the
        // hole in.
        end_ = std::max<uint64_t>(end_, position_ + length);
        checksum_ += std::string_view(static_cast<const char*>(buffer), length).size();
        position_ += length;
        count = length;
    }
    int64_t seek(int64_t position) override { return position_ = static_cast<uint64_t>(position); }
    int64_t seek_relative(int64_t delta) override {
        // Unsigned addition wraps modulo 2^64, so a negative delta steps back: position 10 with
        // delta -4 gives 6.
        position_ += static_cast<uint64_t>(delta);
        return static_cast<int64_t>(position_);
    }
    int64_t seek_from_end(int64_t delta) override {
        position_ = end_ + static_cast<uint64_t>(delta);
        return static_cast<int64_t>(position_);
    }
    // Sets the end in either direction and leaves the position where it was.
    void truncate(int64_t length) override { end_ = static_cast<uint64_t>(length); }

private:
    static constexpr uint64_t kLimit = 64 << 20;
    uint64_t position_ = 0;
    uint64_t end_ = 0;
    uint64_t checksum_ = 0;
};

// The size field counts the data alone; the name has its own length, in bytes, and stands before
// the data.
std::string Record(uint32_t id, const std::string& data, const std::string& name = {}) {
    return Le32(id) + Le32(0) + Le64(data.size()) + Le32(static_cast<uint32_t>(name.size())) +
           name + data;
}

void WriteSeeds() {
    const char* folder = std::getenv("CORVALEN_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) {
        return;
    }
    const std::string seeds[] = {
        Record(1, "plain data"),
        Record(8, "security") + Record(9, Le64(0) + "ab") + Record(9, Le64(4096) + "cd") +
            Record(9, Le64(8192)),
        Record(4, "alternate", std::string("n\0a\0", 4)) + Record(1, std::string(300, 'x')),
        Record(9, Le64(100000)),
    };
    int n = 0;
    // Files are named stream0 to stream3; one that cannot be opened is skipped but still uses up
    // its number.
    for (const std::string& seed : seeds) {
        const std::string path = std::string(folder) + "/stream" + std::to_string(n++);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seed.data(), 1, seed.size(), out);
            std::fclose(out);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        // The extraction's result is dropped, since a damaged stream may fail. The second pass
        // below gets its own input object and so starts from the first byte.
        MemoryOutput output;
        (void)extract_backup_data(new BackupTesting::MemoryInput(input, 97), output, nullptr);
    }
    NTBackupStreamData plain(new BackupTesting::MemoryInput(input, 61), nullptr);
    char buffer[1024];
    // At most 4096 reads of 1024 bytes, 4 MiB in all, so a stream claiming a huge size cannot keep
    // the loop running.
    for (int i = 0; i < 4096 && plain.ok(); ++i) {
        uint32_t count = 0;
        plain.read(buffer, sizeof buffer, count);
        if (count == 0) {
            break;
        }
    }
    return 0;
}
