// write_mbr_code and the signature operations on images that sfdisk labelled: the partition
// table as sfdisk reads it never changes, the boot code, marker, boot-entry record and bytes
// 444-445 come from the source as the flags say, and the disk signature that sfdisk reports is
// the one asked for.
#include "disk_admin/disk/plain_disk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/scripted_callbacks.h"
#include "disk_admin/testing/test_computer.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::ScriptedCallbacks;
using DaTesting::TestComputer;

constexpr uint32_t kGiven = 0xCAFEF00D;
constexpr uint32_t kOthers[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
constexpr uint32_t kOld = 0x12345678;

std::string RunTool(const std::string& command) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand(command), &out), 0) << command;
    return out;
}

// sfdisk's dump without the lines that name the device or the signature.
std::string TableDump(const std::string& image) {
    std::string dump =
        RunTool("sfdisk -d '" + image + "' | grep -e '^label:' -e 'start=' | sed 's/^[^:]*://'");
    EXPECT_NE(dump.find("start="), std::string::npos) << dump;
    return dump;
}

uint32_t DiskId(const std::string& image) {
    return static_cast<uint32_t>(
        std::stoul(RunTool("sfdisk --disk-id '" + image + "'"), nullptr, 16));
}

class MbrCode : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        box.MakeDir("dev");
        base = box.MakeImage("base.img", 16 << 20);
        RunTool(
            "printf 'label: dos\\nlabel-id: 0x12345678\\n2048,4096,83,*\\n,8192,7\\n,,5\\n"
            ",2048,83\\n,,b\\n' | sfdisk -q '" +
            base + "'");
        // Boot code, boot-entry record and bytes 444-445 of the base are random, so that every
        // byte the source does not give can be told from the source's.
        RunTool("head -c 440 /dev/urandom | dd of='" + base + "' conv=notrunc status=none && " +
                "head -c 2 /dev/urandom | dd of='" + base +
                "' bs=1 seek=444 conv=notrunc status=none");
        // The source is a valid MBR (marker 55 AA) with random boot code, so that sfdisk still
        // reads the table after the marker is taken from it.
        source = box.File("source.mbr");
        RunTool("head -c 510 /dev/urandom > '" + source + "' && printf '\\125\\252' >> '" + source +
                "'");
        baseDump = TableDump(base);
        baseSector = box.ReadFile("base.img").substr(0, 512);
        sourceBytes = box.ReadFile("source.mbr");
    }

    // A copy of the base as a disk of a computer with four other disks of known signatures.
    ImageDisk* Disk() {
        RunTool("cp '" + base + "' '" + box.File("dev/disk") + "'");
        auto disk = ImageDisk::Open("/dev/disk");
        EXPECT_TRUE(disk);
        ImageDisk* raw = disk.get();
        for (uint32_t signature : kOthers) {
            auto* other = new plain_disk;
            other->set_nt_disk_signature(signature);
            computer.append_disk(other);
        }
        computer.append_disk(disk.release());
        EXPECT_TRUE(raw->read_nt_signature());
        EXPECT_EQ(raw->nt_disk_signature(), kOld);
        return raw;
    }

    std::string Bytes(size_t first, size_t count) {
        std::string bytes(count, '\0');
        std::ifstream in(box.File("dev/disk"), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(first));
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        return bytes;
    }

    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root{box.path()};
    TestComputer computer;
    std::string base, source, baseDump, baseSector, sourceBytes;
};

TEST_F(MbrCode, EveryFlagSetKeepsTheTable) {
    for (uint32_t flags :
         {0u, 1u, 2u, 4u, 8u, 16u, 1u | 8u, 2u | 4u, 4u | 16u, 1u | 2u | 8u | 16u, 31u}) {
        SCOPED_TRACE(flags);
        ImageDisk* disk = Disk();
        ASSERT_TRUE(disk->write_mbr_code(reinterpret_cast<const uint8_t*>(sourceBytes.data()),
                                         flags, kGiven));
        const std::string image = box.File("dev/disk");
        EXPECT_EQ(TableDump(image), baseDump);
        EXPECT_EQ(TestSupport::Shell("cmp -s -n 426 '" + image + "' '" + source + "'"), 0);
        EXPECT_EQ(TestSupport::Shell("cmp -s -i 510 -n 2 '" + image + "' '" + source + "'"), 0);
        const std::string& entryFrom = (flags & 1) ? sourceBytes : baseSector;
        EXPECT_EQ(Bytes(426, 14), entryFrom.substr(426, 14));
        const std::string& bytes444From = (flags & 8) ? sourceBytes : baseSector;
        EXPECT_EQ(Bytes(444, 2), bytes444From.substr(444, 2));
        EXPECT_EQ(Bytes(446, 64), baseSector.substr(446, 64));
        EXPECT_EQ(Bytes(512, 512), std::string(512, '\0'));

        const uint32_t id = DiskId(image);
        if (flags & 2) {
            EXPECT_EQ(Bytes(440, 4), sourceBytes.substr(440, 4));
        } else if (flags & 4) {
            EXPECT_NE(id, 0u);
            EXPECT_NE(id, kOld);
            for (uint32_t other : kOthers)
                EXPECT_NE(id, other);
        } else if (flags & 16) {
            EXPECT_EQ(id, kGiven);
        } else {
            EXPECT_EQ(id, kOld);
        }
        EXPECT_EQ(disk->nt_disk_signature(), id);
        EXPECT_EQ(disk->duplicateCalls, 0u);
        delete disk;
    }
}

// A fresh signature is new each time; a given one that another disk has tells the disk.
TEST_F(MbrCode, FreshAndDuplicateSignatures) {
    ImageDisk* disk = Disk();
    std::vector<uint32_t> seen{kOld};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(disk->write_mbr_code(nullptr, plain_disk::kMbrFreshSignature, 0));
        const uint32_t id = DiskId(box.File("dev/disk"));
        for (uint32_t earlier : seen)
            EXPECT_NE(id, earlier);
        seen.push_back(id);
    }
    // Without a source only the signature changed.
    EXPECT_EQ(Bytes(0, 440), baseSector.substr(0, 440));
    EXPECT_EQ(Bytes(444, 68), baseSector.substr(444, 68));
    ASSERT_TRUE(disk->write_mbr_code(nullptr, plain_disk::kMbrGivenSignature, kOthers[2]));
    EXPECT_EQ(disk->duplicateCalls, 1u);
    EXPECT_EQ(disk->nt_disk_signature(), kOthers[2]);
}

TEST_F(MbrCode, FlagsThatNeedASourceFailWithoutOneAndWriteNothing) {
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam(devices);
    ImageDisk* disk = Disk();
    devices.ClearLog("/dev/disk");
    for (uint32_t flags : {1u, 2u, 8u, 1u | 4u, 2u | 16u, 31u}) {
        EXPECT_FALSE(disk->write_mbr_code(nullptr, flags, kGiven)) << flags;
    }
    EXPECT_TRUE(devices.Transfers("/dev/disk").empty());
    EXPECT_EQ(TestSupport::Shell("cmp -s '" + base + "' '" + box.File("dev/disk") + "'"), 0);
    EXPECT_EQ(disk->nt_disk_signature(), kOld);

    // A sector 0 that cannot be read writes nothing either.
    devices.Script("/dev/disk").FailSectors(512, {0}, Platform::kFaultOnReads);
    EXPECT_FALSE(disk->write_mbr_code(reinterpret_cast<const uint8_t*>(sourceBytes.data()), 4, 0));
    EXPECT_FALSE(disk->read_nt_signature());
    EXPECT_EQ(TestSupport::Shell("cmp -s '" + base + "' '" + box.File("dev/disk") + "'"), 0);
}

// On a 4096-byte sector the bytes after the MBR stay as read; behind a boot overlay the MBR in
// physical sector 1 is the one written.
TEST_F(MbrCode, LargeSectorsAndOverlays) {
    RunTool("head -c 16384 /dev/urandom > '" + box.File("dev/big") + "'");
    sourceBytes[510] = 'x';  // any marker: this image is not read as a table
    const std::string before = box.ReadFile("dev/big");
    auto big = ImageDisk::Open("/dev/big", 4096);
    ASSERT_TRUE(big);
    ASSERT_TRUE(
        big->write_mbr_code(reinterpret_cast<const uint8_t*>(sourceBytes.data()), 1 | 8, 0));
    const std::string after = box.ReadFile("dev/big");
    EXPECT_EQ(after.substr(0, 440), sourceBytes.substr(0, 440));
    EXPECT_EQ(after.substr(440, 4), before.substr(440, 4));
    EXPECT_EQ(after.substr(444, 2), sourceBytes.substr(444, 2));
    EXPECT_EQ(after.substr(446, 64), before.substr(446, 64));
    EXPECT_EQ(after.substr(510, 2), sourceBytes.substr(510, 2));
    EXPECT_EQ(after.substr(512), before.substr(512));

    ImageDisk* disk = Disk();
    disk->set_split_sector0(true);
    ASSERT_TRUE(disk->write_mbr_code(nullptr, plain_disk::kMbrGivenSignature, kGiven));
    EXPECT_EQ(Bytes(0, 512), baseSector);
    EXPECT_EQ(Bytes(512 + 440, 4), "\x0D\xF0\xFE\xCA");
}

TEST_F(MbrCode, RenewDuplicateSignature) {
    ScriptedCallbacks callbacks;
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam(devices);
    ImageDisk* disk = Disk();
    uint32_t out = 0;
    // Unique already: nothing to do.
    EXPECT_TRUE(disk->renew_duplicate_signature(out));
    EXPECT_EQ(out, kOld);
    EXPECT_EQ(disk->exclusiveOpens, 0u);

    computer.first_disk()->set_nt_disk_signature(kOld);
    ASSERT_TRUE(disk->renew_duplicate_signature(out));
    EXPECT_NE(out, kOld);
    EXPECT_EQ(DiskId(box.File("dev/disk")), out);
    EXPECT_EQ(disk->nt_disk_signature(), out);
    EXPECT_EQ(TableDump(box.File("dev/disk")), baseDump);
    EXPECT_EQ(disk->exclusiveOpens, 1u);
    EXPECT_FALSE(disk->held());

    // The write asks nothing about failed sectors; the question is back afterwards.
    computer.first_disk()->set_nt_disk_signature(out);
    devices.Script("/dev/disk").FailSectors(512, {0}, Platform::kFaultOnWrites);
    EXPECT_FALSE(disk->renew_duplicate_signature(out));
    EXPECT_TRUE(callbacks.ioQuestions.empty());
    EXPECT_NE(da_get_io_error_callback(), nullptr);
    EXPECT_FALSE(disk->held());

    // A disk that cannot be held is left alone.
    devices.Script("/dev/disk").HealSectors();
    devices.ClearLog("/dev/disk");
    disk->busyOpens = 1;
    callbacks.diskInUseAnswers = {1};
    EXPECT_FALSE(disk->renew_duplicate_signature(out));
    EXPECT_EQ(callbacks.diskInUseQuestions.size(), 1u);
    EXPECT_TRUE(devices.Transfers("/dev/disk").empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
