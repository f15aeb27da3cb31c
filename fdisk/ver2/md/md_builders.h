// The two layers the MD driver builds from the arrays that discovery groups: the store layer
// (which partitions hold MD superblocks, and the sectors those occupy) and the head layer (one
// portion per array, with an MD location over its members).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/md/md_discovery.h"
#include "fdisk/ver2/md_location.h"
#include "fdisk/ver2/ps_driver.h"

namespace Fdisk::MD {

// Reads an MBR location's disk, first sector and length (all zero for other kinds).
class SubDisksVisitor : public LocationVisitor {
public:
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;

    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetFirst() const { return first_; }
    uint64_t GetLength() const { return length_; }

private:
    uint32_t diskId_ = 0;
    uint64_t first_ = 0;
    uint64_t length_ = 0;
};

// Hands the messages of an array's mapper to the array's record, which outlives the build
// through this receiver.
class MDMessageReceiver : public MDLocation::MessageReceiver {
public:
    using Operation = void (MDArrayRecord::*)(const DM::Message&);

    explicit MDMessageReceiver(std::shared_ptr<MDArrayRecord> array,
                               Operation operation = &MDArrayRecord::Receive)
        : array_(std::move(array)), operation_(operation) {}

    void Receive(DM::Message* message) override;
    std::shared_ptr<MDLocation::MessageReceiver> Clone() const override;

    const std::shared_ptr<MDArrayRecord>& GetArray() const { return array_; }

private:
    std::shared_ptr<MDArrayRecord> array_;
    Operation operation_;
};

// The array's size in sectors: each member's component size cut down to whole chunks, times the
// data members of the level (RAID 0 all, RAID 4 and 5 all but one, RAID 6 all but two; RAID 1 is
// the component size). 0 for a level that cannot be sized (linear and the others) or a size that
// does not fit 64 bits; all ones for a striped level without a chunk size.
uint64_t ArraySize(const MDArrayRecord& array);

// Records the member partitions of every array and the four sectors where each one's superblock
// begins. It is the MD driver's stored state.
class StoreLayerBuilder : public ProcessStrategy, public PSDriver::Location {
public:
    explicit StoreLayerBuilder(const PortionMap& portions) : input_(portions) {}

    void AddMember(const MDMember& member) override;

    PortionMap GetPortions() const override { return store_; }
    std::map<uint32_t, std::vector<uint64_t>> GetContext() const override { return context_; }

private:
    PortionMap input_;
    PortionMap store_;
    std::map<uint32_t, std::vector<uint64_t>> context_;
};

// Makes one portion of the driver per array, with an MD location over its members.
class HeadLayerBuilder : public ProcessStrategy {
public:
    HeadLayerBuilder(const PortionMap& portions, uint32_t driverId)
        : input_(portions), driverId_(driverId) {}

    void BeginArray(const std::shared_ptr<MDArrayRecord>& array) override;
    // A member whose portion is not among the portions throws Fdisk::Error 0x101B58.
    void AddMember(const MDMember& member) override;
    void EndArray(const std::shared_ptr<MDArrayRecord>& array) override;

    const PortionMap& GetOutput() const { return output_; }

private:
    std::vector<MDLocationMember> members_;
    MDLocation::MemberDisks memberDisks_;
    PortionMap memberPortions_;
    PortionMap output_;
    const PortionMap& input_;
    uint32_t driverId_;
};

// Runs a build over the portions with a new store-layer builder and hands it over.
std::unique_ptr<StoreLayerBuilder> BuildStoreLayer(const PortionMap& portions);
// Runs a build over the portions with a head-layer builder; its array portions.
PortionMap BuildHeads(const PortionMap& portions, uint32_t driverId);

}  // namespace Fdisk::MD
