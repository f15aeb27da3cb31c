/*
 * Holds the hooks through which a higher layer supplies its network configuration, root directory
 * and union directories; callers get null while a hook is empty.
 */
#include "common/file/dir.h"
#include "common/services/dhcp_net.h"
#include "common/services/root_directory.h"
#include "platform/hook_slot.h"

namespace Common {
namespace {

Platform::HookSlot<DHCPNet*> g_dhcpNet;
Platform::HookSlot<RootDirectoryProvider> g_rootProvider;
Platform::HookSlot<UnionDirectoryFactory> g_unionFactory;

}  // namespace

DHCPNet* DHCPNet::Instance() {
    return g_dhcpNet.Get();
}

void DHCPNet::Install(DHCPNet* instance) {
    (void)g_dhcpNet.Set(instance);
}

void set_root_directory_provider(RootDirectoryProvider provider) {
    (void)g_rootProvider.Set(provider);
}

rio_dir* get_root_directory() {
    // The hook is read once into a local, so the pointer tested is the one called even if another
    // thread replaces the provider in between.
    const RootDirectoryProvider provider = g_rootProvider.Get();
    return provider != nullptr ? provider() : nullptr;
}

void set_union_directory_factory(UnionDirectoryFactory factory) {
    (void)g_unionFactory.Set(factory);
}

rio_dir* make_union_directory(const std::vector<rio_dir*>& members) {
    const UnionDirectoryFactory factory = g_unionFactory.Get();
    return factory != nullptr ? factory(members) : nullptr;
}

}  // namespace Common
