// Fdisk::PSMDDriver: the partition-scheme driver of Linux MD software RAID. It stands above the
// MBR driver: it gives one portion per array the running kernel assembled (whose member
// partitions it withholds), one portion per array it finds through the superblocks on MBR
// partitions of type 0xFD (which it consumes), and passes every other portion of the layer below
// on. It does not make, delete or change arrays; Deploy and Remove switch MBR partitions between
// type 0xFD and 0x83 through the MBR driver.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/md/md_builders.h"
#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

class PSMDDriver : public PSDriver {
public:
    PSMDDriver();
    ~PSMDDriver() override;

    void Accept(PSDriverVisitor& visitor) override;
    using PSDriver::ProcessDisks;
    [[nodiscard]] Error ProcessDisks(const PortionMap& rawLayer,
                                     const PortionMap& headLayer) override;
    const PortionMap& GetPortions() const override { return portions_; }
    // The store layer of the last ProcessDisks, or none before the first.
    const Location* GetLocation() const override { return store_.get(); }

    using PSDriver::Deploy;
    using PSDriver::Remove;
    // Sets the MBR partitions among the portions to type 0xFD; other kinds are left alone. The
    // MBR driver's refusal is thrown.
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // Sets them to type 0x83.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;

    // Arrays are not made, deleted or changed here: 0x1003E9.
    CreateResult CreatePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error Commit() override;

protected:
    PortionMap& GetOwnPortions() { return portions_; }

private:
    Error ProcessStored(const PortionMap& portions);
    Error Switch(PSDriverFactory& factory, const PortionMap& portions, uint32_t mode);

    PortionMap portions_;
    std::unique_ptr<MD::StoreLayerBuilder> store_;
};

// Sets the MBR partition it visits to type 0xFD (deploy) or 0x83 (remove) through the driver that
// owns it.
class MDDeployer : public LocationVisitor {
public:
    static constexpr uint32_t kDeploy = 0;
    static constexpr uint32_t kRemove = 1;

    MDDeployer(PSDriver& owner, uint32_t portionId, uint32_t mode)
        : owner_(owner), portionId_(portionId), mode_(mode) {}
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;

private:
    PSDriver& owner_;
    uint32_t portionId_;
    uint32_t mode_;
};

// Finds whether the location is an MBR partition of type 0xFD.
class PushUpPortion : public LocationVisitor {
public:
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;
    bool IsSet() const { return set_; }

private:
    bool set_ = false;
};

}  // namespace Fdisk
