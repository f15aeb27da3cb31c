// The boot-manager store editor over BCD-shaped hives made by hivexregedit --merge: entries and
// devices as stored, the setters changing only their bytes (checked by hivexregedit --export),
// and a store only read left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "products/oss/cfg/vista_bmgr_parser.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/memory_dir.h"
#include "products/oss/testing/reg_text.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using oss::nt_boot_entry;
using oss::nt_boot_iterator;
using oss::nt_boot_parser;

// Every object's key under \Objects is one of these. The first and third are the well-known
// identifiers of the Windows boot manager and of ntldr; the second is the default only because
// SetUp names it in the manager's element 23000003.
constexpr char kManager[] = "{9dea862c-5cdd-4e70-acc1-f32b344d4795}";
constexpr char kVista[] = "{a5a30fa2-3d06-4e9f-b5f4-a01df9d1fcba}";
constexpr char kLegacy[] = "{466f5a88-0af2-4f76-9038-095b170dc21c}";

using oss_testing::bcd_element;
using oss_testing::reg_hex;
using oss_testing::reg_sz;

// A device record: kind at 16, place at 32, signature at 56, every other byte its own index.
std::vector<uint8_t> device(size_t size, uint32_t kind, uint64_t place, uint32_t signature) {
    // A record needs at least 60 bytes, since the signature fills bytes 56 to 59 and nothing
    // checks the size.
    std::vector<uint8_t> b(size);
    // For sizes up to 128 no two filler bytes are equal, so a setter that moves, clears or
    // overwrites a byte outside its field shows in the comparison.
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(0x80 | i);
    // Writes the low bytes of v first: 32256 is 0x7E00, so at 32 it becomes 00 7e followed by
    // zeros.
    auto put = [&](size_t at, uint64_t v, int width) {
        for (int i = 0; i < width; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(16, kind, 4);
    // A kind-6 place is a 64-bit byte offset, a kind-2 place a 32-bit partition number. For kind 2
    // the bytes 36 to 39 therefore keep their filler, a4 to a7.
    put(32, place, kind == 6 ? 8 : 4);
    put(56, signature, 4);
    return b;
}

// A folder with bootmgr and Boot\BCD: the boot manager (default: the Vista object, timeout 30),
// a winload object on a kind-6 device at byte 32256 and an ntldr object on a kind-2 device of
// 100 bytes.
class BcdStore : public ::testing::Test {
protected:
    void SetUp() override {
        OSS_REQUIRE_HIVE_TOOLS();
        box_.WriteFile("bootmgr", "BOOTMGR");
        // The merge further down edits this file in place, so the seed hive has to be there first.
        box_.WriteFile("Boot/BCD", TestSupport::ReadFile(oss_testing::seed_hive("minimal.hive")));
        // hivexregedit wants blank lines between keys and every parent key before its children.
        std::string reg = "Windows Registry Editor Version 5.00\n\n[\\Objects]\n\n";
        // Creates each object's key and its Elements key up front, which makes them valid parents
        // for the elements added below in any order.
        for (const char* object : {kManager, kVista, kLegacy}) {
            reg += "[\\Objects\\" + std::string(object) + "]\n\n";
            reg += "[\\Objects\\" + std::string(object) + "\\Elements]\n\n";
        }
        reg +=
            "[\\Objects\\" + std::string(kManager) + "\\Description]\n\"Type\"=dword:10100002\n\n";
        reg += bcd_element(kManager, "12000004", reg_sz("Windows Boot Manager"));
        reg += bcd_element(kManager, "23000003", reg_sz(kVista));
        // The timeout is eight little-endian bytes: 1e is 30.
        reg += bcd_element(kManager, "25000004", "hex(3):1e,00,00,00,00,00,00,00");
        reg += bcd_element(kVista, "12000004", reg_sz("Windows Vista"));
        // The application device (11000001) and the OS device (21000001) get the same record, so a
        // setter that wrote to the wrong one of the two would be noticed.
        reg +=
            bcd_element(kVista, "11000001", "hex(3):" + reg_hex(device(88, 6, 32256, 0x12345678)));
        reg +=
            bcd_element(kVista, "21000001", "hex(3):" + reg_hex(device(88, 6, 32256, 0x12345678)));
        reg += bcd_element(kVista, "42000002", reg_sz("\\system32\\winload.exe"));
        reg += bcd_element(kVista, "22000002", reg_sz("\\Windows"));
        reg += bcd_element(kLegacy, "12000004", reg_sz("Earlier Windows"));
        reg += bcd_element(kLegacy, "12000002", reg_sz("\\ntldr"));
        // The place of a kind-2 record is a partition number, here 1. This object gets no 21000001
        // element, so its OS device getters have nothing to read.
        reg += bcd_element(kLegacy, "11000001", "hex(3):" + reg_hex(device(100, 2, 1, 0xCAFE0001)));
        reg += "[\\Objects\\{00000000-0000-0000-0000-000000000000}]\n\n";  // no Elements
        box_.WriteFile("bcd.reg", reg);
        FatTesting::Sh("hivexregedit --merge '" + box_.File("Boot/BCD") + "' '" +
                       box_.File("bcd.reg") + "'");
        dir_ = std::make_unique<posix_dir>(box_.path());
    }

    // The caller owns the parser, while the folder stays with the fixture. Null passes through
    // when the store cannot be opened.
    std::unique_ptr<nt_boot_parser> open() {
        return std::unique_ptr<nt_boot_parser>(oss::open_vista_bmgr_parser(dir_.get()));
    }
    // Reads the file itself, not the parser's state, so it shows only what has reached the disk.
    std::string store() const { return box_.ReadFile("Boot/BCD"); }
    // The export as key/value lines, continuation lines joined.
    std::map<std::string, std::string> exported() const {
        std::string text =
            FatTesting::Sh("hivexregedit --export '" + box_.File("Boot/BCD") + "' '\\'");
        std::map<std::string, std::string> out;
        std::istringstream in(text);
        std::string line, key, joined;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t lead = line.find_first_not_of(' ');
            joined += lead == std::string::npos ? "" : line.substr(lead);
            // A trailing backslash means the value goes on: it is dropped and joined is kept for
            // the next physical line.
            if (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                continue;
            }
            size_t first = joined.find_first_not_of(' ');
            joined = first == std::string::npos ? "" : joined.substr(first);
            // A bracketed line sets the key for the values after it, so a map key reads
            // [\Objects\...\Elements\25000004]"Element". The text is split at the first equals
            // sign; a line without one, like the header, is stored whole as both name and value. A
            // key without values adds nothing to the map.
            if (!joined.empty() && joined[0] == '[')
                key = joined;
            else if (!joined.empty())
                out[key + joined.substr(0, joined.find('='))] = joined.substr(joined.find('=') + 1);
            joined.clear();
        }
        return out;
    }

    TestSupport::Sandbox box_;
    std::unique_ptr<posix_dir> dir_;
};

// Collects the entries in iterator order, owned by the vector. The iterator itself may be null, as
// for a store that is no hive, and gives an empty vector; an object for which current() returns
// null is skipped.
std::vector<std::unique_ptr<nt_boot_entry>> all_entries(nt_boot_parser& parser) {
    std::vector<std::unique_ptr<nt_boot_entry>> out;
    std::unique_ptr<nt_boot_iterator> it(parser.entries());
    for (; it && it->valid(); it->next()) {
        std::unique_ptr<nt_boot_entry> entry(it->current());
        if (entry)
            out.push_back(std::move(entry));
    }
    return out;
}

// Returns the first match, or null. The pointer is borrowed from the vector and dies with it.
nt_boot_entry* by_description(std::vector<std::unique_ptr<nt_boot_entry>>& entries,
                              const std::u16string& text) {
    for (auto& e : entries)
        if (e->description() == text)
            return e.get();
    return nullptr;
}

TEST_F(BcdStore, EntriesAndDevicesAsStoredAndAReadLeavesTheFile) {
    // Taken before the parser opens. The inner scope destroys the parser before the file is read
    // again, so a write made on closing would be caught too.
    const std::string before = store();
    {
        auto parser = open();
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->loader_generation(), 2u);
        auto entries = all_entries(*parser);
        // SetUp stores four objects, and three of them come back as entries.
        ASSERT_EQ(entries.size(), 3u);
        nt_boot_entry* vista = by_description(entries, u"Windows Vista");
        nt_boot_entry* legacy = by_description(entries, u"Earlier Windows");
        ASSERT_NE(vista, nullptr);
        ASSERT_NE(legacy, nullptr);
        uint64_t sector = 0;
        uint32_t value = 0;
        EXPECT_TRUE(vista->os_device_offset(sector));
        // The record holds byte 32256, and 32256 / 512 = 63.
        EXPECT_EQ(sector, 63u);
        EXPECT_TRUE(vista->os_device_signature(value));
        EXPECT_EQ(value, 0x12345678u);
        // A kind-6 record has an offset and a signature but neither a partition number nor a BIOS
        // disk, so both getters must refuse.
        EXPECT_FALSE(vista->os_device_partition(value));
        EXPECT_FALSE(vista->os_device_bios_disk(value));
        EXPECT_TRUE(vista->is_nt_system());
        EXPECT_FALSE(vista->is_legacy_loader());
        // The element holds \Windows; the leading backslash is dropped here but kept in the
        // location text below.
        EXPECT_EQ(vista->system_root(), u"Windows");
        // 176 is twice the 88 bytes of the device record; the 8 characters after it are the stored
        // \Windows.
        EXPECT_EQ(vista->location_text().size(), 176u + 8u);
        EXPECT_EQ(vista->location_text().substr(176), "\\Windows");
        EXPECT_TRUE(legacy->is_legacy_loader());
        EXPECT_FALSE(legacy->is_nt_system());
        // The reverse of the kind-6 case: the place is read as a partition number and the offset
        // getter refuses.
        EXPECT_TRUE(legacy->app_device_partition(value));
        EXPECT_EQ(value, 1u);
        EXPECT_TRUE(legacy->app_device_signature(value));
        EXPECT_EQ(value, 0xCAFE0001u);
        EXPECT_FALSE(legacy->app_device_offset(sector));
        EXPECT_FALSE(legacy->os_device_signature(value)) << "no OS device element";
        EXPECT_TRUE(legacy->location_text().empty());
        std::unique_ptr<nt_boot_entry> chosen(parser->default_entry());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->description(), u"Windows Vista");
        // Restoring without an earlier save must fail, and must not write either, as the file
        // comparison after the scope confirms.
        EXPECT_FALSE(parser->restore_timeout()) << "nothing kept";
        EXPECT_FALSE(parser->restore_default());
    }
    EXPECT_EQ(store(), before) << "a store only read was rewritten";
}

TEST_F(BcdStore, SettersChangeOnlyTheirBytes) {
    const auto before = exported();
    // SetUp writes twelve values: four for the manager with its Type, five for the Vista object
    // and three for the ntldr one.
    ASSERT_GE(before.size(), 12u) << "the export was not read";
    {
        auto parser = open();
        ASSERT_NE(parser, nullptr);
        auto entries = all_entries(*parser);
        nt_boot_entry* vista = by_description(entries, u"Windows Vista");
        nt_boot_entry* legacy = by_description(entries, u"Earlier Windows");
        ASSERT_TRUE(vista && legacy);
        // Sector 2048 is stored as byte 2048 * 512 = 1048576.
        EXPECT_TRUE(vista->set_os_device_offset(2048));
        EXPECT_TRUE(legacy->set_app_device_signature(0x0BADF00D));
        // The refused setter sits between two accepted ones on the same record, so the expected
        // bytes below also prove that it left nothing behind.
        EXPECT_FALSE(legacy->set_app_device_offset(2048)) << "a kind-2 record has no offset";
        EXPECT_TRUE(legacy->set_app_device_partition(3));
        EXPECT_TRUE(parser->save_timeout(5));
        uint64_t sector = 0;
        // The new offset is visible in the same session, before the parser is closed.
        EXPECT_TRUE(vista->os_device_offset(sector));
        EXPECT_EQ(sector, 2048u);
    }
    // Exported only after the parser is gone, when its changes are in the file.
    auto after = exported();
    const std::string elements = "[\\Objects\\";
    auto name = [&](const char* object, const char* type, const char* value) {
        return elements + object + "\\Elements\\" + type + "]\"" + value + "\"";
    };
    // Starts from the full export and replaces just the touched values, so a change to any other
    // value fails the comparison. The Vista object's 11000001, for one, must still say 32256.
    std::map<std::string, std::string> expected = before;
    expected[name(kVista, "21000001", "Element")] =
        "hex(3):" + reg_hex(device(88, 6, 2048 * 512, 0x12345678));
    expected[name(kLegacy, "11000001", "Element")] =
        "hex(3):" + reg_hex(device(100, 2, 3, 0x0BADF00D));
    // Saving a timeout writes 5 to Element and keeps the earlier 30 next to it in QuelmarElement.
    expected[name(kManager, "25000004", "Element")] = "hex(3):05,00,00,00,00,00,00,00";
    expected[name(kManager, "25000004", "QuelmarElement")] = "hex(3):1e,00,00,00,00,00,00,00";
    EXPECT_EQ(after, expected);

    {
        // A new parser does the restore, which shows that the kept value lives in the store and
        // not in the parser that saved it.
        auto parser = open();
        EXPECT_TRUE(parser->restore_timeout());
    }
    after = exported();
    // Restoring puts 30 back and removes the kept value; the device changes stay.
    expected.erase(name(kManager, "25000004", "QuelmarElement"));
    expected[name(kManager, "25000004", "Element")] = "hex(3):1e,00,00,00,00,00,00,00";
    EXPECT_EQ(after, expected);
}

// A device record's place is a byte offset: the parser counts it in the sectors of the disk it
// was opened for, so the same sector number writes eight times the bytes on a disk of 4096-byte
// sectors. hivexget reads the element's bytes back.
TEST_F(BcdStore, DeviceOffsetsCountTheDisksSectors) {
    struct Case {
        uint32_t sectorSize;
        uint64_t sector;
        // The sector times the sector size: 256 * 4096 and 2048 * 512 both give 0x100000, while
        // 2048 * 4096 gives 0x800000.
        uint64_t bytes;
        // 32256 / 512 is 63, but 32256 / 4096 is 7.875 and 32256 / 2048 is 15.75, so the first
        // read is checked for 512 alone.
        bool readable;  // the stored 32256 is a whole number of the disk's sectors
    } cases[] = {{512, 2048, 0x100000, true},
                 {4096, 256, 0x100000, false},
                 {4096, 2048, 0x800000, false},
                 {2048, 1, 0x800, false}};
    const std::string stored = store();
    const std::string key = std::string("\\Objects\\") + kVista + "\\Elements\\21000001";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectorSize);
        // Each case starts from the untouched store; otherwise it would read the offset that the
        // case before it wrote.
        box_.WriteFile("Boot/BCD", stored);
        {
            std::unique_ptr<nt_boot_parser> parser(
                oss::open_vista_bmgr_parser(dir_.get(), c.sectorSize));
            ASSERT_NE(parser, nullptr);
            auto entries = all_entries(*parser);
            nt_boot_entry* vista = by_description(entries, u"Windows Vista");
            ASSERT_NE(vista, nullptr);
            uint64_t sector = 0;
            if (c.readable) {
                EXPECT_TRUE(vista->os_device_offset(sector));
                EXPECT_EQ(sector, 32256u / c.sectorSize);
            }
            EXPECT_TRUE(vista->set_os_device_offset(c.sector));
            EXPECT_TRUE(vista->os_device_offset(sector));
            EXPECT_EQ(sector, c.sector);
        }
        // With -v od prints repeated rows in full instead of a star, and -An leaves out the
        // addresses, so only the byte values remain once spaces and newlines are removed.
        const std::string element = FatTesting::Sh("hivexget '" + box_.File("Boot/BCD") + "' '" +
                                                   key + "' Element | od -An -v -tx1");
        // The whole record is compared, so the signature and the filler have to survive the new
        // offset.
        std::vector<uint8_t> want = device(88, 6, c.bytes, 0x12345678);
        std::string hex;
        for (uint8_t b : want) {
            char two[4];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        std::string got;
        for (char ch : element)
            if (ch != ' ' && ch != '\n')
                got += ch;
        EXPECT_EQ(got, hex);
    }
}

// The same store on a FAT volume (put there by mcopy), through the FAT driver: a session that
// only reads leaves the whole image as it was; the setters change the value bytes only, as
// mcopy and hivexregedit --export see them, and fsck.fat finds nothing.
TEST_F(BcdStore, StoreOnFatVolume) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    CORVALEN_REQUIRE_TOOL("fsck.fat");
    const std::string mt = "MTOOLS_SKIP_CHECK=1 ";
    const std::string image = FatTesting::MakeFatImage(box_, "v.img", 16 << 20, "-F 16");
    // The image gets copies of the fixture's files. The Boot folder has to be made before the
    // store can be copied into it.
    FatTesting::Sh("cd '" + box_.path() + "' && " + mt + "mcopy -i v.img bootmgr :: && " + mt +
                   "mmd -i v.img ::Boot && " + mt + "mcopy -i v.img Boot/BCD ::Boot/BCD");
    const auto before = exported();
    // The sum covers the whole image, so a touched directory entry or allocation table shows as
    // well as a changed store.
    const std::string imageBefore = FatTesting::Sh("md5sum < '" + image + "'");
    {
        // Declared first and so destroyed last: the entries, the parser and the root folder all go
        // before the mount they came from.
        FatTesting::FatMount mount(box_, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<nt_boot_parser> parser(oss::open_vista_bmgr_parser(root.get()));
        ASSERT_NE(parser, nullptr);
        auto entries = all_entries(*parser);
        nt_boot_entry* vista = by_description(entries, u"Windows Vista");
        ASSERT_NE(vista, nullptr);
        uint64_t sector = 0;
        EXPECT_TRUE(vista->os_device_offset(sector));
        EXPECT_EQ(sector, 63u);
        std::unique_ptr<nt_boot_entry> chosen(parser->default_entry());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->description(), u"Windows Vista");
    }
    EXPECT_EQ(FatTesting::Sh("md5sum < '" + image + "'"), imageBefore)
        << "a store only read was rewritten";
    {
        FatTesting::FatMount mount(box_, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        std::unique_ptr<nt_boot_parser> parser(oss::open_vista_bmgr_parser(root.get()));
        ASSERT_NE(parser, nullptr);
        auto entries = all_entries(*parser);
        nt_boot_entry* vista = by_description(entries, u"Windows Vista");
        nt_boot_entry* legacy = by_description(entries, u"Earlier Windows");
        ASSERT_TRUE(vista && legacy);
        EXPECT_TRUE(vista->set_os_device_offset(2048));
        EXPECT_TRUE(legacy->set_app_device_partition(3));
        EXPECT_TRUE(parser->save_timeout(5));
        // Unmount is called while these variables are still in scope, so they are released by hand
        // first, in the reverse of the order in which they were obtained.
        entries.clear();
        parser.reset();
        root.reset();
        mount.Unmount();
    }
    // Overwrites the fixture's own store with the one from the image, so that exported() below
    // reads what the driver wrote.
    FatTesting::Sh("cd '" + box_.path() + "' && " + mt + "mcopy -o -i v.img ::Boot/BCD Boot/BCD");
    const std::string elements = "[\\Objects\\";
    auto name = [&](const char* object, const char* type, const char* value) {
        return elements + object + "\\Elements\\" + type + "]\"" + value + "\"";
    };
    std::map<std::string, std::string> expected = before;
    expected[name(kVista, "21000001", "Element")] =
        "hex(3):" + reg_hex(device(88, 6, 2048 * 512, 0x12345678));
    // Only the partition number was set in this session, so the signature is still the stored one.
    expected[name(kLegacy, "11000001", "Element")] =
        "hex(3):" + reg_hex(device(100, 2, 3, 0xCAFE0001));
    expected[name(kManager, "25000004", "Element")] = "hex(3):05,00,00,00,00,00,00,00";
    expected[name(kManager, "25000004", "QuelmarElement")] = "hex(3):1e,00,00,00,00,00,00,00";
    EXPECT_EQ(exported(), expected);
    FatTesting::FsckReport fsck = FatTesting::Fsck(image);
    EXPECT_TRUE(fsck.clean) << fsck.output;
}

// The folder in memory of the fuzz target: bootmgr and the store are found through find(), a
// missing store gives no parser, and a session that only reads leaves the bytes.
TEST_F(BcdStore, StoreInAMemoryFolder) {
    oss_testing::memory_dir dir;
    dir.put(u"bootmgr", "BOOTMGR");
    EXPECT_EQ(oss::open_vista_bmgr_parser(&dir), nullptr) << "no Boot\\BCD";
    dir.put(u"Boot\\BCD", store());
    {
        std::unique_ptr<nt_boot_parser> parser(oss::open_vista_bmgr_parser(&dir));
        ASSERT_NE(parser, nullptr);
        auto entries = all_entries(*parser);
        EXPECT_NE(by_description(entries, u"Windows Vista"), nullptr);
        EXPECT_NE(by_description(entries, u"Earlier Windows"), nullptr);
    }
    // The fixture's file was only the source of the bytes; the parser worked on the copy in
    // memory, which must still equal it.
    EXPECT_EQ(dir.get(u"Boot\\BCD"), store());
    // The store is still in the folder, so the null below comes from the empty bootmgr alone.
    dir.put(u"bootmgr", "");
    EXPECT_EQ(oss::open_vista_bmgr_parser(&dir), nullptr) << "an empty bootmgr";
}

TEST_F(BcdStore, SaveAndRestoreTheDefault) {
    auto parser = open();
    auto entries = all_entries(*parser);
    nt_boot_entry* legacy = by_description(entries, u"Earlier Windows");
    // Saving a new default also keeps the earlier one, which restore_default brings back below.
    ASSERT_TRUE(parser->save_default(legacy));
    std::unique_ptr<nt_boot_entry> chosen(parser->default_entry());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->description(), u"Earlier Windows");
    ASSERT_TRUE(parser->restore_default());
    // The caller owns each entry that default_entry returns, so the default is fetched again after
    // the change and the earlier entry is freed.
    chosen.reset(parser->default_entry());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->description(), u"Windows Vista");
}

TEST(BcdOpen, MissingPiecesGiveNoParser) {
    EXPECT_EQ(oss::open_vista_bmgr_parser(nullptr), nullptr);
    TestSupport::Sandbox box;
    // One folder object serves all the steps, so files added between them have to be seen by the
    // next open.
    posix_dir dir(box.path());
    EXPECT_EQ(oss::open_vista_bmgr_parser(&dir), nullptr) << "no bootmgr";
    box.WriteFile("bootmgr", "");
    EXPECT_EQ(oss::open_vista_bmgr_parser(&dir), nullptr) << "empty bootmgr";
    // One byte is enough for bootmgr to count as present, so the next open fails for want of the
    // store.
    box.WriteFile("bootmgr", "x");
    EXPECT_EQ(oss::open_vista_bmgr_parser(&dir), nullptr) << "no Boot\\BCD";
    // A store the hive reader refuses: a parser without entries.
    box.WriteFile("Boot/BCD", std::string(4096, 'x'));
    std::unique_ptr<nt_boot_parser> parser(oss::open_vista_bmgr_parser(&dir));
    ASSERT_NE(parser, nullptr);
    // Callers have to expect a null iterator and a null default from a parser that did open;
    // setters then return false.
    EXPECT_EQ(parser->entries(), nullptr);
    EXPECT_EQ(parser->default_entry(), nullptr);
    EXPECT_FALSE(parser->set_timeout(3));
}

}  // namespace CORVALEN_UNIT
}  // namespace
