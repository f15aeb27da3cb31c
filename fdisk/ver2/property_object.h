// Fdisk::PropertyObject: the named-variable container of stages, computers, drivers, disks and
// volumes.
#pragma once

#include "fdisk/ver2/named_vars.h"

namespace Fdisk {

class PropertyObject {
public:
    PropertyObject() = default;
    PropertyObject(const PropertyObject&) = default;
    PropertyObject& operator=(const PropertyObject&) = default;
    virtual ~PropertyObject() = default;

    NamedVars::VarContainer& GetVars() { return vars_; }
    const NamedVars::VarContainer& GetVars() const { return vars_; }

private:
    NamedVars::VarContainer vars_;
};

}  // namespace Fdisk
