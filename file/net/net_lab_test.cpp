// The network configuration against real links and a real DHCP server (busybox udhcpd) in
// network namespaces; the answers are checked against ip, ethtool and dumpleases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

#include "common/testing/waiters.h"
#include "file/net/dhcp_net.h"
#include "file/net/link_query.h"
#include "file/net/samba_browser.h"
#include "file/net/testing/net_lab.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using DHCPNetRecords::InterfaceInfo;
using net_testing::NetLab;

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

// The numbers of the line after the one that starts with `header` in `ip -s -s link` output.
std::vector<uint64_t> ip_statistics(const std::string& output, const std::string& header) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = words(line);
        if (!fields.empty() && fields[0] == header) {
            std::getline(in, line);
            std::vector<uint64_t> numbers;
            for (const std::string& word : words(line)) {
                numbers.push_back(std::stoull(word));
            }
            return numbers;
        }
    }
    return {};
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

TEST(NetLab, Dhcp) {
    net_testing::RunInNamespaces("NetLabChild.DISABLED_Dhcp");
}

TEST(NetLabChild, DISABLED_Dhcp) {
    NetLab lab;
    ASSERT_TRUE(lab.ok());
    TestSupport::Sandbox& box = lab.box();
    TestSupport::ScopedRoot root(box.path());
    lab.InstallHelper();
    lab.StartDhcpServer("srv1",
                        "option subnet 255.255.255.0\noption router 10.77.1.1\n"
                        "option dns 10.77.1.1 10.77.1.2\noption wins 10.77.1.1\n"
                        "option domain lab1.test\noption lease 600\n");
    lab.StartDhcpServer("srv2",
                        "option subnet 255.255.255.0\noption router 10.77.2.1\n"
                        "option dns 10.77.1.1 10.77.2.2\noption domain lab2.test\n");
    // A link whose name does not begin with "eth" is left alone.
    (void)lab.Checked("", "ip link add wan0 type veth peer name wan1");
    box.WriteFile("etc/netdev", "eth0 veth first lab link\neth1 veth\nwan0 x y\n");
    std::string names;
    for (int i = 100; i <= 110; ++i) {
        names += "10.77.1." + std::to_string(i) + " lab-one-" + std::to_string(i) + "\n";
        names += "10.77.2." + std::to_string(i) + " lab-two-" + std::to_string(i) + "\n";
    }
    box.WriteFile("etc/qsamba-names", names);
    // The name of a machine that has none (the hostname tool refuses to set it).
    ASSERT_EQ(::sethostname("(none)", 6), 0);

    auto net = std::make_unique<DHCPNet>();
    net->start();
    ASSERT_EQ(net->state(), 1u) << box.ReadFile("var/log/qsamba.log");
    (void)lab.Checked("", "busybox ping -c 2 -W 2 10.77.1.1 >/dev/null");
    std::map<std::string, InterfaceInfo> out;
    net->get_network_interfaces(out, false, true);
    ASSERT_EQ(out.size(), 2u) << "wan0 and lo are skipped";

    for (const char* name : {"eth0", "eth1"}) {
        SCOPED_TRACE(name);
        const InterfaceInfo& info = out.at(name);
        const std::string link = lab.Checked("", std::string("ip -o link show ") + name);
        const std::vector<std::string> fields = words(link);
        const auto ether = std::find(fields.begin(), fields.end(), "link/ether");
        ASSERT_NE(ether, fields.end());
        std::string mac = *(ether + 1);
        for (char& c : mac) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(info.mac, mac);
        EXPECT_NE(link.find(",UP"), std::string::npos) << link;
        // Counters as ip shows them (no traffic runs now: IPv6 is off and the leases are new).
        const std::string stats = lab.Checked("", std::string("ip -s -s link show ") + name);
        const std::vector<uint64_t> rx = ip_statistics(stats, "RX:");
        const std::vector<uint64_t> tx = ip_statistics(stats, "TX:");
        ASSERT_GE(rx.size(), 6u) << stats;
        ASSERT_GE(tx.size(), 6u) << stats;
        EXPECT_EQ(info.counters[0], rx[0]);
        EXPECT_EQ(info.counters[1], rx[1]);
        EXPECT_EQ(info.counters[2], rx[2]);
        EXPECT_EQ(info.counters[3], rx[3]);
        EXPECT_EQ(info.counters[7], rx[5]);
        EXPECT_EQ(info.counters[8], tx[0]);
        EXPECT_EQ(info.counters[9], tx[1]);
        EXPECT_EQ(info.counters[10], tx[2]);
        EXPECT_EQ(info.counters[11], tx[3]);
        EXPECT_GT(info.counters[9], 0u);
        // The link as ethtool reports a veth: 10000Mb/s (no link mode of ours), full duplex,
        // no autonegotiation, link detected.
        const std::string ethtool = lab.Checked("", std::string("ethtool ") + name);
        EXPECT_NE(ethtool.find("Duplex: Full"), std::string::npos) << ethtool;
        EXPECT_EQ(info.link.full_duplex, 1);
        EXPECT_EQ(info.link.autoneg, ethtool.find("Auto-negotiation: on") != std::string::npos);
        EXPECT_EQ(info.link.link_up, ethtool.find("Link detected: yes") != std::string::npos);
        EXPECT_EQ(info.link.valid, 0b1101u) << "10000Mb/s is not a speed of a link mode";
        EXPECT_EQ(info.link_mode, 0u);
        // The leases as udhcpd gave them.
        const std::string ns = name == std::string("eth0") ? "srv1" : "srv2";
        const std::string leased = lab.LeasedAddress(ns, info.mac);
        ASSERT_FALSE(leased.empty()) << box.ReadFile("var/log/qsamba.log");
        EXPECT_EQ(info.address, leased);
        EXPECT_EQ(info.subnet, "255.255.255.0");
        EXPECT_TRUE(info.configured);
        EXPECT_EQ(trimmed(lab.Checked(
                      "", std::string("ip -o -4 addr show ") + name + " | awk '{ print $4 }'")),
                  leased + "/24");
    }
    EXPECT_EQ(out.at("eth0").netdev_word, "veth");
    EXPECT_EQ(out.at("eth0").netdev_text, "first lab link");
    EXPECT_EQ(out.at("eth0").routers, std::vector<std::string>{"10.77.1.1"});
    EXPECT_EQ(out.at("eth0").dns, (std::vector<std::string>{"10.77.1.1", "10.77.1.2"}));
    EXPECT_EQ(out.at("eth0").wins, std::vector<std::string>{"10.77.1.1"});
    EXPECT_EQ(out.at("eth0").domain, "lab1.test");
    EXPECT_EQ(out.at("eth1").wins, std::vector<std::string>{});
    EXPECT_EQ(out.at("eth1").domain, "lab2.test");
    EXPECT_EQ(net->read_wins_servers(), std::vector<std::string>{"10.77.1.1"});
    EXPECT_EQ(box.ReadFile("etc/resolv.conf"),
              "nameserver 10.77.1.1\nnameserver 10.77.1.2\nnameserver 10.77.2.2\n"
              "search lab1.test lab2.test\n");
    // The machine had no name: it took the helper's name of one of its addresses.
    const std::string host = trimmed(lab.Checked("", "hostname"));
    const std::string one = "lab-one-" + out.at("eth0").address.substr(8);
    const std::string two = "lab-two-" + out.at("eth1").address.substr(8);
    EXPECT_TRUE(host == one || host == two) << host;

    // veth refuses ETHTOOL_SSET.
    link_query query("eth0");
    EXPECT_FALSE(query.set_mode(4, out.at("eth0").link));

    // Renewing eth0 signals its client, which posts a "renew".
    net->renew_interface("eth0");
    EXPECT_NE(box.ReadFile("var/log/qsamba.posts").find("request=renew\ninterface=eth0\n"),
              std::string::npos)
        << box.ReadFile("var/log/qsamba.posts");
    net->renew_interface("eth7");

    // A static configuration of eth1: its client stops, "bound" configures the link.
    const std::string eth1Pid = trimmed(box.ReadFile("var/run/dhcp_eth1.pid"));
    std::map<std::string, InterfaceInfo> wanted;
    InterfaceInfo& eth1 = wanted["eth1"];
    eth1.address = "10.77.2.50";
    eth1.subnet = "255.255.255.0";
    eth1.dns = {"10.77.2.2"};
    wanted["eth7"].address = "10.9.9.9";
    net->apply_network_config(wanted);
    EXPECT_EQ(net->state(), 1u);
    EXPECT_EQ(trimmed(lab.Checked("", "ip -o -4 addr show eth1 | awk '{ print $4 }'")),
              "10.77.2.50/24");
    EXPECT_NE(lab.Run("", "kill -0 " + eth1Pid), 0) << "the DHCP client of eth1 has ended";
    net->get_network_interfaces(out, false, true);
    EXPECT_EQ(out.at("eth1").address, "10.77.2.50");
    EXPECT_FALSE(out.at("eth1").configured);
    EXPECT_EQ(box.ReadFile("etc/resolv.conf"),
              "nameserver 10.77.1.1\nnameserver 10.77.1.2\nnameserver 10.77.2.2\n"
              "search lab1.test\n");

    // Destroying the configuration stops the remaining client.
    const std::string eth0Pid = trimmed(box.ReadFile("var/run/dhcp_eth0.pid"));
    EXPECT_EQ(lab.Run("", "kill -0 " + eth0Pid), 0);
    net.reset();
    EXPECT_NE(lab.Run("", "kill -0 " + eth0Pid), 0);
}

using net_testing::LabNet;

std::string narrow(const UString& text) {
    return std::string(text.begin(), text.end());
}

// The lines of a command's output that split at '|' into a first field `kind`: the other fields.
std::vector<std::vector<std::string>> fields_of(const std::string& output,
                                                const std::string& kind) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        size_t at = 0;
        for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
            fields.push_back(line.substr(at, bar - at));
        }
        fields.push_back(line.substr(at));
        if (fields.size() >= 2 && fields[0] == kind) {
            rows.emplace_back(fields.begin() + 1, fields.end());
        }
    }
    return rows;
}

TEST(NetLab, Samba) {
    net_testing::RunInNamespaces("NetLabChild.DISABLED_Samba");
}

TEST(NetLabChild, DISABLED_Samba) {
    NetLab lab;
    ASSERT_TRUE(lab.ok());
    TestSupport::Sandbox& box = lab.box();
    TestSupport::ScopedRoot root(box.path());
    lab.InstallHelper();
    (void)lab.Checked("",
                      "ip addr add 10.77.1.100/24 brd + dev eth0 && ip link set eth0 up && "
                      "ip addr add 10.77.2.100/24 brd + dev eth1 && ip link set eth1 up");
    const std::string password = "Lab-Secret-77";
    box.WriteFile("srv1/My Docs/readme.txt", "hello\n");
    box.WriteFile("srv1/alice/notes.txt", "private\n");
    box.WriteFile("srv1/alice/sub/deeper.txt", "deeper\n");
    lab.StartSamba("srv1", "WGONE", "SRVONE", "First lab server",
                   {{"My Docs", "Documents of the lab", ""}, {"alice", "Only for Alice", "alice"}},
                   {{"alice", password}});
    lab.StartSamba("srv2", "WGTWO", "SRVTWO", "Second lab server", {{"pub", "Public files", ""}});
    const std::string conf = box.File("etc/samba/client.conf");
    ASSERT_TRUE(lab.WaitForMasters(2)) << box.ReadFile("srv1/samba/log.nmbd");

    LabNet net;
    auto browser = std::make_unique<SambaBrowser>(&net);
    ASSERT_FALSE(browser->browse());
    // The workgroups and their masters as nmblookup finds them in the same run.
    const std::string masters = lab.Checked(
        "", "for b in 10.77.1.255 10.77.2.255; do nmblookup -s '" + conf +
                "' -B $b -M -- -; done | awk '/^[0-9.]+ .*MSBROWSE/ { print $1 }' | sort");
    std::vector<std::string> groups;
    for (const std::string& address : words(masters)) {
        const std::string table = lab.Checked("", "nmblookup -s '" + conf + "' -A " + address);
        std::istringstream in(table);
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> fields = words(line);
            if (fields.size() >= 4 && fields[1] == "<00>" && fields[3] == "<GROUP>") {
                groups.push_back(fields[0]);
            }
        }
    }
    std::sort(groups.begin(), groups.end());
    ASSERT_EQ(groups, (std::vector<std::string>{"WGONE", "WGTWO"}));
    for (const std::string& group : groups) {
        EXPECT_TRUE(Common::Testing::Eventually([&] {
            return browser->find_workgroup(UString(group.begin(), group.end())) != nullptr;
        })) << group
            << "\n"
            << lab.Checked("", "'" + box.File("bin/qsamba") + "' masters");
    }

    // Hosts and comments as the master's browse list gives them (nmbd fills the list a while
    // after it has become master, so it may still be empty here: both sides are compared).
    SambaBrowser::WorkgroupInfo* one = browser->find_workgroup(u"wgone");
    ASSERT_FALSE(browser->list_hosts(one));
    const auto servers = fields_of(
        lab.Checked("", "smbclient -s '" + conf + "' -L SRVONE -I 10.77.1.1 -N -g 2>/dev/null"),
        "Server");
    std::map<std::string, std::string> listedHosts;
    for (const auto& server : servers) {
        listedHosts[server[0]] = server.size() > 1 ? server[1] : "";
    }
    std::map<std::string, std::string> learnedHosts;
    for (const auto& [key, host] : one->hosts) {
        if (host.learned_from != nullptr) {
            learnedHosts[narrow(host.name)] = narrow(host.comment);
        }
    }
    EXPECT_EQ(learnedHosts, listedHosts);
    // Addresses as nmblookup resolves the names.
    SambaBrowser::HostInfo* two = browser->lookup_host(u"srvtwo", nullptr);
    ASSERT_NE(two, nullptr);
    const std::string resolved =
        lab.Checked("", "nmblookup -s '" + conf +
                            "' -B 10.77.2.255 SRVTWO | awk '/^[0-9.]+ .*<00>/ { print $1 }'");
    EXPECT_EQ(two->address + "\n", resolved);

    // Shares and comments as smbclient lists them.
    SambaBrowser::HostInfo* srvone = browser->find_host(u"SRVONE", one);
    ASSERT_NE(srvone, nullptr);
    ASSERT_FALSE(browser->list_shares(srvone));
    const auto shares = fields_of(
        lab.Checked("", "smbclient -s '" + conf + "' -L SRVONE -I 10.77.1.1 -N -g 2>/dev/null"),
        "Disk");
    ASSERT_EQ(shares.size(), 2u);
    for (const auto& share : shares) {
        SambaBrowser::ShareInfo* found =
            browser->find_share(srvone, UString(share[0].begin(), share[0].end()));
        ASSERT_NE(found, nullptr) << share[0];
        EXPECT_EQ(narrow(found->comment), share[1]);
    }
    EXPECT_NE(browser->find_share(srvone, u"MY DOCS"), nullptr);

    // Alice's share mounts once the default credentials are tried; its files are the ones
    // smbclient lists with the same credentials.
    browser->set_default_credentials(u"alice", UString(password.begin(), password.end()));
    UString point;
    ASSERT_FALSE(browser->mount_share(srvone, u"alice", point))
        << box.ReadFile("var/log/qsamba.errors");
    const std::string mounted = narrow(point);
    box.WriteFile("alice.auth", "username = alice\npassword = " + password + "\n");
    const std::string listed = lab.Checked(
        "", "smbclient -s '" + conf + "' //SRVONE/alice -I 10.77.1.1 -A '" +
                box.File("alice.auth") +
                "' -c 'recurse; ls' 2>/dev/null | awk '$2 ~ /^[NA]$/ { print $1 }' | sort");
    EXPECT_EQ(lab.Checked("", "find '" + mounted + "' -type f -printf '%f\\n' | sort"), listed);
    EXPECT_EQ(listed, "deeper.txt\nnotes.txt\n");
    // No helper's command line or environment held the password.
    const std::string log = box.ReadFile("var/log/qsamba.log");
    EXPECT_NE(log.find("[mount]"), std::string::npos);
    EXPECT_EQ(log.find(password), std::string::npos);
    // The browser unmounts what it mounted and removes the directory it made.
    browser.reset();
    EXPECT_FALSE(box.IsDir(mounted.substr(box.path().size() + 1)));
}
}  // namespace CORVALEN_UNIT
}  // namespace
