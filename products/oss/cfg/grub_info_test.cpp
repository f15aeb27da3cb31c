// The GRUB fix-up on disks kept in memory: what is recorded from sector 0, the stage-2 file and
// the embedded stage 1.5, and what the repair writes after the partition moved, or refuses to
// write on a disk that is no longer GRUB's.
#include "products/oss/cfg/grub_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/testing/memory_disk.h"
#include "products/oss/testing/fake_workspace.h"
#include "products/oss/testing/memory_dir.h"
#include "products/oss/testing/trace_lines.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::computer_record;
using oss_testing::disk_record;
using oss_testing::part_record;

constexpr uint64_t kDiskSectors = 12288;
constexpr uint64_t kStart = 2048;       // the partition's first sector when recorded
constexpr uint64_t kMovedStart = 6144;  // and after the move
constexpr uint64_t kPartSectors = 4000;
constexpr uint64_t kStage2At = 100;  // the stage-2 file's first sector, inside the partition
constexpr uint32_t kStage2Sectors = 40;
constexpr uint64_t kSecondRun = 24;  // the file sector the list at 0x1F0 names

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One disk with GRUB's stage 1 in sector 0 and stage 2 as a file of its ext2 partition, laid
// out as grub's install leaves it: sector 0 names the file's first sector, whose block list
// names its second sector (0x1F8) and the first sector of the file's second run (0x1F0).
struct GrubDisk {
    explicit GrubDisk(uint32_t sectorSize = 512) : device(kDiskSectors, sectorSize) {
        for (uint32_t s = 0; s < kStage2Sectors; ++s) {
            std::string sector(512, '\0');
            for (size_t i = 0; i < sector.size(); ++i)
                sector[i] = static_cast<char>((s * 131 + i * 7 + i / 64) & 0xFF);
            stage2 += sector;
        }
        auto* first = reinterpret_cast<uint8_t*>(stage2.data());
        Put32(first + 0x1F0, static_cast<uint32_t>(kStart + kStage2At + kSecondRun));
        Put32(first + 0x1F8, static_cast<uint32_t>(kStart + kStage2At + 1));

        uint8_t* s0 = device.Bytes().data();
        std::memcpy(s0 + 0x17E, "GRUB Geom Hard Disk Read Error", 30);
        s0[0x40] = 0x80;
        Put32(s0 + 0x44, static_cast<uint32_t>(kStart + kStage2At));
        s0[0x1BE + 4] = 0x83;
        Put32(s0 + 0x1BE + 8, static_cast<uint32_t>(kStart));
        Put32(s0 + 0x1BE + 12, static_cast<uint32_t>(kPartSectors));
        s0[510] = 0x55;
        s0[511] = 0xAA;
        for (size_t i = 512; i < 63 * 512; ++i)  // an embedded stage 1.5 in track 0
            device.Bytes()[i] = static_cast<uint8_t>(i * 13 + 5);

        part_record part{kStart, kPartSectors, 1, 0, 0, 5};
        part.id = 10;
        part.root = [store = store] { return std::make_unique<oss_testing::memory_dir>(store); };
        disk_record disk{0x80, 0x1234, {part}};
        disk.device = &device;
        disk.sectorSize = sectorSize;
        disk.geometry = {63, 254, 100};
        disk.id = 1;
        computer.disks.push_back(disk);
        path = u"/boot/grub/stage2";
    }

    // Puts the file in the partition's folder and its bytes on the disk.
    void Lay() {
        root.put(path, stage2);
        root.store().first_sector[path] = kStage2At;
        const size_t onDisk = std::min<size_t>(stage2.size(), kStage2Sectors * 512);
        std::memcpy(device.Bytes().data() + (kStart + kStage2At) * 512, stage2.data(), onDisk);
    }

    disk_record& Disk() { return computer.disks[0]; }
    part_record& Part() { return Disk().parts[0]; }
    oss_testing::fake_computer Computer() { return oss_testing::fake_computer(computer); }
    oss_testing::fake_disk FakeDisk() { return oss_testing::fake_disk(Disk(), computer); }

    // dd's move of the partition: its sectors go to the new start, the table follows.
    void Move(uint64_t to = kMovedStart) {
        std::vector<uint8_t>& b = device.Bytes();
        std::memmove(b.data() + to * 512, b.data() + Part().start * 512, kPartSectors * 512);
        Put32(b.data() + 0x1BE + 8, static_cast<uint32_t>(to));
        Part().start = to;
    }

    uint8_t* Sector(uint64_t n) { return device.Bytes().data() + n * 512; }

    Fdisk::Testing::MemoryDisk device;
    std::shared_ptr<oss_testing::memory_store> store =
        std::make_shared<oss_testing::memory_store>();
    oss_testing::memory_dir root{store};
    computer_record computer;
    std::string stage2;
    std::u16string path;
};

// The write requests the disk had from the request numbered first on.
size_t WritesSince(const Fdisk::Testing::MemoryDisk& device, size_t first) {
    const auto& requests = device.Requests();
    return static_cast<size_t>(
        std::count_if(requests.begin() + static_cast<ptrdiff_t>(first), requests.end(),
                      [](const auto& r) { return r.operation == Fdisk::SimpleDisk::kWrite; }));
}

void Record(oss::grub_info& info, GrubDisk& g) {
    auto computer = g.Computer();
    auto disk = g.FakeDisk();
    info.AddGrubInfo(computer, disk);
}
void Restore(oss::grub_info& info, GrubDisk& g) {
    auto computer = g.Computer();
    auto disk = g.FakeDisk();
    info.RestoreGrubInfo(computer, disk);
}

TEST(GrubInfo, StageTwoFollowsThePartitionMovedOnItsDisk) {
    GrubDisk g;
    g.Lay();
    auto info = oss::make_grub_info();
    {
        oss_testing::trace_lines trace;
        Record(*info, g);
        const std::vector<std::string> expected = {
            "grub_info_impl::AddGrubInfo with Computer - local, Disk BIOS num - 128 begin",
            "GRUB detected on this disk",
            "Stage 2 BIOS disk is 128",
            "Stage 2 sector is 2148",
            "Stage 2 Partition num - 1",
            "Stage 2 file name is /boot/grub/stage2",
            "Stage 2 file readed",
            "Stage 2 info saved success",
            "grub_info_impl::AddGrubInfo with Computer - local, Disk BIOS num - 128 end"};
        EXPECT_EQ(trace.lines, expected);
    }
    g.Move();
    std::vector<uint8_t> expected = g.device.Bytes();
    const uint64_t first = kMovedStart + kStage2At;
    Put32(expected.data() + 0x44, static_cast<uint32_t>(first));
    Put32(expected.data() + first * 512 + 0x1F0, static_cast<uint32_t>(first + kSecondRun));
    Put32(expected.data() + first * 512 + 0x1F8, static_cast<uint32_t>(first + 1));
    {
        oss_testing::trace_lines trace;
        Restore(*info, g);
        EXPECT_TRUE(trace.has("Stage 2 sector changed from 2148 to 6244"));
        EXPECT_TRUE(trace.has("MBR writed success"));
        EXPECT_TRUE(trace.has("Sector 1 changed from 2172 to 6268"));
        EXPECT_TRUE(trace.has("Sector 2 changed from 2149 to 6245"));
        EXPECT_TRUE(trace.has("Sector 6244 writed success"));
    }
    EXPECT_TRUE(g.device.Bytes() == expected);
    // A second repair finds everything in place and writes nothing.
    const size_t requests = g.device.Requests().size();
    Restore(*info, g);
    EXPECT_EQ(WritesSince(g.device, requests), 0u);
}

// What AddGrubInfo makes of a disk, seen through the repair after the move: a recorded disk gets
// the new stage-2 sector, an unrecorded one is left as it is.
TEST(GrubInfo, WhatIsRecorded) {
    struct Case {
        const char* what;
        std::function<void(GrubDisk&)> change;
        const char* line;  // a trace line of the recording
        bool recorded;
    };
    const auto zeroSectors = [](GrubDisk& g) {
        // The sector the list at 0x1F0 names is zero-filled, and so is a later one.
        std::fill_n(g.stage2.begin() + kSecondRun * 512, 512, '\0');
        std::fill_n(g.stage2.begin() + 30 * 512, 512, '\0');
    };
    const Case cases[] = {
        {"stage 2 under /boot/grub without /grub/stage2", [](GrubDisk&) {},
         "Stage 2 file name is /boot/grub/stage2", true},
        {"stage 2 under /grub", [](GrubDisk& g) { g.path = u"/grub/stage2"; },
         "Stage 2 file name is /grub/stage2", true},
        {"stage 2 under /boot", [](GrubDisk& g) { g.path = u"/boot/stage2"; },
         "Stage 2 file name is /boot/stage2", true},
        {"a /grub/stage2 that lies elsewhere is passed over",
         [](GrubDisk& g) {
             g.root.put(u"/grub/stage2", "old");
             g.root.store().first_sector[u"/grub/stage2"] = 3000;
         },
         "Stage 2 file name is /boot/grub/stage2", true},
        {"no file at the sector", [](GrubDisk& g) { g.path = u"/boot/grub/stage2.old"; },
         "Stage 2 file name not defined", false},
        {"\"GRUB \" below 0x48",
         [](GrubDisk& g) {
             std::memset(g.Sector(0) + 0x17E, 0, 30);
             std::memcpy(g.Sector(0) + 0x30, "GRUB ", 5);
         },
         "GRUB not detected on this disk", false},
        {"a FAT partition", [](GrubDisk& g) { g.Part().fsType = 9; }, "Stage 2 Partition num - 1",
         false},
        {"an ext3 partition", [](GrubDisk& g) { g.Part().fsType = 4; },
         "Stage 2 info saved success", true},
        {"no root folder", [](GrubDisk& g) { g.Part().root = nullptr; },
         "Stage 2 root folder not mounted", false},
        {"boot drive 0", [](GrubDisk& g) { g.Sector(0)[0x40] = 0; }, "Stage 2 BIOS disk is 0",
         false},
        {"no disk of BIOS number 0x81", [](GrubDisk& g) { g.Sector(0)[0x40] = 0x81; },
         "Stage 2 BIOS disk is 129", false},
        {"stage 2 sector outside every partition",
         [](GrubDisk& g) { Put32(g.Sector(0) + 0x44, 40000); }, "Stage 2 partition not defined",
         false},
        {"stage 2 of 200000 bytes", [](GrubDisk& g) { g.stage2.resize(200000, 'x'); },
         "Stage 2 file readed", true},
        {"stage 2 of 200001 bytes", [](GrubDisk& g) { g.stage2.resize(200001, 'x'); },
         "Stage 2 file name is /boot/grub/stage2", false},
        {"a block-list sector found twice in the file", zeroSectors, "Stage 2 file readed", false},
        {"0xFF with stage 2 inside the partition", [](GrubDisk& g) { g.Sector(0)[0x40] = 0xFF; },
         "Stage 2 on this disk, boot drive from the BIOS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrubDisk g;
        c.change(g);
        g.Lay();
        const uint8_t drive = g.Sector(0)[0x40];
        auto info = oss::make_grub_info();
        oss_testing::trace_lines trace;
        Record(*info, g);
        EXPECT_TRUE(trace.has(c.line));
        EXPECT_EQ(trace.has("Stage 2 info saved success"), c.recorded);
        g.Move();
        const std::vector<uint8_t> before = g.device.Bytes();
        Restore(*info, g);
        if (!c.recorded) {
            EXPECT_TRUE(g.device.Bytes() == before);
            continue;
        }
        EXPECT_EQ(Get32(g.Sector(0) + 0x44), kMovedStart + kStage2At);
        EXPECT_EQ(Get32(g.Sector(kMovedStart + kStage2At) + 0x1F8), kMovedStart + kStage2At + 1);
        // The boot drive stays what it was: 0x80, or the BIOS's own (0xFF).
        EXPECT_EQ(g.Sector(0)[0x40], drive);
    }
}

TEST(GrubInfo, StageOneAndAHalfIsPutBackBelowTheFirstPartition) {
    GrubDisk g;
    g.Sector(0)[0x40] = 0xFF;
    Put32(g.Sector(0) + 0x44, 1);
    g.Lay();
    const std::vector<uint8_t> original = g.device.Bytes();
    auto info = oss::make_grub_info();
    {
        oss_testing::trace_lines trace;
        Record(*info, g);
        EXPECT_TRUE(trace.has("Stage 1.5 detected"));
    }
    // Wiped: the 62 sectors come back, nothing else is written.
    std::memset(g.Sector(1), 0, 62 * 512);
    {
        oss_testing::trace_lines trace;
        Restore(*info, g);
        EXPECT_TRUE(trace.has("Stage 1.5 data found"));
        EXPECT_TRUE(trace.has("Stage 1.5 data changed"));
        EXPECT_TRUE(trace.has("62 sectors writed success"));
        EXPECT_TRUE(trace.has("Stage 1.5 data restored success"));
    }
    EXPECT_TRUE(g.device.Bytes() == original);
    // Still in place: read, not written, and still "restored".
    {
        const size_t requests = g.device.Requests().size();
        oss_testing::trace_lines trace;
        Restore(*info, g);
        EXPECT_FALSE(trace.has("Stage 1.5 data changed"));
        EXPECT_TRUE(trace.has("Stage 1.5 data restored success"));
        EXPECT_EQ(WritesSince(g.device, requests), 0u);
    }
    // A partition now starting at sector 32 keeps its sectors: only 31 are written.
    g.Part().start = 32;
    std::memset(g.Sector(1), 0, 62 * 512);
    std::memset(g.Sector(32), 0x5A, 31 * 512);
    std::vector<uint8_t> expected = g.device.Bytes();
    std::memcpy(expected.data() + 512, original.data() + 512, 31 * 512);
    {
        oss_testing::trace_lines trace;
        Restore(*info, g);
        EXPECT_TRUE(trace.has("31 sectors writed success"));
    }
    EXPECT_TRUE(g.device.Bytes() == expected);
}

// A disk whose sector 0 is no longer GRUB's keeps it, its GPT and its track 0, whichever kind
// of record it has.
TEST(GrubInfo, NothingIsWrittenWhereSectorZeroIsNoLongerGrubs) {
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> change;
        const char* line;
    };
    const Case cases[] = {
        {"cleared", [](uint8_t* s0) { std::memset(s0, 0, 512); },
         "GRUB not detected on this disk, nothing restored"},
        {"a fresh MBR",
         [](uint8_t* s0) {
             std::memset(s0, 0, 0x1BE);
             std::memcpy(s0 + 0x100, "Invalid partition table", 23);
         },
         "GRUB not detected on this disk, nothing restored"},
        {"made GPT",
         [](uint8_t* s0) {
             std::memset(s0 + 0x1BE, 0, 64);
             s0[0x1BE + 4] = 0xEE;
             Put32(s0 + 0x1BE + 8, 1);
             Put32(s0 + 0x1BE + 12, 0xFFFFFFFF);
             std::memcpy(s0 + 512, "EFI PART", 8);  // the header sector behind it
         },
         "GPT protective partition on this disk, nothing restored"},
    };
    for (bool stage15 : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (stage15 ? ", stage 1.5" : ", stage 2"));
            GrubDisk g;
            if (stage15) {
                g.Sector(0)[0x40] = 0xFF;
                Put32(g.Sector(0) + 0x44, 1);
            }
            g.Lay();
            auto info = oss::make_grub_info();
            Record(*info, g);
            g.Move();
            std::memset(g.Sector(1), 0, 62 * 512);
            c.change(g.Sector(0));
            const std::vector<uint8_t> before = g.device.Bytes();
            oss_testing::trace_lines trace;
            Restore(*info, g);
            EXPECT_TRUE(trace.has(c.line));
            EXPECT_TRUE(g.device.Bytes() == before);
        }
    }
}

// GRUB's fields hold 32 bits: a stage 2 that now lies at or past 2^32 (its first sector, or
// only a later run) leaves every sector as it is.
TEST(GrubInfo, SectorsPastTwoToThe32WriteNothing) {
    const uint64_t starts[] = {(uint64_t{1} << 32) - 50, (uint64_t{1} << 32) - kStage2At - 10};
    for (uint64_t start : starts) {
        SCOPED_TRACE(start);
        GrubDisk g;
        g.Lay();
        auto info = oss::make_grub_info();
        Record(*info, g);
        g.Part().start = start;  // the table of a larger disk; the memory disk stays small
        const size_t requests = g.device.Requests().size();
        Restore(*info, g);
        EXPECT_EQ(WritesSince(g.device, requests), 0u);
    }
}

TEST(GrubInfo, DisksOfLargerSectorsAreNotRecorded) {
    GrubDisk g(4096);
    g.Lay();  // sector 0's first 512 bytes are GRUB's
    auto info = oss::make_grub_info();
    oss_testing::trace_lines trace;
    Record(*info, g);
    EXPECT_TRUE(trace.has("Disk sector size is 4096 bytes, GRUB is not recorded"));
    EXPECT_FALSE(trace.has("GRUB detected on this disk"));
    const std::vector<uint8_t> before = g.device.Bytes();
    Restore(*info, g);
    EXPECT_TRUE(g.device.Bytes() == before);
}

// Stage 2 on a second disk (boot drive 0x81): a copy of the first disk as BIOS disk 0x80 is told
// the new BIOS disk of the stage-2 copy; a copy that is not BIOS disk 0x80 is left alone.
TEST(GrubInfo, StageTwoOnAnotherDisk) {
    for (uint32_t copyBios : {0x80u, 0x82u}) {
        SCOPED_TRACE(copyBios);
        GrubDisk boot;   // its sector 0 only
        GrubDisk stage;  // the stage-2 partition
        stage.Lay();
        boot.Sector(0)[0x40] = 0x81;
        Put32(boot.Sector(0) + 0x44, static_cast<uint32_t>(kStart + kStage2At));
        computer_record computer;
        computer.disks = {boot.Disk(), stage.Disk()};
        computer.disks[0].parts[0].root = nullptr;
        computer.disks[1].bios = 0x81;
        computer.disks[1].id = 2;
        auto info = oss::make_grub_info();
        {
            oss_testing::fake_computer c(computer);
            oss_testing::fake_disk d(computer.disks[0], computer);
            oss_testing::trace_lines trace;
            info->AddGrubInfo(c, d);
            EXPECT_TRUE(trace.has("Stage 2 info saved success"));
        }
        // The copies: the first disk on a third device, the stage-2 partition moved onto a
        // fourth disk of BIOS number 0x83.
        GrubDisk copyBoot;
        std::memcpy(copyBoot.Sector(0), boot.Sector(0), 512);
        stage.Move();
        computer.disks.push_back(computer.disks[0]);
        computer.disks.back().device = &copyBoot.device;
        computer.disks.back().bios = copyBios;
        computer.disks.back().id = 3;
        computer.disks.back().sourceId = 1;
        computer.disks.push_back(stage.Disk());
        computer.disks.back().bios = 0x83;
        computer.disks.back().id = 4;
        computer.disks.back().sourceId = 2;
        computer.disks.back().parts[0].id = 40;
        computer.disks.back().parts[0].sourceId = 10;
        computer.disks[1].parts[0].id = 11;  // the original is gone from the layout
        const std::vector<uint8_t> before = copyBoot.device.Bytes();
        oss_testing::fake_computer c(computer);
        oss_testing::fake_disk d(computer.disks[2], computer);
        info->RestoreGrubInfo(c, d);
        if (copyBios != 0x80) {
            EXPECT_TRUE(copyBoot.device.Bytes() == before);
            continue;
        }
        EXPECT_EQ(copyBoot.Sector(0)[0x40], 0x83);
        EXPECT_EQ(Get32(copyBoot.Sector(0) + 0x44), kMovedStart + kStage2At);
        EXPECT_EQ(Get32(stage.Sector(kMovedStart + kStage2At) + 0x1F0),
                  kMovedStart + kStage2At + kSecondRun);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
