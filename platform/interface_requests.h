// The seam in front of the network-interface requests of the network configuration:
// SIOCGIFHWADDR, SIOCGIFFLAGS, SIOCSIFFLAGS and SIOCETHTOOL (ETHTOOL_GSET, ETHTOOL_SSET,
// ETHTOOL_GLINK) on a datagram socket. The default calls ioctl; tests install scripted answers
// per interface name (platform/testing/scripted_interfaces.h).
#pragma once

#include <net/if.h>

#include "platform/seam.h"

namespace Platform {

class InterfaceRequestSeam {
public:
    virtual ~InterfaceRequestSeam() = default;
    static SeamSlot<InterfaceRequestSeam>& Slot() noexcept;
    // One request on the socket for the interface named in `request`; answers as ioctl does
    // (-1 with errno set on failure). For SIOCETHTOOL, ifr_data points to the ethtool record.
    virtual int Request(int socket, unsigned long code, struct ifreq* request) = 0;
};

class SystemInterfaceRequests : public InterfaceRequestSeam {
public:
    int Request(int socket, unsigned long code, struct ifreq* request) override;
};

[[nodiscard]] InterfaceRequestSeam& GetInterfaceRequests() noexcept;

using ScopedInterfaceRequests = ScopedSeam<InterfaceRequestSeam>;

}  // namespace Platform
