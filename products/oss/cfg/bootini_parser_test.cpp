// The boot.ini editor: reading entries and values, the edits as before/after texts on a folder in
// memory, saving that never leaves a short file, and the same edits on mkfs.fat images checked
// with mtype, mattrib and fsck.fat.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "file/filesys/fat/testing/fat_volume.h"
#include "products/oss/cfg/bootini_parser.h"
#include "products/oss/testing/memory_dir.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using oss::nt_boot_entry;
using oss::nt_boot_iterator;
using oss::nt_boot_parser;

std::unique_ptr<nt_boot_parser> open_text(oss_testing::memory_dir& dir, const std::string& text) {
    dir.put(u"boot.ini", text);
    return std::unique_ptr<nt_boot_parser>(oss::open_bootini_parser(&dir));
}

std::vector<std::unique_ptr<nt_boot_entry>> all_entries(nt_boot_parser& parser) {
    std::vector<std::unique_ptr<nt_boot_entry>> out;
    std::unique_ptr<nt_boot_iterator> it(parser.entries());
    for (; it && it->valid(); it->next())
        out.emplace_back(it->current());
    return out;
}

constexpr char kXp[] =
    "[Boot Loader]\r\n"
    "Timeout=30\r\n"
    "default=multi(0)disk(0)rdisk(1)partition(2)\\WINDOWS\r\n"
    "[operating systems]\r\n"
    "multi(0)disk(0)rdisk(1)partition(2)\\WINDOWS=\"Windows XP\" /fastdetect\r\n"
    "C:\\=\"Previous Operating System on C:\"\r\n";

TEST(BootIni, NoFolderOrNoFileGivesNoParser) {
    EXPECT_EQ(oss::open_bootini_parser(nullptr), nullptr);
    oss_testing::memory_dir dir;
    EXPECT_EQ(oss::open_bootini_parser(&dir), nullptr);
}

TEST(BootIni, EntriesAndTheirItems) {
    oss_testing::memory_dir dir;
    auto parser =
        open_text(dir,
                  "[ boot loader ]\n"
                  "timeout=3\n"
                  "[operating systems]\n"
                  "; a comment\n"
                  "multi(0)disk(0)rdisk(1)partition(2)\\WINDOWS=\"Windows XP\" /fastdetect\n"
                  "C:\\=\"DOS\"\n"
                  "\n"
                  "signature(8b2d04ce)disk(0)rdisk(0x2)partition(1)\\WINNT=\"W2K\"\n"
                  "c:\\boot\\dos.bin = no quotes\n"
                  "[other]\n"
                  "notanentry=\"x\"");
    ASSERT_NE(parser, nullptr);
    auto entries = all_entries(*parser);
    ASSERT_EQ(entries.size(), 5u);

    nt_boot_entry& xp = *entries[0];
    uint32_t disk = 0, part = 0, signature = 0;
    EXPECT_EQ(xp.description(), u"Windows XP");
    EXPECT_TRUE(xp.os_device_bios_disk(disk));
    EXPECT_EQ(disk, 0x81u);
    EXPECT_TRUE(xp.os_device_partition(part));
    EXPECT_EQ(part, 2u);
    EXPECT_FALSE(xp.os_device_signature(signature));
    EXPECT_EQ(xp.system_root(), u"windows");
    EXPECT_EQ(xp.location_text(), "multi(0)disk(0)rdisk(1)partition(2)\\windows");
    EXPECT_TRUE(xp.is_nt_system());
    EXPECT_FALSE(xp.is_dos_path());
    EXPECT_FALSE(xp.is_legacy_loader());
    EXPECT_TRUE(xp.boot_sector_file().empty());
    uint64_t offset = 0;
    EXPECT_FALSE(xp.os_device_offset(offset));
    EXPECT_FALSE(xp.app_device_bios_disk(disk));
    EXPECT_FALSE(xp.set_app_device_partition(1));

    nt_boot_entry& dos = *entries[1];
    EXPECT_TRUE(dos.is_dos_path());
    EXPECT_FALSE(dos.is_nt_system());
    EXPECT_EQ(dos.boot_sector_file(), u"c:\\bootsect.dos");
    EXPECT_EQ(dos.system_root(), u"c:\\");
    EXPECT_FALSE(dos.os_device_partition(part));

    nt_boot_entry& blank = *entries[2];
    EXPECT_EQ(blank.location_text(), "");
    EXPECT_FALSE(blank.is_nt_system());
    EXPECT_FALSE(blank.is_dos_path());

    nt_boot_entry& w2k = *entries[3];
    EXPECT_TRUE(w2k.is_nt_system());
    EXPECT_TRUE(w2k.os_device_signature(signature));
    EXPECT_EQ(signature, 0x8B2D04CEu);
    EXPECT_TRUE(w2k.os_device_bios_disk(disk));
    EXPECT_EQ(disk, 0x82u);

    nt_boot_entry& file = *entries[4];
    EXPECT_EQ(file.boot_sector_file(), u"c:\\boot\\dos.bin");
    EXPECT_EQ(file.description(), u"no quotes");
}

TEST(BootIni, DefaultEntryAndGeneration) {
    oss_testing::memory_dir dir;
    dir.put(u"ntldr", std::string("....OS Loader V5.1....", 22));
    auto parser = open_text(dir, kXp);
    std::unique_ptr<nt_boot_entry> entry(parser->default_entry());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->description(), u"Windows XP");
    EXPECT_EQ(parser->loader_generation(), 2u);
    struct {
        const char* ntldr;
        uint32_t generation;
    } cases[] = {{"OS Loader V3.51", 1},
                 {"OS Loader V4.00", 2},
                 {"OS Loader V6", 3},
                 {"no version here", 3}};
    for (const auto& c : cases) {
        dir.put(u"ntldr", c.ntldr);
        EXPECT_EQ(parser->loader_generation(), c.generation) << c.ntldr;
    }
    dir.store().files.erase(u"ntldr");
    EXPECT_EQ(parser->loader_generation(), 3u);
}

// Each edit on a fresh file: what boot.ini holds afterwards, and the result.
TEST(BootIni, EditsAsBeforeAndAfterTexts) {
    enum Edit {
        kSetTimeout30,
        kSaveTimeout5,
        kSaveThenRestoreTimeout,
        kRestoreDefault,
        kSaveDefaultSecond,
        kSaveThenRestoreDefault
    };
    struct Case {
        const char* name;
        Edit edit;
        const char* before;
        const char* after;
        bool result;
    };
    const Case cases[] = {
        {"two timeout lines both change", kSetTimeout30,
         "[boot loader]\ntimeout=5\n;timeout=7\nTIMEOUT = 5 \n[operating systems]\nc:\\=\"a\"\n",
         "[boot loader]\ntimeout=30\n;timeout=7\nTIMEOUT = 30 \n[operating systems]\nc:\\=\"a\"\n",
         true},
        {"no timeout line", kSetTimeout30, "[boot loader]\ndefault=c:\\\n",
         "[boot loader]\ndefault=c:\\\n", false},
        {"timeout outside the section is not looked at", kSetTimeout30,
         "timeout=1\n[operating systems]\ntimeout=2\n[boot loader]\n",
         "timeout=1\n[operating systems]\ntimeout=2\n[boot loader]\n", false},
        {"empty value", kSetTimeout30, "[boot loader]\ntimeout=\n", "[boot loader]\ntimeout=30\n",
         true},
        {"save keeps the old value right after", kSaveTimeout5,
         "[boot loader]\r\ntimeout=30\r\n[operating systems]\r\n",
         "[boot loader]\r\ntimeout=5\r\nquelmartimeout=30\r\n[operating systems]\r\n", true},
        {"save on a last line without line end", kSaveTimeout5, "[boot loader]\r\ntimeout=30",
         "[boot loader]\r\ntimeout=5\r\nquelmartimeout=30", true},
        {"save replaces an older kept value", kSaveTimeout5,
         "[boot loader]\nquelmartimeout=9\ntimeout=30\n",
         "[boot loader]\ntimeout=5\nquelmartimeout=30\n", true},
        {"save then restore", kSaveThenRestoreTimeout, "[Boot Loader]\nTimeout=30\n",
         "[Boot Loader]\ntimeout=30\n", true},
        {"restore without a kept default", kRestoreDefault, "[boot loader]\ndefault=c:\\\n",
         "[boot loader]\ndefault=c:\\\n", false},
        {"save the default, name the second entry", kSaveDefaultSecond,
         "[boot loader]\ndefault=c:\\\n[operating systems]\nc:\\=\"a\"\nd:\\=\"b\"\n",
         "[boot loader]\ndefault=d:\\\nquelmardefault=c:\\\n[operating systems]\nc:\\=\"a\"\n"
         "d:\\=\"b\"\n",
         true},
        {"save and restore the default", kSaveThenRestoreDefault,
         "[boot loader]\ndefault=c:\\\n[operating systems]\nc:\\=\"a\"\nd:\\=\"b\"\n",
         "[boot loader]\ndefault=c:\\\n[operating systems]\nc:\\=\"a\"\nd:\\=\"b\"\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oss_testing::memory_dir dir;
        auto parser = open_text(dir, c.before);
        ASSERT_NE(parser, nullptr);
        bool result = false;
        switch (c.edit) {
            case kSetTimeout30:
                result = parser->set_timeout(30);
                break;
            case kSaveTimeout5:
                result = parser->save_timeout(5);
                break;
            case kSaveThenRestoreTimeout:
                result = parser->save_timeout(5) && parser->restore_timeout();
                break;
            case kRestoreDefault:
                result = parser->restore_default();
                break;
            case kSaveDefaultSecond:
            case kSaveThenRestoreDefault: {
                auto entries = all_entries(*parser);
                ASSERT_EQ(entries.size(), 2u);
                result = parser->save_default(entries[1].get());
                if (c.edit == kSaveThenRestoreDefault)
                    result = result && parser->restore_default();
                break;
            }
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dir.get(u"boot.ini"), c.after);
        EXPECT_EQ(dir.store().files.size(), 1u) << "a file was left beside boot.ini";
    }
}

TEST(BootIni, SettersRewriteTheLineAndTheDefault) {
    oss_testing::memory_dir dir;
    auto parser = open_text(dir, kXp);
    std::unique_ptr<nt_boot_iterator> it(parser->entries());
    std::unique_ptr<nt_boot_entry> xp(it->current());
    ASSERT_TRUE(xp->set_os_device_partition(10));
    EXPECT_EQ(dir.get(u"boot.ini"),
              "[Boot Loader]\r\nTimeout=30\r\n"
              "default=multi(0)disk(0)rdisk(1)partition(10)\\windows\r\n"
              "[operating systems]\r\n"
              "multi(0)disk(0)rdisk(1)partition(10)\\windows=\"Windows XP\" /fastdetect\r\n"
              "C:\\=\"Previous Operating System on C:\"\r\n");
    ASSERT_TRUE(xp->set_os_device_bios_disk(0x80));
    EXPECT_FALSE(xp->set_os_device_bios_disk(0x7F));
    EXPECT_FALSE(xp->set_os_device_signature(1)) << "the key has no signature field";
    // The iterator still walks on to the following line after the edits.
    it->next();
    ASSERT_TRUE(it->valid());
    std::unique_ptr<nt_boot_entry> dos(it->current());
    EXPECT_EQ(dos->location_text(), "c:\\");
    it->next();
    EXPECT_FALSE(it->valid());
    EXPECT_EQ(it->current(), nullptr);
    EXPECT_EQ(dir.get(u"boot.ini"),
              "[Boot Loader]\r\nTimeout=30\r\n"
              "default=multi(0)disk(0)rdisk(0)partition(10)\\windows\r\n"
              "[operating systems]\r\n"
              "multi(0)disk(0)rdisk(0)partition(10)\\windows=\"Windows XP\" /fastdetect\r\n"
              "C:\\=\"Previous Operating System on C:\"\r\n");
}

TEST(BootIni, SignatureIsWrittenAsEightUpperCaseDigits) {
    oss_testing::memory_dir dir;
    auto parser = open_text(dir,
                            "[operating systems]\n"
                            "signature(8b2d04ce)disk(0)rdisk(0)partition(1)\\winnt=W2K /sos\n"
                            "multi(0)disk(0)rdisk(0)partition(1)\\windows=\"XP\"\n");
    auto entries = all_entries(*parser);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_TRUE(entries[0]->set_os_device_signature(0xABC));
    // Editing the first line moved the second; its setter still finds its own line.
    ASSERT_TRUE(entries[1]->set_os_device_partition(3));
    EXPECT_EQ(dir.get(u"boot.ini"),
              "[operating systems]\n"
              "signature(00000ABC)disk(0)rdisk(0)partition(1)\\winnt=\"W2K /sos\"\n"
              "multi(0)disk(0)rdisk(0)partition(3)\\windows=\"XP\"\n");
}

TEST(BootIni, FailedWriteLeavesTheOldText) {
    oss_testing::memory_dir dir;
    auto parser = open_text(dir, kXp);
    dir.store().fail_write = dir.store().writes + 1;
    EXPECT_FALSE(parser->set_timeout(5));
    EXPECT_EQ(dir.get(u"boot.ini"), kXp);
    EXPECT_EQ(dir.store().files.size(), 1u);
    // The text in memory kept the change: the next save carries both.
    EXPECT_TRUE(parser->save_timeout(7));
    EXPECT_NE(dir.get(u"boot.ini").find("Timeout=7\r\nquelmartimeout=5\r\n"), std::string::npos);
}

TEST(BootIni, TooLargeFileHasNoEntries) {
    oss_testing::memory_dir dir;
    std::string text = kXp;
    text += std::string(oss::kBootIniLimit, ';');
    auto parser = open_text(dir, text);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(all_entries(*parser).size(), 0u);
    EXPECT_FALSE(parser->set_timeout(1));
    EXPECT_EQ(dir.get(u"boot.ini"), text);
}

std::string sh(const std::string& command) {
    return FatTesting::Sh(command);
}

// On a FAT image: boot.ini put by mcopy with read-only, hidden and system set; after the edits
// mtype shows the new text, mattrib the old attributes, and fsck.fat finds nothing.
TEST(BootIniOnFat, EditsKeepAttributesAndVolumeClean) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    CORVALEN_REQUIRE_TOOL("mattrib");
    CORVALEN_REQUIRE_TOOL("fsck.fat");
    TestSupport::Sandbox box;
    const std::string image = FatTesting::MakeFatImage(box, "v.img", 16 << 20, "-F 16");
    box.WriteFile("boot.ini", kXp);
    const std::string mt = "MTOOLS_SKIP_CHECK=1 ";
    sh("cd '" + box.path() + "' && " + mt + "mcopy -i v.img boot.ini :: && " + mt +
       "mattrib -i v.img +r +h +s ::boot.ini");
    const std::string attributesBefore = sh(mt + "mattrib -i '" + image + "' ::boot.ini");
    {
        FatTesting::FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<nt_boot_parser> parser(oss::open_bootini_parser(root.get()));
        ASSERT_NE(parser, nullptr);
        ASSERT_TRUE(parser->save_timeout(5));
        std::unique_ptr<nt_boot_entry> xp(parser->default_entry());
        ASSERT_NE(xp, nullptr);
        ASSERT_TRUE(xp->set_os_device_partition(1));
    }
    EXPECT_EQ(sh(mt + "mtype -i '" + image + "' ::boot.ini"),
              "[Boot Loader]\r\nTimeout=5\r\nquelmartimeout=30\r\n"
              "default=multi(0)disk(0)rdisk(1)partition(1)\\windows\r\n"
              "[operating systems]\r\n"
              "multi(0)disk(0)rdisk(1)partition(1)\\windows=\"Windows XP\" /fastdetect\r\n"
              "C:\\=\"Previous Operating System on C:\"\r\n");
    EXPECT_EQ(sh(mt + "mattrib -i '" + image + "' ::boot.ini"), attributesBefore);
    std::string listing = sh(mt + "mdir -b -i '" + image + "' ::");
    for (char& c : listing)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(listing.find("BOOTINI"), std::string::npos) << listing;
    FatTesting::FsckReport fsck = FatTesting::Fsck(image);
    EXPECT_TRUE(fsck.clean) << fsck.output;
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

uint32_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

// A device that stops writing part of the volume during the save: boot.ini holds the old text or
// the new one afterwards, never a short or empty file.
TEST(BootIniOnFat, DeviceFailingDuringTheSaveLeavesOldOrNewText) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    const std::string mt = "MTOOLS_SKIP_CHECK=1 ";
    const std::string newText = std::string(kXp).replace(std::string(kXp).find("30"), 2, "9");
    enum Region { kData, kRootDirectory, kFats, kAll };
    for (Region region : {kData, kRootDirectory, kFats, kAll}) {
        SCOPED_TRACE(region);
        TestSupport::Sandbox box;
        const std::string image = FatTesting::MakeFatImage(box, "v.img", 16 << 20, "-F 16");
        box.WriteFile("boot.ini", kXp);
        FatTesting::Sh("cd '" + box.path() + "' && " + mt + "mcopy -i v.img boot.ini ::");
        const std::string boot = FatTesting::ReadBytes(image, 0, 512);
        const uint64_t fats = le16(boot, 14);
        const uint64_t root = fats + static_cast<uint8_t>(boot[16]) * uint64_t{le16(boot, 22)};
        const uint64_t data = root + le16(boot, 17) * 32 / 512;
        {
            FatTesting::FatMount mount(box, "v.img");
            ASSERT_TRUE(mount.mounted());
            std::unique_ptr<rio_dir> rootDir = mount.Root();
            std::unique_ptr<nt_boot_parser> parser(oss::open_bootini_parser(rootDir.get()));
            ASSERT_NE(parser, nullptr);
            const uint64_t first = region == kData            ? data
                                   : region == kRootDirectory ? root
                                   : region == kFats          ? fats
                                                              : 0;
            const uint64_t count = region == kRootDirectory ? data - root
                                   : region == kFats        ? root - fats
                                                            : (16 << 20) / 512;
            mount.device().FailRange(Fdisk::SimpleDisk::kWrite, first, count);
            const bool saved = parser->set_timeout(9);
            // The new file's data or chain refused: its flush fails before boot.ini is touched.
            if (region == kData || region == kFats) {
                EXPECT_FALSE(saved);
            }
            rootDir.reset();
            parser.reset();
            mount.Unmount();
        }
        const std::string now = FatTesting::Sh(mt + "mtype -i '" + image + "' ::boot.ini");
        if (region == kData || region == kFats) {
            EXPECT_EQ(now, kXp);
        } else {
            EXPECT_TRUE(now == kXp || now == newText) << now;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
