// Test support: disks of the model, window views and one concrete location of each kind, so that
// the core can be driven without the real schemes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/locations.h"

namespace Fdisk::Testing {

// A model disk over a sector device it owns. Locks and unlocks are written to a shared log as
// "lock <id>" and "unlock <id>"; either can be told to fail.
class TestDisk : public Disk {
public:
    TestDisk(std::unique_ptr<SimpleDisk> device, std::vector<std::string>* log = nullptr)
        : device_(std::move(device)), log_(log) {}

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

// Sectors [start, start + length) of another device, seen from sector 0.
class WindowDisk : public SimpleDisk {
public:
    WindowDisk(SimpleDisk* disk, uint64_t start, uint64_t length);
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;

private:
    SimpleDisk* disk_;
    uint64_t start_;
};

class TestRawLocation : public RawLocation {
public:
    TestRawLocation(uint32_t diskId, SimpleDisk* disk) : diskId_(diskId), disk_(disk) {}
    uint32_t GetDiskId() const override { return diskId_; }
    std::unique_ptr<Location> Clone() const override {
        return std::make_unique<TestRawLocation>(*this);
    }
    SimpleDisk* GetDisk() override { return disk_; }

private:
    uint32_t diskId_;
    SimpleDisk* disk_;
};

// A partition of a single-disk scheme; the view is shared between clones.
template <typename Kind>
class TestRangeLocation : public Kind {
public:
    TestRangeLocation(uint32_t diskId, SimpleDisk* disk, uint64_t start, uint64_t length)
        : diskId_(diskId),
          start_(start),
          length_(length),
          view_(disk ? std::make_shared<WindowDisk>(disk, start, length) : nullptr) {}
    uint32_t GetDiskId() const override { return diskId_; }
    std::unique_ptr<PSPortion::Location> Clone() const override {
        return std::make_unique<TestRangeLocation>(*this);
    }
    SimpleDisk* GetDisk() override { return view_.get(); }
    uint64_t GetStart() const { return start_; }
    uint64_t GetLength() const { return length_; }

private:
    uint32_t diskId_;
    uint64_t start_;
    uint64_t length_;
    std::shared_ptr<WindowDisk> view_;
};

using TestMbrLocation = TestRangeLocation<MbrLocation>;
using TestGptLocation = TestRangeLocation<GptLocation>;
using TestSFLocation = TestRangeLocation<SFLocation>;
using TestAppleLocation = TestRangeLocation<ApplePTLocation>;

class TestLdmLocation : public LdmLocation {
public:
    explicit TestLdmLocation(std::map<uint32_t, Extent> extents) : extents_(std::move(extents)) {}
    std::map<uint32_t, Extent> GetExtents() const override { return extents_; }
    std::unique_ptr<Location> Clone() const override {
        return std::make_unique<TestLdmLocation>(*this);
    }
    SimpleDisk* GetDisk() override { return nullptr; }

private:
    std::map<uint32_t, Extent> extents_;
};

class TestMdLocation : public MDLocation {
public:
    explicit TestMdLocation(std::vector<Member> members) : members_(std::move(members)) {}
    std::vector<Member> GetMembers() const override { return members_; }
    std::unique_ptr<Location> Clone() const override {
        return std::make_unique<TestMdLocation>(*this);
    }
    SimpleDisk* GetDisk() override { return nullptr; }

private:
    std::vector<Member> members_;
};

class TestMdLiveLocation : public MDLiveLocation {
public:
    std::unique_ptr<Location> Clone() const override {
        return std::make_unique<TestMdLiveLocation>(*this);
    }
    SimpleDisk* GetDisk() override { return nullptr; }
};

class TestUnsupportedLocation : public UnsupportedLocation {
public:
    explicit TestUnsupportedLocation(std::vector<uint32_t> ids) : ids_(std::move(ids)) {}
    std::vector<uint32_t> GetRecordDiskIds() const override { return ids_; }
    std::unique_ptr<Location> Clone() const override {
        return std::make_unique<TestUnsupportedLocation>(*this);
    }
    SimpleDisk* GetDisk() override { return nullptr; }

private:
    std::vector<uint32_t> ids_;
};

}  // namespace Fdisk::Testing
