// Test support: disks of the model, window views and one concrete location of each kind, so that
// the core can be driven without the real schemes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/file_system.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/volume.h"

namespace Fdisk::Testing {

// A model disk over a sector device it owns. Locks and unlocks are written to a shared log as
// "lock <id>" and "unlock <id>"; either can be told to fail.
class TestDisk : public Disk {
public:
    TestDisk(std::unique_ptr<SimpleDisk> device, std::vector<std::string>* log = nullptr)
        : device_(std::move(device)), log_(log) {}

    void Accept(DiskVisitor& visitor) override {}
    SimpleDisk* GetSimpleDisk() override { return device_.get(); }
    [[nodiscard]] Error Lock() override;
    [[nodiscard]] Error Unlock() override;

    bool failLock = false;
    bool failUnlock = false;
    int locked = 0;  // locks minus unlocks

private:
    std::unique_ptr<SimpleDisk> device_;
    std::vector<std::string>* log_;
};

// A volume over a sector device it owns (or none), with a file-system object once one is made.
class TestVolume : public Volume {
public:
    explicit TestVolume(std::unique_ptr<SimpleDisk> device = nullptr, int32_t kind = 0)
        : Volume(kind), device_(std::move(device)) {}
    // A volume without a device that names a portion.
    TestVolume(uint32_t stageId, uint32_t computerId, uint32_t portionId, int32_t kind)
        : Volume(stageId, computerId, portionId, kind) {}

    void Accept(VolumeVisitor& visitor) override {}
    SimpleDisk* GetSimpleDisk() override { return device_.get(); }
    FileSystem* GetFileSystem() override { return fileSystem_.get(); }

    // Builds the volume's file-system object (again), reading the volume's content.
    FileSystem& MakeFileSystem() {
        fileSystem_.reset();
        fileSystem_ = std::make_unique<FileSystem>(*this);
        return *fileSystem_;
    }

private:
    std::unique_ptr<SimpleDisk> device_;
    std::unique_ptr<FileSystem> fileSystem_;
};

using TestRawLocation = RawLocation;

// A partition of a single-disk scheme over a window of its disk, with the scheme's other fields
// left at zero; the window is shared between clones (the Apple kind's is its own).
template <typename Kind>
class TestRangeLocation : public Kind {
public:
    TestRangeLocation(uint32_t diskId, SimpleDisk* disk, uint64_t start, uint64_t length)
        : Kind(Make(diskId, disk, start, length)) {}
    // Clones stay test locations, so that tests can find them by type.
    std::unique_ptr<PSPortion::Location> Clone() const override {
        return std::make_unique<TestRangeLocation>(*this);
    }
    uint64_t GetLength() const { return this->GetSize(); }

private:
    static Kind Make(uint32_t diskId, SimpleDisk* disk, uint64_t start, uint64_t length) {
        if constexpr (std::is_same_v<Kind, MbrLocation>)
            return MbrLocation(diskId, start, length, length, start, 0, disk);
        else if constexpr (std::is_same_v<Kind, GptLocation>)
            return GptLocation(diskId, start, length, Common::Guid{}, Common::Guid{}, disk);
        else
            return ApplePTLocation(diskId, start, length, ApplePT::ApplePartitionType(), disk);
    }
};

using TestMbrLocation = TestRangeLocation<MbrLocation>;
using TestGptLocation = TestRangeLocation<GptLocation>;
using TestAppleLocation = TestRangeLocation<ApplePTLocation>;

using TestLdmLocation = LdmLocation;
// An MD array whose members (disk id and role each) are partitions of a small memory disk. Its
// size is 0, so its disk refuses transfers.
struct TestMdMember {
    uint32_t diskId = 0;
    uint32_t role = 0;
};
class TestMdLocation : public MDLocation {
public:
    explicit TestMdLocation(const std::vector<TestMdMember>& members);
};
using TestMdLiveLocation = MDLiveLocation;

// Unsupported location whose records lie on the given disks.
class TestUnsupportedLocation : public UnsupportedLocation {
public:
    explicit TestUnsupportedLocation(const std::vector<uint32_t>& ids)
        : UnsupportedLocation(0, Records(ids)) {}

private:
    static std::vector<Record> Records(const std::vector<uint32_t>& ids) {
        std::vector<Record> records;
        for (uint32_t id : ids)
            records.push_back({id, 0, 0});
        return records;
    }
};

}  // namespace Fdisk::Testing
