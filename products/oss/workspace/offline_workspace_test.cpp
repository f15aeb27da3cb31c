// The offline snapshot: of plain records (for the snapshot's own life cycle) and of the
// workspace over the disk-administration layer, which then changes under it.
#include "products/oss/workspace/offline_workspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/testing/fake_workspace.h"
#include "products/oss/workspace/da1_workspace.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::computer_record;
using oss_testing::disk_record;
using oss_testing::fake_iterator;
using oss_testing::part_record;

// Identifiers that count how many of them are alive, to see a snapshot go.
int gAlive = 0;
class counted_identifier : public oss::partition_identifier_base {
public:
    explicit counted_identifier(uint64_t start) : start_(start) { ++gAlive; }
    ~counted_identifier() override { --gAlive; }
    std::unique_ptr<oss::partition_identifier> clone() override {
        return std::make_unique<counted_identifier>(start_);
    }
    bool matches(oss::partition_identifier& other) override {
        auto* o = dynamic_cast<counted_identifier*>(&other);
        return o != nullptr && o->start_ == start_;
    }

private:
    uint64_t start_;
};

class counted_partition : public oss_testing::fake_partition {
public:
    using fake_partition::fake_partition;
    uint32_t number(uint32_t scheme) override { return r_.number + 100 * scheme; }
    std::unique_ptr<oss::partition_identifier> identifier() override {
        return std::make_unique<counted_identifier>(r_.start);
    }
};

class counted_disk : public oss_testing::fake_disk {
public:
    using fake_disk::fake_disk;
    std::unique_ptr<oss::partition_iterator> partitions() override {
        return std::make_unique<
            fake_iterator<counted_partition, part_record, oss::partition_iterator>>(r_.parts);
    }
    uint32_t sector_size() override { return 4096; }
};

class counted_computer : public oss_testing::fake_computer {
public:
    using fake_computer::fake_computer;
    std::unique_ptr<oss::disk_iterator> disks() override {
        return std::make_unique<
            fake_iterator<counted_disk, disk_record, oss::disk_iterator, computer_record>>(r_.disks,
                                                                                           &r_);
    }
};

class records_workspace : public oss::computers_workspace_base {
public:
    explicit records_workspace(std::vector<computer_record> computers)
        : computers_(std::move(computers)) {}
    std::unique_ptr<oss::computers_workspace> clone() override {
        return std::make_unique<records_workspace>(computers_);
    }
    std::unique_ptr<oss::computer_iterator> computers() override {
        return std::make_unique<
            fake_iterator<counted_computer, computer_record, oss::computer_iterator>>(computers_);
    }

private:
    std::vector<computer_record> computers_;
};

std::vector<computer_record> TwoDisks() {
    computer_record c;
    c.local = false;
    c.disks.push_back({0x80, 0xAABBCCDD, {{2048, 100, 1, 'C', 'C'}, {4096, 200, 2, 'D', 'D'}}});
    c.disks.push_back({0x81, 0x01020304, {{63, 1000, 1, 'E', 'E'}}});
    return {c};
}

class Offline : public ::testing::Test {
protected:
    ~Offline() override { oss::oss_reset_offline_snapshot(); }
};

TEST_F(Offline, CopiesEveryValueOfTheSource) {
    records_workspace source(TwoDisks());
    auto ws = oss::oss_offline_workspace(source);
    auto computers = ws->computers();
    ASSERT_TRUE(computers->valid());
    auto computer = computers->current();
    EXPECT_FALSE(computer->is_local());
    auto disks = computer->disks();
    auto first = disks->current();
    EXPECT_EQ(first->bios_number(), 0x80u);
    EXPECT_EQ(first->nt_signature(), 0xAABBCCDDu);
    EXPECT_EQ(first->sector_size(), 4096u);
    EXPECT_EQ(first->identifier(), nullptr);
    EXPECT_EQ(first->source_identifier(), nullptr);
    auto parts = first->partitions();
    auto p = parts->current();
    EXPECT_EQ(p->start(), 2048u);
    EXPECT_EQ(p->size(), 100u);
    EXPECT_EQ(p->number(0), 1u);
    EXPECT_EQ(p->number(1), 101u);
    EXPECT_EQ(p->number(2), 201u);
    EXPECT_EQ(p->number(3), 0u);
    EXPECT_EQ(p->data_start(), 2048u);
    EXPECT_EQ(p->letter(), 0);
    EXPECT_EQ(p->scheme_letter(1), 0);
    EXPECT_EQ(p->fs_type(), 0u);
    EXPECT_EQ(p->root_dir(), nullptr);
    EXPECT_EQ(p->disk()->nt_signature(), 0xAABBCCDDu);
    EXPECT_EQ(p->disk()->computer()->is_local(), false);
    EXPECT_TRUE(p->identifier()->matches(*counted_identifier(2048).clone()));
    parts->next();
    EXPECT_EQ(parts->current()->start(), 4096u);
    parts->next();
    EXPECT_FALSE(parts->valid());
    parts->next();  // stays at the end
    EXPECT_FALSE(parts->valid());
    disks->next();
    EXPECT_EQ(disks->current()->bios_number(), 0x81u);
    // The base finders over the records.
    EXPECT_EQ(computer->disk_by_signature(0x01020304)->bios_number(), 0x81u);
    EXPECT_EQ(computer->disk_by_bios_number(0x80)->nt_signature(), 0xAABBCCDDu);
    EXPECT_EQ(first->partition_containing(4100)->start(), 4096u);
    EXPECT_EQ(first->partition_by_number(0, 2)->start(), 4096u);
    EXPECT_EQ(computer->partition_by_letter('C'), nullptr);
    EXPECT_EQ(computer->partition_of_holder(nullptr), nullptr);
}

TEST_F(Offline, SectorOperationsAreUnsupported) {
    records_workspace source(TwoDisks());
    auto ws = oss::oss_offline_workspace(source);
    auto disk = ws->computers()->current()->disks()->current();
    auto part = disk->partitions()->current();
    std::vector<uint8_t> buffer(4096, 0x5A);
    for (const Common::Error& e :
         {disk->io(oss::kIoRead, 0, buffer.data(), 1), part->io(oss::kIoWrite, 0, buffer.data(), 1),
          disk->take_identity(*disk->clone(), 1)}) {
        EXPECT_EQ(e.GetCode(), oss::kErrorUnsupported);
        EXPECT_EQ(e.GetMessage(), std::u16string(u"Unsupported"));
    }
    EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0x5A));
    oss::disk_geometry g{9, 8, 7};
    disk->geometry(g);
    EXPECT_EQ(g.sectors_per_track, 9);
    EXPECT_EQ(g.last_head, 8);
    EXPECT_EQ(g.cylinders, 7u);
}

TEST_F(Offline, AWorkspaceWithoutComputers) {
    records_workspace source({});
    auto ws = oss::oss_offline_workspace(source);
    EXPECT_FALSE(ws->computers()->valid());
    EXPECT_EQ(ws->computers()->current(), nullptr);
    EXPECT_FALSE(ws->clone()->computers()->valid());
}

TEST_F(Offline, ASecondSnapshotDestroysTheFirst) {
    records_workspace source(TwoDisks());
    {
        auto ws = oss::oss_offline_workspace(source);
        EXPECT_EQ(gAlive, 3);
    }
    // The workspace is gone, the snapshot stays until it is replaced.
    EXPECT_EQ(gAlive, 3);
    records_workspace smaller({computer_record{{{0x80, 1, {{2048, 100, 1, 'C', 'C'}}}}, true}});
    auto ws = oss::oss_offline_workspace(smaller);
    EXPECT_EQ(gAlive, 1);
    EXPECT_TRUE(ws->computers()->current()->is_local());
    oss::oss_reset_offline_snapshot();
    EXPECT_EQ(gAlive, 0);
}

TEST_F(Offline, ASnapshotOfTheSnapshotReplacesItsSource) {
    records_workspace source(TwoDisks());
    auto first = oss::oss_offline_workspace(source);
    auto second = oss::oss_offline_workspace(*first);
    first.reset();  // over the destroyed snapshot: not to be used any more
    EXPECT_EQ(gAlive, 3);
    auto disk = second->computers()->current()->disks()->current();
    EXPECT_EQ(disk->nt_signature(), 0xAABBCCDDu);
    auto part = disk->partitions()->current();
    EXPECT_EQ(part->number(2), 201u);
    EXPECT_TRUE(part->identifier()->matches(*counted_identifier(2048).clone()));
}

// The snapshot of the layer, then the layer's disks changed under it.
TEST(OfflineOverTheLayer, KeepsTheOldLayoutAfterTheLayerChanged) {
    Fdisk::Testing::ContentStandIn content;
    DaProcessorTesting::ImageDisk disk;
    disk.script =
        "label-id: 0x1a2b3c4d\n2048,4096,7\n6144,4096,83\n10240,,5\n12288,2048,83\n"
        "16384,2048,6\n";
    disk.bytes = 16ull << 20;
    DaProcessorTesting::ImageComputer computer({disk});
    const std::vector<DaTesting::OracleEntry> before = DaTesting::SfdiskEntries(computer.Image(1));
    auto live = oss::oss_da1_workspace();
    auto offline = oss::oss_offline_workspace(*live);

    // The walk without the extended partition (number skip), as the oracle lists it.
    auto walk = [](oss::computers_workspace& ws, uint32_t skip) {
        std::vector<DaTesting::OracleEntry> out;
        auto d = ws.computers()->current()->disks()->current();
        for (auto it = d->partitions(); it->valid(); it->next()) {
            auto p = it->current();
            if (p->number(0) == skip)
                continue;
            out.push_back({p->number(0), p->start(), p->size(), 0, false});
        }
        return out;
    };
    auto plain = [](std::vector<DaTesting::OracleEntry> v) {
        for (auto& e : v) {
            e.type = 0;
            e.active = false;
        }
        return v;
    };
    // Offline identifiers are the layer's: they match the live partitions one for one.
    auto livePart = live->computers()->current()->disks()->current()->partitions()->current();
    auto offPart = offline->computers()->current()->disks()->current()->partitions()->current();
    EXPECT_TRUE(offPart->identifier()->matches(*livePart->identifier()));
    EXPECT_TRUE(livePart->identifier()->matches(*offPart->identifier()));
    EXPECT_EQ(walk(*offline, 3), plain(before));

    // Partitions deleted and created in the layer: the second primary and the first logical go
    // (the other logical becomes number 5), a primary is made in the freed space.
    (void)da_set_value(da::DAC_SELECT_PARTITION, computer.PartitionId(1, 2));
    (void)da_set_value(da::DAC_DELETE_PARTITION, 0);
    (void)da_set_value(da::DAC_SELECT_PARTITION, computer.PartitionId(1, 5));
    (void)da_set_value(da::DAC_DELETE_PARTITION, 0);
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    const std::vector<DaTesting::OracleEntry> now = walk(*live, 3);
    EXPECT_NE(now, plain(before));
    // The logical that stays is renumbered.
    auto liveDisk = live->computers()->current()->disks()->current();
    ASSERT_NE(liveDisk->partition_by_start(16384), nullptr);
    EXPECT_EQ(liveDisk->partition_by_start(16384)->number(0), 5u);
    EXPECT_EQ(liveDisk->partition_by_start(6144), nullptr);
    EXPECT_EQ(walk(*offline, 3), plain(before));
    auto offDisk = offline->computers()->current()->disks()->current();
    EXPECT_EQ(offDisk->nt_signature(), 0x1a2b3c4du);
    EXPECT_EQ(offDisk->partition_by_start(12288)->number(0), 5u);
    EXPECT_EQ(offDisk->partition_by_start(16384)->number(0), 6u);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(offDisk->io(oss::kIoRead, 0, buffer.data(), 1).GetCode(), oss::kErrorUnsupported);

    // A second snapshot replaces the first.
    auto again = oss::oss_offline_workspace(*live);
    EXPECT_EQ(walk(*again, 3), now);
    oss::oss_reset_offline_snapshot();
}

}  // namespace CORVALEN_UNIT
}  // namespace
