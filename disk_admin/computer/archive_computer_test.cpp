// The archive computer over a test facet: its disks grouped and ordered as the items say, its
// partitions read from the facet, and the plain view of an archived disk reading the archived
// sectors and tables (an sfdisk-made image as the archive's reader).
#include "disk_admin/computer/archive_computer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_facet.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::TestFacet;

struct DiskSeen {
    uint32_t group;
    uint32_t number;
    uint32_t item;
    bool placeholder;
    std::vector<uint64_t> starts;  // of the disk's holders, in list order
    bool operator==(const DiskSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DiskSeen& d) {
    out << "{group " << d.group << " number " << d.number << " item " << d.item
        << (d.placeholder ? " placeholder" : "") << " starts";
    for (uint64_t s : d.starts)
        out << ' ' << s;
    return out << '}';
}

std::vector<DiskSeen> Disks(da_computer* computer) {
    std::vector<DiskSeen> seen;
    for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
        auto* disk = static_cast<archive_disk*>(d);
        DiskSeen s{disk->group(), disk->number(), disk->item(), disk->is_virtual(), {}};
        for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder)
            s.starts.push_back(h->start());
        seen.push_back(s);
    }
    return seen;
}

TEST(ArchiveComputer, GroupsAndOrdersItsDisks) {
    bool released = false;
    auto* facet = new TestFacet(&released);
    facet->AddGroup();                      // 0
    facet->AddDisk(3, 99999);               // 1
    facet->AddPartition(4096, 2048, 0x07);  // 2, on disk 3
    facet->AddPartition(2048, 2048, 0x83);  // 3, before it
    facet->AddDisk(1, 99999, 512, true);    // 4: with its root table first
    facet->AddDisk(2, 99999);               // 5
    facet->AddDiskWithoutInfo(0x44);        // 6: number 4 (after the largest, 3)
    facet->AddPartition(63, 100, 0x0B);     // 7, on the placeholder
    facet->AddGroup();                      // 8
    facet->AddPartition(100, 10, 0x0C);     // 9: the current disk stays the placeholder
    facet->AddDisk(1, 99999);               // 10
    facet->AddDiskWithoutInfo(0x55);        // 11: number 2
    facet->items.push_back({});             // 12: a kind that is ignored
    facet->items.back().kind = 9;
    archive_computer* computer = da_create_archive_computer(facet, nullptr);
    ASSERT_NE(computer, nullptr);
    EXPECT_TRUE(is_archive_computer(computer));
    EXPECT_EQ(archive_facet_of(computer), facet);
    EXPECT_EQ(archive_last_group(computer), 8U);
    EXPECT_TRUE(computer->has_option(da_computer_option::kAssignedLetters));
    EXPECT_FALSE(computer->refreshes_holders());
    EXPECT_EQ(computer->archive_word(), 0x55U);  // the last placeholder's attribute

    const std::vector<DiskSeen> expected = {
        {0, 1, 4, false, {0}},      {0, 2, 5, false, {}},  {0, 3, 1, false, {2048, 4096}},
        {0, 4, 6, true, {63, 100}}, {8, 1, 10, false, {}}, {8, 2, 11, true, {}},
    };
    EXPECT_EQ(Disks(computer), expected);
    // The holder walk passes over every disk's list, archived partitions (which lie on no disk
    // of the model) included, and finds each by its id.
    std::vector<uint64_t> walked;
    for (holder* h = da_next_holder(nullptr, computer); h != nullptr;
         h = da_next_holder(h, computer)) {
        walked.push_back(h->start());
        if (h->id() != 0) {  // the root table has none
            EXPECT_EQ(da_find_holder(h->id()), h) << h->start();
        }
    }
    EXPECT_EQ(walked, (std::vector<uint64_t>{0, 2048, 4096, 63, 100}));
    stddisk* first = computer->first_disk();
    EXPECT_TRUE(first->holders().first()->is_table());
    EXPECT_EQ(first->chain_length(), 1U);
    EXPECT_EQ(archive_disk_group(computer->last_disk()), 8U);
    EXPECT_EQ(archive_disk_item(computer->last_disk()), 11U);
    EXPECT_FALSE(archive_disk_readable(computer->last_disk()));
    EXPECT_TRUE(archive_disk_readable(first));
    EXPECT_EQ(archive_last_group(nullptr), UINT32_MAX);

    computer->destroy();
    EXPECT_TRUE(released);
}

TEST(ArchiveComputer, DiskRecordFieldsAndTableFlags) {
    struct Case {
        bool flag624;
        bool flag628;
        bool hasTable;
        bool rootTable;
    };
    const Case cases[] = {
        {false, false, false, false},
        {true, false, true, true},
        {true, true, false, true},
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag624) + std::to_string(c.flag628));
        auto* facet = new TestFacet;
        TestFacet::Item& item = facet->AddDisk(7, 0x12345, 4096, c.flag624, c.flag628);
        item.disk.bytes[archive_disk_record::kBiosValidAt] = 1;
        item.disk.bytes[archive_disk_record::kBiosNumberAt] = 0x81;
        item.disk.set_word(archive_disk_record::kAddressAt, 3);
        item.disk.set_word(archive_disk_record::kAddressAt + 12, 2);
        item.disk.set_word(archive_disk_record::kArchiveWordAt, 0xABCD);
        const std::string name = "  archived   disk ";
        std::copy(name.begin(), name.end(), &item.disk.bytes[archive_disk_record::kNameAt]);
        // The 16-bit name fills its place to the table flags without a zero.
        for (size_t at = archive_disk_record::kDiskNameAt; at < archive_disk_record::kTableFlagAt;
             at += 2)
            item.disk.bytes[at] = 'n';
        archive_computer* computer = da_create_archive_computer(facet, nullptr);
        auto* disk = static_cast<archive_disk*>(computer->first_disk());
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(disk->number(), 7U);
        EXPECT_EQ(disk->GetLastSector(), 0x12345U);
        EXPECT_EQ(disk->GetSectorSize(), 4096U);
        EXPECT_EQ(disk->GetSectorsPerTrack(), 63);
        EXPECT_EQ(disk->GetMaxHead(), 254);
        EXPECT_EQ(disk->detected_bios_number(), 0x81);
        EXPECT_EQ(disk->bus_kind(), 3U);
        EXPECT_EQ(disk->address_unit(), 2U);
        EXPECT_STREQ(disk->display_name(), "archived disk");
        EXPECT_EQ(
            std::string(disk->name_text()),
            std::string((archive_disk_record::kTableFlagAt - archive_disk_record::kDiskNameAt) / 2,
                        'n'));
        EXPECT_EQ(computer->archive_word(), 0xABCDU);
        EXPECT_EQ(disk->has_partition_table(), c.hasTable);
        EXPECT_EQ(!disk->holders().empty(), c.rootTable);
        computer->destroy();
    }
}

TEST(ArchiveComputer, OutsideRecordsTakenWithCare) {
    auto* facet = new TestFacet;
    facet->AddDisk(1, 1000, 0);  // no sector size
    facet->AddDisk(2, 1000, 512).disk.set_word(archive_disk_record::kGeometryAt + 8, 0);
    facet->AddDisk(3, 1000, 512).disk.set_word(archive_disk_record::kGeometryAt + 4, 300);
    facet->AddDisk(4, 1000).fails = true;
    facet->AddDisk(5, 1000, 1u << 31);  // a power of two, but no disk's sector size
    archive_computer* computer = da_create_archive_computer(facet, nullptr);
    // Number 0 for both: the huge sector size's disk goes behind the failed record's.
    auto* huge = static_cast<archive_disk*>(computer->first_disk()->next_disk()->next_disk());
    EXPECT_EQ(huge->item(), 4U);
    EXPECT_FALSE(huge->readable());
    EXPECT_EQ(huge->GetSectorSize(), 512U);
    auto* disk = static_cast<archive_disk*>(computer->first_disk());
    // A failed record leaves number 0; the disk stays and is ordered by it.
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->number(), 0U);
    EXPECT_EQ(disk->item(), 0U);  // the disk without a sector size: nothing taken
    EXPECT_FALSE(disk->readable());
    EXPECT_EQ(disk->GetSectorSize(), 512U);
    disk = static_cast<archive_disk*>(disk->next_disk());
    EXPECT_EQ(disk->item(), 3U);  // the failed record
    disk = static_cast<archive_disk*>(huge->next_disk());
    EXPECT_EQ(disk->number(), 2U);
    EXPECT_NE(disk->GetSectorsPerTrack(), 0);  // a zero geometry is not taken
    disk = static_cast<archive_disk*>(disk->next_disk());
    EXPECT_EQ(disk->number(), 3U);
    EXPECT_NE(disk->GetMaxHead(), 300 % 256);  // nor a head number past 255
    computer->destroy();
}

TEST(ArchiveComputer, PartitionsFromTheFacet) {
    auto* facet = new TestFacet;
    facet->AddDisk(1, 99999);
    TestFacet::Item& p = facet->AddPartition(2048, 4096, 0x07);
    archive_partition_info& info = p.partition;
    info.bytes[archive_partition_info::kPrimaryAt] = 1;
    info.bytes[archive_partition_info::kActiveAt] = 1;
    info.bytes[archive_partition_info::kHideCodeAt] = 2;
    for (uint32_t s = 0; s < 8; ++s)
        info.bytes[archive_partition_info::kLettersAt + s] = static_cast<uint8_t>('D' + s);
    info.bytes[archive_partition_info::kNumbersAt] = 1;
    info.bytes[archive_partition_info::kNumbersAt + 4] = 5;
    info.bytes[archive_partition_info::kNumbersAt + 8] = 9;
    info.bytes[archive_partition_info::kVolumeIdAt] = 0xEE;
    // The label runs to the end of the record without a zero.
    for (size_t at = archive_partition_info::kLabelAt; at < archive_partition_info::kSize; at += 2)
        info.bytes[at] = 'L';
    p.state = 0x77;
    facet->AddPartition(0, 0, 0).fails = true;
    int context = 0;
    archive_computer* computer = da_create_archive_computer(facet, &context);
    stddisk* disk = computer->first_disk();
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(disk->holders().count(), 2U);
    // The failed one keeps start 0, so it sorts first.
    auto* failed = static_cast<archive_partition_holder*>(disk->holders().first());
    auto* h = static_cast<archive_partition_holder*>(failed->next_holder);
    EXPECT_TRUE(failed->read_error());
    EXPECT_EQ(failed->size(), 0U);
    EXPECT_FALSE(failed->is_used());
    EXPECT_FALSE(h->read_error());
    EXPECT_EQ(h->start(), 2048U);
    EXPECT_EQ(h->size(), 4096U);
    EXPECT_EQ(h->id() % 2, 1U);
    EXPECT_EQ(h->disk(), nullptr);
    EXPECT_TRUE(is_archive_partition(h));
    EXPECT_EQ(archive_partition_item(h), 1U);
    EXPECT_EQ(h->type(), 0x07U);
    EXPECT_TRUE(h->is_active());
    EXPECT_TRUE(h->is_primary());
    EXPECT_TRUE(h->is_used());
    EXPECT_EQ(h->hide_code(), 2U);
    EXPECT_EQ(h->volume_guid()[0], 0xEE);
    EXPECT_EQ(h->partition_number(1), 5U);
    EXPECT_EQ(h->archive_state(), 0x77U);
    EXPECT_TRUE(archive_info_flag_clear(h));
    EXPECT_TRUE(h->fs_record().from_archive);
    EXPECT_EQ(h->fs_record().context, &context);
    ASSERT_NE(h->label_text(), nullptr);
    EXPECT_EQ(
        std::string(h->label_text()),
        std::string((archive_partition_info::kSize - archive_partition_info::kLabelAt) / 2, 'L'));
    // Scheme 3 as read; the assigned scheme takes scheme 7's letter when the info has none;
    // a stored letter answers for every scheme.
    EXPECT_EQ(h->letter(da_letter_scheme{3}), 'G');
    EXPECT_EQ(h->letter(da_letter_scheme{8}), 'K');
    EXPECT_EQ(h->raw_letter(da_letter_scheme{8}), 'K');
    h->set_stored_letter('S');
    EXPECT_EQ(h->letter(da_letter_scheme{3}), 'S');
    EXPECT_EQ(h->stored_letter(), 'S');
    computer->destroy();
}

class ArchiveView : public ::testing::Test {
protected:
    void SetUp() override { CORVALEN_REQUIRE_TOOL("sfdisk"); }
    TestSupport::Sandbox box;
};

TEST_F(ArchiveView, ReadsTheArchivedSectorsAndTables) {
    const std::string path = box.MakeImage("archived.img", 16ull << 20);
    DaTesting::SfdiskLabel(path,
                           "label-id: 0x1234abcd\n"
                           "start=2048, size=4096, type=7, bootable\n"
                           "start=8192, size=16384, type=5\n"
                           "start=10240, size=2048, type=83\n"
                           "start=14336, size=2048, type=c\n");
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table);
        Fdisk::Error error;
        std::shared_ptr<Fdisk::SimpleDisk> reader = Fdisk::Testing::OpenImage(path, error);
        ASSERT_TRUE(reader) << error.GetCode();
        auto* facet = new TestFacet;
        facet->AddDisk(1, static_cast<uint32_t>(reader->GetLastSector()), 512, table).reader =
            reader;
        facet->AddDiskWithoutInfo();
        archive_computer* computer = da_create_archive_computer(facet, nullptr);
        auto* disk = static_cast<archive_disk*>(computer->first_disk());
        EXPECT_EQ(disk->nt_disk_signature(), 0U);  // no view yet
        arc_pln_disk* view = archive_plain_view(disk);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(archive_plain_view(disk), view);
        EXPECT_EQ(facet->opens, 1U);
        EXPECT_TRUE(view->present());
        EXPECT_EQ(view->GetLastSector(), reader->GetLastSector());
        EXPECT_EQ(disk->nt_disk_signature(), 0x1234abcdU);
        if (table) {
            // A walk without ids numbers nothing: the ranges, types and flags are compared.
            std::vector<DaTesting::OracleEntry> expected = DaTesting::SfdiskEntries(path);
            for (DaTesting::OracleEntry& e : expected)
                e.number = 0;
            EXPECT_EQ(DaTesting::TreeEntries(*view), expected);
        } else {
            EXPECT_EQ(view->current_root(), nullptr);
        }
        // Sectors through the disk are the image's.
        std::vector<uint8_t> sector(512);
        ASSERT_FALSE(disk->IoOp(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1));
        EXPECT_EQ(sector[510], 0x55);
        EXPECT_EQ(sector[440], 0xcd);

        // The placeholder has no view: only the re-read succeeds.
        auto* placeholder = static_cast<archive_disk*>(disk->next_disk());
        EXPECT_EQ(archive_plain_view(placeholder), nullptr);
        const Fdisk::Error read =
            placeholder->device_io(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1);
        EXPECT_EQ(read.GetCode(), 0x1003E9U);
        EXPECT_FALSE(
            placeholder->device_io(Fdisk::SimpleDisk::kRereadPartitionTable, 0, nullptr, 0));
        computer->destroy();
    }
}

TEST(ArchiveComputerView, WithoutReaderUnavailableOnce) {
    auto* facet = new TestFacet;
    facet->AddDisk(1, 1000);
    archive_computer* computer = da_create_archive_computer(facet, nullptr);
    auto* disk = static_cast<archive_disk*>(computer->first_disk());
    EXPECT_EQ(archive_plain_view(disk), nullptr);
    EXPECT_TRUE(disk->view_unavailable());
    EXPECT_EQ(archive_plain_view(disk), nullptr);
    EXPECT_EQ(facet->opens, 1U);
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(disk->device_io(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).GetCode(), 0x1003E9U);
    computer->destroy();

    // A reader whose sector size is not the record's gives no view: the disk's transfers count
    // the record's sectors.
    facet = new TestFacet;
    facet->AddDisk(1, 1000, 512).reader =
        std::make_shared<Fdisk::Testing::SparseDisk>(1001, 4096, Fdisk::Geometry{63, 254, 0});
    computer = da_create_archive_computer(facet, nullptr);
    disk = static_cast<archive_disk*>(computer->first_disk());
    EXPECT_EQ(archive_plain_view(disk), nullptr);
    EXPECT_TRUE(disk->view_unavailable());
    EXPECT_EQ(disk->device_io(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).GetCode(), 0x1003E9U);

    // A view without a reader fails the same way.
    arc_pln_disk bare(nullptr);
    EXPECT_FALSE(bare.present());
    EXPECT_EQ(bare.device_io(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).GetCode(), 0x1003E9U);
    computer->destroy();
}

TEST(ArchiveComputer, WithoutFacetEmptyAndRegistered) {
    archive_computer* computer = da_create_archive_computer(nullptr, nullptr);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->first_disk(), nullptr);
    EXPECT_EQ(archive_last_group(computer), UINT32_MAX);
    EXPECT_EQ(archive_facet_of(computer), nullptr);
    computer->destroy();
}

}  // namespace CORVALEN_UNIT
}  // namespace
