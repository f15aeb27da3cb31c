// The network configuration of the boot medium: the Ethernet interfaces, a DHCP client on each
// (the helper "/bin/qsamba" with its sub-command "dhcp"), and the lease events the clients post
// as key=value lines to the UNIX-domain socket "/tmp/dhcp_handler", which a handler thread
// serves. From the leases it keeps each interface's address, subnet, routers, DNS and WINS
// servers and domain, writes "/etc/resolv.conf", names a machine that has no host name, and
// publishes the WINS servers of all interfaces. It can also apply a static configuration and a
// fixed link mode.
//
// NetConfig is the interface; DHCPNet its implementation, with one global instance
// (global_dhcp_net()), which also serves the runtime's view of the network (Common::DHCPNet).
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "common/net/local_socket.h"
#include "common/semaphore.h"
#include "common/services/dhcp_net.h"
#include "file/net/interface_info.h"

class loader_event_channel;

inline constexpr const char* kDhcpHandlerSocket = "/tmp/dhcp_handler";
inline constexpr const char* kResolvConf = "/etc/resolv.conf";
inline constexpr const char* kNetDev = "/etc/netdev";
inline constexpr const char* kProcNetDev = "/proc/net/dev";
// A DHCP client that has exited gets this long to report its lease.
inline constexpr long kLeaseWaitMs = 3000;
// A client that was sent SIGTERM gets this long to end.
inline constexpr long kClientStopWaitMs = 3000;

using NetChangeCallback = void (*)(void* context);

class NetConfig {
public:
    // Makes the new object the current network configuration (current_net_config()).
    NetConfig();
    // Puts back the configuration that was current before, when this one still is.
    virtual ~NetConfig();
    NetConfig(const NetConfig&) = delete;
    NetConfig& operator=(const NetConfig&) = delete;

    virtual void start() = 0;
    // 0 not started, 1 running, 2 failed.
    [[nodiscard]] virtual uint32_t state() = 0;
    virtual void set_change_callback(NetChangeCallback callback, void* context) = 0;
    // A copy of the WINS servers of all interfaces.
    [[nodiscard]] virtual std::vector<std::string> read_wins_servers() = 0;

protected:
    // The WINS servers of all interfaces (IPv4 address texts).
    std::vector<std::string> wins_servers;

private:
    NetConfig* previous_;
};

// The current network configuration, null when none exists.
[[nodiscard]] NetConfig* current_net_config();

class DHCPNet : public NetConfig {
public:
    using InterfaceInfo = DHCPNetRecords::InterfaceInfo;
    using LinkInfo = DHCPNetRecords::LinkInfo;

    struct ClientInfo {
        std::string name;
        pid_t pid = -1;
        Common::Semaphore lease_event{0};
    };

    // Waits for the loader's events on the program's channel, or on the one given.
    DHCPNet();
    explicit DHCPNet(loader_event_channel& events);
    // Stops every client and the handler thread (joined), closes the socket and reaps the
    // helpers still running.
    ~DHCPNet() override;

    void start() override;
    [[nodiscard]] uint32_t state() override { return state_.load(std::memory_order_acquire); }
    void set_change_callback(NetChangeCallback callback, void* context) override;
    [[nodiscard]] std::vector<std::string> read_wins_servers() override;

    // Enumerates the interfaces while the configuration has not started; true when any
    // Ethernet interface exists.
    [[nodiscard]] bool has_network_interfaces();
    // Starts the whole configuration (startDhcp) or only the event handler, enumerates again
    // and copies the interfaces into `out`.
    void get_network_interfaces(std::map<std::string, InterfaceInfo>& out, bool startDhcp,
                                bool maySetHostName);
    void renew_interface(const std::string& name);
    void apply_network_config(const std::map<std::string, InterfaceInfo>& wanted);

    // Makes this object the runtime's view of the network (Common::DHCPNet::Instance()) until
    // it is destroyed.
    void install_runtime_view();

    // The pid file of an interface's client: "/var/run/dhcp_" + name + ".pid" under the path
    // root.
    [[nodiscard]] static std::string pid_file(const std::string& name);

private:
    class runtime_view : public Common::DHCPNet {
    public:
        explicit runtime_view(::DHCPNet& owner) : owner_(owner) {}
        bool IsConfigured() override;
        std::vector<NetworkInterface> Interfaces() override;

    private:
        ::DHCPNet& owner_;
    };

    void enumerate();
    [[nodiscard]] bool start_event_handler();
    [[nodiscard]] bool start_handler_thread();
    void stop_handler_thread();
    static void* handler_entry(void* self);
    void handler_loop();
    void handle_message(const std::map<std::string, std::string>& message);
    void rebuild_merged_lists(std::vector<std::string>& dns, std::vector<std::string>& domains);
    void write_resolv_conf(const std::vector<std::string>& dns,
                           const std::vector<std::string>& domains);
    void name_machine();

    ClientInfo& client(const std::string& name);
    void start_client(const std::string& name);
    [[nodiscard]] pid_t alive_client(ClientInfo& client);
    void wait_for_lease(ClientInfo& client);
    void stop_client(ClientInfo& client);
    void reap_finished_helpers(bool wait);

    loader_event_channel& events_;
    std::atomic<uint32_t> state_{0};
    pthread_t handler_thread_{};
    bool handler_running_ = false;  // under start_mutex_ (and the destructor)
    Common::local_listener listen_socket_;
    std::string socket_path_;                      // the socket's resolved path, under start_mutex_
    NetChangeCallback change_callback_ = nullptr;  // under data_mutex_
    void* change_context_ = nullptr;
    std::map<std::string, ClientInfo> clients_;        // under data_mutex_
    std::map<std::string, InterfaceInfo> interfaces_;  // under data_mutex_
    Common::Mutex start_mutex_;
    Common::Mutex data_mutex_;
    bool set_host_name_ = true;
    // Helpers started without waiting ("deconfig"), reaped later.
    std::vector<pid_t> unwaited_;  // under start_mutex_
    runtime_view view_{*this};
    bool view_installed_ = false;
};

// The global instance, built at program start.
[[nodiscard]] DHCPNet& global_dhcp_net();

// Operations on the global instance.
void start_network();
[[nodiscard]] bool has_network_interfaces();
void get_network_interfaces(std::map<std::string, DHCPNet::InterfaceInfo>& out, bool startDhcp,
                            bool maySetHostName);
void renew_interface(const std::string& name);
void apply_network_config(const std::map<std::string, DHCPNet::InterfaceInfo>& wanted);
