#include "platform/interface_requests.h"

#include <sys/ioctl.h>

namespace Platform {
namespace {

SystemInterfaceRequests g_system;
SeamSlot<InterfaceRequestSeam> g_slot{g_system};

}  // namespace

SeamSlot<InterfaceRequestSeam>& InterfaceRequestSeam::Slot() noexcept {
    return g_slot;
}

int SystemInterfaceRequests::Request(int socket, unsigned long code, struct ifreq* request) {
    return ::ioctl(socket, code, request);
}

InterfaceRequestSeam& GetInterfaceRequests() noexcept {
    return g_slot.Get();
}

}  // namespace Platform
