// Fuzz target: typed backup streams restored into a test-driver volume in memory, plainly and
// replacing an existing entry, by the generic restore.
//
// Input: a sequence of streams, each a kind byte, a little-endian u16 length and that many bytes
// (a last stream cut short takes what is left). With CORVALEN_FUZZ_WRITE_SEEDS set, the start
// writes as seeds the streams our writer makes of a few entries of a test volume.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"
#include "fuzz/test_driver_volume.h"

namespace {

using BackupTesting::RecordingSink;
using BackupTesting::ReplaySource;
using BackupTesting::Streams;

using Volume = TestDriverVolume;

Streams Cut(const uint8_t* data, size_t size) {
    Streams streams;
    size_t at = 0;
    while (at < size && streams.size() < 64) {
        const uint8_t kind = data[at++];
        size_t length = 0;
        if (at + 2 <= size) {
            length = data[at] | size_t{data[at + 1]} << 8;
            at += 2;
        } else {
            at = size;
        }
        length = std::min(length, size - at);
        streams.push_back({kind, std::string(reinterpret_cast<const char*>(data + at), length)});
        at += length;
    }
    return streams;
}

std::string Join(const Streams& streams) {
    std::string out;
    for (const auto& stream : streams) {
        const size_t n = std::min<size_t>(stream.bytes.size(), 0xFFFF);
        out += static_cast<char>(stream.kind);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += stream.bytes.substr(0, n);
    }
    return out;
}

void WriteSeeds() {
    const char* folder = std::getenv("CORVALEN_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) {
        return;
    }
    Volume volume;
    rio_dir& root = *volume.root;
    std::unique_ptr<rio_file> file(root.create_read_write(u"file", 0, nullptr));
    uint32_t written = 0;
    file->write("some file data", 14, written);
    file.reset();
    std::unique_ptr<rio_file> empty(root.create_read_write(u"empty", 0, nullptr));
    empty.reset();
    root.make_dir(u"dir", 0755);
    root.make_symlink(u"link", u"dir/target");
    int n = 0;
    for (const char16_t* name : {u"file", u"empty", u"dir", u"link"}) {
        std::unique_ptr<i_dir::iterator> entry(root.find(name));
        std::unique_ptr<file_identifier> id(entry->identifier());
        RecordingSink sink;
        if (write_entry_backup(&root, id.get(), {&sink, nullptr, 0})) {
            continue;
        }
        const std::string path = std::string(folder) + "/entry" + std::to_string(n++);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            const std::string bytes = Join(sink.streams);
            std::fwrite(bytes.data(), 1, bytes.size(), out);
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
    const Streams streams = Cut(data, size);
    Volume volume;
    rio_dir& root = *volume.root;
    {
        ReplaySource plain(streams);
        (void)read_entry_backup(&root, u"plain", {&plain, nullptr, 0});
    }
    std::unique_ptr<rio_file> existing(root.create_read_write(u"existing", 0, nullptr));
    uint32_t written = 0;
    existing->write("old", 3, written);
    existing.reset();
    {
        ReplaySource replacing(streams);
        bool pending = false;
        (void)read_entry_backup_replacing(&root, u"existing", {&replacing, nullptr, 1}, true,
                                          pending);
    }
    return 0;
}
