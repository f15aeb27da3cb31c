#include "platform/host_name.h"

#include <unistd.h>

namespace Platform {
namespace {

SystemHostName g_system;
SeamSlot<HostNameSeam> g_slot{g_system};

}  // namespace

SeamSlot<HostNameSeam>& HostNameSeam::Slot() noexcept {
    return g_slot;
}

bool SystemHostName::Get(std::string& name) {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0) {
        return false;
    }
    name = buffer;
    return true;
}

bool SystemHostName::Set(const std::string& name) {
    return ::sethostname(name.data(), name.size()) == 0;
}

HostNameSeam& GetHostNameSeam() noexcept {
    return g_slot.Get();
}

}  // namespace Platform
