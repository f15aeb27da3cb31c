// The times of files made on ext2 and NTFS volumes through the drivers: a new file, a file
// restored from a backup stream (whose times record holds the modification and creation times
// only), and a file given all three times as a copy does, read back with debugfs and ntfscat.
// The wall clock is fixed, so that "now" is a known time.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include "common/file/dir.h"
#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "platform/testing/manual_clock.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using BackupTesting::Le32;
using BackupTesting::Le64;

constexpr int64_t kNow = 1614834367000;       // 2021-03-04 05:06:07 UTC: the fixed wall clock
constexpr int64_t kModified = 1086505689000;  // 2004-06-06
constexpr int64_t kCreated = 1000000000000;   // 2001-09-09
constexpr int64_t kAccessed = 1200000000000;  // 2008-01-10

// Times in milliseconds since 1970, as an oracle read them.
struct Times {
    int64_t modification = 0;
    int64_t creation = 0;
    int64_t access = 0;
};

void Restore(rio_dir& root, const char16_t* name, int64_t modification, int64_t creation) {
    BackupTesting::ReplaySource source(
        {{1, Le32(0)}, {4, "restored data"}, {5, Le64(modification) + Le64(creation)}});
    const Common::Error error = read_entry_backup(&root, name, {&source, nullptr, 0});
    ASSERT_EQ(error.GetCode(), 0u) << std::hex << error.GetCode();
}

void MakeWithTimes(rio_dir& root, const char16_t* name, int64_t modification, int64_t creation,
                   int64_t access) {
    std::unique_ptr<rio_file> file(root.create_read_write(name, 0, nullptr));
    ASSERT_NE(file, nullptr) << std::hex << root.last_error().GetCode();
    ASSERT_TRUE(o_file::write_all(*file, "data", 4));
    sftm_request times;
    times.time_a = modification;
    times.time_b = creation;
    times.time_c = access;
    file->control(&times);
    file->flush();
    ASSERT_TRUE(file->ok()) << std::hex << file->last_error().GetCode();
}

// The entries every test makes in the root directory, and the times each must have. A time of
// 0 is one the requester did not know: the backup's times record holds no access time (and no
// creation time when the source did not know it), and a copy from a source that knows one
// time only sends that one.
struct Case {
    const char* name;
    Times want;
};

const Case kCases[] = {
    {"made", {kNow, kNow, kNow}},
    {"restored", {kModified, kCreated, kNow}},
    {"restored-unknown-creation", {kModified, kNow, kNow}},
    {"copied", {kModified, kCreated, kAccessed}},
    {"copied-modification-only", {kModified, kNow, kNow}},
};

void MakeEntries(rio_dir& root) {
    {
        std::unique_ptr<rio_file> file(root.create_read_write(u"made", 0, nullptr));
        ASSERT_NE(file, nullptr) << std::hex << root.last_error().GetCode();
        ASSERT_TRUE(o_file::write_all(*file, "made", 4));
        file->flush();
        ASSERT_TRUE(file->ok()) << std::hex << file->last_error().GetCode();
    }
    Restore(root, u"restored", kModified, kCreated);
    Restore(root, u"restored-unknown-creation", kModified, 0);
    MakeWithTimes(root, u"copied", kModified, kCreated, kAccessed);
    MakeWithTimes(root, u"copied-modification-only", kModified, 0, 0);
}

// The value after "name: 0x" in debugfs's stat output, in milliseconds.
int64_t DebugfsTime(const std::string& stat, const std::string& name) {
    const size_t at = stat.find("\n" + name + ": 0x");
    EXPECT_NE(at, std::string::npos) << name << " in " << stat;
    if (at == std::string::npos) {
        return -1;
    }
    return static_cast<int64_t>(std::stoull(stat.substr(at + name.size() + 5, 8), nullptr, 16)) *
           1000;
}

int64_t Milliseconds(const std::string& value, size_t offset) {
    uint64_t t = 0;
    for (int i = 7; i >= 0; --i) {
        t = (t << 8) | static_cast<uint8_t>(value.at(offset + i));
    }
    return (static_cast<int64_t>(t) - 116444736000000000) / 10000;
}

// The times of the $STANDARD_INFORMATION value and of the $FILE_NAME value, as ntfscat dumps
// them (creation at 0 and 8, modification at 8 and 16, access at 24 and 32).
void NtfsTimes(const std::string& image, const std::string& name, Times& info, Times& fileName) {
    const std::string info16 = TestSupport::ShellChecked("ntfscat -a 0x10 '" + image + "' '/" +
                                                         name + "' | od -An -v -tx1");
    const std::string name30 = TestSupport::ShellChecked("ntfscat -a 0x30 '" + image + "' '/" +
                                                         name + "' | od -An -v -tx1");
    auto bytes = [](const std::string& hex) {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size();) {
            if (std::isxdigit(static_cast<unsigned char>(hex[i])) == 0) {
                ++i;
                continue;
            }
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            i += 2;
        }
        return out;
    };
    const std::string a = bytes(info16);
    const std::string b = bytes(name30);
    ASSERT_GE(a.size(), 48u) << info16;
    ASSERT_GE(b.size(), 66u) << name30;
    info = {Milliseconds(a, 8), Milliseconds(a, 0), Milliseconds(a, 24)};
    fileName = {Milliseconds(b, 16), Milliseconds(b, 8), Milliseconds(b, 32)};
}

TEST(RestoredTimes, Ext2FilesGetNowOrTheTimesTheyAreGiven) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("debugfs");
    Ext2Testing::Ext2Image image("mkfs.ext2", "-q -b 1024", 4 << 20);
    {
        Platform::ScopedFixedWallClock clock(kNow);
        std::unique_ptr<Fdisk::ImageFileDisk> device = image.OpenDevice();
        ASSERT_NE(device, nullptr);
        FileSystemDriver* opened =
            roziri_ext2::ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
        ASSERT_NE(opened, nullptr);
        DriverHold hold(*opened);
        std::unique_ptr<rio_dir> root(opened->OpenRoot());
        ASSERT_NE(root, nullptr);
        MakeEntries(*root);
    }
    // The driver stores the creation time in i_ctime.
    for (const Case& c : kCases) {
        const std::string stat = image.Debugfs(std::string("stat /") + c.name);
        EXPECT_EQ(DebugfsTime(stat, "mtime"), c.want.modification) << c.name;
        EXPECT_EQ(DebugfsTime(stat, "ctime"), c.want.creation) << c.name;
        EXPECT_EQ(DebugfsTime(stat, "atime"), c.want.access) << c.name << "\n" << stat;
    }
    std::string fsck;
    EXPECT_EQ(image.Fsck(&fsck), 0) << fsck;
}

TEST(RestoredTimes, NtfsFilesGetNowOrTheTimesTheyAreGiven) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfscat");
    NtfsTesting::NtfsImage image(8 << 20, "");
    {
        Platform::ScopedFixedWallClock clock(kNow);
        NtfsTesting::Driver driver(image);
        ASSERT_NE(driver.ntfs, nullptr);
        std::unique_ptr<rio_dir> root(driver.ntfs->OpenRoot());
        ASSERT_NE(root, nullptr);
        MakeEntries(*root);
    }
    for (const Case& c : kCases) {
        Times info;
        Times fileName;
        NtfsTimes(image.path(), c.name, info, fileName);
        for (const Times& seen : {info, fileName}) {
            EXPECT_EQ(seen.modification, c.want.modification) << c.name;
            EXPECT_EQ(seen.creation, c.want.creation) << c.name;
            EXPECT_EQ(seen.access, c.want.access) << c.name;
        }
    }
    NtfsTesting::ExpectConsistent(image);
}

}  // namespace CORVALEN_UNIT
}  // namespace
