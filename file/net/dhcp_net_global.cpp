// The program's one network configuration, built by a static initialiser and destroyed at exit,
// and the operations on it.
#include "file/net/dhcp_net.h"

namespace {

struct global_network {
    global_network() { net.install_runtime_view(); }
    DHCPNet net;
};

global_network g_network;

}  // namespace

DHCPNet& global_dhcp_net() {
    return g_network.net;
}

void start_network() {
    global_dhcp_net().start();
}

bool has_network_interfaces() {
    return global_dhcp_net().has_network_interfaces();
}

void get_network_interfaces(std::map<std::string, DHCPNet::InterfaceInfo>& out, bool startDhcp,
                            bool maySetHostName) {
    global_dhcp_net().get_network_interfaces(out, startDhcp, maySetHostName);
}

void renew_interface(const std::string& name) {
    global_dhcp_net().renew_interface(name);
}

void apply_network_config(const std::map<std::string, DHCPNet::InterfaceInfo>& wanted) {
    global_dhcp_net().apply_network_config(wanted);
}
