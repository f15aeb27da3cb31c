#include <atomic>

#include "common/file/dir.h"
#include "common/services/dhcp_net.h"
#include "common/services/root_directory.h"

namespace Common {
namespace {

std::atomic<DHCPNet*> g_dhcpNet{nullptr};
std::atomic<RootDirectoryProvider> g_rootProvider{nullptr};
std::atomic<UnionDirectoryFactory> g_unionFactory{nullptr};

}  // namespace

DHCPNet* DHCPNet::Instance() {
    return g_dhcpNet.load(std::memory_order_acquire);
}

void DHCPNet::Install(DHCPNet* instance) {
    g_dhcpNet.store(instance, std::memory_order_release);
}

void set_root_directory_provider(RootDirectoryProvider provider) {
    g_rootProvider.store(provider, std::memory_order_release);
}

rio_dir* get_root_directory() {
    const RootDirectoryProvider provider = g_rootProvider.load(std::memory_order_acquire);
    return provider != nullptr ? provider() : nullptr;
}

void set_union_directory_factory(UnionDirectoryFactory factory) {
    g_unionFactory.store(factory, std::memory_order_release);
}

rio_dir* make_union_directory(const std::vector<rio_dir*>& members) {
    const UnionDirectoryFactory factory = g_unionFactory.load(std::memory_order_acquire);
    return factory != nullptr ? factory(members) : nullptr;
}

}  // namespace Common
