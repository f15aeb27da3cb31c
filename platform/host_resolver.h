// The seam in front of the C library's host-name resolver. The default asks the resolver
// (gethostbyaddr, gethostbyname); tests install a table of their own so that no lookup leaves
// the machine.
#pragma once

#include <string>

#include "platform/seam.h"

namespace Platform {

struct HostResolver {
    // The official name of the host with the address (4 bytes for AF_INET, 16 for AF_INET6).
    bool (*NameByAddress)(const void* address, int length, int family, std::string& name);
    // The first address of the named host as text.
    bool (*AddressByName)(const std::string& name, std::string& address);

    // The slot of the table in force (a ScopedSeam<const HostResolver> installs one for a scope).
    static SeamSlot<const HostResolver>& Slot() noexcept;
};

[[nodiscard]] const HostResolver& GetHostResolver() noexcept;
// Installs a resolver (null restores the default); returns the one installed before (null for
// the default). The caller keeps the table alive while it is installed.
const HostResolver* SetHostResolver(const HostResolver* resolver) noexcept;

}  // namespace Platform
