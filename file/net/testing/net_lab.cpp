#include "file/net/testing/net_lab.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "tests/support/shell.h"
#include "tests/support/tools.h"

#ifndef CORVALEN_QSAMBA_STAND_IN
#define CORVALEN_QSAMBA_STAND_IN ""
#endif

namespace net_testing {
namespace {

constexpr const char* kHostNamespaces = "CORVALEN_NETLAB_OUTER_NS";

std::string link_of(const std::string& path) {
    char buffer[256] = {};
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string self_path() {
    return link_of("/proc/self/exe");
}

std::string quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

const char* kUnshare = "timeout -k 5 120 unshare --net --uts --mount --pid --fork --mount-proc";

}  // namespace

std::string NamespaceSupport() {
    if (::geteuid() != 0) {
        return "network namespaces need root";
    }
    for (const char* tool : {"unshare", "ip", "busybox", "perl"}) {
        if (!TestSupport::HaveTool(tool)) {
            return std::string(tool) + " is missing";
        }
    }
    std::string output;
    if (TestSupport::Shell(std::string(kUnshare) +
                               " sh -c 'ip link add t0 type veth peer name t1 && "
                               "mount -t tmpfs tmpfs /run' 2>&1",
                           &output) != 0) {
        return "this machine does not allow network namespaces with veth links: " + output;
    }
    return {};
}

void RunInNamespaces(const std::string& test) {
    const std::string why = NamespaceSupport();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    // The child compares its namespace with these: this process's, and the first process's
    // where it may be read.
    std::string outer = link_of("/proc/self/ns/net");
    const std::string first = link_of("/proc/1/ns/net");
    if (!first.empty()) {
        outer += "," + first;
    }
    std::string output;
    const int status = TestSupport::Shell(
        std::string(kHostNamespaces) + "=" + quote(outer) + " " + kUnshare + " " +
            quote(self_path()) + " --gtest_also_run_disabled_tests --gtest_filter=" + quote(test) +
            " 2>&1",
        &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

NetLab::NetLab() {
    const char* outer = std::getenv(kHostNamespaces);
    const std::string own = link_of("/proc/self/ns/net");
    if (outer == nullptr || own.empty()) {
        ADD_FAILURE() << "refusing to run outside the namespaces RunInNamespaces makes";
        return;
    }
    const std::string outerList = std::string(",") + outer + ",";
    if (outerList.find("," + own + ",") != std::string::npos) {
        ADD_FAILURE() << "refusing to run in the machine's own network namespace " << own;
        return;
    }
    // A fresh /run: "ip netns" keeps its namespaces there, and nothing of the machine's
    // services is seen.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
        ADD_FAILURE() << "cannot mount a tmpfs on /run";
        return;
    }
    (void)Checked("",
                  "hostname corvalen-lab && sysctl -qw net.ipv6.conf.all.disable_ipv6=1 "
                  "net.ipv6.conf.default.disable_ipv6=1 && ip link set lo up");
    int index = 0;
    for (const char* ns : {"srv1", "srv2"}) {
        ++index;
        const std::string eth = "eth" + std::to_string(index - 1);
        const std::string subnet = "10.77." + std::to_string(index);
        (void)Checked("", std::string("ip netns add ") + ns);
        namespaces_.push_back(ns);
        (void)Checked("", "ip link add " + eth + " address 02:77:00:00:00:0" +
                              std::to_string(index) + " type veth peer name srv0 netns " + ns);
        (void)Checked(ns,
                      "sysctl -qw net.ipv6.conf.all.disable_ipv6=1; ip link set lo up && "
                      "ip addr add " +
                          subnet + ".1/24 dev srv0 && ip addr add " + subnet +
                          ".2/24 dev srv0 && ip link set srv0 up");
    }
    box_.MakeDir("tmp");
    box_.MakeDir("var/run");
    box_.MakeDir("var/log");
    box_.MakeDir("etc");
    box_.MakeDir("mnt");
    ok_ = TestSupport::Shell("ln -s /proc '" + box_.File("proc") + "'") == 0 &&
          !::testing::Test::HasFailure();
}

NetLab::~NetLab() {
    for (const std::string& ns : namespaces_) {
        (void)Run("", "ip netns pids " + ns + " | xargs -r kill -9; ip netns del " + ns);
    }
}

int NetLab::Run(const std::string& ns, const std::string& command, std::string* output) {
    const std::string line =
        ns.empty() ? command : "ip netns exec " + ns + " sh -c " + quote(command);
    return TestSupport::Shell("(" + line + ") 2>&1", output);
}

std::string NetLab::Checked(const std::string& ns, const std::string& command) {
    std::string output;
    const int status = Run(ns, command, &output);
    EXPECT_EQ(status, 0) << ns << ": " << command << "\n" << output;
    return output;
}

void NetLab::StartDhcpServer(const std::string& ns, const std::string& options) {
    const std::string dir = box_.File(ns);
    box_.MakeDir(ns);
    const std::string subnet = ns == "srv1" ? "10.77.1" : "10.77.2";
    box_.WriteFile(ns + "/udhcpd.conf", "start " + subnet + ".100\nend " + subnet +
                                            ".110\ninterface srv0\nlease_file " + dir +
                                            "/leases\npidfile " + dir + "/udhcpd.pid\n" + options);
    box_.WriteFile(ns + "/leases", "");
    (void)Checked(ns, "busybox udhcpd -S '" + dir + "/udhcpd.conf' </dev/null >/dev/null 2>&1");
}

std::string NetLab::LeasedAddress(const std::string& ns, const std::string& mac) {
    const std::string dir = box_.File(ns);
    // udhcpd writes its lease file when asked with SIGUSR1.
    (void)Run(ns, "kill -USR1 $(cat '" + dir + "/udhcpd.pid'); sleep 0.2");
    std::string lower = mac;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string output;
    (void)Run(
        ns,
        "busybox dumpleases -f '" + dir + "/leases' | awk '$1 == \"" + lower + "\" { print $2 }'",
        &output);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

void NetLab::InstallHelper() {
    box_.MakeDir("bin");
    const std::string dir = box_.File("etc/samba");
    box_.MakeDir("etc/samba/client");
    box_.WriteFile("etc/samba/client.conf",
                   "[global]\n  interfaces = eth0 eth1\n  bind interfaces only = yes\n"
                   "  client min protocol = NT1\n  lock directory = " +
                       dir +
                       "/client\n"
                       "  state directory = " +
                       dir + "/client\n  cache directory = " + dir +
                       "/client\n  private dir = " + dir + "/client\n");
    ASSERT_EQ(TestSupport::Shell(std::string("cp '") + CORVALEN_QSAMBA_STAND_IN + "' '" +
                                 box_.File("bin/qsamba") + "'"),
              0);
}

void NetLab::StartSamba(const std::string& ns, const std::string& workgroup,
                        const std::string& netbiosName, const std::string& comment,
                        const std::vector<Share>& shares,
                        const std::vector<std::pair<std::string, std::string>>& users) {
    const std::string dir = box_.File(ns + "/samba");
    for (const char* sub : {"run", "lock", "state", "cache", "private", "ncalrpc"}) {
        box_.MakeDir(ns + "/samba/" + sub);
    }
    std::string conf = "[global]\n  workgroup = " + workgroup +
                       "\n  netbios name = " + netbiosName + "\n  server string = " + comment +
                       "\n  interfaces = srv0\n  bind interfaces only = yes\n"
                       "  local master = yes\n  preferred master = yes\n  os level = 65\n"
                       "  domain master = no\n  wins support = yes\n  map to guest = Bad User\n"
                       "  server role = standalone server\n  server min protocol = NT1\n"
                       "  load printers = no\n  printcap name = /dev/null\n"
                       "  disable spoolss = yes\n";
    for (const char* sub : {"pid directory", "lock directory", "state directory", "cache directory",
                            "private dir", "ncalrpc dir"}) {
        std::string name = sub;
        const std::string leaf = name.substr(0, name.find(' '));
        conf += "  " + name + " = " + dir + "/" + (leaf == "pid" ? "run" : leaf) + "\n";
    }
    conf += "  log file = " + dir + "/log.%m\n  passdb backend = tdbsam:" + dir +
            "/private/passdb.tdb\n";
    std::string table;
    for (const Share& share : shares) {
        const std::string path = box_.File(ns + "/" + share.name);
        box_.MakeDir(ns + "/" + share.name);
        conf += "[" + share.name + "]\n  path = " + path + "\n  comment = " + share.comment +
                "\n  read only = yes\n";
        conf += share.validUser.empty() ? "  guest ok = yes\n"
                                        : "  valid users = " + share.validUser + "\n";
        table += netbiosName + "\t" + share.name + "\t" + path + "\n";
    }
    box_.WriteFile(ns + "/samba/smb.conf", conf);
    const std::string old = box_.ReadFile("etc/qsamba-shares");
    box_.WriteFile("etc/qsamba-shares", old + table);
    // The served files are read as the share's users: the sandbox is opened to them.
    (void)Checked("", "chmod 755 '" + box_.path() + "' '" + box_.File(ns) + "' && chmod -R a+rX '" +
                          box_.File(ns) + "'");
    // The users first: the servers see the lab's /etc/passwd as it is when they start.
    for (const auto& [user, password] : users) {
        AddUser(ns, user, password);
    }
    // Each server keeps its own /run/samba, bound over the lab's in its own mount namespace.
    (void)Checked("", "mkdir -p /run/samba");
    (void)Checked(ns, "mount --bind '" + dir + "/run' /run/samba && nmbd -D -s '" + dir +
                          "/smb.conf' && smbd -D -s '" + dir + "/smb.conf'");
}

void NetLab::AddUser(const std::string& ns, const std::string& user, const std::string& password) {
    if (!usersMounted_) {
        // The user exists only in the lab's copies of /etc/passwd and /etc/group.
        box_.WriteFile("etc/lab-passwd", TestSupport::ReadFile("/etc/passwd") + user +
                                             ":x:4242:4242::/nonexistent:/usr/sbin/nologin\n");
        box_.WriteFile("etc/lab-group", TestSupport::ReadFile("/etc/group") + user + ":x:4242:\n");
        (void)Checked("", "mount --bind '" + box_.File("etc/lab-passwd") +
                              "' /etc/passwd && "
                              "mount --bind '" +
                              box_.File("etc/lab-group") + "' /etc/group");
        usersMounted_ = true;
    }
    (void)Checked("", "printf '%s\\n%s\\n' " + quote(password) + " " + quote(password) +
                          " | smbpasswd -c '" + box_.File(ns + "/samba/smb.conf") + "' -s -a " +
                          quote(user) + " >/dev/null");
}

bool NetLab::WaitForMasters(size_t count) {
    const std::string conf = box_.File("etc/samba/client.conf");
    for (int i = 0; i < 90; ++i) {
        std::string output;
        (void)Run("",
                  "for b in 10.77.1.255 10.77.2.255; do nmblookup -s '" + conf +
                      "' -B $b -M -- - 2>/dev/null; done | grep -c '^[0-9.]* .*MSBROWSE'",
                  &output);
        if (!output.empty() && std::stoul(output) >= count) {
            return true;
        }
        ::usleep(500 * 1000);
    }
    return false;
}

void NetLab::StartClient() {
    box_.MakeDir("mnt");
    InstallHelper();
    (void)Checked("", "ip addr add 10.77.1.100/24 brd + dev eth0 && ip link set eth0 up");
}

std::string NetLab::SmbFiles(const std::string& host, const std::string& share,
                             const std::string& auth) {
    return Checked("", "smbclient -s '" + box_.File("etc/samba/client.conf") + "' //" + host + "/" +
                           share + " -I 10.77.1.1 " + auth +
                           " -c 'recurse; ls' 2>/dev/null | awk '$2 ~ /^[NA]$/ { print $1 }' | "
                           "sort");
}

std::string SortedLines(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) {
        out += name + "\n";
    }
    return out;
}

}  // namespace net_testing
