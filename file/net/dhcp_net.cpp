#include "file/net/dhcp_net.h"

#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/helper/helper_process.h"
#include "common/helper/host_names.h"
#include "common/thread.h"
#include "common/util/fd_io.h"
#include "disk_admin/device/loader_events.h"
#include "file/net/link_query.h"
#include "file/net/net_texts.h"
#include "platform/hook_slot.h"
#include "platform/host_name.h"
#include "platform/interface_requests.h"
#include "platform/path_root.h"

using DHCPNetRecords::kByDhcp;
using DHCPNetRecords::kDnsFromDhcp;
using DHCPNetRecords::kRoutersFromDhcp;
using DHCPNetRecords::kWinsFromDhcp;

namespace {

Platform::HookSlot<NetConfig*> g_current;

// The most of "/proc/net/dev" and "/etc/netdev" that is read.
constexpr size_t kListFileLimit = 1024 * 1024;

void pause_ms(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Reads up to `limit` bytes of a file; false when it cannot be opened.
bool read_file(const std::string& path, size_t limit, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // What arrived before a failed read is all the kernel gives of these lists: it is used.
    (void)Common::read_up_to(fd, limit, out);
    ::close(fd);
    return true;
}

template <typename Each>
void each_line(const std::string& text, Each each) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        each(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
}

// Interface names as the kernel makes them: up to 15 bytes, no white space, no '/'. Other names
// would reach ioctl requests and the pid-file path.
bool is_interface_name(const std::string& name) {
    if (name.empty() || name.size() >= IFNAMSIZ) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

void copy_name(ifreq& request, const std::string& name) {
    std::memset(request.ifr_name, 0, sizeof(request.ifr_name));
    std::memcpy(request.ifr_name, name.data(), name.size());
}

// A pid-file text: a decimal number in the range of process ids, white space around it
// allowed; 0 when there is none.
pid_t parse_pid(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    long long value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        if (value > 0x3fffffff) {
            return 0;
        }
        ++at;
        ++digits;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) {
        ++at;
    }
    if (digits == 0 || at != text.size()) {
        return 0;
    }
    return static_cast<pid_t>(value);
}

// Whether the process's command line (the kernel's /proc, not the path root: the process runs
// on this machine) holds the pid-file path as one of its arguments, alone or after "-p".
bool command_line_carries(pid_t pid, const std::string& pidFile) {
    std::string line;
    if (!read_file("/proc/" + std::to_string(pid) + "/cmdline", 64 * 1024, line)) {
        return false;
    }
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find('\0', at);
        if (end == std::string::npos) {
            end = line.size();
        }
        const std::string_view argument = std::string_view(line).substr(at, end - at);
        if (argument == pidFile || argument == "-p" + pidFile) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

// Waits until the process has ended, reaping it when it is a child; false when it is still
// there after the time.
bool wait_for_exit(pid_t pid, long milliseconds) {
    for (long waited = 0;; waited += 10) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return true;
        }
        if (reaped < 0 && errno == ECHILD && ::kill(pid, 0) != 0 && errno == ESRCH) {
            return true;
        }
        if (waited >= milliseconds) {
            return false;
        }
        pause_ms(10);
    }
}

void add_unique(std::vector<std::string>& list, const std::string& value) {
    for (const std::string& have : list) {
        if (have == value) {
            return;
        }
    }
    list.push_back(value);
}

std::string join_words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

std::vector<std::string> normalize_list(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& entry : list) {
        const std::string address = normalize_ipv4(entry);
        if (!address.empty()) {
            add_unique(out, address);
        }
    }
    return out;
}

std::string environment_value(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

NetConfig::NetConfig() : previous_(g_current.Set(this)) {}

NetConfig::~NetConfig() {
    (void)g_current.SetIf(this, previous_);
}

NetConfig* current_net_config() {
    return g_current.Get();
}

DHCPNet::DHCPNet() : DHCPNet(loader_events()) {}

DHCPNet::DHCPNet(loader_event_channel& events) : events_(events) {}

DHCPNet::~DHCPNet() {
    if (view_installed_ && Common::DHCPNet::Instance() == &view_) {
        Common::DHCPNet::Install(nullptr);
    }
    Common::MutexLock start(start_mutex_);
    std::vector<ClientInfo*> clients;
    {
        Common::MutexLock data(data_mutex_);
        for (auto& [name, client] : clients_) {
            clients.push_back(&client);
        }
    }
    for (ClientInfo* client : clients) {
        stop_client(*client);
    }
    stop_handler_thread();
    if (handler_running_) {
        // The terminate message did not get through: the socket is shut down instead.
        listen_socket_.shut_down();
        pthread_join(handler_thread_, nullptr);
        handler_running_ = false;
    }
    listen_socket_.close();
    reap_finished_helpers(true);
}

std::string DHCPNet::pid_file(const std::string& name) {
    return Platform::ResolvePath("/var/run/dhcp_" + name + ".pid");
}

void DHCPNet::install_runtime_view() {
    view_installed_ = true;
    Common::DHCPNet::Install(&view_);
}

bool DHCPNet::runtime_view::IsConfigured() {
    if (owner_.state() != 1) {
        return false;
    }
    Common::MutexLock data(owner_.data_mutex_);
    for (const auto& [name, info] : owner_.interfaces_) {
        if (!info.address.empty()) {
            return true;
        }
    }
    return false;
}

std::vector<Common::DHCPNet::NetworkInterface> DHCPNet::runtime_view::Interfaces() {
    std::vector<NetworkInterface> list;
    Common::MutexLock data(owner_.data_mutex_);
    for (const auto& [name, info] : owner_.interfaces_) {
        list.push_back({info.address});
    }
    return list;
}

void DHCPNet::set_change_callback(NetChangeCallback callback, void* context) {
    Common::MutexLock data(data_mutex_);
    change_callback_ = callback;
    change_context_ = context;
}

std::vector<std::string> DHCPNet::read_wins_servers() {
    Common::MutexLock data(data_mutex_);
    return wins_servers;
}

DHCPNet::ClientInfo& DHCPNet::client(const std::string& name) {
    Common::MutexLock data(data_mutex_);
    auto [it, added] = clients_.try_emplace(name);
    if (added) {
        it->second.name = name;
    }
    return it->second;
}

void DHCPNet::enumerate() {
    Common::MutexLock start(start_mutex_);
    events_.wait(3);
    Common::MutexLock data(data_mutex_);
    std::string text;
    if (read_file(Platform::ResolvePath(kProcNetDev), kListFileLimit, text)) {
        each_line(text, [&](std::string_view line) {
            std::string name;
            uint64_t counters[16];
            if (!parse_proc_net_dev_line(line, name, counters) || name.compare(0, 3, "eth") != 0 ||
                !is_interface_name(name)) {
                return;
            }
            InterfaceInfo& info = interfaces_[name];
            std::memcpy(info.counters, counters, sizeof(counters));
            info.may_set_host_name = set_host_name_;
            (void)client(name);
        });
    }
    if (read_file(Platform::ResolvePath(kNetDev), kListFileLimit, text)) {
        each_line(text, [&](std::string_view line) {
            std::string name, word, rest;
            if (!parse_netdev_line(line, name, word, rest)) {
                return;
            }
            auto found = interfaces_.find(name);
            if (found != interfaces_.end()) {
                found->second.netdev_word = word;
                found->second.netdev_text = rest;
            }
        });
    }
    if (interfaces_.empty()) {
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Platform::InterfaceRequestSeam& requests = Platform::GetInterfaceRequests();
    for (auto& [name, info] : interfaces_) {
        ifreq request{};
        copy_name(request, name);
        if (requests.Request(fd, SIOCGIFHWADDR, &request) == 0 &&
            request.ifr_hwaddr.sa_family == 1) {
            const auto* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
            char text[18];
            std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1],
                          mac[2], mac[3], mac[4], mac[5]);
            info.mac = text;
        }
        copy_name(request, name);
        if (requests.Request(fd, SIOCGIFFLAGS, &request) == 0) {
            request.ifr_flags |= IFF_UP | IFF_RUNNING;
            // Best effort: the link state read next tells whether the interface came up.
            (void)requests.Request(fd, SIOCSIFFLAGS, &request);
        }
        link_query query(name);
        query.link_state(info.link);
        info.supported_modes = query.supported_modes();
        info.link_mode = link_query::current_mode(info.link);
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

bool DHCPNet::has_network_interfaces() {
    Common::MutexLock start(start_mutex_);
    if (state() == 0) {
        enumerate();
    }
    Common::MutexLock data(data_mutex_);
    return !interfaces_.empty();
}

bool DHCPNet::start_event_handler() {
    Common::MutexLock start(start_mutex_);
    if (state() != 0) {
        return false;
    }
    enumerate();
    {
        Common::MutexLock data(data_mutex_);
        if (interfaces_.empty()) {
            return false;
        }
    }
    socket_path_ = Platform::ResolvePath(kDhcpHandlerSocket);
    const bool ok = listen_socket_.open(socket_path_) && start_handler_thread();
    state_.store(ok ? 1 : 2, std::memory_order_release);
    return ok;
}

bool DHCPNet::start_handler_thread() {
    Common::MutexLock start(start_mutex_);
    stop_handler_thread();
    if (handler_running_) {
        // The running thread could not be reached: it goes on serving, and no second thread
        // is started on the same socket.
        return true;
    }
    const int created = Common::CreateWithSignalsBlocked(
        [&] { return pthread_create(&handler_thread_, nullptr, &handler_entry, this); });
    handler_running_ = created == 0;
    return handler_running_;
}

void DHCPNet::stop_handler_thread() {
    Common::MutexLock start(start_mutex_);
    if (!handler_running_) {
        return;
    }
    // A thread that has already ended (its socket failed for good) is only joined.
    if (pthread_tryjoin_np(handler_thread_, nullptr) == 0) {
        handler_running_ = false;
        return;
    }
    if (Common::post_local_message(socket_path_, "request=terminate\n")) {
        pthread_join(handler_thread_, nullptr);
        handler_running_ = false;
    }
}

void* DHCPNet::handler_entry(void* self) {
    static_cast<DHCPNet*>(self)->handler_loop();
    return nullptr;
}

void DHCPNet::handler_loop() {
    for (;;) {
        const int fd = listen_socket_.accept_peer();
        if (fd < 0) {
            // The socket is gone for good: no lease can arrive any more.
            state_.store(2, std::memory_order_release);
            return;
        }
        std::string text;
        const bool whole = Common::read_local_message(fd, text, kLeaseMessageLimit);
        ::close(fd);
        if (!whole) {
            continue;
        }
        const std::map<std::string, std::string> message = parse_lease_message(text);
        const auto request = message.find("request");
        if (request == message.end()) {
            continue;
        }
        if (request->second == "terminate") {
            return;
        }
        if (request->second == "bound" || request->second == "renew" ||
            request->second == "deconfig") {
            handle_message(message);
        }
    }
}

void DHCPNet::handle_message(const std::map<std::string, std::string>& message) {
    auto value = [&](const char* key) -> std::string {
        const auto found = message.find(key);
        return found != message.end() ? found->second : std::string();
    };
    const std::string request = value("request");
    Common::MutexLock data(data_mutex_);
    const auto found = interfaces_.find(value("interface"));
    if (found == interfaces_.end()) {
        return;
    }
    const std::string& name = found->first;
    InterfaceInfo& info = found->second;
    {
        link_query query(name);
        query.link_state(info.link);
        info.supported_modes = query.supported_modes();
        info.link_mode = link_query::current_mode(info.link);
    }
    // Lease values become system state (resolv.conf, the host name, helper command lines):
    // only well-formed ones are kept.
    take_lease_values(message, info);
    if (change_callback_ != nullptr) {
        change_callback_(change_context_);
    }
    info.configured = info.flags != 0 && request != "deconfig";
    std::vector<std::string> dns;
    std::vector<std::string> domains;
    rebuild_merged_lists(dns, domains);
    write_resolv_conf(dns, domains);
    name_machine();
    if (info.configured) {
        client(name).lease_event.Post();
    }
}

void DHCPNet::rebuild_merged_lists(std::vector<std::string>& dns,
                                   std::vector<std::string>& domains) {
    wins_servers.clear();
    for (const auto& [name, info] : interfaces_) {
        for (const std::string& server : info.dns) {
            add_unique(dns, server);
        }
        if (!info.domain.empty()) {
            add_unique(domains, info.domain);
        }
        for (const std::string& server : info.wins) {
            add_unique(wins_servers, server);
        }
    }
}

void DHCPNet::write_resolv_conf(const std::vector<std::string>& dns,
                                const std::vector<std::string>& domains) {
    // Written beside the file and renamed over it, so that a reader never sees half of it.
    const std::string path = Platform::ResolvePath(kResolvConf);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::string text = resolv_conf_text(dns, domains);
    bool ok = ::fchmod(fd, 0644) == 0 && Common::write_whole(fd, text);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

void DHCPNet::name_machine() {
    Platform::HostNameSeam& hostName = Platform::GetHostNameSeam();
    std::string current;
    if (hostName.Get(current) && !current.empty() && current != "(none)") {
        return;
    }
    for (const auto& [name, info] : interfaces_) {
        if (info.address.empty() || !info.may_set_host_name) {
            continue;
        }
        std::string found;
        Common::name_by_ip(info.address, found);
        if (found == info.address) {
            continue;
        }
        // A name that is no host name is no answer: the next interface is asked.
        if (is_host_name(found)) {
            // Best effort: a host name the system refuses leaves the one it had.
            (void)hostName.Set(found);
            return;
        }
    }
}

pid_t DHCPNet::alive_client(ClientInfo& client) {
    const std::string path = pid_file(client.name);
    std::string text;
    pid_t pid = 0;
    if (read_file(path, 64, text)) {
        pid = parse_pid(text);
    }
    if (pid <= 0) {
        pid = client.pid > 0 ? client.pid : -1;
    }
    // Only a live process that is this interface's client is signalled: a pid file may hold 0
    // or a negative number (a process group, every process) or the stale id of another program.
    if (pid <= 0 || !command_line_carries(pid, path) || ::kill(pid, 0) != 0) {
        return 0;
    }
    return pid;
}

void DHCPNet::start_client(const std::string& name) {
    Common::MutexLock start(start_mutex_);
    {
        Common::MutexLock data(data_mutex_);
        const auto found = interfaces_.find(name);
        if (found != interfaces_.end()) {
            found->second.flags |= kByDhcp;
        }
    }
    ClientInfo& info = client(name);
    if (alive_client(info) > 0) {
        return;
    }
    info.pid = Common::run_helper({"", "dhcp", "-b", "-i", name, "-p", pid_file(name)}, nullptr);
}

void DHCPNet::wait_for_lease(ClientInfo& client) {
    if (client.pid >= 0) {
        // Only reaped: how the client ended shows in the lease it left, or did not.
        (void)Common::wait_child(client.pid);
        client.pid = -1;
    }
    // A lease that does not come in time leaves the interface as the records show it.
    (void)client.lease_event.TimedWait(kLeaseWaitMs);
}

void DHCPNet::stop_client(ClientInfo& client) {
    const pid_t pid = alive_client(client);
    if (pid > 0 && ::kill(pid, SIGTERM) == 0 && wait_for_exit(pid, kClientStopWaitMs) &&
        pid == client.pid) {
        client.pid = -1;
    }
    Common::MutexLock data(data_mutex_);
    const auto found = interfaces_.find(client.name);
    if (found != interfaces_.end()) {
        found->second.flags = 0;
    }
}

void DHCPNet::reap_finished_helpers(bool wait) {
    std::erase_if(unwaited_, [&](pid_t pid) {
        if (wait) {
            return wait_for_exit(pid, kClientStopWaitMs);
        }
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

void DHCPNet::start() {
    Common::MutexLock start(start_mutex_);
    if (!start_event_handler()) {
        return;
    }
    std::vector<std::string> names;
    {
        Common::MutexLock data(data_mutex_);
        for (const auto& [name, info] : interfaces_) {
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        start_client(name);
    }
    for (const std::string& name : names) {
        wait_for_lease(client(name));
    }
    state_.store(start_handler_thread() ? 1 : 2, std::memory_order_release);
}

void DHCPNet::get_network_interfaces(std::map<std::string, InterfaceInfo>& out, bool startDhcp,
                                     bool maySetHostName) {
    {
        Common::MutexLock start(start_mutex_);
        set_host_name_ = maySetHostName;
    }
    if (startDhcp) {
        start();
    } else {
        // The outcome is kept in state(); the listing below works either way.
        (void)start_event_handler();
    }
    Common::MutexLock start(start_mutex_);
    enumerate();
    Common::MutexLock data(data_mutex_);
    out = interfaces_;
}

void DHCPNet::renew_interface(const std::string& name) {
    Common::MutexLock start(start_mutex_);
    {
        Common::MutexLock data(data_mutex_);
        const auto found = interfaces_.find(name);
        if (found == interfaces_.end() || (found->second.flags & kByDhcp) == 0 ||
            !found->second.configured) {
            return;
        }
    }
    ClientInfo& info = client(name);
    const pid_t pid = alive_client(info);
    if (pid <= 0) {
        start_client(name);
    } else {
        // A client gone meanwhile gives no lease; the wait below ends all the same.
        (void)::kill(pid, SIGUSR1);
    }
    wait_for_lease(info);
    if (!start_handler_thread()) {
        state_.store(2, std::memory_order_release);
    }
}

void DHCPNet::apply_network_config(const std::map<std::string, InterfaceInfo>& wanted) {
    // The outcome is kept in state(), tested next.
    (void)start_event_handler();
    Common::MutexLock start(start_mutex_);
    if (state() != 1) {
        return;
    }
    reap_finished_helpers(false);
    bool staticApplied = false;
    for (const auto& [name, request] : wanted) {
        InterfaceInfo want = request;
        want.address = normalize_ipv4(want.address);
        const bool dhcp = (want.flags & kByDhcp) != 0;
        if (dhcp) {
            want.subnet.clear();
            want.domain.clear();
            if ((want.flags & kRoutersFromDhcp) != 0) {
                want.routers.clear();
            }
            if ((want.flags & kDnsFromDhcp) != 0) {
                want.dns.clear();
            }
            if ((want.flags & kWinsFromDhcp) != 0) {
                want.wins.clear();
            }
        } else {
            want.subnet = normalize_ipv4(want.subnet);
            const size_t space = want.domain.find_first_of(" \t\n\r\v\f");
            if (space != std::string::npos) {
                want.domain.resize(space);
            }
            if (!is_host_name(want.domain)) {
                want.domain.clear();
            }
            want.routers = normalize_list(want.routers);
            want.dns = normalize_list(want.dns);
            want.wins = normalize_list(want.wins);
        }
        ClientInfo* info = nullptr;
        {
            Common::MutexLock data(data_mutex_);
            const auto found = interfaces_.find(name);
            if (found == interfaces_.end()) {
                continue;
            }
            InterfaceInfo& have = found->second;
            const bool sameFlags = want.flags == have.flags;
            const bool sameDhcp = dhcp && want.link_mode == have.link_mode;
            const bool sameStatic = !dhcp && want.address == have.address &&
                                    want.subnet == have.subnet && want.domain == have.domain &&
                                    want.routers == have.routers && want.dns == have.dns &&
                                    want.wins == have.wins && want.link_mode == have.link_mode;
            if (sameFlags && (sameDhcp || sameStatic)) {
                continue;
            }
            if (want.link_mode != have.link_mode) {
                link_query query(name);
                // The mode the link took is read back next and recorded as it is.
                (void)query.set_mode(want.link_mode, have.link);
                query.link_state(have.link);
                have.supported_modes = query.supported_modes();
                have.link_mode = link_query::current_mode(have.link);
            }
            info = &client(name);
            if (dhcp) {
                stop_client(*info);
                if ((want.flags & kRoutersFromDhcp) == 0) {
                    have.routers = want.routers;
                }
                if ((want.flags & kDnsFromDhcp) == 0) {
                    have.dns = want.dns;
                }
                if ((want.flags & kWinsFromDhcp) == 0) {
                    have.wins = want.wins;
                }
                have.may_set_host_name = want.may_set_host_name;
                start_client(name);
                have.flags = want.flags;
            }
        }
        if (dhcp) {
            wait_for_lease(*info);
            continue;
        }
        stop_client(*info);
        std::vector<std::string> environment = {
            "HOME=" + environment_value("HOME", "/"),
            "PATH=" + environment_value("PATH", "/bin:/usr/bin:/sbin:/usr/sbin"),
            "interface=" + name,
        };
        staticApplied = true;
        if (want.address.empty()) {
            environment.push_back("noauto=1");
            const pid_t pid = Common::run_helper({"", "deconfig"}, nullptr, &environment);
            if (pid > 0) {
                unwaited_.push_back(pid);
            }
            continue;
        }
        environment.push_back("ip=" + want.address);
        environment.push_back("subnet=" + want.subnet);
        environment.push_back("domain=" + want.domain);
        environment.push_back("router=" + join_words(want.routers));
        environment.push_back("dns=" + join_words(want.dns));
        environment.push_back("wins=" + join_words(want.wins));
        environment.push_back("noauto=1");
        // The helper applies what it can; the interfaces are read back afterwards.
        (void)Common::wait_child(Common::run_helper({"", "bound"}, nullptr, &environment));
    }
    if (staticApplied && !start_handler_thread()) {
        state_.store(2, std::memory_order_release);
    }
}
