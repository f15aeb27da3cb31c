// The network configuration against real links and a real DHCP server (busybox udhcpd) in
// network namespaces; the answers are checked against ip, ethtool and dumpleases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "file/net/dhcp_net.h"
#include "file/net/link_query.h"
#include "file/net/testing/net_lab.h"
#include "tests/support/sandbox.h"

namespace {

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

}  // namespace
