// The volume rescan on test computers that make handlers: platform mode over the computer's own
// volume list (a partition volume attached to its partition, other volumes as holders of the
// pseudo-disk keeping ids, letters and user data across rescans, vanished and new volumes), the
// letters of the model mode (a Linux partition takes the first free letter), the model mode
// handing the present disks to the disk model, and bind_volume over the bridge.
#include "disk_admin/computer/volume_rescan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/user_holder_data.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/volume/easy_volumes.h"
#include "disk_admin/volume/model_bridge.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/table_trees.h"
#include "disk_admin/walker/tree_list.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/stage.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

struct VolumeSpec {
    uint32_t number = 0;  // the platform's volume number (0: a handler of create_volume_handler)
    uint8_t letter = 0;
    uint8_t guid = 0;  // the id's first byte; 0 for none
    std::vector<holder_extent> extents;
    uint32_t kind = vol_handler::kPlainExtents;
    uint64_t sectors = 0;
};

class TestHandler : public vol_handler {
public:
    explicit TestHandler(const VolumeSpec& spec) : spec_(spec) {
        SetLastSector(spec.sectors != 0 ? spec.sectors - 1 : 0);
    }
    [[nodiscard]] uint32_t disk_number() const override { return spec_.number; }
    [[nodiscard]] uint64_t sector_count() const override { return spec_.sectors; }
    [[nodiscard]] uint8_t letter() const override { return spec_.letter; }
    void set_letter(uint8_t letter) override { spec_.letter = letter; }
    [[nodiscard]] std::unique_ptr<uint8_t[]> get_volume_id() const override {
        if (spec_.guid == 0)
            return nullptr;
        auto id = std::make_unique<uint8_t[]>(16);
        std::memset(id.get(), spec_.guid, 16);
        return id;
    }
    void set_volume_id(const uint8_t* id) override { boundId = id[0]; }
    [[nodiscard]] bool extents(std::unique_ptr<holder_extent[]>* array, uint32_t* count,
                               uint32_t* kind) const override {
        *count = static_cast<uint32_t>(spec_.extents.size());
        *kind = spec_.kind;
        *array = std::make_unique<holder_extent[]>(*count);
        for (uint32_t i = 0; i < *count; ++i)
            (*array)[i] = spec_.extents[i];
        return true;
    }
    [[nodiscard]] bool attach(smart_op_disk* disk, uint64_t first, uint64_t size,
                              uint8_t letter) override {
        attached = {first, size};
        attachedLetter = letter;
        return true;
    }
    std::pair<uint64_t, uint64_t> attached{0, 0};
    uint8_t attachedLetter = 0;
    uint8_t boundId = 0;

private:
    VolumeSpec spec_;
};

class Note : public user_holder_data {
public:
    explicit Note(int value) : value(value) {}
    [[nodiscard]] user_holder_data* clone() const override { return new Note(value); }
    int value;
};

class HandlerComputer : public plain_computer {
public:
    [[nodiscard]] vol_handler* create_volume_handler() override {
        ++created;
        return new TestHandler(VolumeSpec{});
    }
    [[nodiscard]] bool volume_count(uint32_t* count) override {
        *count = static_cast<uint32_t>(volumes.size());
        return listsVolumes;
    }
    [[nodiscard]] vol_handler* volume_handler(uint32_t number) override {
        if (number == 0 || number > volumes.size() || volumes[number - 1].number == 0)
            return nullptr;
        return new TestHandler(volumes[number - 1]);
    }
    [[nodiscard]] uint32_t letter_mask() const override { return mask; }
    void after_letters() override { ++afterLetters; }

    std::vector<VolumeSpec> volumes;  // number i at index i - 1; number 0 there: none
    bool listsVolumes = true;
    uint32_t mask = 0;
    uint32_t created = 0;
    uint32_t afterLetters = 0;
};

class VolumeRescan : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        Fdisk::InstallSchemeDrivers();
        computer = new HandlerComputer;
        pseudo = new disk_easy_vol(computer);
        computer->set_volume_disk(pseudo);
    }
    void TearDown() override { computer->destroy(); }

    // An sfdisk-labelled image as disk number of the computer, its tree read; before the
    // pseudo-disk in the list.
    stddisk* AddDisk(uint32_t number, const std::string& script, uint8_t scheme = 0) {
        const std::string name = "d" + std::to_string(number) + ".img";
        const std::string path = box.MakeImage(name, 16ull << 20);
        DaTesting::SfdiskLabel(path, script);
        std::unique_ptr<DaTesting::ImageDisk> disk = DaTesting::ImageDisk::OpenHost(path);
        EXPECT_TRUE(disk);
        disk->number = number;
        disk->set_present(true);
        computer->unlink_disk(pseudo);
        computer->append_disk(disk.get());
        computer->append_disk(pseudo);
        walk_disk(*disk);
        commit_table(*disk);
        disk->set_scheme_code(scheme);
        return disk.release();
    }

    holder* Partition(stddisk* disk, uint64_t start) {
        for (holder* h : tree_holders(*disk->original_table()))
            if (!h->is_table() && h->start() == start)
                return h;
        return nullptr;
    }

    TestSupport::Sandbox box;
    HandlerComputer* computer = nullptr;
    disk_easy_vol* pseudo = nullptr;
};

TEST_F(VolumeRescan, PlatformVolumesKeepHoldersAcrossRescans) {
    stddisk* plain = AddDisk(1, "start=2048, size=4096, type=7\nstart=8192, size=4096, type=7\n");
    stddisk* gpt = AddDisk(2, "start=1, size=32767, type=ee\n", 0xEE);
    computer->set_option(da_computer_option::kListsVolumes, true);
    computer->mask = 0x3;  // C and D free
    VolumeSpec partition{1, 'E', 0, {{0, 1, 2048, 4096}}, vol_handler::kPlainExtents, 4096};
    VolumeSpec gptVolume{2, 'F', 0xA1, {{0, 2, 2048, 8192}}, vol_handler::kPlainExtents, 8192};
    VolumeSpec protective{3, 0, 0xA2, {{0, 2, 1, 32767}}, vol_handler::kPlainExtents, 32767};
    computer->volumes = {partition, gptVolume, protective};

    EXPECT_TRUE(computer->rescan_volumes());
    EXPECT_EQ(computer->free_letters(), 0x3U);  // no further shift: bit 0 is C
    // The partition volume attaches to the partition at its start, with the handler's letter.
    holder* first = Partition(plain, 2048);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->volume(), nullptr);
    EXPECT_EQ(first->volume()->disk_number(), 1U);
    EXPECT_EQ(first->volume()->first_sector(), 2048U);
    EXPECT_EQ(first->volume()->serial_id(), plain->serial_id());
    EXPECT_EQ(first->assigned_letter(), 'E');
    // The other partition gets a handler of its own.
    ASSERT_NE(Partition(plain, 8192)->volume(), nullptr);
    EXPECT_EQ(Partition(plain, 8192)->volume()->disk_number(), 0U);
    // The GPT volume stands on the pseudo-disk; the protective partition does not.
    ASSERT_EQ(pseudo->holders().count(), 1U);
    holder* shown = pseudo->holders().first();
    EXPECT_TRUE(shown->is_easy_volume());
    EXPECT_EQ(shown->id() % 2, 1U);
    EXPECT_EQ(shown->size(), 8192U);
    EXPECT_EQ(shown->assigned_letter(), 'F');
    EXPECT_EQ(shown->volume_guid()[0], 0xA1);
    const holder_extent* extents = nullptr;
    ASSERT_EQ(shown->extents(&extents), 1U);
    EXPECT_EQ(extents[0].disk_serial, gpt->serial_id());
    EXPECT_EQ(extents[0].disk_number, 0U);
    ASSERT_NE(shown->volume(), nullptr);

    // The user's data and letter stay over the next rescans.
    const uint32_t id = shown->id();
    shown->set_user_data(new Note(7));
    EXPECT_FALSE(computer->rescan_volumes());
    ASSERT_EQ(pseudo->holders().count(), 1U);
    EXPECT_EQ(pseudo->holders().first(), shown);
    EXPECT_EQ(shown->id(), id);
    ASSERT_NE(shown->user_data(), nullptr);
    EXPECT_EQ(static_cast<Note*>(shown->user_data())->value, 7);

    // The platform gives the partition another letter: a change.
    computer->volumes[0].letter = 'G';
    EXPECT_TRUE(computer->rescan_volumes());
    EXPECT_EQ(first->assigned_letter(), 'G');

    // The GPT volume vanishes, a new one appears with a new odd id.
    computer->volumes[1] = {2, 'H', 0xB1, {{0, 2, 16384, 4096}}, vol_handler::kPlainExtents, 4096};
    EXPECT_TRUE(computer->rescan_volumes());
    ASSERT_EQ(pseudo->holders().count(), 1U);
    EXPECT_NE(pseudo->holders().first()->id(), id);
    EXPECT_EQ(pseudo->holders().first()->id() % 2, 1U);
    EXPECT_EQ(pseudo->holders().first()->volume_guid()[0], 0xB1);

    // A volume the platform no longer has leaves its partition holder.
    computer->volumes[0].number = 0;
    EXPECT_TRUE(computer->rescan_volumes());
    ASSERT_NE(first->volume(), nullptr);  // a handler of its own again
    EXPECT_EQ(first->volume()->disk_number(), 0U);

    // Without a volume count nothing changes.
    computer->listsVolumes = false;
    EXPECT_FALSE(computer->rescan_volumes());
}

TEST_F(VolumeRescan, ForeignVolumesAndVolumeSets) {
    stddisk* plain = AddDisk(1, "start=2048, size=4096, type=7\n");
    stddisk* second = AddDisk(2, "start=2048, size=4096, type=7\n");
    computer->set_option(da_computer_option::kListsVolumes, true);
    // A spanned volume over both plain disks: both carry foreign volumes, the set gets a
    // holder on the pseudo-disk from its first disk.
    VolumeSpec spanned{
        1,  'K', 0xC1, {{0, 1, 100000, 100}, {0, 2, 100000, 100}}, vol_handler::kVolumeSetExtents,
        200};
    // A plain volume on no disk of the computer: no home disk, no holder.
    VolumeSpec stray{2, 'L', 0xC2, {{0, 9, 0, 100}}, vol_handler::kPlainExtents, 100};
    // A plain volume not at a partition start of a plain disk: that disk has foreign volumes.
    VolumeSpec offset{3, 'M', 0xC3, {{0, 1, 3000, 100}}, vol_handler::kPlainExtents, 100};
    computer->volumes = {spanned, stray, offset};
    EXPECT_TRUE(computer->rescan_volumes());
    EXPECT_TRUE(plain->foreign_volumes());
    EXPECT_FALSE(second->foreign_volumes());
    ASSERT_EQ(pseudo->holders().count(), 1U);
    EXPECT_EQ(pseudo->holders().first()->volume_guid()[0], 0xC1);
    EXPECT_EQ(pseudo->holders().first()->extents(nullptr), 2U);
}

TEST_F(VolumeRescan, ModelModeLettersAndTheFirstFreeLetter) {
    stddisk* disk = AddDisk(1,
                            "start=2048, size=4096, type=7\n"
                            "start=8192, size=4096, type=83\n"
                            "start=16384, size=4096, type=83\n");
    struct Case {
        uint32_t mask;
        uint8_t linuxLetter;
    };
    // D and E free; only F free; none free.
    const Case cases[] = {{0x6, 'D'}, {0x8, 'F'}, {0x0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        for (holder* h : tree_holders(*disk->original_table())) {
            h->attach_volume(false, nullptr, 0);
            h->set_assigned_letter(0);
        }
        computer->mask = c.mask;
        EXPECT_FALSE(computer->rescan_volumes());
        EXPECT_EQ(computer->options() & 0x22U, 0x22U);
        EXPECT_EQ(computer->free_letters(), c.mask);
        holder* linux1 = Partition(disk, 8192);
        ASSERT_NE(linux1->volume(), nullptr);
        // The test computer's mask does not change when a letter is taken: both ask anew and
        // get the same first free letter.
        EXPECT_EQ(linux1->assigned_letter(), c.linuxLetter);
        EXPECT_EQ(linux1->volume()->letter(), c.linuxLetter);
        // The handler was bound to the partition's range.
        EXPECT_EQ(static_cast<TestHandler*>(linux1->volume())->attached,
                  (std::pair<uint64_t, uint64_t>{8192, 4096}));
        EXPECT_EQ(Partition(disk, 2048)->assigned_letter(), 0);
    }
    EXPECT_EQ(computer->afterLetters, 3U);
}

TEST_F(VolumeRescan, ModelModeHandsThePresentDisksToTheModel) {
    stddisk* first = AddDisk(1, "start=2048, size=4096, type=7\n");
    stddisk* absent = AddDisk(2, "start=2048, size=4096, type=7\n");
    absent->set_present(false);
    // The bridge's stand-in sees every model volume with the pseudo-disk.
    static std::vector<uint32_t> filled;
    filled.clear();
    Fdisk::Old::Bridge bridge;
    bridge.portion_fill_guid = [](Fdisk::Volume& volume, disk_easy_vol& pseudoDisk) {
        filled.push_back(volume.GetId());
        (void)pseudoDisk;
    };
    {
        Platform::ScopedHook<Fdisk::Old::Bridge> scoped(Fdisk::Old::BridgeSlot(), bridge);
        EXPECT_FALSE(computer->rescan_volumes());
    }
    // Without the model's registry the rescan says so and goes on; the computer keeps why.
    EXPECT_TRUE(filled.empty());
    EXPECT_EQ(computer->model_refresh_error().GetCode(), 0x101B5BU);

    (void)Fdisk::Master::Create();
    {
        Platform::ScopedHook<Fdisk::Old::Bridge> scoped(Fdisk::Old::BridgeSlot(), bridge);
        EXPECT_FALSE(computer->rescan_volumes());
    }
    EXPECT_TRUE(computer->model_refresh_error().IsEmpty());
    Fdisk::LocalComputer& model = da_model_computer(*computer);
    const std::vector<Fdisk::Old::OlderDisk*> listed =
        model.GetVars().Get(Fdisk::Keys::OldDiskList);
    EXPECT_EQ(listed, (std::vector<Fdisk::Old::OlderDisk*>{first}));
    // The model found the one partition of the present disk as a volume.
    EXPECT_EQ(filled.size(), model.GetVolumes().size());
    EXPECT_EQ(filled.size(), 1U);
    Fdisk::Master::Destroy();
}

// Each computer refreshes a model computer of its own: an emulated computer's rescan does not
// hand its disks to the model computer of the local one, nor to another computer's; the local
// computer's stays that of the model's real stage, and a computer's own stage goes with it.
TEST_F(VolumeRescan, ComputersDoNotShareTheirModelComputer) {
    stddisk* mine = AddDisk(1, "start=2048, size=4096, type=7\n");
    HandlerComputer* const kept = computer;
    disk_easy_vol* const keptPseudo = pseudo;
    computer = new HandlerComputer;
    pseudo = new disk_easy_vol(computer);
    computer->set_volume_disk(pseudo);
    stddisk* theirs = AddDisk(2, "start=2048, size=4096, type=83\n");
    HandlerComputer* const other = computer;
    computer = kept;
    pseudo = keptPseudo;

    const uint32_t realStage = Fdisk::Master::Create();
    const uint32_t realLocal = Fdisk::GetStage(realStage).CreateLocalComputer();
    Fdisk::Old::Bridge bridge;
    bridge.portion_fill_guid = [](Fdisk::Volume&, disk_easy_vol&) {};
    const Fdisk::Old::Bridge previous = Fdisk::Old::InstallBridge(bridge);
    EXPECT_FALSE(computer->rescan_volumes());
    EXPECT_FALSE(other->rescan_volumes());
    EXPECT_FALSE(computer->rescan_volumes());
    (void)Fdisk::Old::InstallBridge(previous);
    ASSERT_TRUE(computer->model_refresh_error().IsEmpty());
    ASSERT_TRUE(other->model_refresh_error().IsEmpty());

    Fdisk::LocalComputer& model = da_model_computer(*computer);
    Fdisk::LocalComputer& otherModel = da_model_computer(*other);
    EXPECT_NE(&model, &otherModel);
    EXPECT_NE(model.GetId(), realLocal);
    EXPECT_NE(otherModel.GetId(), realLocal);
    EXPECT_EQ(model.GetVars().Get(Fdisk::Keys::OldDiskList),
              (std::vector<Fdisk::Old::OlderDisk*>{mine}));
    EXPECT_EQ(otherModel.GetVars().Get(Fdisk::Keys::OldDiskList),
              (std::vector<Fdisk::Old::OlderDisk*>{theirs}));
    auto& real = Fdisk::GetStage(realStage).GetComputer(realLocal);
    EXPECT_FALSE(real.GetVars().Has(Fdisk::Keys::OldDiskList));
    EXPECT_TRUE(real.GetDisks().empty());
    // Each model found its own disk's partition, and only that.
    EXPECT_EQ(model.GetVolumes().size(), 1U);
    EXPECT_EQ(otherModel.GetVolumes().size(), 1U);

    // The other computer's stage goes with it; the first computer's model stays.
    const uint32_t otherStage = other->model_computer_ids().stage;
    ASSERT_NE(otherStage, 0U);
    EXPECT_NE(otherStage, realStage);
    other->destroy();
    EXPECT_THROW((void)Fdisk::Master::Instance()->Get(otherStage), Fdisk::Error);
    EXPECT_EQ(&da_model_computer(*computer), &model);
    Fdisk::Master::Destroy();
}

TEST(EasyVolumes, PseudoDiskAndHolders) {
    auto* computer = new plain_computer;
    auto* pseudo = new disk_easy_vol(computer);
    EXPECT_EQ(computer->last_disk(), pseudo);
    EXPECT_TRUE(pseudo->is_virtual());
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(pseudo->IoOp(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).GetCode(), 0x1003E9U);
    EXPECT_FALSE(pseudo->IoOp(Fdisk::SimpleDisk::kRereadPartitionTable, 0, nullptr, 0));

    auto* handler = new TestHandler({0, 'J', 0x11, {}, 0, 100});
    auto extents = std::make_unique<holder_extent[]>(1);
    extents[0] = {5, 0, 10, 100};
    auto* h = new holder_easy_vol(pseudo, 1, std::move(extents), handler);
    pseudo->holders().append(h);
    EXPECT_EQ(h->size(), 100U);
    EXPECT_EQ(h->type(), 0U);
    EXPECT_FALSE(h->is_used());
    EXPECT_EQ(h->assigned_letter(), 'J');
    h->set_user_data(new Note(1));
    ASSERT_NE(h->saved_user_data(), nullptr);

    // Commit keeps the state; a later change is reverted from the snapshot.
    const uint32_t id = h->id();
    pseudo->commit_pending_state();
    ASSERT_EQ(pseudo->holder_snapshot().count(), 1U);
    EXPECT_EQ(handler->refcount(), 2U);
    h->set_assigned_letter('Q');
    h->set_user_data(new Note(2));
    pseudo->revert_pending_state();
    holder* back = pseudo->holders().first();
    EXPECT_EQ(back->id(), id);
    EXPECT_EQ(back->assigned_letter(), 'J');
    EXPECT_EQ(static_cast<Note*>(back->user_data())->value, 1);
    const holder_extent wanted{5, 0, 10, 100};
    EXPECT_EQ(find_volume_holder(pseudo->holders(), back->volume_guid(), 1, &wanted), back);
    EXPECT_EQ(find_volume_holder(pseudo->holders(), nullptr, 1, &wanted), back);
    const holder_extent other{5, 0, 11, 100};
    EXPECT_EQ(find_volume_holder(pseudo->holders(), nullptr, 1, &other), nullptr);
    // change_letter is kept for reverting.
    back->change_letter('R');
    back->sync_state(true);
    EXPECT_EQ(back->assigned_letter(), 'R');
    computer->destroy();
}

TEST(EasyVolumes, FirstFreeLetter) {
    EXPECT_EQ(first_free_letter(0), 0);
    EXPECT_EQ(first_free_letter(1), 'C');
    EXPECT_EQ(first_free_letter(0x6), 'D');
    EXPECT_EQ(first_free_letter(1u << 23), 'Z');
    EXPECT_EQ(first_free_letter(1u << 24), 0);  // past Z
}

TEST(BindVolume, ThroughTheBridge) {
    struct Object : Fdisk::IdObject {};
    static std::vector<uint64_t> made;
    made.clear();
    Fdisk::Old::Bridge bridge;
    bridge.disk_object_of = [](const holder&) -> std::shared_ptr<Fdisk::IdObject> {
        return std::make_shared<Object>();
    };
    bridge.make_location = [](const std::shared_ptr<Fdisk::IdObject>&, uint64_t first,
                              uint64_t count,
                              uint32_t sectorSize) -> std::shared_ptr<Fdisk::IdObject> {
        made = {first, count, sectorSize};
        return std::make_shared<Object>();
    };
    partition_holder h(nullptr, 2048, 4096, 0, nullptr, 219);
    TestHandler handler({});
    da_model_volume volume{2048, 4096, {}};
    volume.volume_id[0] = 0x5A;
    // Without a bridge nothing is bound.
    EXPECT_FALSE(handler.bind_volume(h, 0, volume));
    {
        Platform::ScopedHook<Fdisk::Old::Bridge> scoped(Fdisk::Old::BridgeSlot(), bridge);
        EXPECT_TRUE(handler.bind_volume(h, 0, volume));
    }
    EXPECT_EQ(made, (std::vector<uint64_t>{2048, 4096, 512}));
    EXPECT_NE(h.model_location(), nullptr);
    EXPECT_EQ(handler.boundId, 0x5A);
    EXPECT_EQ(handler.attached, (std::pair<uint64_t, uint64_t>{2048, 4096}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
