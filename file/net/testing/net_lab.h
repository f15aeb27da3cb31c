// The network laboratory of the namespace tests. A test of this kind has two halves:
//
//   TEST(NetLab, Dhcp) { net_testing::RunInNamespaces("NetLabChild.DISABLED_Dhcp"); }
//   TEST(NetLabChild, DISABLED_Dhcp) { net_testing::NetLab lab; ... }
//
// The first runs the second in a child process with network, UTS, mount and PID namespaces of
// its own (unshare), and is skipped where this machine does not allow them. In the child, NetLab
// makes the links eth0 and eth1, whose peers lie in two server namespaces (ip netns) with the
// addresses 10.77.1.1/24 and 10.77.2.1/24, and runs the servers there. Nothing reaches the
// machine's own network: the child refuses to run in the namespaces it was started from, /run
// is a tmpfs of the child's mount namespace, and every process ends with the child's PID
// namespace.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "file/net/dhcp_net.h"
#include "tests/support/sandbox.h"

namespace net_testing {

// Why the namespaces cannot be made here, or empty when they can.
[[nodiscard]] std::string NamespaceSupport();

// Runs the disabled test of this executable in the namespaces; skips the calling test when they
// are not available, and fails it when the child fails.
void RunInNamespaces(const std::string& test);

// A network configuration that is running, with the lab's WINS server (srv1).
class LabNet : public NetConfig {
public:
    void start() override {}
    uint32_t state() override { return 1; }
    void set_change_callback(NetChangeCallback, void*) override {}
    std::vector<std::string> read_wins_servers() override { return {"10.77.1.1"}; }
};

class NetLab {
public:
    // Fails the running test (and leaves `ok()` false) when the process shares a network
    // namespace with the process that started it, or with the machine's first process.
    NetLab();
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    // The sandbox root of the test ("/proc" in it is the child's own).
    [[nodiscard]] TestSupport::Sandbox& box() { return box_; }

    // Runs a shell command in a server namespace ("srv1", "srv2") or, for an empty name, in the
    // lab itself; its output (standard error joined) goes to `output` when given.
    int Run(const std::string& ns, const std::string& command, std::string* output = nullptr);
    // Output of a command that must succeed.
    std::string Checked(const std::string& ns, const std::string& command);

    // busybox udhcpd on the server end of eth0 (srv1) or eth1 (srv2) with the options lines.
    void StartDhcpServer(const std::string& ns, const std::string& options);
    // The lease of the hardware address ("02:..."), from busybox dumpleases: its IP, or empty.
    std::string LeasedAddress(const std::string& ns, const std::string& mac);

    // The stand-in helper as <root>/bin/qsamba, with the client configuration of the samba
    // tools it runs (<root>/etc/samba/client.conf).
    void InstallHelper();

    struct Share {
        std::string name;
        std::string comment;
        std::string validUser;  // empty: guests may read it
    };
    // smbd and nmbd in a server namespace: the master browser of the workgroup, serving the
    // shares from <root>/<ns>/<share name>/ (their directories made here). A valid user is a
    // user of the child's own copy of /etc/passwd, made with its password from `users`.
    void StartSamba(const std::string& ns, const std::string& workgroup,
                    const std::string& netbiosName, const std::string& comment,
                    const std::vector<Share>& shares,
                    const std::vector<std::pair<std::string, std::string>>& users = {});
    void AddUser(const std::string& ns, const std::string& user, const std::string& password);
    // Waits (45 s at most) until nmblookup finds `count` master browsers.
    [[nodiscard]] bool WaitForMasters(size_t count);

    // The lab as the program's client of srv1's network: <root>/mnt, the helper, and eth0 up
    // at 10.77.1.100/24.
    void StartClient();
    // The names of the files smbclient lists recursively in //HOST/SHARE on srv1 with the
    // authentication options given ("-N", "-U user%password"), sorted, one a line.
    std::string SmbFiles(const std::string& host, const std::string& share,
                         const std::string& auth);

private:
    TestSupport::Sandbox box_;
    bool ok_ = false;
    bool usersMounted_ = false;
    std::vector<std::string> namespaces_;
};

// The names sorted, one a line, as SmbFiles gives them.
[[nodiscard]] std::string SortedLines(std::vector<std::string> names);

}  // namespace net_testing
