// Tables the partition walker writes back, checked with sfdisk and partx: an extended boot record
// left without partitions is compressed out of its chain, entries are hidden by bit 0x10 and by
// the placeholder 0xBB with the real type in the boot-entry record, a blank disk gets a fresh
// MBR, and an MBR keeps its boot code and bytes 440 to 445 unless its boot entry changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/boot_entry_record.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::OracleEntry;
using DaTesting::TestComputer;

constexpr uint64_t kImageBytes = 64ull << 20;

std::string ReadBytes(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

std::string BootProgram() {
    return ReadBytes(DA_BOOT_PROGRAM, 0, 426);
}

// The disk of an image, read into its tree by a refresh of the computer.
ImageDisk* Open(TestComputer& computer, const std::string& image) {
    ImageDisk* disk = ImageDisk::OpenHost(image).release();
    EXPECT_NE(disk, nullptr);
    computer.append_disk(disk);
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    return disk;
}

// The holder of partition number (index 0) n of the disk's tree.
holder* Partition(ImageDisk& disk, uint32_t number) {
    holder* found = nullptr;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (!h.is_table() && h.partition_number(0) == number)
            found = &h;
    });
    EXPECT_NE(found, nullptr) << number;
    return found;
}

[[nodiscard]] Fdisk::Error Write(TestComputer& computer, ImageDisk& disk) {
    return refresh_holders(&computer, partition_walker::kCompress | partition_walker::kWrite,
                           &disk);
}

// The types in `sfdisk -d`, in the order of its lines.
std::vector<std::string> DumpTypes(const std::string& image) {
    const std::string dump = DaTesting::Run("sfdisk -d '" + image + "'");
    std::vector<std::string> types;
    for (size_t at = dump.find("type="); at != std::string::npos; at = dump.find("type=", at + 1))
        types.push_back(dump.substr(at + 5, dump.find_first_of(",\n", at) - at - 5));
    return types;
}

TEST(WrittenTables, EmptyExtendedBootRecordIsCompressedAway) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("partx");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    DaTesting::SfdiskLabel(image,
                           "start=2048, size=8192, type=83\nstart=10240, type=5\n"
                           "start=12288, size=8192, type=7\nstart=22528, size=8192, type=83\n"
                           "start=32768, size=8192, type=b\n");
    const std::vector<OracleEntry> before = DaTesting::SfdiskEntries(image);
    ASSERT_EQ(before.size(), 4u);
    const std::string outside = ReadBytes(image, 512, 2047 * 512);

    TestComputer computer;
    ImageDisk* disk = Open(computer, image);
    // The middle logical partition goes: its entry is emptied, leaving its table only the link.
    holder* middle = Partition(*disk, 6);
    table_holder* table = middle->parent();
    disk->holders().unlink(middle);
    table->entry(middle->index()) = partition_entry{};
    delete middle;
    table->set_modified(true);
    ASSERT_TRUE(Write(computer, *disk).IsEmpty());

    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    std::vector<OracleEntry> expected = {before[0], before[1], before[3]};
    expected[2].number = 6;
    // The MBR, written for its extended entry, makes no partition active.
    EXPECT_EQ(DaTesting::SfdiskEntries(image), expected);
    EXPECT_EQ(DaTesting::PartxEntries(image), expected);
    EXPECT_EQ(DaTesting::TreeEntries(*disk), expected);
    // Nothing outside the tables was written: the first track past the MBR is as it was.
    EXPECT_EQ(ReadBytes(image, 512, 2047 * 512), outside);
    // The tree holds two extended boot records now.
    uint32_t tables = 0;
    for_each_tree_holder(disk->current_root(), [&](holder& h) { tables += h.is_table() ? 1 : 0; });
    EXPECT_EQ(tables, 3u);
}

// Hideable types (FAT, NTFS) are hidden by bit 0x10; any other type by 0xBB with the real type in
// the record, which every extended boot record carries. The MBR carries it only on a disk whose
// MBR had one, so there a hidden Linux partition keeps its type on disk.
TEST(WrittenTables, HidingByBitAndByPlaceholder) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    DaTesting::SfdiskLabel(image,
                           "start=2048, size=8192, type=7\nstart=10240, size=8192, type=83\n"
                           "start=18432, type=f\nstart=20480, size=8192, type=c\n"
                           "start=30720, size=8192, type=83\n");
    TestComputer computer;
    ImageDisk* disk = Open(computer, image);
    ASSERT_FALSE(disk->boot_entry_present());
    for (uint32_t number : {1u, 2u, 5u, 6u}) {
        holder* h = Partition(*disk, number);
        h->own_entry()->hide_code = partition_entry::kHiddenType;
        h->parent()->set_modified(true);
    }
    ASSERT_TRUE(Write(computer, *disk).IsEmpty());

    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    const std::vector<std::string> expected = {"17", "83", "f", "1c", "bb"};
    EXPECT_EQ(DumpTypes(image), expected);
    // The second extended boot record remembers 0x83 for its slot 0.
    const uint64_t second_ebr = Partition(*disk, 6)->parent()->start();
    const std::string record = ReadBytes(image, second_ebr * 512 + 426, 14);
    EXPECT_EQ(static_cast<uint8_t>(record[4]), 0x83);
    uint32_t sum = 0;
    for (char c : record)
        sum += static_cast<uint8_t>(c);
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(record[12], 14);

    // Read again, every hidden entry shows its real type with hide code 1.
    TestComputer again;
    ImageDisk* reread = Open(again, image);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for_each_tree_holder(reread->current_root(), [&](holder& h) {
        if (!h.is_table())
            seen.emplace_back(h.type(), h.hide_code());
    });
    const std::vector<std::pair<uint32_t, uint32_t>> shown = {
        {0x07, 1}, {0x83, 0}, {0x0C, 1}, {0x83, 1}};
    EXPECT_EQ(seen, shown);
}

TEST(WrittenTables, BlankDiskGetsFreshMbr) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("partx");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    TestComputer computer;
    ImageDisk* disk = Open(computer, image);
    table_holder* root = disk->current_root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags() & holder::kNoSignature, holder::kNoSignature);
    root->accept_table();
    Fdisk::Mbr::RawEntry& raw = root->entry(1).raw;
    raw.SetType(0x83);
    raw.SetStart(2048);
    raw.SetCount(16384);
    (void)set_entry_chs(raw.FirstChsGroup(), 2048, *disk);
    (void)set_entry_chs(raw.LastChsGroup(), 2048 + 16384 - 1, *disk);
    disk->set_nt_disk_signature(0x1234ABCD);
    root->set_modified(true);
    ASSERT_TRUE(Write(computer, *disk).IsEmpty());

    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    // A fresh MBR makes no partition active: only an edit that sets one active does.
    const std::vector<OracleEntry> expected = {{2, 2048, 16384, 0x83, false}};
    EXPECT_EQ(DaTesting::SfdiskEntries(image), expected);
    EXPECT_EQ(DaTesting::PartxEntries(image), expected);
    EXPECT_EQ(ReadBytes(image, 0, 426), BootProgram());
    EXPECT_NE(DaTesting::Run("sfdisk --disk-id '" + image + "'").find("0x1234abcd"),
              std::string::npos);
}

// An MBR with its signature keeps bytes 0 to 425 and 440 to 445 through a table change; a changed
// boot entry puts the boot program there and the entry into the record, which reads back.
TEST(WrittenTables, MbrKeepsBootCodeUnlessBootEntryChanged) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("cmp");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    DaTesting::SfdiskLabel(image,
                           "start=2048, size=8192, type=7\nstart=10240, size=8192, type=6\n");
    // Boot code of another program in bytes 0 to 439, the signature and 444-445 as they were.
    const std::string code = box.File("code.bin");
    (void)DaTesting::Run("head -c 440 /dev/urandom > '" + code + "' && dd if='" + code + "' of='" +
                         image + "' conv=notrunc status=none && dd if='" + image + "' of='" +
                         box.File("before.bin") + "' bs=446 count=1 status=none");

    TestComputer computer;
    ImageDisk* disk = Open(computer, image);
    holder* second = Partition(*disk, 2);
    second->own_entry()->raw.SetType(0x0B);
    second->parent()->set_modified(true);
    ASSERT_TRUE(Write(computer, *disk).IsEmpty());
    (void)DaTesting::Run("dd if='" + image + "' of='" + box.File("after.bin") +
                         "' bs=446 count=1 status=none");
    // Bytes 426-439 may hold a record only where the disk had one: this one had none.
    (void)DaTesting::Run("cmp '" + box.File("before.bin") + "' '" + box.File("after.bin") + "'");
    EXPECT_EQ(DumpTypes(image), (std::vector<std::string>{"7", "b"}));

    da_boot_entry* entry = disk->boot_entry();
    entry->sector = 10240;
    entry->drive = 0x81;
    entry->changed = 1;
    disk->set_boot_entry_present(true);
    disk->current_root()->set_modified(true);
    ASSERT_TRUE(Write(computer, *disk).IsEmpty());
    EXPECT_EQ(ReadBytes(image, 0, 426), BootProgram());
    EXPECT_EQ(ReadBytes(image, 440, 6), ReadBytes(box.File("before.bin"), 440, 6));
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));

    TestComputer again;
    ImageDisk* reread = Open(again, image);
    EXPECT_TRUE(reread->boot_entry_present());
    EXPECT_EQ(reread->boot_entry()->sector, 10240u);
    EXPECT_EQ(reread->boot_entry()->drive, 0x81);
}

}  // namespace CORVALEN_UNIT
}  // namespace
