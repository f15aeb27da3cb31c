// The file-system object over volumes holding file systems made by mkfs.fat and mkfs.ext2, read
// through the content layer's parameter entry (here the stand-in, which tells FAT boot sectors by
// their label).
#include "fdisk/ver2/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::ThrownCode;

constexpr uint32_t kReadFailure = 0x7E2001;

struct ImageCase {
    const char* name;
    const char* tool;     // needed to make the image; null for none
    const char* command;  // makes the image at $IMG (already of its size, zero-filled)
    uint64_t sectors;
    int32_t fsType;  // what the content layer detects
    bool fatState;
};

const ImageCase kImages[] = {
    {"fat16", "mkfs.fat", "mkfs.fat -F 16 -s 1 \"$IMG\"", 8192, FS_TYPE_FAT16, true},
    {"fat32", "mkfs.fat", "mkfs.fat -F 32 -s 1 \"$IMG\"", 81920, FS_TYPE_FAT32, true},
    {"ext2", "mkfs.ext2", "mkfs.ext2 -q -F \"$IMG\"", 8192, 0, false},
    {"zeros", nullptr, nullptr, 8192, 0, false},
};

class FileSystemTest : public ::testing::TestWithParam<ImageCase> {
protected:
    // Makes the image of a case; empty when the tool is missing (the test is then skipped).
    std::string MakeImage(const ImageCase& image) {
        const std::string path =
            dir.MakeImage(std::string(image.name) + ".img", image.sectors * 512);
        if (image.command != nullptr) {
            const std::string command = "IMG='" + path + "' && " + image.command + " >/dev/null";
            EXPECT_EQ(TestSupport::Shell(Testing::ToolCommand(command)), 0) << image.command;
        }
        return path;
    }

    std::unique_ptr<Testing::TestVolume> ImageVolume(const std::string& path) {
        Error error;
        auto device = Testing::OpenImage(path, error);
        EXPECT_TRUE(error.IsEmpty());
        return std::make_unique<Testing::TestVolume>(std::move(device));
    }

    // The image's bytes on a memory disk, whose reads can be made to fail.
    static std::unique_ptr<Testing::MemoryDisk> MemoryCopy(const std::string& path) {
        auto disk = std::make_unique<Testing::MemoryDisk>(std::filesystem::file_size(path) / 512);
        disk->Bytes() = Testing::ReadFile(path);
        return disk;
    }

    TestSupport::Sandbox dir;
    Testing::ContentStandIn content;
};

TEST_P(FileSystemTest, TakesTheStateOfTheFileSystemFound) {
    const ImageCase& image = GetParam();
    if (image.tool != nullptr)
        CORVALEN_REQUIRE_TOOL(image.tool);
    auto volume = ImageVolume(MakeImage(image));
    FileSystem& fs = volume->MakeFileSystem();

    EXPECT_EQ(content.parameterFlags, std::vector<uint32_t>{ContentJob::kDetect});
    EXPECT_TRUE(fs.IsInfoRead());
    EXPECT_FALSE(fs.IsInfo101Read());
    EXPECT_FALSE(fs.IsInfo300Read());
    EXPECT_EQ(&fs.GetVolume(), volume.get());
    // The record covers the whole volume from sector 0.
    const FileSystem::Impl& record = fs.GetImpl();
    EXPECT_EQ(record.GetDevice(), volume->GetSimpleDisk());
    EXPECT_EQ(record.disk, volume->GetSimpleDisk());
    EXPECT_EQ(record.sectorSize, 512u);
    EXPECT_EQ(record.start, 0u);
    EXPECT_EQ(record.sectorCount, image.sectors);
    EXPECT_EQ(record.fsType, image.fsType);
    EXPECT_EQ(dynamic_cast<const FAT_State*>(&fs.GetState()) != nullptr, image.fatState);
    EXPECT_EQ(dynamic_cast<const DummyState*>(&fs.GetState()) != nullptr, !image.fatState);
    if (image.fatState) {
        EXPECT_EQ(&dynamic_cast<const FAT_State&>(fs.GetState()).GetParameters(),
                  static_cast<const PartitionParameters*>(&record));
    }
    // The parameters are read: the accessors answer without reading again.
    EXPECT_TRUE(fs.GetFirstVars().GetAll().empty());
    EXPECT_TRUE(fs.GetSecondVars().GetAll().empty());
    EXPECT_TRUE(fs.GetThirdVars().GetAll().empty());
    EXPECT_EQ(content.parameterFlags.size(), 1u);
}

using Accessor = std::function<NamedVars::VarContainer&(FileSystem&)>;
const Accessor kAccessors[] = {
    [](FileSystem& fs) -> NamedVars::VarContainer& { return fs.GetFirstVars(); },
    [](FileSystem& fs) -> NamedVars::VarContainer& { return fs.GetSecondVars(); },
    [](FileSystem& fs) -> NamedVars::VarContainer& { return fs.GetThirdVars(); },
};

// After ResetFlags each accessor of the FAT state reads the parameters again first, and throws
// when that read fails; the placeholder never reads and never throws.
TEST_P(FileSystemTest, AfterResetFlagsTheAccessorsReadAgain) {
    const ImageCase& image = GetParam();
    if (image.tool != nullptr)
        CORVALEN_REQUIRE_TOOL(image.tool);
    const std::string path = MakeImage(image);
    Testing::TestVolume volume(MemoryCopy(path));
    auto& disk = static_cast<Testing::MemoryDisk&>(*volume.GetSimpleDisk());
    FileSystem& fs = volume.MakeFileSystem();
    ASSERT_TRUE(fs.ReadInfo101().IsEmpty());
    ASSERT_TRUE(fs.ReadInfo300().IsEmpty());
    EXPECT_TRUE(fs.IsInfo101Read() && fs.IsInfo300Read());
    for (const Accessor& accessor : kAccessors) {
        fs.ResetFlags();
        EXPECT_FALSE(fs.IsInfoRead() || fs.IsInfo101Read() || fs.IsInfo300Read());
        const size_t reads = content.parameterFlags.size();
        EXPECT_NO_THROW(accessor(fs));
        EXPECT_EQ(content.parameterFlags.size() - reads, image.fatState ? 1u : 0u);
        EXPECT_EQ(fs.IsInfoRead(), image.fatState);

        fs.ResetFlags();
        disk.FailNext(SimpleDisk::kRead, kReadFailure);
        const uint32_t thrown = ThrownCode([&] { accessor(fs); });
        if (image.fatState) {
            EXPECT_EQ(thrown, kReadFailure);
            EXPECT_FALSE(fs.IsInfoRead());
        } else {
            EXPECT_EQ(thrown, 0u);
            EXPECT_TRUE(fs.ReadInfo().GetCode() == kReadFailure);  // the read was still due
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FileSystemTest, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

class UnreadableVolumeTest : public ::testing::Test {
protected:
    Testing::ContentStandIn content;
};

TEST_F(UnreadableVolumeTest, KeepsThePlaceholderWithTheFlagsClear) {
    auto device = std::make_unique<Testing::MemoryDisk>(64);
    device->FailNext(SimpleDisk::kRead, kReadFailure);
    Testing::TestVolume volume(std::move(device));
    FileSystem& fs = volume.MakeFileSystem();
    EXPECT_FALSE(fs.IsInfoRead());
    EXPECT_NE(dynamic_cast<const DummyState*>(&fs.GetState()), nullptr);
    EXPECT_TRUE(fs.GetFirstVars().GetAll().empty());
    // The content layer's error comes back with its code, and a failed read sets no flag.
    static_cast<Testing::MemoryDisk*>(volume.GetSimpleDisk())
        ->FailNext(SimpleDisk::kRead, kReadFailure);
    EXPECT_EQ(fs.ReadInfo300().GetCode(), kReadFailure);
    EXPECT_FALSE(fs.IsInfo300Read());
    EXPECT_TRUE(fs.ReadInfo300().IsEmpty());
    EXPECT_TRUE(fs.IsInfo300Read());
}

// A volume of more than 2^32 sectors is described whole, not by the low 32 bits of its size.
TEST_F(UnreadableVolumeTest, TheRecordCoversAVolumeBeyond32BitsOfSectors) {
    auto device = std::make_unique<Testing::MemoryDisk>(64);
    device->SetLastSector(0x1'0000'0000ull);
    Testing::TestVolume volume(std::move(device));
    FileSystem& fs = volume.MakeFileSystem();
    EXPECT_TRUE(fs.IsInfoRead());
    EXPECT_EQ(fs.GetImpl().sectorCount, 0x1'0000'0001ull);
    EXPECT_EQ(fs.GetImpl().candidateTypes, -1);
}

TEST_F(UnreadableVolumeTest, AVolumeWithoutADeviceIsNeverHandedToTheContentLayer) {
    Testing::TestVolume volume;
    FileSystem& fs = volume.MakeFileSystem();
    EXPECT_TRUE(content.parameterFlags.empty());
    EXPECT_FALSE(fs.IsInfoRead());
    EXPECT_EQ(fs.GetImpl().sectorCount, 0u);
    EXPECT_EQ(fs.ReadInfo().GetCode(), Codes::kIoRefused);
    EXPECT_EQ(fs.ReadInfo101().GetCode(), Codes::kIoRefused);
    EXPECT_NE(dynamic_cast<const DummyState*>(&fs.GetState()), nullptr);
}

TEST(ContentService, WithoutTheContentLayerReadsAreNotSupported) {
    SetContentService({});
    Testing::TestVolume volume(std::make_unique<Testing::MemoryDisk>(64));
    FileSystem& fs = volume.MakeFileSystem();
    EXPECT_FALSE(fs.IsInfoRead());
    EXPECT_EQ(fs.ReadInfo().GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(fs.Format({}).GetCode(), Codes::kNotImplemented);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
