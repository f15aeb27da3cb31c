#include "file/net/net_texts.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

TEST(NetTexts, ProcNetDevLines) {
    uint64_t counters[16];
    std::string name;
    ASSERT_TRUE(parse_proc_net_dev_line(
        "  eth0: 1500 10 0 0 0 0 0 3 900 9 1 2 0 0 0 18446744073709551616", name, counters));
    EXPECT_EQ(name, "eth0");
    const uint64_t expected[16] = {1500, 10, 0, 0, 0, 0, 0, 3, 900, 9, 1, 2, 0, 0, 0, UINT64_MAX};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(counters[i], expected[i]) << i;
    }
    // The name ends at the last ':'; missing counters are 0.
    ASSERT_TRUE(parse_proc_net_dev_line("eth0:1: 7 8", name, counters));
    EXPECT_EQ(name, "eth0:1");
    EXPECT_EQ(counters[0], 7u);
    EXPECT_EQ(counters[1], 8u);
    EXPECT_EQ(counters[2], 0u);
    EXPECT_FALSE(parse_proc_net_dev_line(" face |bytes    packets errs", name, counters));
}

TEST(NetTexts, NetdevLines) {
    const struct {
        const char* line;
        bool taken;
        const char* name;
        const char* word;
        const char* text;
    } cases[] = {
        {"eth0 e1000 Intel PRO/1000", true, "eth0", "e1000", "Intel PRO/1000"},
        {"eth1 tulip", true, "eth1", "tulip", ""},
        {"eth2 ", true, "eth2", "", ""},
        {"eth3", false, "", "", ""},
    };
    for (const auto& c : cases) {
        std::string name, word, text;
        EXPECT_EQ(parse_netdev_line(c.line, name, word, text), c.taken) << c.line;
        if (c.taken) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(word, c.word);
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(NetTexts, LeaseMessages) {
    const auto values = parse_lease_message(
        "request=bound\nno equals sign\ninterface=eth0\nip=10.0.0.5\nip=10.0.0.6\n"
        "domain=a=b\nwins=1.2.3.4");
    EXPECT_EQ(values.size(), 5u);
    EXPECT_EQ(values.at("request"), "bound");
    EXPECT_EQ(values.at("ip"), "10.0.0.6");
    EXPECT_EQ(values.at("domain"), "a=b");
    EXPECT_EQ(values.at("wins"), "1.2.3.4");
}

TEST(NetTexts, AddressesAndNames) {
    const struct {
        const char* text;
        bool ipv4;
        const char* normalized;
        bool hostName;
    } cases[] = {
        {"10.0.0.1", true, "10.0.0.1", true}, {"0.0.0.0", true, "", true},
        {"10.0.0", false, "", true},          {"010.0.0.1", false, "", true},
        {"10.0.0.1 ", false, "", false},      {"256.1.1.1", false, "", true},
        {"example.org", false, "", true},     {"a-b.c9", false, "", true},
        {"-ab.org", false, "", false},        {"ab-.org", false, "", false},
        {"a..b", false, "", false},           {"evil\nnameserver 6.6.6.6", false, "", false},
        {"x;reboot", false, "", false},       {"", false, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_ipv4_text(c.text), c.ipv4) << c.text;
        EXPECT_EQ(normalize_ipv4(c.text), c.normalized) << c.text;
        EXPECT_EQ(is_host_name(c.text), c.hostName) << c.text;
    }
    EXPECT_TRUE(is_host_name(std::string(63, 'a') + ".b"));
    EXPECT_FALSE(is_host_name(std::string(64, 'a')));
}

TEST(NetTexts, ListsAndResolvConf) {
    EXPECT_EQ(split_unique_words(" 1.1.1.1\t2.2.2.2  1.1.1.1 "),
              (std::vector<std::string>{"1.1.1.1", "2.2.2.2"}));
    EXPECT_EQ(split_ipv4_words("1.1.1.1 example.org 3.3.3.3;x 4.4.4.4"),
              (std::vector<std::string>{"1.1.1.1", "4.4.4.4"}));
    EXPECT_EQ(resolv_conf_text({"1.1.1.1", "2.2.2.2"}, {"a.org", "b.org"}),
              "nameserver 1.1.1.1\nnameserver 2.2.2.2\nsearch a.org b.org\n");
    EXPECT_EQ(resolv_conf_text({"1.1.1.1"}, {}), "nameserver 1.1.1.1\n");
    EXPECT_EQ(resolv_conf_text({}, {}), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
