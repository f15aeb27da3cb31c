// File references: the sharing rule, position and errors, the control requests, and what
// happens to the file's changes when the last writer closes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "file/driver_hold.h"
#include "file/driver_objects.h"
#include "file/driver_requests.h"
#include "file/file_reference.h"
#include "file/testing/bare_driver.h"
#include "file/testing/mounted_test_volume.h"
#include "file/testing/trace_recorder.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using FileTesting::MountedTestVolume;

// Gives each test its own sandbox, mounted volume and root directory. The root keeps its last
// error between calls, so a test that provokes one must take it or expect it later.
class FileReferenceTest : public ::testing::Test {
protected:
    // The writer closes when the helper returns, so it does not count in the sharing test of
    // whatever the test opens next. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    void MakeFile(const char16_t* name, const std::string& content) {
        std::unique_ptr<o_file> file(root->create_file(name, 0, nullptr));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(
            o_file::write_all(*file, content.data(), static_cast<uint32_t>(content.size())));
    }
    // Opens for reading (write false) or reading and writing.
    rio_file* Open(const char16_t* name, bool write, bool share) {
        // Either way the caller owns the returned reference. A refused open gives null, which the
        // cast below passes on as null, so callers test both modes alike.
        if (write) {
            return root->open_read_write(name, share);
        }
        rio_file* file = dynamic_cast<rio_file*>(root->open_file(name, share));
        return file;
    }

    // Declaration order matters: the mount is built from the box, and the root comes from the
    // mount. Destruction runs the other way, root first and sandbox last.
    TestSupport::Sandbox box;
    MountedTestVolume mount{box};
    std::unique_ptr<rio_dir> root = mount.Root();
};

// Each case opens its references in the listed order, keeps them open, then makes one more request
// and compares the outcome with `refused`.
TEST_F(FileReferenceTest, TheSharingRule) {
    struct Mode {
        bool write;
        bool share;
    };
    struct Case {
        std::vector<Mode> open;
        Mode request;
        bool refused;
    };
    const Mode rs{false, true}, rn{false, false}, ws{true, true}, wn{true, false};
    // In {{rs, rs, ws}, rn, true} the three open together because all of them share. The request
    // is then refused because of ws alone, as {{rs}, rn, false} shows that sharing readers do not
    // hinder it.
    const Case cases[] = {
        {{}, ws, false},   {{}, wn, false},       {{}, rs, false},          {{}, rn, false},
        {{rs}, ws, false}, {{rn}, ws, true},  // a reference that does not share is open
        {{rs}, wn, true},                     // any reference is open
        {{ws}, rs, false},                    // a writer, but everyone shares
        {{wn}, rs, true},                     // a writer that does not share
        {{rn}, rs, false},                    // no writer
        {{ws}, rn, true},                     // a writer
        {{rs}, rn, false}, {{rs, rs}, ws, false}, {{rs, rs, ws}, rn, true}, {{ws, ws}, ws, false},
    };
    MakeFile(u"f", "data");
    int index = 0;
    for (const Case& c : cases) {
        // Both this vector and `requested` go at the end of each pass, so every case starts with
        // no reference on the file. A wn left over from one case would make the rn of the next
        // fail to open.
        std::vector<std::unique_ptr<rio_file>> open;
        for (const Mode& o : c.open) {
            open.emplace_back(Open(u"f", o.write, o.share));
            ASSERT_NE(open.back(), nullptr) << "case " << index;
        }
        std::unique_ptr<rio_file> requested(Open(u"f", c.request.write, c.request.share));
        EXPECT_EQ(requested == nullptr, c.refused) << "case " << index;
        if (c.refused) {
            EXPECT_EQ(root->last_error().GetCode(), file_error::open) << "case " << index;
        } else {
            // A refused case leaves its error untaken, so this also checks that an earlier refusal
            // does not cling to the root: {{ws}, rs} is accepted right after the refused {{rs},
            // wn}.
            EXPECT_TRUE(root->ok());
        }
        ++index;
    }
    // Every count went back: a writer that shares nothing may open again.
    std::unique_ptr<rio_file> alone(Open(u"f", true, false));
    EXPECT_NE(alone, nullptr);
}

TEST_F(FileReferenceTest, TheLastWriterClosingFlushesWhileReadersStay) {
    MakeFile(u"f", "");
    std::unique_ptr<rio_file> reader(Open(u"f", false, true));
    std::unique_ptr<rio_file> writer(Open(u"f", true, true));
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(o_file::write_all(*writer, "hello", 5));
    // Taken after MakeFile's own writer has closed, so the difference below counts nothing but
    // what closing `writer` and `reader` causes.
    const uint32_t before = mount.volume().fileFlushes;
    writer.reset();
    EXPECT_EQ(mount.volume().fileFlushes, before + 1);
    reader.reset();
    EXPECT_EQ(mount.volume().fileFlushes, before + 1) << "readers do not flush";
    EXPECT_GT(mount.device().Writes(), 0u);
}

TEST_F(FileReferenceTest, PositionsAndSizes) {
    MakeFile(u"f", std::string(100, 'x'));
    std::unique_ptr<rio_file> file(Open(u"f", true, false));
    EXPECT_EQ(file->size(), 100);
    // The position is 90 of 100, so a read of 20 gets the last 10 bytes and stops at 100. Going
    // back 5 leaves 5 to read, and a read at the end gives 0 bytes without an error.
    EXPECT_EQ(file->seek_from_end(-10), 90);
    char buffer[20];
    uint32_t count = 0;
    file->read(buffer, 20, count);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(file->seek_relative(-5), 95);
    file->read(buffer, 20, count);
    EXPECT_EQ(count, 5u);
    file->read(buffer, 20, count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file->ok());
    file->truncate(30);
    EXPECT_EQ(file->size(), 30);
    // Seeking past the end is allowed and does not grow the file; the write does. One byte at 50
    // makes the size 51, and the gap from 30 to 49 must read back as 20 zero bytes.
    file->seek(50);
    ASSERT_TRUE(o_file::write_all(*file, "y", 1));
    EXPECT_EQ(file->size(), 51);
    file->rewind();
    std::string all(51, '?');
    ASSERT_TRUE(i_file::read_all(*file, all.data(), 51));
    EXPECT_EQ(all, std::string(30, 'x') + std::string(20, '\0') + "y");
}

TEST_F(FileReferenceTest, AfterAnErrorNothingHappensUntilTheErrorIsTaken) {
    MakeFile(u"f", "abcdef");
    std::unique_ptr<rio_file> file(Open(u"f", false, false));
    // Any refused operation would do here; a range lock is one that fails without needing special
    // file contents.
    file->lock_shared(0, 1, false);
    EXPECT_EQ(file->last_error().GetCode(), file_error::not_supported);
    char buffer[4];
    // Preset to a value other than 0, so that the check below proves that a read which does
    // nothing still sets the count.
    uint32_t count = 7;
    file->read(buffer, 4, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file->seek(3), 0) << "the position does not move";
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(file->take_error().GetCode(), file_error::not_supported);
    // Reading "abcd" from the start confirms that neither the skipped read nor the skipped seek(3)
    // moved the position.
    file->read(buffer, 4, count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    file->lock_exclusive(0, 1, false);
    file->unlock_range(0, 1);
    EXPECT_EQ(file->last_error().GetCode(), file_error::not_supported);
}

// Compares the sector number that "GSEC" gives with the raw image, read by dd outside the driver.
TEST(FileReferenceGsec, NamesTheVolumeSectorOfThePositionAsTheDeviceHoldsIt) {
    TestSupport::Sandbox box;
    FileTesting::MountOptions options;
    // A volume that does not start at sector 0 tells volume sectors from device sectors: the
    // answer counts from the volume's start, so 63 is added before dd skips.
    options.firstSector = 63;
    MountedTestVolume mount(box, options);
    auto root = mount.Root();
    std::string content(3000, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    {
        std::unique_ptr<o_file> made(root->create_file(u"f", 0, nullptr));
        ASSERT_TRUE(o_file::write_all(*made, content.data(), 3000));
    }
    // The flush must come before dd reads the image, because changed runs may still be only in the
    // driver's cache.
    dmnt_request unmount;
    root->control(&unmount);
    ASSERT_TRUE(root->ok());
    std::unique_ptr<i_file> file(root->open_file(u"f"));
    auto* seekable = dynamic_cast<rio_file*>(file.get());
    // Each position leaves a full 512 bytes within the 3000. The letters repeat every 26 bytes, so
    // these sectors begin with 'a', 's' and 'u', and a wrong one among them would not match.
    for (const uint64_t position : {uint64_t{0}, uint64_t{512}, uint64_t{2048}}) {
        seekable->seek(static_cast<int64_t>(position));
        gsec_request sector;
        // A nonzero start value shows that the request itself clears the flag.
        sector.flag = 9;
        file->control(&sector);
        ASSERT_TRUE(file->ok());
        EXPECT_EQ(sector.flag, 0);
        const std::string expected = box.File("expected.bin");
        TestSupport::WriteFile(expected, content.substr(position, 512));
        std::string out;
        const std::string command = "dd if='" + mount.image_path() +
                                    "' bs=512 skip=" + std::to_string(63 + sector.sector) +
                                    " count=1 status=none | cmp - '" + expected + "' 2>&1";
        EXPECT_EQ(TestSupport::Shell(command, &out), 0) << command << "\n" << out;
    }
}

TEST(FileReferenceGsec, CarriesTheWholeSixtyFourBitSector) {
    // A file object whose data lie beyond the first 2^32 sectors of a volume.
    struct FarFile : FileSystemDriver::FileObject {
        uint64_t GetSize() override { return 1 << 20; }
        uint64_t GetSector(uint64_t position) override { return 0x100000005ull + position / 512; }
        void ReadAt(void*, uint64_t, uint32_t, uint32_t& done) override { done = 0; }
        void WriteAt(const void*, uint64_t, uint32_t, uint32_t& done) override { done = 0; }
        void SetSize(uint64_t) override {}
        void SetTimes(int64_t, int64_t, int64_t) override {}
        void Flush() override {}
    };
    TestSupport::Sandbox box;
    auto image = FileTesting::MakeImageDevice(box, "disk.img", 1 << 20);
    ASSERT_NE(image, nullptr);
    // The reference goes first, then the hold, then the image, so the device outlives both users
    // of the driver.
    auto* driver = new FileTesting::BareDriver(image.get(), 0, 2048);
    DriverHold hold(*driver);
    std::unique_ptr<rio_file> file(
        FileSystemDriver::MakeFileReference(*driver, new FarFile, false, false));
    // Position 1024 is 2 sectors in, so GetSector gives 0x100000005 + 2 = 0x100000007. Cut to 32
    // bits anywhere on the way, the answer would be 7.
    file->seek(1024);
    gsec_request sector;
    file->control(&sector);
    ASSERT_TRUE(file->ok());
    EXPECT_EQ(sector.sector, 0x100000007ull);
}

TEST_F(FileReferenceTest, ChangingTimesOrLayoutNeedsWriteAccess) {
    MakeFile(u"f", "x");
    std::unique_ptr<rio_file> reader(Open(u"f", false, true));
    sftm_request times;
    times.time_a = 86400000;
    reader->control(&times);
    EXPECT_EQ(reader->take_error().GetCode(), file_error::read_only);
    // The tag alone serves as the whole request, since control picks the operation by the first
    // word.
    uint32_t defragment = control_tag("DFRG");
    reader->control(&defragment);
    EXPECT_EQ(reader->take_error().GetCode(), file_error::read_only);
    std::unique_ptr<rio_file> writer(Open(u"f", true, true));
    writer->control(&times);
    EXPECT_TRUE(writer->ok());
    // The new time must be visible through the directory while the writer is still open.
    std::unique_ptr<i_dir::iterator> entry(root->find(u"f"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->modification_time(), 86400000);
    // The test driver knows no "DFRG": it reaches the file object, which refuses it.
    writer->control(&defragment);
    EXPECT_EQ(writer->take_error().GetCode(), file_error::not_supported);
    alcm_request ranges;
    writer->control(&ranges);
    EXPECT_EQ(writer->take_error().GetCode(), file_error::not_supported);
}

// Of the 8 clusters of 4096 bytes, 7 are free, so a write of 32768 bytes stores 28672 and reports
// no error. The next write finds no space at all, and write_all turns that short count into
// disk_full.
TEST(FileReferenceFull, AShortWriteForWantOfSpaceIsLeftToWriteAll) {
    TestSupport::Sandbox box;
    FileTesting::MountOptions options;
    options.sectors = 64;  // 8 clusters, one of them the header's
    MountedTestVolume mount(box, options);
    auto root = mount.Root();
    std::unique_ptr<rio_file> file(root->create_read_write(u"big", 0, nullptr));
    ASSERT_NE(file, nullptr);
    const std::string data(8 * 4096, 'z');
    uint32_t written = 0;
    file->write(data.data(), static_cast<uint32_t>(data.size()), written);
    EXPECT_EQ(written, 7u * 4096);
    EXPECT_TRUE(file->ok());
    EXPECT_FALSE(o_file::write_all(*file, "more", 4));
    EXPECT_EQ(file->last_error().GetCode(), file_error::disk_full);
}

using FileTesting::TraceRecorder;

TEST_F(FileReferenceTest, AWriteBackFailureIsReportedByFlushOrTheNextFlushAfterAClose) {
    TraceRecorder traces;
    // Only writes to the device fail. write_all still succeeds below because the data stay in the
    // cache until a flush.
    mount.device().FailRange(Fdisk::SimpleDisk::kWrite, 0, mount.options().sectors);
    {
        std::unique_ptr<rio_file> file(root->create_read_write(u"f", 0, nullptr));
        ASSERT_TRUE(o_file::write_all(*file, "first", 5));
        file->flush();
        // Taking the error is needed before going on: with it still kept, the next write would do
        // nothing.
        EXPECT_EQ(file->take_error().GetCode(), file_error::write) << "o_file::flush reports it";
        ASSERT_TRUE(o_file::write_all(*file, "second", 6));
    }
    // The close could tell nobody: traced, and kept for the volume's next flush.
    EXPECT_FALSE(traces.Codes().empty());
    mount.device().ClearFailures();
    dmnt_request unmount;
    root->control(&unmount);
    // The device works again by now, but Flush raises the kept failure first, even though its own
    // write-back succeeds.
    EXPECT_EQ(root->take_error().GetCode(), file_error::write);
    root->control(&unmount);
    EXPECT_TRUE(root->ok()) << "reported once; the data reached the device meanwhile";
    std::unique_ptr<rio_file> file(Open(u"f", false, false));
    std::string back(11, '?');
    ASSERT_TRUE(i_file::read_all(*file, back.data(), 11));
    EXPECT_EQ(back, "firstsecond");
}

}  // namespace CORVALEN_UNIT
}  // namespace
