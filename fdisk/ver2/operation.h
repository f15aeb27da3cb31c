// The disk model's planned partition operations, as the real stage runs them: create a partition
// in a free space, delete or change the partition under a volume, and clear a disk of every
// layer on it. Each operation does its whole work in its constructor: it locks the disks under
// its portion, has the partition-scheme manager change the portion through its driver, keeps the
// computer's volume list in step, invalidates the disks that changed and unlocks them again.
// Every failure is raised, a failed unlock included, and every path that raises unlocks what it
// locked first.
//
// Operations (the two-phase family) prepares in its constructor and carries out in Execute.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

class Volume;

namespace Utility {
class DiskLocker;
}

namespace Operation {

using Params = NamedVars::VarContainer;

// Makes the volume that represents a new portion, from the request's parameters with "PortionID"
// set to the new portion; none when it makes no volume.
using VolumeFactory = std::function<std::unique_ptr<Volume>(const Params& params)>;
// The program installs its volume factory here; without one, Create ends once the driver made
// the portion.
void SetVolumeFactory(VolumeFactory factory);
// The installed factory (a copy, so that it stays whole while another replaces it).
[[nodiscard]] VolumeFactory GetVolumeFactory();

// Creates a partition in the free space named by "PortionID"; with a volume factory, also the
// new volume, formatted with the request's parameters.
class Create {
public:
    explicit Create(const Params& params);
    virtual ~Create();
    // The new volume, 0 when no volume factory made one.
    uint32_t GetVolumeId() const { return volumeId_; }
    // The portion the driver made.
    uint32_t GetPortionId() const { return portionId_; }

private:
    uint32_t stageId_ = 0;
    uint32_t computerId_ = 0;
    uint32_t lockedPortionId_ = 0;
    uint32_t volumeId_ = 0;
    uint32_t portionId_ = 0;
    std::unique_ptr<Utility::DiskLocker> locker_;
};

// Deletes the partition under the volume "VolumeID", and the volume once the partition is gone.
class Delete {
public:
    explicit Delete(const Params& params);
    virtual ~Delete();

private:
    Params params_;
    std::unique_ptr<Utility::DiskLocker> locker_;
};

// Changes the partition under the volume "VolumeID" (the keys of the change are the driver's).
class Change {
public:
    explicit Change(const Params& params);
    virtual ~Change();

private:
    uint32_t stageId_ = 0;
    uint32_t computerId_ = 0;
    uint32_t portionId_ = 0;
    std::unique_ptr<Utility::DiskLocker> locker_;
};

// Removes every scheme from the disk named by "DiskID" and rebuilds the layers.
class ClearDisk {
public:
    explicit ClearDisk(const Params& params);
    virtual ~ClearDisk();

private:
    std::unique_ptr<Utility::DiskLocker> locker_;
};

// Invalidates the disks a location lies on: one disk for a table scheme or a whole disk, every
// extent's disk for a dynamic volume, none for MD arrays. A disk missing from the map raises
// 0x101B5C; a failed invalidation raises its error.
class InvalidateDiskVisitor : public LocationVisitor {
public:
    explicit InvalidateDiskVisitor(const DiskMap& disks) : disks_(disks) {}
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;
    void Visit(GptLocation& location) override;
    void Visit(LdmLocation& location) override;
    void Visit(SFLocation& location) override;
    void Visit(RawLocation& location) override;
    void Visit(ApplePTLocation& location) override;
    void Visit(MDLocation& location) override;

private:
    void Invalidate(uint32_t diskId);
    const DiskMap& disks_;
};

// The ids of the portions of a map that lie on a disk, in ascending id order.
class LayerByDiskCuller : public LocationVisitor {
public:
    std::vector<uint32_t> Cull(const PortionMap& portions, uint32_t diskId);

    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;
    void Visit(GptLocation& location) override;
    void Visit(LdmLocation& location) override;
    void Visit(SFLocation& location) override;
    void Visit(RawLocation& location) override;
    void Visit(ApplePTLocation& location) override;
    void Visit(MDLocation& location) override;
    void Visit(MDLiveLocation& location) override;
    void Visit(UnsupportedLocation& location) override;

private:
    void Match(uint32_t diskId) { found_ = found_ || diskId == diskId_; }
    bool found_ = false;
    uint32_t diskId_ = 0;
    std::vector<uint32_t> result_;
};

// The raw portion of a disk in a map: (found, its id).
class RawPortionSearcher : public LocationVisitor {
public:
    std::pair<bool, uint32_t> Search(const PortionMap& portions, uint32_t diskId);

    using LocationVisitor::Visit;
    void Visit(RawLocation& location) override;

private:
    bool found_ = false;
    uint32_t diskId_ = 0;
    uint32_t portionId_ = 0;
};

}  // namespace Operation

namespace Operations {

using Params = NamedVars::VarContainer;
using InvalidateDiskVisitor = Operation::InvalidateDiskVisitor;

class Operation {
public:
    virtual ~Operation();
    [[nodiscard]] virtual Error Execute() = 0;
};

class Create : public Operation {
public:
    explicit Create(const Params& params);
    ~Create() override;
    [[nodiscard]] Error Execute() override;
    // The new portion; 0x101B5D before a successful Execute.
    uint32_t GetPortionId() const;

private:
    Params params_;
    bool executed_ = false;
    std::unique_ptr<Utility::DiskLocker> locker_;
    uint32_t portionId_ = 0;
};

class Delete : public Operation {
public:
    explicit Delete(const Params& params);
    ~Delete() override;
    [[nodiscard]] Error Execute() override;

private:
    Params params_;
    std::unique_ptr<Utility::DiskLocker> locker_;
};

class Change : public Operation {
public:
    explicit Change(const Params& params);
    ~Change() override;
    [[nodiscard]] Error Execute() override;

private:
    Params params_;
    std::unique_ptr<Utility::DiskLocker> locker_;
};

}  // namespace Operations

}  // namespace Fdisk
