// Fdisk::Stage: one complete state of the machine's disks, holding its computers. The real stage
// is what was read from the disks, and operations run against it change them; a planned stage
// has the same structure and refuses every operation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/property_object.h"

namespace Fdisk {

class Computer;

class Stage : public IdObject, public PropertyObject {
public:
    // Not a disk-model error: handlers for Fdisk::Error do not catch it.
    class Error : public Common::Error {
    public:
        using Common::Error::Error;
    };

    using Params = NamedVars::VarContainer;

    Stage();
    ~Stage() override;

    // Replaces the local computer by a new one; returns its id.
    uint32_t CreateLocalComputer();
    uint32_t GetLocalComputerId() const { return localComputerId_; }
    // An unknown id throws Stage::Error 0x101B5B.
    Computer& GetComputer(uint32_t id) const;
    const std::map<uint32_t, std::unique_ptr<Computer>>& GetComputers() const { return computers_; }

    // The stage operations; results are empty for success. No stage implements the three
    // reserved ones: every stage answers them with 0x1003E9.
    [[nodiscard]] virtual Fdisk::Error Reserved1(const Params& params);
    virtual CreateResult CreatePortion(const Params& params) = 0;
    [[nodiscard]] virtual Fdisk::Error DeletePortion(const Params& params) = 0;
    [[nodiscard]] virtual Fdisk::Error ChangePortion(const Params& params) = 0;
    [[nodiscard]] virtual Fdisk::Error Reserved2(const Params& params);
    [[nodiscard]] virtual Fdisk::Error Reserved3(const Params& params);
    [[nodiscard]] virtual Fdisk::Error ClearDisk(const Params& params) = 0;

    // Creates a planned stage, registers it with the master registry and returns its id.
    static uint32_t CreateVirtStage();

private:
    uint32_t localComputerId_ = 0;
    std::map<uint32_t, std::unique_ptr<Computer>> computers_;
};

class RealStage : public Stage {
public:
    RealStage();
    ~RealStage() override;
    CreateResult CreatePortion(const Params& params) override;
    [[nodiscard]] Fdisk::Error DeletePortion(const Params& params) override;
    [[nodiscard]] Fdisk::Error ChangePortion(const Params& params) override;
    [[nodiscard]] Fdisk::Error ClearDisk(const Params& params) override;
};

class VirtStage : public Stage {
public:
    VirtStage();
    ~VirtStage() override;
    CreateResult CreatePortion(const Params& params) override;
    [[nodiscard]] Fdisk::Error DeletePortion(const Params& params) override;
    [[nodiscard]] Fdisk::Error ChangePortion(const Params& params) override;
    [[nodiscard]] Fdisk::Error ClearDisk(const Params& params) override;
};

}  // namespace Fdisk
