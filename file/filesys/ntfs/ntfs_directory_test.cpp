// The NTFS directory, file and iterator objects on ntfs-3g images: names refused before
// anything changes, a rename that fails after its insert leaves nothing behind, the default
// descriptor of a file without one, system files hidden and reachable through "SYPR", the
// walk of a directory going on across changes, entry types and short names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::NtfsImage;

using NtfsTesting::Driver;

std::vector<std::string> Names(ntfs::NTFSDirectory& directory) {
    std::vector<std::string> names;
    std::unique_ptr<FileSystemDriver::IteratorObject> it(directory.CreateIterator());
    for (;;) {
        std::string name;
        for (const char16_t* c = it->GetName(); *c != 0; ++c) {
            name += static_cast<char>(*c);
        }
        names.push_back(name);
        if (CodeOf([&] { it->Advance(); }) != 0) {
            break;
        }
    }
    return names;
}

TEST(NtfsDirectory, NamesNoFileNameCanHoldAreRefusedBeforeAnythingChanges) {
    NtfsImage image(8 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("mkdir d && echo x > f", &out), 0) << out;
    const std::string before = image.Bytes();
    {
        Driver driver(image);
        ntfs::NTFSDirectory& root = driver.Root();
        const UString nul(u"a\0b", 3);
        struct Case {
            const char* what;
            UString name;
        };
        const std::vector<Case> cases = {
            {"empty", u""}, {"256 units", UString(256, u'n')}, {"a NUL", nul}, {"a slash", u"a/b"}};
        for (const Case& c : cases) {
            EXPECT_EQ(CodeOf([&] { delete root.CreateFile(c.name); }), file_error::create)
                << c.what;
            EXPECT_EQ(CodeOf([&] { root.MakeDirectory(c.name); }), file_error::create) << c.what;
            EXPECT_EQ(CodeOf([&] { root.Rename(u"f", root, c.name); }), file_error::create)
                << c.what;
            EXPECT_EQ(CodeOf([&] { root.MakeLink(u"f", root, c.name); }), file_error::create)
                << c.what;
        }
        // 255 units is the longest name there is; lookups of longer ones find nothing.
        EXPECT_EQ(CodeOf([&] { (void)root.FindName(UString(300, u'n')); }), file_error::not_found);
        EXPECT_EQ(Names(root), (std::vector<std::string>{"d", "f"}));
    }
    EXPECT_TRUE(image.Bytes() == before);
}

TEST(NtfsDirectory, ARenameThatFailsAfterItsInsertLeavesNoNewName) {
    NtfsImage image(8 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("mkdir target && echo x > f", &out), 0) << out;
    {
        Driver driver(image);
        ntfs::NTFSDirectory& root = driver.Root();
        ntfs::NTFSDirectory& target = driver.Directory(u"target");
        // The entry of "f" names the record with a wrong sequence number: the record check
        // after the insert fails.
        {
            std::unique_ptr<ntfs::IndexTree::Iterator> at = root.FindName(u"f");
            std::vector<uint8_t> entry(at->entry(),
                                       at->entry() + ntfs::IndexEntry::Length(at->entry()));
            ntfs::Put<uint16_t>(entry.data(), 6, ntfs::Get<uint16_t>(entry.data(), 6) + 1);
            root.GetIndex(false).ReplaceEntry(at->position(), entry.data());
        }
        EXPECT_EQ(CodeOf([&] { root.Rename(u"f", target, u"g"); }), file_error::corrupted);
        EXPECT_EQ(CodeOf([&] { (void)target.FindName(u"g"); }), file_error::not_found);
        EXPECT_EQ(CodeOf([&] { (void)root.FindName(u"f"); }), 0u);
        // The sequence put back, the rename goes through.
        {
            std::unique_ptr<ntfs::IndexTree::Iterator> at = root.FindName(u"f");
            std::vector<uint8_t> entry(at->entry(),
                                       at->entry() + ntfs::IndexEntry::Length(at->entry()));
            ntfs::Put<uint16_t>(entry.data(), 6, ntfs::Get<uint16_t>(entry.data(), 6) - 1);
            root.GetIndex(false).ReplaceEntry(at->position(), entry.data());
        }
        EXPECT_EQ(CodeOf([&] { root.Rename(u"f", target, u"g"); }), 0u);
    }
    ASSERT_EQ(image.Fill("ls target && ls", &out), 0) << out;
    EXPECT_EQ(out, "g\ntarget\n");
    NtfsTesting::ExpectConsistent(image);
}

TEST(NtfsDirectory, AFileWithoutADescriptorReportsTheDefaultOne) {
    NtfsImage image(8 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("echo x > f && stat -c %i f", &out, "permissions"), 0) << out;
    const uint64_t record = std::stoull(out);
    Driver driver(image);
    ntfs::NTFSDirectory& root = driver.Root();
    {
        // The security id taken out of $STANDARD_INFORMATION.
        ntfs::FileRecordHandle file = driver.ntfs->OpenFileRecord(record);
        ntfs::AttributeHandle info(file->FindAttribute(ntfs::kStandardInformation, 0, {}), true,
                                   file.get());
        ASSERT_EQ(info->GetDataSize(), 72u);
        const uint32_t zero = 0;
        ASSERT_EQ(info->Write(ntfs::stdinfo::kSecurityId, 4, &zero), 4u);
    }
    std::unique_ptr<FileSystemDriver::IteratorObject> it(root.FindEntry(u"f"));
    uintptr_t word = 0;
    const uint32_t length = it->GrsqRequest(&word);
    std::unique_ptr<uint8_t[]> block(reinterpret_cast<uint8_t*>(word));
    ASSERT_EQ(length, 100u);
    const std::vector<uint8_t> expected = {
        0x01, 0x00, 0x04, 0x80, 0x14, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x30, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x20, 0x00,
        0x00, 0x00, 0x20, 0x02, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x12,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x34, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00,
        0xFF, 0x01, 0x1F, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x12, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x18, 0x00, 0xFF, 0x01, 0x1F, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x05, 0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + length), expected);
}

TEST(NtfsDirectory, SystemFilesStayHiddenAndOpenOnlyWithoutProtection) {
    NtfsImage image(8 << 20, "");
    Driver driver(image);
    ntfs::NTFSDirectory& root = driver.Root();
    EXPECT_EQ(CodeOf([&] { delete root.FindEntry(u"$UpCase"); }), file_error::not_found);
    EXPECT_EQ(CodeOf([&] { delete root.OpenFile(u"$UpCase"); }), file_error::not_found);
    EXPECT_EQ(CodeOf([&] { (void)root.LookupDirectory(u"$Extend"); }), file_error::open);
    EXPECT_EQ(CodeOf([&] { root.RemoveFile(u"$Bitmap"); }), file_error::remove);
    sypr_request off;
    off.set = 1;
    off.value = 0;
    driver.ntfs->Control(&off);
    std::unique_ptr<FileSystemDriver::FileObject> upcase(root.OpenFile(u"$UpCase"));
    ASSERT_NE(upcase, nullptr);
    EXPECT_EQ(upcase->GetSize(), 131072u);
    std::string bytes;
    ASSERT_TRUE(image.Cat(10, ntfs::kData, "", bytes));
    std::vector<char> read(131072);
    uint32_t done = 0;
    upcase->ReadAt(read.data(), 0, 131072, done);
    EXPECT_EQ(done, 131072u);
    EXPECT_TRUE(std::string(read.data(), done) == bytes);
    // Opening the same file again answers the same object.
    EXPECT_EQ(root.OpenFile(u"$UpCase"), upcase.get());
}

TEST(NtfsDirectory, AWalkGoesOnAcrossChangesOfItsDirectory) {
    NtfsImage image(16 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("mkdir d && cd d && for i in $(seq 100 299); do : > name_$i; done", &out),
              0)
        << out;
    Driver driver(image);
    ntfs::NTFSDirectory& d = driver.Directory(u"d");
    std::unique_ptr<FileSystemDriver::IteratorObject> it(d.CreateIterator());
    std::vector<std::string> seen;
    int step = 0;
    for (;;) {
        std::string name;
        for (const char16_t* c = it->GetName(); *c != 0; ++c) {
            name += static_cast<char>(*c);
        }
        seen.push_back(name);
        // Behind the walk: every tenth step removes the entry just listed and adds one ahead.
        if (++step % 10 == 0) {
            d.RemoveFile(UString(name.begin(), name.end()));
            const std::string ahead = "name_" + std::to_string(300 + step);
            delete d.CreateFile(UString(ahead.begin(), ahead.end()));
        }
        if (CodeOf([&] { it->Advance(); }) != 0) {
            break;
        }
    }
    // 200 names, and the 22 added ahead of the walk (one per ten steps) come after them.
    ASSERT_EQ(seen.size(), 222u);
    EXPECT_EQ(seen.front(), "name_100");
    EXPECT_EQ(seen[199], "name_299");
    EXPECT_EQ(seen.back(), "name_520");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The iterator ran past its end: it stays there.
    EXPECT_EQ(CodeOf([&] { it->Advance(); }), file_error::end_of_file);
}

TEST(NtfsDirectory, EntryTypesAttributesShortNamesAndLinks) {
    NtfsImage image(8 << 20, "");
    std::string out;
    ASSERT_EQ(image.Fill("mkdir dir && echo x > 'Long Name.txt' && "
                         "setfattr -n system.ntfs_dos_name -v 'LONGNA~1.TXT' 'Long Name.txt' && "
                         "ln 'Long Name.txt' p1 && ln 'Long Name.txt' p2 && : > posix",
                         &out),
              0)
        << out;
    Driver driver(image);
    ntfs::NTFSDirectory& root = driver.Root();
    // The DOS name is hidden from listings and from FindEntry, but opens the file.
    EXPECT_EQ(Names(root), (std::vector<std::string>{"dir", "Long Name.txt", "p1", "p2", "posix"}));
    EXPECT_EQ(CodeOf([&] { delete root.FindEntry(u"LONGNA~1.TXT"); }), file_error::not_found);
    std::unique_ptr<FileSystemDriver::FileObject> viaShort(root.OpenFile(u"longna~1.txt"));
    EXPECT_EQ(viaShort->GetSize(), 2u);

    std::unique_ptr<FileSystemDriver::IteratorObject> dir(root.FindEntry(u"DIR"));
    EXPECT_EQ(dir->GetType(), 0x80u);
    EXPECT_EQ(dir->GetAttributes() & 0x10000010u, 0x10u);
    std::unique_ptr<FileSystemDriver::IteratorObject> named(root.FindEntry(u"long name.TXT"));
    const char16_t* shortName = named->GetShortName();
    ASSERT_NE(shortName, nullptr);
    EXPECT_EQ(UString(shortName), u"LONGNA~1.TXT");
    // One Win32 name with its DOS partner and two POSIX links: three links.
    EXPECT_EQ(named->GetLinkCount(), 3u);
    std::unique_ptr<FileSystemDriver::IteratorObject> posix(root.FindEntry(u"posix"));
    EXPECT_EQ(posix->GetShortName(), nullptr);
    EXPECT_EQ(posix->GetType(), 0u);
    // Deleting the long name takes its DOS partner along.
    root.RemoveFile(u"Long Name.txt");
    EXPECT_EQ(CodeOf([&] { (void)root.FindName(u"LONGNA~1.TXT"); }), file_error::not_found);
    EXPECT_EQ(CodeOf([&] { root.RemoveDirectory(u"posix"); }), file_error::remove);
    EXPECT_EQ(CodeOf([&] { root.RemoveFile(u"dir"); }), file_error::remove);
    EXPECT_EQ(CodeOf([&] { root.MakeSymlink(u"s", u"t"); }), file_error::not_supported);

    // A short name for a POSIX name makes it a Win32 name; a second one replaces the first; a
    // short name another entry has (in any case) is refused.
    EXPECT_EQ(CodeOf([&] { root.SetShortName(u"posix", u"P1"); }), file_error::rename);
    root.SetShortName(u"posix", u"POSIX~1");
    root.SetShortName(u"posix", u"POSIX~2");
    EXPECT_EQ(CodeOf([&] { (void)root.FindName(u"POSIX~1"); }), file_error::not_found);
    std::unique_ptr<FileSystemDriver::IteratorObject> renamed(root.FindEntry(u"posix"));
    ASSERT_NE(renamed->GetShortName(), nullptr);
    EXPECT_EQ(UString(renamed->GetShortName()), u"POSIX~2");
    EXPECT_EQ(renamed->GetLinkCount(), 1u);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"dir", "p1", "p2", "posix"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
