#include "platform/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <atomic>

namespace Platform {
namespace {

// Both callers serialise their lookups (the C library's host entry is process-wide).
bool LibraryNameByAddress(const void* address, int length, int family, std::string& name) {
    const hostent* entry = ::gethostbyaddr(address, static_cast<socklen_t>(length), family);
    if (entry == nullptr || entry->h_name == nullptr) {
        return false;
    }
    name = entry->h_name;
    return true;
}

bool LibraryAddressByName(const std::string& name, std::string& address) {
    const hostent* entry = ::gethostbyname(name.c_str());
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
        return false;
    }
    char text[128];
    if (::inet_ntop(entry->h_addrtype, entry->h_addr_list[0], text, sizeof(text)) == nullptr) {
        return false;
    }
    address = text;
    return true;
}

const HostResolver kLibraryResolver{LibraryNameByAddress, LibraryAddressByName};
SeamSlot<const HostResolver> g_slot{kLibraryResolver};

}  // namespace

SeamSlot<const HostResolver>& HostResolver::Slot() noexcept {
    return g_slot;
}

const HostResolver& GetHostResolver() noexcept {
    return g_slot.Get();
}

const HostResolver* SetHostResolver(const HostResolver* resolver) noexcept {
    return g_slot.Set(resolver);
}

}  // namespace Platform
