// Windows backup streams built from sparse files (truncate, dd seek=, fallocate -p) by mapping
// their data with SEEK_DATA/SEEK_HOLE: extracted into files that cmp-equal the originals with the
// holes kept, read back plainly, and the damaged streams refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "common/file/posix_file.h"
#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using BackupTesting::Le32;
using BackupTesting::Le64;
using BackupTesting::MemoryInput;
using TestSupport::ShellChecked;

// The header is 20 bytes: id, a zero field, the data size in 8 bytes and the name length. The size
// counts the data alone, so Record(1, "abc") is 23 bytes long and states a size of 3.
std::string Record(uint32_t id, const std::string& data, const std::string& name = {}) {
    return Le32(id) + Le32(0) + Le64(data.size()) + Le32(static_cast<uint32_t>(name.size())) +
           name + data;
}

// The block's offset in the file is the first 8 bytes of its data, so the stated size is 8 more
// than the payload: Sparse(0, "ab") states 10.
std::string Sparse(uint64_t offset, const std::string& data) {
    return Record(9, Le64(offset) + data);
}

// The stream of a file: a security and a named record first, then one sparse block per data
// region that SEEK_DATA/SEEK_HOLE find, and an empty block at the end of the file.
std::string StreamOf(const std::string& path) {
    const std::string file = TestSupport::ReadFile(path);
    std::string stream = Record(8, "security-bytes") + Record(4, "alternate", "n\0a\0m\0e\0");
    const int fd = ::open(path.c_str(), O_RDONLY);
    off_t at = 0;
    const off_t size = static_cast<off_t>(file.size());
    while (at < size) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        // SEEK_DATA fails when only a hole is left before the end. The empty block added after the
        // loop then stands for that tail; for a file that is all hole it is the only block.
        if (data < 0) {
            break;
        }
        // The end of the file counts as a hole, so a region that reaches it still gets an end.
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        stream += Sparse(data, file.substr(data, hole - data));
        at = hole;
    }
    ::close(fd);
    return stream + Sparse(file.size(), "");
}

class WindowsStreamTest : public ::testing::Test {
protected:
    // The caller owns the returned file. Each call replaces the directory object, while the
    // sandbox on disk stays the same.
    posix_file* Create(const std::string& name) {
        dir = std::make_unique<posix_dir>(box.path());
        return dir->create_read_write(TestSupport::U16(name).c_str(), 0, nullptr);
    }
    TestSupport::Sandbox box;
    std::unique_ptr<posix_dir> dir;
};

TEST_F(WindowsStreamTest, ExtractedFilesEqualTheOriginalsWithTheirHoles) {
    // The four files place their holes differently: all hole; data first at 20 * 64K = 1310720; a
    // hole from 256K to 1280K between data; and 5 bytes followed by a hole up to 4M. Without
    // conv=notrunc the last dd would cut its file to those 5 bytes.
    ShellChecked("cd '" + box.path() +
                 "' && truncate -s 3M only-hole && dd if=/dev/urandom of=seeked bs=64K count=2 "
                 "seek=20 status=none && printf end >> seeked && head -c 2M /dev/urandom > "
                 "punched && fallocate -p -o 256K -l 1M punched && truncate -s 4M tail-hole && "
                 "printf start | dd of=tail-hole conv=notrunc status=none");
    for (const char* name : {"only-hole", "seeked", "punched", "tail-hole"}) {
        const std::string original = box.File(name);
        std::unique_ptr<posix_file> out(Create(std::string(name) + ".out"));
        ASSERT_NE(out, nullptr);
        BackupTesting::RecordingProgress progress;
        ASSERT_EQ(extract_backup_data(new MemoryInput(StreamOf(original), 777), *out, &progress)
                      .GetCode(),
                  0u)
            << name;
        // The output object goes before cmp and du look at the file by its path.
        out.reset();
        const std::string copy = original + ".out";
        ShellChecked("cmp '" + original + "' '" + copy + "'");
        // The apparent size is the file's length, the plain one the space allocated to it; both
        // are in KiB.
        const uint64_t apparent =
            std::stoull(ShellChecked("du -k --apparent-size '" + copy + "' | cut -f1"));
        const uint64_t used = std::stoull(ShellChecked("du -k '" + copy + "' | cut -f1"));
        const uint64_t usedOriginal =
            std::stoull(ShellChecked("du -k '" + original + "' | cut -f1"));
        EXPECT_LT(used, apparent) << name << " keeps holes";
        // Catches holes that were only partly kept, which the comparison with the length would let
        // through. The 64 KiB leave room for a slightly different allocation.
        EXPECT_LE(used, usedOriginal + 64) << name;
    }
}

TEST_F(WindowsStreamTest, PlainReadingOfNonSparseStreams) {
    // 70003 bytes: the plain record carries the first 30000 and the sparse block the other 40003.
    // Its offset of 30000 is exactly where the data so far ends, so the two join without a gap.
    const std::string data = std::string(70000, 'q') + "end";
    const std::string stream = Record(8, "sec") + Record(1, data.substr(0, 30000)) +
                               Sparse(30000, data.substr(30000)) + Record(4, "x", "n\0");
    NTBackupStreamData input(new MemoryInput(stream, 1000), nullptr);
    std::string read;
    char buffer[4096];
    for (;;) {
        uint32_t got = 0;
        input.read(buffer, sizeof buffer, got);
        // Checked before the count, so that a failed read that delivers nothing is not taken for
        // the end of the data.
        ASSERT_TRUE(input.ok());
        if (got == 0) {
            break;
        }
        read.append(buffer, got);
    }
    EXPECT_EQ(read, data);
    // A block that does not start where the data so far ends has no plain form.
    NTBackupStreamData gap(new MemoryInput(Sparse(0, "ab") + Sparse(10, "cd")), nullptr);
    // One read is enough to meet the gap: the first block ends at 2, the second starts at 10, and
    // the buffer has room beyond both.
    uint32_t got = 0;
    gap.read(buffer, sizeof buffer, got);
    EXPECT_EQ(gap.last_error().GetCode(), file_error::corrupted);
}

TEST_F(WindowsStreamTest, EdgeCasesAndDamagedStreams) {
    {
        // Only security and alternate-data records: an empty file.
        std::unique_ptr<posix_file> out(Create("none"));
        EXPECT_EQ(extract_backup_data(new MemoryInput(Record(8, "s") + Record(4, "a", "x\0")), *out,
                                      nullptr)
                      .GetCode(),
                  0u);
        EXPECT_EQ(out->size(), 0);
    }
    {
        // A last block without data at N: the file is N bytes long.
        std::unique_ptr<posix_file> out(Create("end"));
        EXPECT_EQ(extract_backup_data(new MemoryInput(Sparse(0, "ab") + Sparse(100000, "")), *out,
                                      nullptr)
                      .GetCode(),
                  0u);
        // Only two bytes carry data; the rest of the length comes from the empty block's offset.
        EXPECT_EQ(out->size(), 100000);
    }
    struct Case {
        const char* what;
        std::string stream;
        // The code expected from extraction; the plain reading below is not compared with it.
        uint32_t code;
    };
    // Some of the numbers: the cut at 11 falls inside the 20-byte header, the one at 22 loses the
    // last data byte. The wrapping block has 0xFFFFFFFFFFFFFFE8 bytes after its offset field,
    // which added to 0x100 give 0xE8. The wrapping skip adds a 16-byte name to a size of all ones
    // and gets 15. The offset 0x8000000000000000 is one more than a signed 64-bit file position
    // can hold.
    const Case cases[] = {
        {"header cut short", Record(1, "abc").substr(0, 11), file_error::end_of_file},
        {"sparse block under 8 bytes", Record(9, "1234"), file_error::corrupted},
        {"blocks out of order", Sparse(100, "ab") + Sparse(50, "cd"), file_error::corrupted},
        {"data after a block", Sparse(10, "ab") + Record(1, "cd"), file_error::corrupted},
        {"offset and length wrap",
         Le32(9) + Le32(0) + Le64(0xFFFFFFFFFFFFFFF0ull) + Le32(0) + Le64(0x100),
         file_error::corrupted},
        {"offset past any file", Sparse(0x8000000000000000ull, "x"), file_error::corrupted},
        {"skip sizes wrap", Le32(4) + Le32(0) + Le64(0xFFFFFFFFFFFFFFFFull) + Le32(16),
         file_error::corrupted},
        {"record longer than the stream", Record(1, "abc").substr(0, 22), file_error::end_of_file},
    };
    for (const Case& c : cases) {
        std::unique_ptr<posix_file> out(Create("bad"));
        EXPECT_EQ(extract_backup_data(new MemoryInput(c.stream), *out, nullptr).GetCode(), c.code)
            << c.what;
        NTBackupStreamData plain(new MemoryInput(c.stream), nullptr);
        char buffer[256];
        uint32_t got = 0;
        // No result is asserted here: the plain reader only has to come back from each damaged
        // stream. The limit of ten reads keeps a reader that goes on delivering data from holding
        // up the test.
        for (int i = 0; i < 10 && plain.ok(); ++i) {
            plain.read(buffer, sizeof buffer, got);
            if (got == 0) {
                break;
            }
        }
        (void)got;
    }
    // Restoring a kind-2 stream through the generic restore extracts the data.
    posix_dir target(box.path());
    BackupTesting::ReplaySource replay({{1, Le32(0)}, {2, Record(8, "s") + Sparse(0, "hello")}});
    ASSERT_EQ(read_entry_backup(&target, u"from-stream", {&replay, nullptr, 0}).GetCode(), 0u);
    EXPECT_EQ(box.ReadFile("from-stream"), "hello");
    // The kind-5 stream ahead of the data must be passed over to reach the kind-2 one, whose
    // record is then read as plain bytes.
    BackupTesting::ReplaySource data({{1, Le32(0)}, {5, Le64(1) + Le64(2)}, {2, Record(1, "abc")}});
    Common::Error error;
    std::unique_ptr<i_file> opened(open_backup_data(data, error));
    ASSERT_NE(opened, nullptr);
    char buffer[8];
    EXPECT_TRUE(i_file::read_all(*opened, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // Without a kind-2 stream there is nothing to open: the result is null and the reason is in
    // the error.
    BackupTesting::ReplaySource nothing({{1, Le32(0)}});
    EXPECT_EQ(open_backup_data(nothing, error), nullptr);
    EXPECT_EQ(error.GetCode(), file_error::end_of_file);
}

}  // namespace CORVALEN_UNIT
}  // namespace
