// The emulated computer over sfdisk-made images from an image-file provider: its disks in the
// order their records give, their transfers through the provider, a rewritten and reported disk
// re-read alone, and the provider's outside data taken with care.
#include "disk_admin/computer/emulated_computer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_provider.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/volume/composite_disk.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex_building.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageProvider;
using DaTesting::MakeRecord;

constexpr uint64_t kImageBytes = 16ull << 20;

class EmulatedComputer : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        root = std::make_unique<TestSupport::ScopedRoot>(box.path());
    }

    // An image with one partition at start, described by the record.
    ImageProvider::Disk Image(const std::string& name, uint64_t start,
                              const emulated_disk_record& record) {
        const std::string path = box.MakeImage(name, kImageBytes);
        DaTesting::SfdiskLabel(path, "start=" + std::to_string(start) + ", size=4096, type=83\n");
        return {"/" + name, false, record, 512, false};
    }

    // A computer made directly, so that its options hold from the first discovery on.
    emulated_computer* Make(std::unique_ptr<ImageProvider> provider, uint32_t options) {
        auto* computer = new emulated_computer(std::move(provider));
        computer->set_options(options);
        register_computer(computer);
        computer->mark_disks_changed();
        computer->mark_volumes_changed();
        EXPECT_EQ(update(computer, 0) & kUpdateDisksChanged, kUpdateDisksChanged);
        return computer;
    }

    TestSupport::Sandbox box;
    std::unique_ptr<TestSupport::ScopedRoot> root;
};

TEST_F(EmulatedComputer, DisksInTheOrderOfTheirRecords) {
    struct Case {
        uint32_t options;
        std::vector<uint64_t> starts;  // each disk's partition, in list order
    };
    // Discovered as IDE, SCSI, USB, RAID (partitions at 2048, 4096, 6144, 8192).
    const std::vector<Case> cases = {
        {0, {2048, 4096, 6144, 8192}},
        {0x40, {4096, 2048, 8192, 6144}},
        {0x40 | 0x10, {4096, 2048, 8192, 6144}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto provider = std::make_unique<ImageProvider>();
        const uint32_t buses[] = {3, 1, 7, 8};
        for (uint32_t i = 0; i < 4; ++i) {
            provider->disks.push_back(Image("d" + std::to_string(i) + ".img", 2048 * (i + 1),
                                            MakeRecord(0x80 + i, buses[i], 0, 0, i, "disk")));
        }
        emulated_computer* computer = Make(std::move(provider), c.options);
        std::vector<uint64_t> starts;
        for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
            const std::vector<DaTesting::OracleEntry> entries = DaTesting::TreeEntries(*d);
            ASSERT_EQ(entries.size(), 1U);
            starts.push_back(entries[0].start);
            EXPECT_TRUE(d->present());
            EXPECT_EQ(d->detected_bios_number(), 0x80 + d->disk_number() - 1);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(computer->archive_word(), 1U);
        EXPECT_EQ(scheme_number(computer->letter_scheme()), 7U);
        computer->destroy();
    }
}

TEST_F(EmulatedComputer, ProgramWideComputerAndReportedRewrite) {
    auto provider = std::make_unique<ImageProvider>();
    provider->disks.push_back(Image("a.img", 2048, MakeRecord(0x80, 3, 0, 0, 0, "first")));
    provider->disks.push_back(Image("b.img", 2048, MakeRecord(0x81, 3, 0, 1, 0, "second")));
    ImageProvider* raw = provider.get();
    emulated_computer* computer = da_get_emulated_computer(std::move(provider), 0);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(da_emulated_computer(), computer);
    EXPECT_TRUE(is_emulated_computer(computer));
    EXPECT_EQ(emulated_provider(computer), raw);
    EXPECT_EQ(da_get_emulated_computer(nullptr, 0), computer);
    ASSERT_NE(computer->last_disk(), nullptr);
    EXPECT_STREQ(computer->last_disk()->display_name(), "second");

    stddisk* second = computer->last_disk();
    uint32_t kept = 0;
    for_each_tree_holder(second->current_root(), [&](holder& h) {
        if (!h.is_table())
            kept = h.id();
    });
    DaTesting::SfdiskLabel(box.File("b.img"),
                           "start=2048, size=4096, type=83\n"
                           "start=8192, size=4096, type=7\n");
    computer->mark_disk_changed_and_notify(2);
    EXPECT_EQ(update(computer, 0), kUpdateDisksChanged | kUpdateVolumesChanged);
    EXPECT_EQ(DaTesting::TreeEntries(*second), DaTesting::SfdiskEntries(box.File("b.img")));
    for_each_tree_holder(second->current_root(), [&](holder& h) {
        if (!h.is_table() && h.start() == 2048) {
            EXPECT_EQ(h.id(), kept);
        }
    });
    computer->destroy();
    EXPECT_EQ(da_emulated_computer(), nullptr);
}

// A disk of 4096-byte sectors, labelled by sfdisk on a loop device, beside a 512-byte image.
// A composite disk that still reads through its members as it goes, as one that writes back what
// it holds would.
class ReadingCompositeDisk : public Fdisk::Old::CompositeVolumeFactory::DMStdDisk {
public:
    ReadingCompositeDisk(Fdisk::DM::DeviceMapperPtr mapper, std::string* first_bytes)
        : DMStdDisk(std::move(mapper), 64, 512), first_bytes_(first_bytes) {}
    ~ReadingCompositeDisk() override {
        std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, 4096),
                                                           &std::free);
        if (IoOp(kRead, 0, buffer.get(), 1).IsEmpty())
            *first_bytes_ = std::string(static_cast<char*>(buffer.get()), 6);
    }

private:
    std::string* first_bytes_;
};

// The computer's composite disks go before the disks their mappers point to.
TEST_F(EmulatedComputer, CompositeDisksGoBeforeTheirMembers) {
    auto provider = std::make_unique<ImageProvider>();
    provider->disks.push_back(Image("a.img", 2048, MakeRecord(0x80, 3, 0, 0, 0, "first")));
    {
        std::fstream image(box.File("a.img"), std::ios::in | std::ios::out | std::ios::binary);
        image.seekp(100 * 512);
        image.write("member", 6);
        ASSERT_TRUE(image.good());
    }
    emulated_computer* computer = Make(std::move(provider), 0);
    stddisk* member = computer->first_disk();
    ASSERT_NE(member, nullptr);
    Fdisk::DM::DeviceMapperPtr mapper = Fdisk::DM::CreateDeviceMapper(
        Fdisk::NamedVars::VarContainer(), {{member->serial_id(), member}});
    Fdisk::NamedVars::VarContainer plex;
    ASSERT_TRUE(plex.Set(Fdisk::DM::Keys::PlexTypeName, Fdisk::DM::PlexType::kSimple).IsEmpty());
    const uint32_t id = Fdisk::DM::AddPlex(mapper, plex);
    Fdisk::DM::AddSubDisk(mapper, id, {0, 100, 64, member->serial_id(), true});
    std::string first_bytes;
    computer->spare_disks().push_back(new ReadingCompositeDisk(std::move(mapper), &first_bytes));
    computer->destroy();
    EXPECT_EQ(first_bytes, "member");
}

TEST_F(EmulatedComputer, LargeSectorDisk) {
    const std::string image = box.MakeImage("big.img", kImageBytes);
    const Fdisk::Testing::LoopDevice loop(image);
    CORVALEN_REQUIRE_LOOP(loop);
    DaTesting::SfdiskLabel(loop.Name(),
                           "start=256, size=1024, type=83\n"
                           "start=2048, size=512, type=7\n");
    auto provider = std::make_unique<ImageProvider>();
    provider->disks.push_back(Image("a.img", 2048, MakeRecord(0x80, 1, 0, 0, 0, "small")));
    provider->disks.push_back(
        {loop.Name(), true, MakeRecord(0x81, 1, 0, 0, 1, "large"), 4096, false});
    emulated_computer* computer = Make(std::move(provider), 0x40);
    stddisk* large = computer->last_disk();
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetSectorSize(), 4096U);
    EXPECT_EQ(DaTesting::TreeEntries(*large), DaTesting::SfdiskEntries(loop.Name()));
    EXPECT_EQ(DaTesting::TreeEntries(*computer->first_disk()),
              DaTesting::SfdiskEntries(box.File("a.img")));
    computer->destroy();
}

TEST_F(EmulatedComputer, OutsideDataAndMissingDevices) {
    auto provider = std::make_unique<ImageProvider>();
    // A name that fills its 64 bytes without a zero.
    provider->disks.push_back(
        Image("a.img", 2048, MakeRecord(0x80, 1, 0, 0, 0, std::string(70, 'N'))));
    provider->disks.push_back(Image("b.img", 2048, MakeRecord(0x81, 1, 0, 0, 1, "gone")));
    provider->disks[1].fails = true;
    ImageProvider* raw = provider.get();
    emulated_computer* computer = Make(std::move(provider), 0);
    ASSERT_EQ(computer->first_disk(), computer->last_disk());
    stddisk* disk = computer->first_disk();
    EXPECT_EQ(std::string(disk->display_name()), std::string(64, 'N'));
    // Transfers go to the provider; without a device or a buffer they fail.
    std::vector<uint8_t> sector(512);
    EXPECT_TRUE(disk->device_io(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).IsEmpty());
    EXPECT_EQ(sector[510], 0x55);
    EXPECT_EQ(disk->device_io(Fdisk::SimpleDisk::kRead, 0, nullptr, 1).GetCode(), 0x1003EBU);
    raw->disks[0].fails = true;
    EXPECT_EQ(disk->device_io(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).GetCode(), 0x1003EBU);
    // The disk that did not open is tried again by the next discovery.
    raw->disks[0].fails = false;
    raw->disks[1].fails = false;
    EXPECT_TRUE(computer->discover_disks(0));
    EXPECT_NE(computer->first_disk(), computer->last_disk());
    computer->destroy();
}

// A provider whose second device reports no geometry.
class ZeroGeometryProvider : public ImageProvider {
public:
    [[nodiscard]] std::shared_ptr<Fdisk::SimpleDisk> open_disk(uint32_t number) override {
        if (number == 2)
            return std::make_shared<Fdisk::Testing::SparseDisk>(4096, 512, Fdisk::Geometry{});
        return ImageProvider::open_disk(number);
    }
};

TEST_F(EmulatedComputer, DeviceWithoutGeometryStaysAbsent) {
    auto provider = std::make_unique<ZeroGeometryProvider>();
    provider->disks.push_back(Image("a.img", 2048, MakeRecord(0x80, 1, 0, 0, 0, "a")));
    provider->disks.push_back(Image("b.img", 2048, MakeRecord(0x81, 1, 0, 0, 1, "b")));
    emulated_computer* computer = Make(std::move(provider), 0);
    EXPECT_EQ(computer->first_disk(), computer->last_disk());
    EXPECT_EQ(computer->first_disk()->disk_number(), 1U);
    computer->destroy();
}

}  // namespace CORVALEN_UNIT
}  // namespace
