// Fdisk::PSPortion: one piece of a disk as a partition-scheme driver sees it, a partition or a
// free space. A portion names its driver by id, owns its location and reaches its sectors only
// through a restricted view. The view follows the location: when a driver moves the location
// (its setters give it a device over the new range), the portion reads and writes the new range.
// Portions are values: a copy keeps the identifier.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class LocationVisitor;

class PSPortion : public IdObject {
public:
    // Where a portion lies; the concrete kind depends on the scheme.
    class Location {
    public:
        virtual ~Location();
        // Calls the visitor's visit of the location's own kind.
        virtual void Accept(LocationVisitor& visitor) = 0;
        virtual std::unique_ptr<Location> Clone() const = 0;
        // The device the portion lies on (not owned), or none.
        virtual SimpleDisk* GetDisk() = 0;
    };
    class View;

    // A free space over a placeholder location. The placeholder has no disk, so this fails
    // with 0x1003E9: a map lookup that would insert a default portion fails instead.
    PSPortion();
    PSPortion(uint32_t driverId, std::unique_ptr<Location> location, bool empty, int32_t viewMode);
    PSPortion(const PSPortion& other);
    PSPortion& operator=(const PSPortion& other);
    ~PSPortion() override;

    // The view, brought up to date with the location's device and its numbers.
    SimpleDiskRestricted& GetDisk() const;
    uint32_t GetDriverId() const { return driverId_; }
    bool IsEmpty() const { return empty_; }
    Location& GetLocation() const { return *location_; }
    int32_t GetViewMode() const;

private:
    uint32_t driverId_;
    bool empty_;
    std::unique_ptr<Location> location_;
    std::unique_ptr<View> view_;
};

// Placeholder location: no kind, no disk.
class DummyLocation : public PSPortion::Location {
public:
    void Accept(LocationVisitor& visitor) override;  // throws 0x1003E9
    std::unique_ptr<Location> Clone() const override;
    SimpleDisk* GetDisk() override;  // throws 0x1003E9
};

// Portion id to portion.
using PortionMap = std::map<uint32_t, PSPortion>;

// A matches B when B has at least as many entries and, in key order, each entry of A has the
// same key and portion id as the entry at the same position of B.
bool Matches(const PortionMap& a, const PortionMap& b);

}  // namespace Fdisk
