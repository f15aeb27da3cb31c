// The seam in front of the machine's host name (gethostname, sethostname). The network
// configuration names a machine that has none; tests that do not run in a UTS namespace of
// their own install a recorder so that the machine's name is never changed.
#pragma once

#include <string>

#include "platform/seam.h"

namespace Platform {

class HostNameSeam {
public:
    virtual ~HostNameSeam() = default;
    static SeamSlot<HostNameSeam>& Slot() noexcept;
    // False when the name cannot be read.
    virtual bool Get(std::string& name) = 0;
    // False (errno set) when the name cannot be set.
    virtual bool Set(const std::string& name) = 0;
};

class SystemHostName : public HostNameSeam {
public:
    bool Get(std::string& name) override;
    bool Set(const std::string& name) override;
};

[[nodiscard]] HostNameSeam& GetHostNameSeam() noexcept;

using ScopedHostNameSeam = ScopedSeam<HostNameSeam>;

}  // namespace Platform
