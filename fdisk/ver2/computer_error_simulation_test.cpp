// The computer's error-simulation table: disks at a listed controller address are wrapped when
// they are added, and their I/O meets the listed ranges. Checked against the image file itself.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/error_simulation.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using ErrorSimulation::FaultRule;
using ErrorSimulation::kSimulationError;
using Testing::ThrownCode;

// Counted in sectors of the size under test: the image is 204800 bytes long with 512-byte sectors
// and 1638400 with 4096-byte ones.
constexpr uint64_t kSectors = 400;

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Gives the disk the controller address that the table is searched by: type, host 1, bus 2 and
// target. Host and bus are fixed, so a table key has to read {type, 1, 2, target} to match.
std::unique_ptr<Fdisk::Disk> AddressedDisk(std::unique_ptr<SimpleDisk> device, uint32_t type,
                                           uint32_t target) {
    auto disk = std::make_unique<Testing::TestDisk>(std::move(device));
    (void)disk->GetVars().Set(Keys::HDInterfaceTypeKey, HDInterfaceType(type));
    (void)disk->GetVars().Set(Keys::HDInterfaceHost, 1u);
    (void)disk->GetVars().Set(Keys::HDInterfaceBus, 2u);
    (void)disk->GetVars().Set(Keys::HDInterfaceTarget, target);
    // A property larger than the device's sectors: the damage must still fit the buffer.
    (void)disk->GetVars().Set(Keys::SectorSize, 8192u);
    return disk;
}

// The parameter is the sector size in bytes. Ranges and requests are written in sectors, so the
// same numbers serve both sizes.
class ComputerErrorSimulation : public Testing::ModelTest,
                                public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ss_ = GetParam();
        image_ = box_.File("disk.img");
        std::vector<uint8_t> bytes(kSectors * ss_);
        // Sector 1, offset 2 gets 37 + 6 + 5 = 48. As 37 is odd, two sectors have equal contents
        // only when their numbers differ by a multiple of 256, so data from a neighbouring sector
        // shows up in the comparison. The copy made below stays untouched while the test writes to
        // the image.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>((i / ss_) * 37 + (i % ss_) * 3 + 5);
        WriteBytes(image_, bytes.data(), bytes.size());
        TestSupport::ShellChecked("cp '" + image_ + "' '" + box_.File("orig.img") + "'");
    }

    // Opens the shared image once more for every call, so several disks can look at the same file.
    // The result is looked up in the computer's map because AddDisk may have stored a wrapper
    // instead of the disk it was given.
    Fdisk::Disk* AddImage(Computer& computer, uint32_t target) {
        Error error;
        auto device = Testing::OpenImage(image_, error, ss_);
        EXPECT_TRUE(device) << error.GetCode();
        const uint32_t id = computer.AddDisk(AddressedDisk(std::move(device), 4, target));
        return computer.GetDisks().at(id);
    }

    // dd of `count` sectors of a file from `skip`, appended to `out`.
    std::string Piece(const std::string& from, uint64_t skip, uint64_t count,
                      const std::string& out) {
        // The block size equals the sector size, which lets skip and count be sector numbers.
        // Output is appended and the command ends in a semicolon, so pieces can be strung together
        // into one expected file; a caller that reuses the file name must remove the old file
        // first.
        return "dd if='" + from + "' bs=" + std::to_string(ss_) + " skip=" + std::to_string(skip) +
               " count=" + std::to_string(count) + " status=none >> '" + out + "'; ";
    }

    TestSupport::Sandbox box_;
    uint32_t ss_ = 0;
    std::string image_;
};

TEST_P(ComputerErrorSimulation, TableEntryWrapsTheDiskAtItsAddress) {
    Computer& computer = TheComputer();
    ErrorSimulation::Table table;
    // The key is the address AddressedDisk sets for target 3. In the two failing rules the last
    // value is the code the request reports, checked below as 0x55 and 0x66.
    table[{HDInterfaceType(4), 1, 2, 3}] = {
        FaultRule{2, 150, 10, 1, 2, 0},    // read 150..159: zeroed
        FaultRule{2, 300, 5, 0, 0, 0x55},  // read 300..304: fails
        FaultRule{3, 5, 2, 0, 0, 0x66},    // write 5..6: fails
        FaultRule{3, 20, 4, 1, 2, 0},      // write 20..23: zeroed on the way
    };
    computer.SetErrorSimulation(table);
    Fdisk::Disk* wrapped = AddImage(computer, 3);
    // Target 9 has no entry in the table, so this disk serves as the control: same image, no
    // wrapper.
    Fdisk::Disk* plain = AddImage(computer, 9);
    ASSERT_NE(dynamic_cast<ErrorSimulation::DiskErrorSimulator*>(wrapped), nullptr);
    EXPECT_EQ(dynamic_cast<ErrorSimulation::DiskErrorSimulator*>(plain), nullptr);
    SimpleDisk* device = wrapped->GetSimpleDisk();
    // The wrapper reports the sector size of the device, not the 8192 that AddressedDisk put in
    // the property.
    ASSERT_EQ(device->GetSectorSize(), ss_);
    const std::string orig = box_.File("orig.img");

    // Read with a zeroed range, compared with the untouched image's pieces.
    std::vector<uint8_t> buffer(100 * ss_ + 64, 0xEE);
    // The request covers 100..199 and so encloses the zeroed range 150..159. The 64 spare bytes
    // filled with 0xEE behind it reveal a write past the requested length.
    ASSERT_EQ(device->IoOp(2, 100, buffer.data(), 100).GetCode(), 0u);
    for (size_t i = 100 * ss_; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xEE) << "overrun at " << i;
    WriteBytes(box_.File("read.bin"), buffer.data(), 100 * ss_);
    const std::string expect = box_.File("expect.bin");
    // 50 sectors from 100, 10 of zeros and 40 from 160 make up the 100 sectors read.
    TestSupport::ShellChecked(Piece(orig, 100, 50, expect) + Piece("/dev/zero", 0, 10, expect) +
                              Piece(orig, 160, 40, expect) + "cmp '" + expect + "' '" +
                              box_.File("read.bin") + "'");

    // A failing read range: the real data arrives and the failure is reported.
    std::vector<uint8_t> failed(10 * ss_);
    // Sectors 298..307 include the failing 300..304 with good sectors on both sides. All ten must
    // still match the original, so the error does not mean that the buffer was left unfilled.
    Error readError = device->IoOp(2, 298, failed.data(), 10);
    EXPECT_EQ(readError.GetCode(), 0x55u);
    EXPECT_EQ(readError.GetCause().GetCode(), kSimulationError);
    WriteBytes(box_.File("failed.bin"), failed.data(), failed.size());
    TestSupport::ShellChecked("rm -f '" + expect + "'; " + Piece(orig, 298, 10, expect) + "cmp '" +
                              expect + "' '" + box_.File("failed.bin") + "'");

    // A write of 0..9 stops at the failing range 5..6: 0..4 written, 5..9 as they were.
    std::vector<uint8_t> data(30 * ss_);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 11 + 0x80);
    WriteBytes(box_.File("data.bin"), data.data(), data.size());
    EXPECT_EQ(device->IoOp(3, 0, data.data(), 10).GetCode(), 0x66u);
    // The whole image is compared, 5 new sectors and 395 old ones, so a stray write anywhere else
    // would be noticed as well.
    TestSupport::ShellChecked(
        "rm -f '" + expect + "'; " + Piece(box_.File("data.bin"), 0, 5, expect) +
        Piece(orig, 5, kSectors - 5, expect) + "cmp '" + expect + "' '" + image_ + "'");

    // A write over 15..44 passes 20..23 zeroed: the caller's buffer and the image both show it.
    ASSERT_EQ(device->IoOp(3, 15, data.data(), 30).GetCode(), 0u);
    for (uint64_t s = 0; s < 30; ++s) {
        // Buffer sector s goes to disk sector 15 + s, hence 20..23 are s = 5..8. In the source
        // data bytes 1 and ss_ - 1 of a sector are 139 and 117, so a zero in both comes from the
        // simulator.
        const bool zero = s >= 5 && s < 9;
        ASSERT_EQ(data[s * ss_ + 1] == 0 && data[s * ss_ + ss_ - 1] == 0, zero) << s;
    }
    // In disk order: 0..4 from the earlier write, 5..14 original, 15..19 new, 20..23 zero, 24..44
    // new, 45..399 original. data.bin was saved before this write zeroed part of the buffer, so it
    // still holds the full data.
    TestSupport::ShellChecked(
        "rm -f '" + expect + "'; " + Piece(box_.File("data.bin"), 0, 5, expect) +
        Piece(orig, 5, 10, expect) + Piece(box_.File("data.bin"), 0, 5, expect) +
        Piece("/dev/zero", 0, 4, expect) + Piece(box_.File("data.bin"), 9, 21, expect) +
        Piece(orig, 45, kSectors - 45, expect) + "cmp '" + expect + "' '" + image_ + "'");

    // The plain disk at another address sees the image as it is now.
    std::vector<uint8_t> whole(kSectors * ss_);
    // This read crosses 150..159 and 300..304 too, but those rules belong to target 3, so it
    // succeeds and returns the file's bytes.
    ASSERT_EQ(plain->GetSimpleDisk()->IoOp(2, 0, whole.data(), kSectors).GetCode(), 0u);
    WriteBytes(box_.File("whole.bin"), whole.data(), whole.size());
    TestSupport::ShellChecked("cmp '" + image_ + "' '" + box_.File("whole.bin") + "'");
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, ComputerErrorSimulation, ::testing::Values(512u, 4096u));

class ComputerErrorSimulationTable : public Testing::ModelTest {};

// Refusal comes at two moments: an unknown kind when the table is set, a bad range when a disk at
// that address is added.
TEST_F(ComputerErrorSimulationTable, RefusesUnknownKindAndBadRanges) {
    Computer& computer = TheComputer();
    ErrorSimulation::Table bad;
    // The fifth value is the kind; 4 is the first number above the accepted 0 to 3.
    bad[{HDInterfaceType(4), 1, 2, 3}] = {FaultRule{2, 0, 1, 0, 4, 0}};
    EXPECT_EQ(ThrownCode([&] { computer.SetErrorSimulation(bad); }), kSimulationError);

    ErrorSimulation::Table table;
    // The first range is empty, the second is 90..99. Setting the table accepts both, since no
    // disk is there yet to measure them against.
    table[{HDInterfaceType(4), 1, 2, 3}] = {FaultRule{2, 10, 0, 0, 0, 1}};
    table[{HDInterfaceType(4), 1, 2, 4}] = {FaultRule{2, 90, 10, 0, 0, 1}};
    computer.SetErrorSimulation(table);
    EXPECT_EQ(ThrownCode([&] {
                  computer.AddDisk(AddressedDisk(std::make_unique<Testing::MemoryDisk>(100), 4, 3));
              }),
              kSimulationError);
    // Sector 99 is the last one: the range reaches it.
    EXPECT_EQ(ThrownCode([&] {
                  computer.AddDisk(AddressedDisk(std::make_unique<Testing::MemoryDisk>(100), 4, 4));
              }),
              kSimulationError);
    // Wrapping happens before the map is touched, so a refused disk leaves no entry behind.
    EXPECT_TRUE(computer.GetDisks().empty());
}

// Adds the stored wrapper itself a second time. Its address is still in the table, so without the
// check for a disk already held it would be wrapped again.
TEST_F(ComputerErrorSimulationTable, SameDiskAddedAgainIsNotWrappedTwice) {
    Computer& computer = TheComputer();
    ErrorSimulation::Table table;
    table[{HDInterfaceType(4), 1, 2, 3}] = {FaultRule{2, 10, 1, 0, 0, 1}};
    computer.SetErrorSimulation(table);
    const uint32_t id =
        computer.AddDisk(AddressedDisk(std::make_unique<Testing::MemoryDisk>(100), 4, 3));
    Fdisk::Disk* disk = computer.GetDisks().at(id);
    // This temporary pointer claims a disk the computer already owns. That works because AddDisk
    // recognises the pointer and releases it; otherwise the disk would be deleted when the call
    // ends and the map would keep a dangling pointer.
    EXPECT_EQ(computer.AddDisk(std::unique_ptr<Fdisk::Disk>(disk)), id);
    EXPECT_EQ(computer.GetDisks().at(id), disk);
    // A second entry for the id would make ClearDisks delete the disk twice.
    EXPECT_EQ(computer.GetOwnDiskIds().size(), 1u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
