// The bridge from this layer to the disk model, end to end: loop devices under a sandbox root,
// found by the device table and opened as local disks, handed to the model by the volume rescan;
// one model volume per partition with the starts, lengths and types of sfdisk and sgdisk, the
// file systems read through the volumes and the easy volumes passing e2fsck and fsck.fat, GPT
// easy volumes with sgdisk's unique GUIDs kept across rescans with their letters and user data,
// a partition past sector 2^32 of a sparse disk over 2 TiB, composite disks outliving no handler,
// one volume's failure leaving the others their easy volumes, and dynamic volumes, healthy and
// degraded, as easy volumes that read what the model's volume devices read.
//
// The computer is the real local computer (its disks from the device table, its change listener
// running); its volume mounter is a test one whose handlers record their binding and pass their
// I/O to their range of the disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "disk_admin/computer/change_listener.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/computer/volume_mounter_hook.h"
#include "disk_admin/computer/volume_rescan.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/disk/da_lock.h"
#include "disk_admin/holder/user_holder_data.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/testing/range_mounter.h"
#include "disk_admin/volume/composite_disk.h"
#include "disk_admin/volume/easy_volumes.h"
#include "disk_admin/volume/model_bridge.h"
#include "disk_admin/volume/vol_handler.h"
#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/ldm/testing/every_layout.h"
#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/old_fdisk/composite_volumes.h"
#include "fdisk/ver2/old_fdisk/easy_volume_records.h"
#include "fdisk/ver2/old_fdisk/easy_volumes.h"
#include "fdisk/ver2/portion.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

// The local computer of the model's real stage.
Fdisk::LocalComputer& RealStageModel() {
    Fdisk::Stage& stage = Fdisk::GetStage(Fdisk::Master::Instance()->GetRealStageId());
    return dynamic_cast<Fdisk::LocalComputer&>(stage.GetComputer(stage.GetLocalComputerId()));
}

using DaTesting::RangeHandler;
using DaTesting::RangeMounter;
using TestSupport::Sandbox;
using TestSupport::ScopedRoot;
using TestSupport::Shell;

std::string Sh(const std::string& command) {
    return TestSupport::ShellChecked(TestSupport::ToolCommand(command));
}

// Waits until the change listener has applied nothing new for 200 ms.
void Settle() {
    (void)DaTesting::Settled();
}

class Note : public user_holder_data {
public:
    explicit Note(int value) : value(value) {}
    [[nodiscard]] user_holder_data* clone() const override { return new Note(value); }
    int value;
};

struct Partition {
    uint64_t start = 0;
    uint64_t size = 0;
    std::string type;  // MBR type byte as two hex digits, or the GPT type GUID
    std::string guid;  // GPT unique GUID
    bool operator<(const Partition& o) const { return start < o.start; }
};

class BridgeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"losetup", "sfdisk", "sgdisk", "mkfs.ext2", "mkfs.fat", "e2fsck",
                                 "fsck.fat", "blockdev"})
            CORVALEN_REQUIRE_TOOL(tool);
        if (::geteuid() != 0) {
            if (TestSupport::InCi())
                FAIL() << "loop devices need root";
            GTEST_SKIP() << "loop devices need root";
        }
        root_ = std::make_unique<ScopedRoot>(box.path());
        saved_ = device_scan_settings();
        environment_ = std::make_unique<device_environment>();
        previousEnvironment_ = device_environment::replace_instance(environment_.get());
        Fdisk::InstallSchemeDrivers();
        stageId = Fdisk::Master::Create();
        (void)Fdisk::GetStage(stageId).CreateLocalComputer();
        mounter = std::make_unique<RangeMounter>();
    }
    void TearDown() override {
        if (root_) {
            Settle();
            if (da_computer* local = da_local_computer())
                local->destroy();
            device_environment::replace_instance(previousEnvironment_);
            device_scan_settings() = saved_;
        }
        log.reset();
        mounter.reset();
        if (stageId != 0)
            Fdisk::Master::Destroy();
        loops.clear();
        root_.reset();
    }

    // An image labelled by the commands (IMG for its path) on a loop device.
    void Image(const std::string& name, uint64_t bytes, const std::vector<std::string>& commands) {
        const std::string path = box.MakeImage(name, bytes);
        for (std::string command : commands) {
            for (size_t at; (at = command.find("IMG")) != std::string::npos;)
                command.replace(at, 3, path);
            Sh(command);
        }
        paths.push_back(path);
        loops.push_back(std::make_unique<DaTesting::LoopDevice>(box, name, bytes, 512));
    }
    // The local computer finds the loop devices and rescans its volumes (the log records from
    // then on).
    void Discover() {
        std::string partitions = DaTesting::kPartitionsHeader;
        for (const auto& loop : loops)
            partitions += DaTesting::ShowLoop(box, *loop);
        box.WriteFile("proc/partitions", partitions);
        log = std::make_unique<Fdisk::Testing::TraceLog>(1);
        computer = da_get_local_computer(kDiscoverVolumeDisk);
        ASSERT_NE(computer, nullptr);
        Settle();
        pseudo = computer->volume_disk();
        ASSERT_NE(pseudo, nullptr);
        for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
            for (size_t i = 0; i < loops.size(); ++i) {
                if (d->info_text() != nullptr && loops[i]->node() == d->info_text())
                    byImage[paths[i]] = d;
            }
        }
        ASSERT_EQ(byImage.size(), loops.size());
    }
    // A rescan under the DA lock, as the change listener applies its messages.
    void Rescan() {
        {
            const da_lock_scope lock;
            (void)computer->rescan_volumes();
        }
        Settle();
    }
    std::vector<std::string> BridgeLines(const Fdisk::Testing::TraceLog& log) {
        std::vector<std::string> lines;
        for (const std::u16string& text : log.Texts(16))
            lines.emplace_back(text.begin(), text.end());
        return lines;
    }
    // The local computer's own model computer: that of the model's real stage.
    Fdisk::LocalComputer& Model() {
        Fdisk::LocalComputer& model = da_model_computer(*dynamic_cast<plain_computer*>(computer));
        EXPECT_EQ(&model, &RealStageModel());
        return model;
    }
    // The model's volume over the partition starting at the sector of the disk.
    Fdisk::Volume* VolumeAt(stddisk* disk, uint64_t start) {
        for (const auto& [id, volume] : Model().GetVolumes()) {
            Fdisk::PSPortion& portion = Fdisk::GetPortion(
                stageId, Model().GetId(),
                static_cast<uint32_t>(volume->GetVars().Get(Fdisk::Keys::PortionID)));
            auto& location = portion.GetLocation();
            if (auto* m = dynamic_cast<Fdisk::MbrLocation*>(&location);
                m != nullptr && m->GetDiskId() == disk->serial_id() && m->GetStart() == start)
                return volume.get();
            if (auto* g = dynamic_cast<Fdisk::GptLocation*>(&location);
                g != nullptr && g->GetDiskId() == disk->serial_id() && g->GetStart() == start)
                return volume.get();
        }
        return nullptr;
    }
    // Copies count sectors of the device into a file of the sandbox.
    std::string Copy(Fdisk::SimpleDisk& device, uint64_t count, const std::string& name) {
        constexpr uint64_t kChunk = 2048;
        std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, kChunk * 512),
                                                           &std::free);
        std::string bytes;
        for (uint64_t at = 0; at < count; at += kChunk) {
            const uint64_t n = std::min(kChunk, count - at);
            const Fdisk::Error error = device.IoOp(Fdisk::SimpleDisk::kRead, at, buffer.get(), n);
            EXPECT_TRUE(error.IsEmpty()) << name << " at " << at;
            if (!error.IsEmpty())
                break;
            bytes.append(static_cast<const char*>(buffer.get()), n * 512);
        }
        const std::string path = box.File(name);
        TestSupport::WriteFile(path, bytes);
        return path;
    }
    holder* EasyVolume(const std::string& guid) {
        std::string text = guid;
        std::erase(text, '-');
        uint8_t id[16];
        for (int i = 0; i < 16; ++i)
            id[i] = static_cast<uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
        for (holder* h = pseudo->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->volume_guid() != nullptr && std::memcmp(h->volume_guid(), id, 16) == 0)
                return h;
        }
        return nullptr;
    }

    Sandbox box;
    std::unique_ptr<ScopedRoot> root_;
    scan_settings saved_;
    std::unique_ptr<device_environment> environment_;
    device_environment* previousEnvironment_ = nullptr;
    std::unique_ptr<RangeMounter> mounter;
    std::unique_ptr<Fdisk::Testing::TraceLog> log;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<DaTesting::LoopDevice>> loops;
    std::map<std::string, stddisk*> byImage;
    uint32_t stageId = 0;
    da_computer* computer = nullptr;
    stddisk* pseudo = nullptr;
};

std::vector<Partition> SfdiskPartitions(const std::string& path) {
    const std::string json = Sh("sfdisk --json " + path);
    std::vector<Partition> parts;
    const std::regex entry(
        "\"start\":\\s*([0-9]+),\\s*\"size\":\\s*([0-9]+),\\s*\"type\":\\s*\"([0-9a-f]+)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), entry);
         it != std::sregex_iterator(); ++it) {
        Partition p;
        p.start = std::stoull((*it)[1]);
        p.size = std::stoull((*it)[2]);
        p.type = (*it)[3];
        if (p.type.size() == 1)
            p.type = "0" + p.type;
        parts.push_back(p);
    }
    return parts;
}

Partition SgdiskPartition(const std::string& path, int number) {
    const std::string out = Sh("sgdisk -i " + std::to_string(number) + " " + path);
    Partition p;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(out, m, std::regex("Partition GUID code: ([0-9A-F-]+)")));
    p.type = m[1];
    EXPECT_TRUE(std::regex_search(out, m, std::regex("Partition unique GUID: ([0-9A-F-]+)")));
    p.guid = m[1];
    EXPECT_TRUE(std::regex_search(out, m, std::regex("First sector: ([0-9]+)")));
    p.start = std::stoull(m[1]);
    EXPECT_TRUE(std::regex_search(out, m, std::regex("Partition size: ([0-9]+) sectors")));
    p.size = std::stoull(m[1]);
    return p;
}

TEST_F(BridgeEndToEnd, MbrAndGptImagesBecomeVolumesAndEasyVolumes) {
    Image(
        "mbr.img", 64 << 20,
        {"sh -c \"printf '2048,20480,83\\n22528,,5\\n24576,20480,c\\n' | sfdisk -q IMG\"",
         "mkfs.ext2 -q -F -E offset=1048576 IMG 10240", "mkfs.fat -F 16 --offset 24576 IMG 10240"});
    Image("gpt.img", 96 << 20,
          {"sgdisk -n 1:2048:+16M -t 1:ef00 -n 2:0:+16M -t 2:0c01 -n 3:0:+24M -t 3:0700 IMG"});
    const Partition efi = SgdiskPartition(paths[1], 1);
    const Partition reserved = SgdiskPartition(paths[1], 2);
    const Partition data = SgdiskPartition(paths[1], 3);
    Sh("mkfs.fat -F 16 --offset " + std::to_string(efi.start) + " " + paths[1] + " " +
       std::to_string(efi.size / 2));
    Sh("mkfs.ext2 -q -F -E offset=" + std::to_string(data.start * 512) + " " + paths[1] + " " +
       std::to_string(data.size / 2));
    Discover();
    stddisk* mbr = byImage[paths[0]];
    stddisk* gpt = byImage[paths[1]];

    // One volume per partition (the extended container is none), as sfdisk and sgdisk see them.
    std::set<std::string> expected;
    for (const Partition& p : SfdiskPartitions(paths[0])) {
        if (p.type == "05")
            continue;
        char line[128];
        std::snprintf(line, sizeof line, "Gen MbrVol[%u, %llu, %llu, 0x%s]", mbr->serial_id(),
                      static_cast<unsigned long long>(p.start),
                      static_cast<unsigned long long>(p.size), p.type.c_str());
        std::string text = line;
        for (size_t i = text.size() - 3; i < text.size() - 1; ++i)
            text[i] = static_cast<char>(std::toupper(text[i]));
        expected.insert(text);
    }
    for (const Partition& p : {efi, reserved, data}) {
        expected.insert("Gen GptVol[" + std::to_string(gpt->serial_id()) + ", " +
                        std::to_string(p.start) + ", " + std::to_string(p.size) + ", " + p.type +
                        "]");
    }
    std::set<std::string> generated;
    for (const std::string& line : BridgeLines(*log)) {
        if (line.rfind("Gen ", 0) == 0)
            generated.insert(line);
    }
    EXPECT_EQ(generated, expected);
    EXPECT_EQ(Model().GetVolumes().size(), 5u);

    // The file systems read through the volumes.
    struct Check {
        stddisk* disk;
        uint64_t start;
        uint64_t size;
        const char* fsck;
    };
    for (const Check& c :
         {Check{mbr, 2048, 20480, "e2fsck -fn"}, Check{mbr, 24576, 20480, "fsck.fat -n"},
          Check{gpt, efi.start, efi.size, "fsck.fat -n"},
          Check{gpt, data.start, data.size, "e2fsck -fn"}}) {
        SCOPED_TRACE(c.start);
        Fdisk::Volume* volume = VolumeAt(c.disk, c.start);
        ASSERT_NE(volume, nullptr);
        Fdisk::SimpleDisk* device = volume->GetSimpleDisk();
        EXPECT_EQ(device->GetLastSector(), c.size - 1);
        EXPECT_EQ(device->GetSectorSize(), 512u);
        Sh(std::string(c.fsck) + " " + Copy(*device, c.size, "volume.bin"));
    }

    // Two easy volumes, none for the reserved partition, ids in sgdisk's text order.
    ASSERT_EQ(pseudo->holders().count(), 2u);
    EXPECT_EQ(EasyVolume(reserved.guid), nullptr);
    for (const Partition& p : {efi, data}) {
        holder* h = EasyVolume(p.guid);
        ASSERT_NE(h, nullptr) << p.guid;
        const holder_extent* extents = nullptr;
        ASSERT_EQ(h->extents(&extents), 1u);
        EXPECT_EQ(extents[0].disk_serial, gpt->serial_id());
        EXPECT_EQ(extents[0].first, p.start);
        EXPECT_EQ(extents[0].count, p.size);
        ASSERT_NE(h->volume(), nullptr);
        EXPECT_EQ(h->size(), p.size);
        Sh(std::string(p.start == efi.start ? "fsck.fat -n " : "e2fsck -fn ") +
           Copy(*h->volume(), p.size, "easy.bin"));
    }

    // A rescan of unchanged disks keeps the holders, their letters and user data; the volumes
    // get new handlers.
    holder* kept = EasyVolume(data.guid);
    const uint32_t id = kept->id();
    const uint8_t letter = kept->assigned_letter();
    EXPECT_GE(letter, 'G');
    kept->set_user_data(new Note(5));
    vol_handler* before = kept->volume();
    // The snapshot of the last rescan survived the update's free-space snapshots.
    EXPECT_EQ(pseudo->holder_snapshot().count(), 2u);
    log.reset();  // before the next one: it gives the trace threshold back
    log = std::make_unique<Fdisk::Testing::TraceLog>(1);
    Rescan();
    holder* after = EasyVolume(data.guid);
    ASSERT_EQ(after, kept);
    EXPECT_EQ(after->id(), id);
    EXPECT_EQ(after->assigned_letter(), letter);
    ASSERT_NE(after->user_data(), nullptr);
    EXPECT_EQ(static_cast<Note*>(after->user_data())->value, 5);
    ASSERT_NE(after->volume(), nullptr);
    EXPECT_NE(after->volume(), before);
    EXPECT_EQ(after->volume()->letter(), letter);
    EXPECT_EQ(pseudo->holders().count(), 2u);
    const std::vector<std::string> lines = BridgeLines(*log);

    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("Add easy_volume ", 0) == 0; }),
        0);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Reassign VolHandler for easy_volume " + std::to_string(id)),
              lines.end());
}

// A partition past sector 2^32 of a sparse disk over 2 TiB reads through its volume and its easy
// volume as dd reads it.
TEST_F(BridgeEndToEnd, GptPartitionPastSector2To32OfAHugeSparseDisk) {
    const uint64_t start = (uint64_t{1} << 32) + 4096;
    Image("huge.img", uint64_t{3} << 40,
          {"sgdisk -n 1:2048:+8M -t 1:0700 -n 2:" + std::to_string(start) + ":+64M -t 2:0700 IMG",
           "sh -c \"head -c 8192 /dev/urandom | dd of=IMG bs=512 seek=" +
               std::to_string(start + 5) + " conv=notrunc status=none\""});
    const Partition far = SgdiskPartition(paths[0], 2);
    ASSERT_EQ(far.start, start);
    Discover();
    stddisk* disk = byImage[paths[0]];
    const std::string wanted = box.File("wanted.bin");
    Sh("dd if=" + paths[0] + " of=" + wanted + " bs=512 skip=" + std::to_string(start + 5) +
       " count=16 status=none");
    Fdisk::Volume* volume = VolumeAt(disk, start);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetSimpleDisk()->GetLastSector(), far.size - 1);
    auto read16 = [&](Fdisk::SimpleDisk& device, const std::string& name) {
        std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, 16 * 512),
                                                           &std::free);
        EXPECT_TRUE(device.IoOp(Fdisk::SimpleDisk::kRead, 5, buffer.get(), 16).IsEmpty());
        const std::string path = box.File(name);
        TestSupport::WriteFile(path, std::string(static_cast<char*>(buffer.get()), 16 * 512));
        return path;
    };
    Sh("cmp " + wanted + " " + read16(*volume->GetSimpleDisk(), "through-volume.bin"));
    holder* easy = EasyVolume(far.guid);
    ASSERT_NE(easy, nullptr);
    const holder_extent* extents = nullptr;
    ASSERT_EQ(easy->extents(&extents), 1u);
    EXPECT_EQ(extents[0].first, start);  // 64 bits, not cut
    ASSERT_NE(easy->volume(), nullptr);
    EXPECT_EQ(easy->volume()->first_sector(), start);
    Sh("cmp " + wanted + " " + read16(*easy->volume(), "through-easy-volume.bin"));
}

// A handler bound to a composite disk is detached before the next rescan deletes the composite
// disk: kept alive by someone else, it then refuses I/O instead of reaching a deleted disk.
TEST_F(BridgeEndToEnd, CompositeDisksGoOnlyAfterTheirHandlersAreDetached) {
    Image("a.img", 16 << 20, {});
    Image("b.img", 16 << 20, {});
    Sh("sh -c \"printf 'composite piece two' | dd of=" + paths[1] +
       " bs=512 seek=100 conv=notrunc status=none\"");
    Discover();
    stddisk* a = byImage[paths[0]];
    stddisk* b = byImage[paths[1]];
    // A spanned volume of 64 sectors on a and 64 on b.
    Fdisk::Old::CompositeVolumeTable table(1, 2);
    table.SetHeader(128, 1, Common::Guid{{7}});
    table.PutPlex(32, {1, 0, 2, 1, 0});
    table.PutMember(Fdisk::Old::CompositeVolumeTable::MemberOffset(32, 0),
                    {0, a->serial_id(), 0, 36, 64, 1});
    table.PutMember(Fdisk::Old::CompositeVolumeTable::MemberOffset(32, 1),
                    {0, b->serial_id(), 0, 100, 64, 1});
    auto* handler = static_cast<RangeHandler*>(computer->create_volume_handler());
    ASSERT_TRUE(handler->bind_composite_volume(*computer, nullptr, table));
    ASSERT_EQ(computer->spare_disks().size(), 1u);
    EXPECT_EQ(handler->bound(), computer->spare_disks().front());
    EXPECT_EQ(handler->bound_size(), 128u);
    EXPECT_EQ(handler->get_volume_id()[0], 7);
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, 4096), &std::free);
    ASSERT_TRUE(handler->IoOp(Fdisk::SimpleDisk::kRead, 64, buffer.get(), 1).IsEmpty());
    EXPECT_EQ(std::string(static_cast<char*>(buffer.get()), 19), "composite piece two");

    handler->add_ref();  // someone else's reference
    pseudo->holders().append(new holder_easy_vol(pseudo, 0, nullptr, handler));
    Rescan();
    EXPECT_TRUE(computer->spare_disks().empty());
    EXPECT_GE(handler->detached, 1);
    EXPECT_EQ(handler->bound(), nullptr);
    EXPECT_FALSE(handler->IoOp(Fdisk::SimpleDisk::kRead, 64, buffer.get(), 1).IsEmpty());
    handler->release();
}

// One volume whose easy-volume step fails is logged; the volumes after it still get theirs.
TEST_F(BridgeEndToEnd, AFailingVolumeLeavesTheOthersTheirEasyVolumes) {
    Image("gpt.img", 32 << 20,
          {"sgdisk -n 1:2048:+4M -t 1:0700 -n 2:0:+4M -t 2:0700 -n 3:0:+4M -t 3:0700 IMG"});
    // The volume of the lowest id fails in every rescan.
    Fdisk::Old::Bridge bridge;
    bridge.portion_fill_guid = [](Fdisk::Volume& volume, disk_easy_vol& disk) {
        if (volume.GetId() == RealStageModel().GetVolumes().begin()->first)
            throw Fdisk::Error(0x5445535400000001ull, 0x101B5E);
        Fdisk::Old::FillVolumeGuid(volume, disk);
    };
    {
        Platform::ScopedHook<Fdisk::Old::Bridge> scoped(Fdisk::Old::BridgeSlot(), bridge);
        Discover();
    }
    EXPECT_EQ(pseudo->holders().count(), 2u);
    const std::vector<std::string> lines = BridgeLines(*log);

    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.rfind("Error 0x00101B5E on easy volume of volume ", 0) ==
                                       0;
                            }),
              1);
}

// The dynamic volumes of a group over four loop devices (three MBR disks, one GPT disk; a volume
// of every layout). Each healthy volume becomes an easy volume; one of several pieces is bound to
// a composite disk built from its composite table, and reads through it equal the model volume
// device's. With one member gone, the mirror and the RAID-5 volume, which lost only their
// redundancy, still read whole through their easy volumes; the striped volume, which lost data,
// gets none.
TEST_F(BridgeEndToEnd, DynamicVolumesBecomeEasyVolumesHealthyAndDegraded) {
    constexpr uint64_t kBytes = Fdisk::Ldm::Testing::kEveryLayoutSectors * 512;
    const std::vector<std::string> names = {"ldm1.img", "ldm2.img", "ldm3.img", "ldm4.img"};
    for (const std::string& name : names)
        paths.push_back(box.MakeImage(name, kBytes));
    Fdisk::Ldm::Testing::DynamicDiskSet set;
    Fdisk::Ldm::Testing::MakeEveryLayout(set, paths);
    for (const std::string& name : names)
        loops.push_back(std::make_unique<DaTesting::LoopDevice>(box, name, kBytes, 512));
    Discover();

    using Key = std::pair<Fdisk::LdmVolType, uint64_t>;  // layout and size tell them apart
    struct Volume {
        const char* name;
        Key key;
        bool degraded;  // keeps its data once the third member is gone
    };
    const Volume volumes[] = {
        {"Volume1", {Fdisk::LdmVolType::kSimpleRestricted, 4096}, true},
        {"Volume2", {Fdisk::LdmVolType::kSpanned, 4096}, true},
        {"Stripe1", {Fdisk::LdmVolType::kStriped, 8192}, false},
        {"Volume3", {Fdisk::LdmVolType::kMirrored, 2048}, true},
        {"Raid1", {Fdisk::LdmVolType::kRaid5, 4096}, true},
        {"Volume4", {Fdisk::LdmVolType::kSimpleRestricted, 1024}, true},
    };
    // The model's dynamic volumes: device and easy-volume id.
    const auto model = [&] {
        std::map<Key, std::pair<Fdisk::SimpleDisk*, std::vector<uint8_t>>> found;
        for (const auto& [id, volume] : Model().GetVolumes()) {
            Fdisk::PSPortion& portion = Fdisk::GetPortion(
                stageId, Model().GetId(),
                static_cast<uint32_t>(volume->GetVars().Get(Fdisk::Keys::PortionID)));
            auto* l = dynamic_cast<Fdisk::LdmLocation*>(&portion.GetLocation());
            if (l == nullptr || portion.IsEmpty())
                continue;
            const Common::Guid guid = Fdisk::Old::GuidToBigEndian(l->GetVolumeGuid());
            found[{l->GetLayout(), l->GetSize()}] = {
                volume->GetSimpleDisk(), std::vector<uint8_t>(guid.bytes, guid.bytes + 16)};
        }
        return found;
    };
    const auto easy = [&](const std::vector<uint8_t>& id) {
        std::vector<holder*> found;
        for (holder* h = pseudo->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->volume_guid() != nullptr && std::memcmp(h->volume_guid(), id.data(), 16) == 0)
                found.push_back(h);
        }
        return found;
    };
    const auto read = [](Fdisk::SimpleDisk& device, uint64_t sectors) {
        std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(4096, sectors * 512),
                                                           &std::free);
        std::string bytes;
        if (device.IoOp(Fdisk::SimpleDisk::kRead, 0, buffer.get(), sectors).IsEmpty())
            bytes.assign(static_cast<const char*>(buffer.get()), sectors * 512);
        return bytes;
    };

    // A pattern of its own through each model volume device, then the easy volumes read it back.
    std::map<Key, std::string> written;
    {
        const auto found = model();
        ASSERT_EQ(found.size(), std::size(volumes));
        EXPECT_EQ(pseudo->holders().count(), std::size(volumes));
        for (const Volume& v : volumes) {
            SCOPED_TRACE(v.name);
            ASSERT_EQ(found.count(v.key), 1u);
            Fdisk::SimpleDisk& device = *found.at(v.key).first;
            ASSERT_EQ(device.GetLastSector() + 1, v.key.second);
            std::string bytes(v.key.second * 512, '\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i / 512 * 7 + i + v.key.second) & 0xFF);
            std::memcpy(bytes.data(), v.name, std::strlen(v.name));
            std::unique_ptr<void, decltype(&std::free)> buffer(
                std::aligned_alloc(4096, bytes.size()), &std::free);
            std::memcpy(buffer.get(), bytes.data(), bytes.size());
            ASSERT_TRUE(
                device.IoOp(Fdisk::SimpleDisk::kWrite, 0, buffer.get(), v.key.second).IsEmpty());
            written[v.key] = bytes;
            const std::vector<holder*> holders = easy(found.at(v.key).second);
            ASSERT_EQ(holders.size(), 1u);
            holder* h = holders.front();
            const holder_extent* extents = nullptr;
            const uint32_t pieces = h->extents(&extents);
            ASSERT_NE(h->volume(), nullptr);
            EXPECT_EQ(h->size(), v.key.second);
            // Several pieces: bound to a composite disk of the computer.
            auto* handler = static_cast<RangeHandler*>(h->volume());
            const auto& spares = computer->spare_disks();
            const bool composite =
                std::find(spares.begin(), spares.end(), handler->bound()) != spares.end();
            EXPECT_EQ(composite, pieces > 1) << pieces;
            EXPECT_TRUE(read(*h->volume(), v.key.second) == bytes);
            EXPECT_TRUE(read(device, v.key.second) == bytes);
        }
    }

    // The third member's MBR is wiped (through its loop device): the member is missing.
    Sh("dd if=/dev/zero of=" + loops[2]->device() +
       " bs=512 count=1 conv=notrunc,fsync oflag=direct status=none");
    Rescan();
    const auto found = model();
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.name);
        ASSERT_EQ(found.count(v.key), 1u);
        const std::vector<holder*> holders = easy(found.at(v.key).second);
        if (!v.degraded) {
            EXPECT_TRUE(holders.empty());
            continue;
        }
        ASSERT_EQ(holders.size(), 1u);
        ASSERT_NE(holders.front()->volume(), nullptr);
        EXPECT_TRUE(read(*holders.front()->volume(), v.key.second) == written.at(v.key));
        EXPECT_TRUE(read(*found.at(v.key).first, v.key.second) == written.at(v.key));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
