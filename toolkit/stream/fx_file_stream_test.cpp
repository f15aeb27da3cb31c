/*
 * Runs file streams against real files in a sandbox made for each test. Values go out through one
 * stream and are compared as raw bytes and again as loaded values. The remaining tests drive the
 * failures: files that do not open, a device that takes no data, a damaged length, and calls in
 * the wrong state, which end the program.
 */
#include "toolkit/stream/fx_file_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/sandbox.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::U8;
using ToolkitTesting::Word;

FXString Path(const std::string& path) {
    return FXString(path.c_str(), nullptr);
}

// Files of a fresh sandbox.
class FileStreamTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return box_.File(name); }
    static void Write(const std::string& path, const std::string& bytes) {
        TestSupport::WriteFile(path, bytes);
    }
    static std::string Read(const std::string& path) { return TestSupport::ReadFile(path); }

    TestSupport::Sandbox box_;
};

TEST_F(FileStreamTest, SavesAndLoadsValues) {
    const std::string path = File("values \u00E9.bin");
    FXFileStream store;
    ASSERT_TRUE(store.open(Path(path), FXStreamSave));
    store << int32_t{-1} << uint64_t{0x0102030405060708ull} << FXString(u"ok");
    // 4 bytes for the int32_t, 8 for the uint64_t, 4 for the string's length and 2 for each of its
    // two units.
    EXPECT_EQ(store.position(), 20u);
    EXPECT_TRUE(store.close());
    // The bytes lie in little-endian order, and the string is its unit count, 2, followed by
    // 16-bit units without a terminator.
    EXPECT_EQ(Read(path), Word(0xFFFFFFFF) + "\x08\x07\x06\x05\x04\x03\x02\x01" + Word(2) +
                              std::string("o\0k\0", 4));
    ASSERT_TRUE(store.open(Path(path), FXStreamLoad));
    int32_t a = 0;
    uint64_t b = 0;
    FXString c;
    store >> a >> b >> c;
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 0x0102030405060708ull);
    EXPECT_EQ(U8(c), "ok");
    // Offset 4 is just after the int32_t, so the next load gives the 64-bit value again.
    EXPECT_TRUE(store.position(4));
    EXPECT_EQ(store.position(), 4u);
    store >> b;
    EXPECT_EQ(b, 0x0102030405060708ull);
    uint32_t past = 7;
    // The stream stands at 12 of 20 bytes: two loads take the last 8 and the third finds none.
    store >> past >> past >> past;
    EXPECT_EQ(store.status(), FXStreamEnd);
    // An error stays until the next open, so even a seek back to valid data is refused, and close
    // reports the failure.
    EXPECT_FALSE(store.position(0));
    EXPECT_FALSE(store.close());
}

TEST_F(FileStreamTest, FilesThatCannotBeOpenedSetTheirStatus) {
    FXFileStream store;
    EXPECT_FALSE(store.open(Path(box_.File("missing")), FXStreamLoad));
    EXPECT_EQ(store.status(), FXStreamNoRead);
    EXPECT_EQ(store.direction(), FXStreamDead);
    EXPECT_FALSE(store.open(Path(box_.File("no/such/dir")), FXStreamSave));
    EXPECT_EQ(store.status(), FXStreamNoWrite);
    const std::string path = File("present");
    Write(path, Word(3));
    // The same stream opens without a close in between, since a failed open leaves it dead;
    // success also clears the old status.
    ASSERT_TRUE(store.open(Path(path), FXStreamLoad));
    EXPECT_EQ(store.status(), FXStreamOK);
    EXPECT_TRUE(store.close());
}

// Data that the C library still holds when the file is closed and that cannot be written out
// is a failed save, not a success.
TEST_F(FileStreamTest, CloseReportsDataThatCouldNotBeWritten) {
    FXFileStream store;
    // On Linux this device opens for writing but refuses the data with "no space left" once it is
    // really written out.
    ASSERT_TRUE(store.open(FXString(u"/dev/full"), FXStreamSave));
    store << uint32_t{1};
    EXPECT_EQ(store.status(), FXStreamOK);  // still in the C library's buffer
    EXPECT_FALSE(store.close());
    EXPECT_EQ(store.status(), FXStreamFull);
}

// A damaged string length is believed only as far as the file holds data, read in pieces.
TEST_F(FileStreamTest, DamagedStringLengthAppendsNothing) {
    const std::string path = File("string.bin");
    // The length claims 0x7FFFFFFF units, while only 1000 bytes follow it.
    Write(path, Word(0x7FFFFFFF) + std::string(1000, 'x'));
    FXFileStream store;
    ASSERT_TRUE(store.open(Path(path), FXStreamLoad));
    FXString text(u"kept");
    store >> text;
    EXPECT_EQ(store.status(), FXStreamEnd);
    EXPECT_EQ(U8(text), "kept");
    EXPECT_FALSE(store.close());
}

TEST_F(FileStreamTest, MisuseEndsTheProgram) {
    const std::string path = File("misuse");
    Write(path, Word(1));
    // The statement runs in a child process, so the program's end there does not stop the test
    // run.
    EXPECT_DEATH(
        {
            FXFileStream store;
            (void)store.open(Path(path), FXStreamLoad);
            (void)store.open(Path(path), FXStreamLoad);
        },
        "FXFileStream::open: stream is already open");
    EXPECT_DEATH(
        {
            FXFileStream store;
            (void)store.open(Path(path), FXStreamLoad);
            store << uint32_t{1};
        },
        "FXFileStream::saveItems: wrong stream direction");
    EXPECT_DEATH(
        {
            FXFileStream store;
            (void)store.open(Path(path + ".out"), FXStreamSave);
            uint32_t value;
            store >> value;
        },
        "FXFileStream::loadItems: wrong stream direction");
    EXPECT_DEATH(
        {
            FXFileStream store;
            (void)store.position(0);
        },
        "FXFileStream::position: stream is not open");
}

}  // namespace CORVALEN_UNIT
}  // namespace
