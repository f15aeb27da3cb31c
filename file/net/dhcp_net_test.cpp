// The network configuration over canned inputs: a sandbox "/proc/net/dev" and "/etc/netdev",
// scripted interface requests, a recorded host name, and a stand-in helper that records its
// command lines and posts leases to the handler socket as the DHCP client's script does.
#include "file/net/dhcp_net.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/testing/waiters.h"
#include "disk_admin/device/loader_events.h"
#include "file/net/link_query.h"
#include "file/net/samba_browser.h"
#include "platform/testing/recorded_host_name.h"
#include "platform/testing/scripted_interfaces.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using DHCPNetRecords::InterfaceInfo;
using Platform::ScriptedInterfaces;
using TestSupport::Sandbox;
using TestSupport::ScopedRoot;

// Posts key=value lines to a UNIX socket, as the DHCP client's script does.
constexpr const char* kPoster =
    "post() { perl -MIO::Socket::UNIX -e '$s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), "
    "Peer => shift) or exit 1; print $s map { \"$_\\n\" } @ARGV;' "
    "\"$r/tmp/dhcp_handler\" \"$@\"; }\n";

// Two header lines precede the data, as in the real file. The sixteen columns of eth0 mostly
// differ, so a parser that mixes up columns fails the counter comparison, while eth1 covers an
// interface with no traffic.
constexpr const char* kProcNetDev =
    "Inter-|   Receive                            |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes ...\n"
    "    lo: 100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
    " wlan0: 5 5 0 0 0 0 0 0 5 5 0 0 0 0 0 0\n"
    "  eth0: 1500 10 1 2 3 4 5 6 900 9 7 8 9 10 11 12\n"
    "  eth1: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// Builds a card that is down and fixed at 100 Mbit/s full duplex. The argument is the last byte of
// the MAC address, which keeps two cards apart: 0x10 gives 02:AB:CD:00:01:10.
ScriptedInterfaces::Interface fast_ethernet(unsigned char last) {
    ScriptedInterfaces::Interface interface;
    const unsigned char mac[6] = {0x02, 0xab, 0xcd, 0x00, 0x01, last};
    std::memcpy(interface.mac, mac, 6);
    // IFF_UP is left out on purpose, so that a test can see the enumeration bring the interface
    // up.
    interface.flags = IFF_BROADCAST;
    // 10 Mbit/s half duplex is missing from the set, which leaves a gap in the mode mask that the
    // enumeration test checks.
    interface.settings.supported = SUPPORTED_10baseT_Full | SUPPORTED_100baseT_Half |
                                   SUPPORTED_100baseT_Full | SUPPORTED_Autoneg;
    interface.settings.autoneg = AUTONEG_DISABLE;
    // The ethtool structure holds the speed in two 16-bit halves, so it is set through the helper
    // and not by assigning one field.
    ethtool_cmd_speed_set(&interface.settings, 100);
    interface.settings.duplex = DUPLEX_FULL;
    return interface;
}

class DhcpNetCanned : public ::testing::Test {
protected:
    // The members, net among them, are built before this body runs. The files can still be written
    // here because the interfaces are read when a call enumerates them, not when the DHCPNet is
    // constructed.
    DhcpNetCanned() {
        box.WriteFile("proc/net/dev", kProcNetDev);
        // A line is the interface name, one word and then free text: eth0 yields "e1000" and
        // "Intel PRO/1000". The eth1 line stops after the name.
        box.WriteFile("etc/netdev", "eth0 e1000 Intel PRO/1000\nwlan0 x y\neth1\n");
        box.MakeDir("var/run");
        box.MakeDir("tmp");
        interfaces.Set("eth0", fast_ethernet(0x10));
        ScriptedInterfaces::Interface second = fast_ethernet(0x11);
        // Both link requests fail for eth1, so it stands for a card whose driver reports neither
        // settings nor link.
        second.gsetError = EOPNOTSUPP;
        second.glinkError = EOPNOTSUPP;
        interfaces.Set("eth1", second);
        // With an empty body the "dhcp" command does nothing and posts no lease. A test that wants
        // leases installs another helper before it starts the network.
        install_helper("");
    }

    // The stand-in helper: records each command line (and the environment of "bound" and
    // "deconfig"), answers "namebyip", and runs `dhcp` as the body for "dhcp".
    void install_helper(const std::string& dhcp) {
        box.WriteScript("bin/qsamba",
                        // The root is found from the script's own place: "bound" and
                        // "deconfig" run with an environment of their own.
                        "r='" + box.path() + "'\n" + std::string(kPoster) +
                            "echo \"$*\" >> \"$r/calls\"\n"
                            "case \"$1\" in\n"
                            "dhcp) " +
                            (dhcp.empty() ? ":" : dhcp) +
                            " ;;\n"
                            "namebyip) echo \"host-$(echo $2 | tr . -)\" ;;\n"
                            "bound|deconfig) env | grep -E "
                            "'^(interface|ip|subnet|domain|router|dns|wins|noauto|HOME|PATH)=' "
                            "| sort >> \"$r/calls\"\n"
                            "  post request=$1 interface=$interface ip=$ip subnet=$subnet "
                            "\"router=$router\" \"dns=$dns\" \"wins=$wins\" domain=$domain ;;\n"
                            "esac\n");
    }

    // With the default argument this starts only the event handler and no DHCP client, so calling
    // it once is enough to make post() usable. It enumerates again on each call and returns a
    // copy, which makes it fit for polling.
    std::map<std::string, InterfaceInfo> listing(bool start = false) {
        std::map<std::string, InterfaceInfo> out;
        net.get_network_interfaces(out, start, true);
        return out;
    }

    // Goes straight to the handler socket without the helper. Success does not mean that the
    // handler has dealt with the message, so tests poll for its effect.
    bool post(const std::string& message) {
        return Common::post_local_message(box.File("tmp/dhcp_handler"), message);
    }

    Sandbox box;
    ScopedRoot root{box.path()};
    ScriptedInterfaces interfaces;
    Platform::ScopedInterfaceRequests requests{interfaces};
    // "(none)" is what Linux reports while no host name has been set, so by default a lease may
    // name the machine.
    Platform::RecordedHostName hostName{"(none)"};
    Platform::ScopedHostNameSeam hostSeam{hostName};
    loader_event_channel events;
    // Declared last and so destroyed first: its destructor stops the clients and joins the handler
    // thread while the sandbox, the path root, the seams and the event channel it uses still
    // exist.
    DHCPNet net{events};
};

TEST_F(DhcpNetCanned, EnumerationTakesEthernetInterfacesOnly) {
    const auto out = listing();
    ASSERT_EQ(out.size(), 2u);
    const InterfaceInfo& eth0 = out.at("eth0");
    const uint64_t counters[16] = {1500, 10, 1, 2, 3, 4, 5, 6, 900, 9, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(eth0.counters[i], counters[i]) << i;
    }
    // The bytes are printed as upper-case hexadecimal with leading zeros, so 0x02 becomes "02".
    EXPECT_EQ(eth0.mac, "02:AB:CD:00:01:10");
    EXPECT_EQ(eth0.netdev_word, "e1000");
    EXPECT_EQ(eth0.netdev_text, "Intel PRO/1000");
    // All four low bits are set when the link requests succeed; eth1, where they fail, has 0.
    EXPECT_EQ(eth0.link.valid, 15u);
    EXPECT_EQ(eth0.link.speed, 100u);
    // Mode 4 is 100 Mbit/s full duplex. The card reports that speed with negotiation off, so the
    // mode is not 0, which means automatic.
    EXPECT_EQ(eth0.link_mode, 4u);
    // Bit n stands for link mode n: bit 0 is negotiation, bit 2 is 10 full, bit 3 is 100 half and
    // bit 4 is 100 full. Bit 1, 10 half, is clear because the card does not offer it.
    EXPECT_EQ(eth0.supported_modes, 0b11101);
    // Brought up with IFF_UP | IFF_RUNNING added to its flags.
    EXPECT_EQ(interfaces.Get("eth0").flags, IFF_BROADCAST | IFF_UP | IFF_RUNNING);
    const InterfaceInfo& eth1 = out.at("eth1");
    EXPECT_EQ(eth1.mac, "02:AB:CD:00:01:11");
    EXPECT_EQ(eth1.link.valid, 0u);
    // -1 marks modes that could not be read, which keeps them apart from a mask with no bits set.
    EXPECT_EQ(eth1.supported_modes, -1);
    EXPECT_EQ(eth1.link_mode, 0u);
    EXPECT_EQ(out.count("wlan0") + out.count("lo"), 0u);
    EXPECT_EQ(net.state(), 1u) << "the event handler listens";
    struct stat status {};
    ASSERT_EQ(::stat(box.File("tmp/dhcp_handler").c_str(), &status), 0);
    // On Linux, connecting to a UNIX socket needs write permission on its file, so mode 0600 keeps
    // other unprivileged users from posting leases.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DhcpNetCanned, WithoutEthernetNothingStarts) {
    // Only the loopback interface is left, and the header lines are gone too.
    box.WriteFile("proc/net/dev", "    lo: 1 1 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n");
    EXPECT_FALSE(net.has_network_interfaces());
    net.start();
    // The state stays at 0, not started, and is not 2, failed: a machine without Ethernet is no
    // error.
    EXPECT_EQ(net.state(), 0u);
    EXPECT_EQ(::access(box.File("tmp/dhcp_handler").c_str(), F_OK), -1);
}

TEST_F(DhcpNetCanned, LeaseEventsAreCheckedBeforeTheyBecomeSystemState) {
    (void)listing();
    ASSERT_EQ(net.state(), 1u);
    ASSERT_TRUE(post("request=renew\ninterface=eth9\nip=10.9.9.9\n"));
    ASSERT_TRUE(post("request=other\ninterface=eth0\nip=10.9.9.9\n"));
    ASSERT_TRUE(
        post("request=bound\ninterface=eth0\nip=10.0.0.5\nsubnet=255.255.255.0\n"
             "router=10.0.0.1 evil;cmd 10.0.0.1\ndns=10.0.0.2 10.0.0.3\n"
             "wins=10.0.0.4\ndomain=lan.example\n"));
    // A message longer than the limit is dropped whole.
    (void)post("request=bound\ninterface=eth0\nip=10.9.9.8\nx=" + std::string(20000, 'x') + "\n");
    // Values are checked one by one, so a bad subnet does not cost the interface its address. The
    // domain holds a backslash and an "n", not a line break; it is refused whole, so no extra
    // nameserver line can reach resolv.conf.
    ASSERT_TRUE(
        post("request=bound\ninterface=eth1\nip=10.1.0.5\nsubnet=bad\n"
             "dns=10.0.0.2 x\ndomain=bad\\nnameserver 6.6.6.6\n"));
    // One handler thread serves the messages in turn, so once the last one shows its effect the
    // earlier ones have been dealt with as well.
    ASSERT_TRUE(Eventually([&] { return listing().at("eth1").address == "10.1.0.5"; }));
    const auto out = listing();
    const InterfaceInfo& eth0 = out.at("eth0");
    EXPECT_EQ(eth0.address, "10.0.0.5");
    EXPECT_EQ(eth0.subnet, "255.255.255.0");
    EXPECT_EQ(eth0.routers, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(eth0.dns, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(eth0.domain, "lan.example");
    EXPECT_FALSE(eth0.configured) << "no DHCP client runs for it";
    const InterfaceInfo& eth1 = out.at("eth1");
    EXPECT_EQ(eth1.subnet, "");
    EXPECT_EQ(eth1.domain, "");
    EXPECT_EQ(eth1.dns, std::vector<std::string>{"10.0.0.2"});
    EXPECT_EQ(net.read_wins_servers(), std::vector<std::string>{"10.0.0.4"});
    // One line per server although both interfaces name 10.0.0.2.
    EXPECT_EQ(box.ReadFile("etc/resolv.conf"),
              "nameserver 10.0.0.2\nnameserver 10.0.0.3\nsearch lan.example\n");
    // The name comes from the helper's answer for the address of eth0. The later lease of eth1
    // sets no second name.
    EXPECT_EQ(hostName.NamesSet(), std::vector<std::string>{"host-10-0-0-5"});
    std::string listingText;
    // The -A option lists dot files too, so a temporary file with a hidden name would also be
    // noticed.
    ASSERT_EQ(TestSupport::Shell("ls -A '" + box.File("etc") + "'", &listingText), 0);
    EXPECT_EQ(listingText, "hosts\nnetdev\nresolv.conf\n") << "no temporary file is left";
}

TEST_F(DhcpNetCanned, ANamedMachineKeepsItsName) {
    // This seam is nested inside the fixture's and takes its place until the test ends, so the
    // machine already has a name when the lease arrives.
    Platform::RecordedHostName named("keeper");
    Platform::ScopedHostNameSeam seam(named);
    (void)listing();
    ASSERT_TRUE(post("request=bound\ninterface=eth0\nip=10.0.0.5\n"));
    ASSERT_TRUE(Eventually([&] { return listing().at("eth0").address == "10.0.0.5"; }));
    EXPECT_TRUE(named.NamesSet().empty());
    // The lease carries neither DNS servers nor a domain, so there is no line to write.
    EXPECT_EQ(box.ReadFile("etc/resolv.conf"), "");
}

TEST_F(DhcpNetCanned, StartRunsAClientPerInterfaceAndWaitsForItsLease) {
    install_helper(
        "post request=bound interface=$4 ip=10.0.$(echo $4 | tr -dc 0-9).7 "
        "dns=10.0.0.2");
    const auto begin = std::chrono::steady_clock::now();
    net.start();
    // The limit lies below kLeaseWaitMs (3000 ms), so even one lease wait that ran to its end
    // would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(2500))
        << "the leases came, so no lease wait ran out";
    EXPECT_EQ(net.state(), 1u);
    const auto out = listing();
    EXPECT_EQ(out.at("eth0").address, "10.0.0.7");
    // Here the lease came from a client that start() ran. The same kind of event posted by hand,
    // with no client, leaves this false.
    EXPECT_TRUE(out.at("eth0").configured);
    EXPECT_EQ(out.at("eth0").flags, 1u);
    EXPECT_EQ(out.at("eth1").address, "10.0.1.7");
    EXPECT_TRUE(out.at("eth1").configured);
    const std::string calls = box.ReadFile("calls");
    // The pid file path ends the command line, and that path is what later tells the client from
    // other processes, as the next test shows.
    EXPECT_NE(calls.find("dhcp -b -i eth0 -p " + box.File("var/run/dhcp_eth0.pid") + "\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("dhcp -b -i eth1 -p " + box.File("var/run/dhcp_eth1.pid") + "\n"),
              std::string::npos);
}

TEST_F(DhcpNetCanned, PidFilesChooseNoProcessThatIsNotTheClient) {
    (void)listing();
    // A process that is no DHCP client, and one whose command line carries eth0's pid file.
    // Neither holds the test's output open: the client's sleep outlives its stopped shell, and
    // the test runner waits for the end of the output before it counts the test done.
    const auto quiet = [] {
        // Runs in the child between fork and exec, so the test's own descriptors stay as they are.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    };
    const pid_t stranger = ::fork();
    if (stranger == 0) {
        quiet();
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string pidFile = box.File("var/run/dhcp_eth0.pid");
    // After -c and its script, "-p" and the pid file are only positional parameters: the shell
    // ignores them, but they appear in its command line as a real client's would. The trailing
    // "true" keeps the shell from replacing itself with sleep, which would lose them.
    const pid_t client = ::fork();
    if (client == 0) {
        quiet();
        ::execlp("sh", "sh", "-c", "sleep 30; true", "-p", pidFile.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until exec has run, a forked child still shows the test's own command line, so both children
    // get a moment to become what they stand for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // waitpid with WNOHANG returns 0 only while the child runs. When it has ended, this call also
    // reaps it; a test with kill(pid, 0) would still succeed for a zombie.
    auto alive = [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    };
    int round = 0;
    // To kill(), 0 means the caller's whole process group and -1 every process it may signal, so
    // neither may be used as a pid. The third text names a live process that is not the client,
    // and the last is no number.
    for (const std::string& text : {std::string("0\n"), std::string("-1\n"),
                                    std::to_string(stranger) + "\n", std::string("x\n")}) {
        box.WriteFile("var/run/dhcp_eth0.pid", text);
        std::map<std::string, InterfaceInfo> wanted;
        wanted["eth0"].address = "10.5.4." + std::to_string(++round);
        // A static configuration stops the interface's client first.
        net.apply_network_config(wanted);
        EXPECT_TRUE(alive(stranger)) << text;
    }
    box.WriteFile("var/run/dhcp_eth0.pid", std::to_string(client) + "\n");
    std::map<std::string, InterfaceInfo> wanted;
    wanted["eth0"].address = "10.5.5.5";
    net.apply_network_config(wanted);
    // Polling also reaps the client, which is why only the stranger is waited for below.
    EXPECT_TRUE(Eventually([&] { return !alive(client); }));
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
}

TEST_F(DhcpNetCanned, StaticConfigurationsRunBoundOrDeconfig) {
    (void)listing();
    // Gives eth1 an address first, so that its removal by "deconfig" can be seen.
    ASSERT_TRUE(post("request=bound\ninterface=eth1\nip=10.1.0.5\n"));
    ASSERT_TRUE(Eventually([&] { return listing().at("eth1").address == "10.1.0.5"; }));
    std::map<std::string, InterfaceInfo> wanted;
    InterfaceInfo& eth0 = wanted["eth0"];
    eth0.address = "10.2.0.9";
    eth0.subnet = "255.255.0.0";
    eth0.domain = "static.example more";
    eth0.routers = {"10.2.0.1", "bad", "10.2.0.1"};
    eth0.dns = {"10.2.0.2", "0.0.0.0"};
    eth0.wins = {"10.2.0.3"};
    // Without a valid address the interface is deconfigured and not bound. eth7 does not exist, so
    // no helper may run for it.
    wanted["eth1"].address = "garbage";
    wanted["eth7"].address = "10.7.7.7";
    net.apply_network_config(wanted);
    // "deconfig" is not waited for: its event comes when it comes.
    ASSERT_TRUE(Eventually(
        [&] {
            const auto out = listing();
            return out.at("eth0").address == "10.2.0.9" && out.at("eth1").address.empty() &&
                   box.ReadFile("calls").find("interface=eth1\nnoauto=1\n") != std::string::npos;
        },
        std::chrono::seconds(5)))
        << box.ReadFile("calls");
    const std::string calls = box.ReadFile("calls");
    EXPECT_NE(calls.find("bound\nHOME="), std::string::npos) << calls;
    // The recorded lines are sorted, so this run of neighbours also proves that no other recorded
    // variable lies between them.
    EXPECT_NE(calls.find("dns=10.2.0.2\ndomain=static.example\ninterface=eth0\nip=10.2.0.9\n"
                         "noauto=1\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("router=10.2.0.1\nsubnet=255.255.0.0\nwins=10.2.0.3\n"), std::string::npos)
        << calls;
    EXPECT_NE(calls.find("deconfig\nHOME="), std::string::npos);
    // An "ip=" line would sort between these two, so the match shows that "deconfig" is given no
    // address.
    EXPECT_NE(calls.find("interface=eth1\nnoauto=1\n"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("eth7"), std::string::npos);
    EXPECT_FALSE(listing().at("eth0").configured);
    // The handler was restarted on the same socket and still serves.
    ASSERT_TRUE(post("request=bound\ninterface=eth1\nip=10.1.1.1\n"));
    EXPECT_TRUE(Eventually([&] { return listing().at("eth1").address == "10.1.1.1"; }));
}

// Each case sets one mode on a fresh scripted card and checks the result, the number of set
// requests and the content of the first. Modes 1 and 6 are not among those the card supports, yet
// the request goes out and counts as a success: the driver's answer decides, as the refused case
// shows.
TEST(LinkModes, SettingAModeOverScriptedAnswers) {
    const struct {
        const char* what;
        uint32_t mode;
        uint8_t autoneg;  // current
        int ssetError;
        bool result;
        size_t ssets;
        uint32_t speed;
        uint8_t duplex;
        uint8_t newAutoneg;
    } cases[] = {
        {"auto while negotiating", 0, 1, 0, true, 0, 0, 0, 0},
        {"auto from a fixed mode", 0, 0, 0, true, 1, 100, DUPLEX_FULL, AUTONEG_ENABLE},
        {"10 half", 1, 1, 0, true, 1, 10, DUPLEX_HALF, AUTONEG_DISABLE},
        {"100 full", 4, 1, 0, true, 1, 100, DUPLEX_FULL, AUTONEG_DISABLE},
        {"1000 full", 6, 0, 0, true, 1, 1000, DUPLEX_FULL, AUTONEG_DISABLE},
        {"refused (veth)", 3, 0, EOPNOTSUPP, false, 1, 100, DUPLEX_HALF, AUTONEG_DISABLE},
        {"no such mode", 7, 0, 0, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ScriptedInterfaces interfaces;
        Platform::ScopedInterfaceRequests seam(interfaces);
        ScriptedInterfaces::Interface eth = fast_ethernet(1);
        eth.settings.autoneg = c.autoneg;
        eth.ssetError = c.ssetError;
        interfaces.Set("eth0", eth);
        link_query query("eth0");
        DHCPNetRecords::LinkInfo link;
        // set_mode() takes the link state read here. A card that already negotiates needs no
        // request for mode 0, while mode 7 is turned down without one.
        query.link_state(link);
        EXPECT_EQ(query.set_mode(c.mode, link), c.result) << c.what;
        const auto ssets = interfaces.Calls(ETHTOOL_SSET);
        ASSERT_EQ(ssets.size(), c.ssets) << c.what;
        // The list of requests is empty in these cases, so the checks of its first element must be
        // skipped.
        if (c.ssets == 0) {
            continue;
        }
        EXPECT_EQ(ssets[0].settings.autoneg, c.newAutoneg) << c.what;
        if (c.newAutoneg == AUTONEG_ENABLE) {
            // The low six bits are 10, 100 and 1000 Mbit/s, each in half and full duplex. All are
            // advertised, although this card supports only three of them; speed and duplex are not
            // compared for this case.
            EXPECT_EQ(ssets[0].settings.advertising & 0x3f, 0x3fu) << c.what;
        } else {
            EXPECT_EQ(ethtool_cmd_speed(&ssets[0].settings), c.speed) << c.what;
            EXPECT_EQ(ssets[0].settings.duplex, c.duplex) << c.what;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Lease events, the change handler into the browser, discovery and callers of both, at once
// (run under ThreadSanitizer as well).
TEST_F(DhcpNetCanned, HandlerBrowserAndCallersAtOnce) {
    (void)listing();
    // Declared before the threads, which are joined before the test returns, so the browser
    // outlives its users; it also goes before the fixture's net, to which it holds a pointer.
    SambaBrowser browser(&net);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable changes while the thread runs.
        // Posters 0 and 2 both write to eth0 and poster 1 to eth1, so one interface has two
        // competing sources.
        threads.emplace_back([&, i] {
            for (int n = 0; n < 15; ++n) {
                EXPECT_TRUE(post("request=bound\ninterface=eth" + std::to_string(i % 2) +
                                 "\nip=10.0." + std::to_string(i) + "." + std::to_string(n + 1) +
                                 "\nwins=10.0.0." + std::to_string(n + 1) + "\n"));
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            EXPECT_FALSE(browser.browse());
        }
    });
    threads.emplace_back([&] {
        while (!stop) {
            (void)browser.lookup_host(u"nobody", nullptr);
            (void)net.read_wins_servers();
        }
    });
    threads.emplace_back([&] {
        while (!stop) {
            (void)listing();
        }
    });
    // Only the posters, at indexes 0 to 2, end by themselves. The other threads keep running
    // meanwhile, so the last events are still handled under contention.
    for (int i = 0; i < 3; ++i) {
        threads[i].join();
    }
    // Either poster of eth0 may come last, so only the common prefix is checked. An ASSERT here
    // would return with threads still joinable, and destroying those ends the program.
    EXPECT_TRUE(Eventually([&] { return listing().at("eth0").address.rfind("10.0.", 0) == 0; }));
    // Must come before the joins below, since these threads loop until they see it.
    stop = true;
    for (size_t i = 3; i < threads.size(); ++i) {
        threads[i].join();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
