// Fdisk::PSDriver: a partition-scheme driver. It reads one scheme from the disks (or from the
// portions of the layers below it) into portions, and writes changes back when committed. The
// base class answers what a scheme does not implement with 0x1003E9.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/portion.h"
#include "fdisk/ver2/property_object.h"

namespace Fdisk {

class PSDriverFactory;
class PSDriverVisitor;

class PSDriver : public IdObject, public PropertyObject {
public:
    // The driver's stored state: what it read of its scheme.
    class Location {
    public:
        virtual ~Location();
        // The portions the stored state describes; none means the scheme was not found.
        virtual PortionMap GetPortions() const = 0;
        // Per portion, the sectors that hold the scheme's own structures.
        virtual std::map<uint32_t, std::vector<uint64_t>> GetContext() const = 0;
    };

    PSDriver() = default;
    // Does not delete the disks of GetDisks: a driver that builds disks deletes them itself.
    ~PSDriver() override;

    // A driver with the same state (throws 0x1003E9 here).
    virtual std::unique_ptr<PSDriver> Clone() const;
    virtual void Accept(PSDriverVisitor& visitor) = 0;
    // First pass over whole disks.
    [[nodiscard]] virtual Error ProcessDisks(const DiskMap& disks, const PortionMap& portions);
    // Layered pass over the raw layer and the layer below this driver.
    [[nodiscard]] virtual Error ProcessDisks(const PortionMap& rawLayer,
                                             const PortionMap& headLayer);
    // The driver's current portions; every portion it made carries its id.
    virtual const PortionMap& GetPortions() const = 0;
    // The stored state, or none when the driver keeps none.
    virtual const Location* GetLocation() const;
    // What the manager's refresh calls; here the layered ProcessDisks.
    [[nodiscard]] virtual Error Refresh(const PortionMap& rawLayer, const PortionMap& headLayer);
    // Takes a new raw layer and recomputes the driver's portions.
    [[nodiscard]] virtual Error SetDisks(const PortionMap& rawLayer);
    [[nodiscard]] virtual Error Deploy(PSDriverFactory& factory, const DiskMap& disks,
                                       const PortionMap& portions,
                                       const NamedVars::VarContainer& vars);
    [[nodiscard]] virtual Error Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                                       const PortionMap& portions,
                                       const NamedVars::VarContainer& vars);
    [[nodiscard]] virtual Error Remove(PSDriverFactory& factory, const DiskMap& disks,
                                       const PortionMap& portions,
                                       const NamedVars::VarContainer& vars);
    [[nodiscard]] virtual Error Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                                       const PortionMap& portions,
                                       const NamedVars::VarContainer& vars);
    // Create a partition in the free space named by "PortionID".
    virtual CreateResult CreatePortion(const NamedVars::VarContainer& vars) = 0;
    [[nodiscard]] virtual Error DeletePortion(const NamedVars::VarContainer& vars) = 0;
    [[nodiscard]] virtual Error ChangePortion(const NamedVars::VarContainer& vars) = 0;
    // Writes the pending changes to the disks.
    [[nodiscard]] virtual Error Commit() = 0;
    virtual bool IsModified() const;
    // Disks the driver built (dynamic volumes, arrays); owned by the driver.
    virtual const DiskMap& GetDisks() const;

    // Disks whose scheme data the driver could not read, each with the reason. The manager
    // carries them to the computer's picture so that no later step writes there on the strength
    // of a picture the driver could not build.
    const std::map<uint32_t, Error>& GetDiskErrors() const { return diskErrors_; }
    // Disks whose scheme data the driver read only by passing over a damaged copy, each with what
    // it found. The picture is sound and the disk may be changed; the damaged copy is mended by
    // the next write of the scheme.
    const std::map<uint32_t, Error>& GetDiskWarnings() const { return diskWarnings_; }

protected:
    DiskMap& GetOwnDisks() { return disks_; }
    void SetDiskError(uint32_t diskId, const Error& error) { diskErrors_[diskId] = error; }
    void ClearDiskErrors() { diskErrors_.clear(); }
    void SetDiskWarning(uint32_t diskId, const Error& warning) { diskWarnings_[diskId] = warning; }
    void ClearDiskWarnings() { diskWarnings_.clear(); }

private:
    DiskMap disks_;
    std::map<uint32_t, Error> diskErrors_;
    std::map<uint32_t, Error> diskWarnings_;
};

}  // namespace Fdisk
