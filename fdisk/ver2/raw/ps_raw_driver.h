// Fdisk::PSRawDriver: the driver of whole disks, at the bottom of the driver chain. It has no
// on-disk format: every disk becomes one portion that covers it whole, the input in which the
// scheme drivers look for their tables. It creates, deletes, changes and commits nothing.
#pragma once

#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

class PSRawDriver : public PSDriver {
public:
    void Accept(PSDriverVisitor& visitor) override;
    using PSDriver::ProcessDisks;
    // The given portions and, per disk in id order, a new whole-disk portion. A disk whose
    // sector 0 cannot be read still gets its portion and is named among the disk errors.
    [[nodiscard]] Error ProcessDisks(const DiskMap& disks, const PortionMap& portions) override;
    const PortionMap& GetPortions() const override { return portions_; }

    // Each answers 0x1003E9.
    CreateResult CreatePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error Commit() override;

private:
    PortionMap portions_;
};

}  // namespace Fdisk
