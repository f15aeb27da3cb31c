// Fdisk::HDInterfaceType: the kind of a disk's controller interface, as the disk administration
// layer reports it. Stored and compared; the disk model does not interpret the value.
#pragma once

#include <cstdint>

namespace Fdisk {

class HDInterfaceType {
public:
    HDInterfaceType() = default;
    explicit HDInterfaceType(uint32_t kind) : kind_(kind) {}
    uint32_t GetKind() const { return kind_; }
    bool operator==(const HDInterfaceType&) const = default;
    auto operator<=>(const HDInterfaceType&) const = default;

private:
    uint32_t kind_ = 0;
};

}  // namespace Fdisk
