// The browser over canned helper output: a stand-in helper script that answers each command
// from files of the sandbox and records its command lines, and a network configuration that is
// running with a fixed WINS list.
#include "file/net/samba_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/testing/waiters.h"
#include "file/net/dhcp_net.h"
#include "file/net/smb_text.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using TestSupport::ScopedRoot;

class RunningNet : public NetConfig {
public:
    void start() override { ++starts; }
    uint32_t state() override { return 1; }
    void set_change_callback(NetChangeCallback callback, void* context) override {
        this->callback = callback;
        this->context = context;
    }
    std::vector<std::string> read_wins_servers() override { return wins; }
    void lease_event() { callback(context); }

    int starts = 0;
    NetChangeCallback callback = nullptr;
    void* context = nullptr;
    std::vector<std::string> wins;
};

class CountingBrowser : public SambaBrowser {
public:
    using SambaBrowser::SambaBrowser;
    bool ask_credentials(HostInfo* host, const UString& share) override {
        ++asked;
        return false;
    }
    void network_changed() override { ++changes; }
    int asked = 0;
    int changes = 0;
};

class SambaCanned : public ::testing::Test {
protected:
    SambaCanned() {
        box.MakeDir("tmp");
        box.MakeDir("mnt");
        box.MakeDir("answers");
        // Each command prints answers/<command>[-<last argument>] and exits with the status in
        // answers/<command>.status (0 when missing). With "-A FILE" it records the file's mode
        // and content. Every command line is recorded.
        box.WriteScript(
            "bin/qsamba",
            "r='" + box.path() +
                "'; echo \"$*\" >> $r/calls\n"
                "cmd=$1; shift\n"
                "for a; do last=$a; done\n"
                "if [ \"$prev_is_A\" ]; then :; fi\n"
                "case \" $* \" in *' -A '*)\n"
                "  file=$last; stat -c %a \"$file\" >> $r/credentials; cat \"$file\" >> "
                "$r/credentials; dir=$(dirname \"$file\"); stat -c %a \"$dir\" >> "
                "$r/credentials; cmd=$cmd-auth;;\n"
                "esac\n"
                "env >> $r/environments\n"
                "[ -f \"$r/answers/$cmd-$last\" ] && cat \"$r/answers/$cmd-$last\" || "
                "cat \"$r/answers/$cmd\" 2>/dev/null\n"
                "[ -f $r/answers/$cmd.status ] && exit $(cat $r/answers/$cmd.status)\n"
                "exit 0\n");
    }
    void answer(const std::string& command, const std::string& text, int status = 0) {
        box.WriteFile("answers/" + command, text);
        box.WriteFile("answers/" + command + ".status", std::to_string(status));
    }
    std::string calls() const { return box.ReadFile("calls"); }
    int count(const std::string& prefix) const {
        const std::string all = "\n" + calls();
        int n = 0;
        for (size_t at = all.find("\n" + prefix); at != std::string::npos;
             at = all.find("\n" + prefix, at + 1)) {
            ++n;
        }
        return n;
    }

    Sandbox box;
    ScopedRoot root{box.path()};
    RunningNet net;
};

TEST(SambaLines, Unescaping) {
    const struct {
        const char* field;
        const char* bytes;
    } cases[] = {
        {"My\\x20Docs", "My Docs"},
        {"a\\xZZ", "a\\xZZ"},
        {"a\\x2", "a\\x2"},
        {"\\\\x41", "\\A"},
        {"\\x4a\\x4B", "JK"},
        {"back\\slash", "back\\slash"},
        {"\\x", "\\x"},
        {"\\xc3\\xa9", "\xc3\xa9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unescape_field(c.field), c.bytes) << c.field;
    }
}

TEST_F(SambaCanned, NameLineRules) {
    const struct {
        const char* line;
        const char16_t* host;  // null: ignored
        uint32_t master;
    } cases[] = {
        {"10.0.0.1 ALPHA WG M", u"ALPHA", 1},      {"10.0.0.2 BETA WG X", u"BETA", 0},
        {"10.0.0.3 GAMMA WG MM", nullptr, 0},      {"10.0.0.4 DELTA WG", nullptr, 0},
        {"10.0.0.5 EPS WG M ", nullptr, 0},        {"host.example ZETA WG M", nullptr, 0},
        {"10.0.0.7;x ETA WG M", nullptr, 0},       {"10.0.0.8 TH\\x00ETA WG M", nullptr, 0},
        {"10.0.0.9 IOTA W\\x00G M", nullptr, 0},   {"10.0.0.10 \\xff\\xfe WG M", nullptr, 0},
        {"10.0.0.11 MY\\x20PC WG M", u"MY PC", 1}, {"10.0.0.12 K\\xZZ WG B", u"K\\xZZ", 0},
        {"10.0.0.13  WG M", nullptr, 0},
    };
    CountingBrowser browser(&net);
    for (const auto& c : cases) {
        SambaBrowser::HostInfo* found = nullptr;
        browser.process_name_line(c.line, &found);
        if (c.host == nullptr) {
            EXPECT_EQ(found, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.line;
        EXPECT_EQ(found->name, UString(c.host)) << c.line;
        EXPECT_EQ(found->master_state, c.master) << c.line;
        EXPECT_EQ(browser.find_host(c.host, nullptr), found);
    }
    SambaBrowser::WorkgroupInfo* wg = browser.find_workgroup(u"wg");
    ASSERT_NE(wg, nullptr);
    EXPECT_EQ(wg->hosts.size(), 4u);
    EXPECT_EQ(browser.changes, 1) << "one new workgroup";
    // A later line overwrites the address and keeps the master mark.
    browser.process_name_line("10.0.1.1 alpha WG X", nullptr);
    EXPECT_EQ(browser.find_host(u"ALPHA", wg)->address, "10.0.1.1");
    EXPECT_EQ(browser.find_host(u"ALPHA", wg)->master_state, 1u);
}

TEST_F(SambaCanned, HostAndShareLineRules) {
    CountingBrowser browser(&net);
    SambaBrowser::HostInfo* master = nullptr;
    browser.process_name_line("10.0.0.1 MASTER WG M", &master);
    ASSERT_NE(master, nullptr);
    browser.process_host_line("PC1 WG the comment  with spaces", master);
    browser.process_host_line("PC2 OTHER ", master);
    browser.process_host_line("PC3 WG", master);
    browser.process_host_line("MASTER WG master comment", master);
    browser.process_host_line("PC4 WG bad\\x00comment", master);
    SambaBrowser::HostInfo* pc1 = browser.find_host(u"pc1", nullptr);
    ASSERT_NE(pc1, nullptr);
    EXPECT_EQ(pc1->comment, u"the comment  with spaces");
    EXPECT_EQ(pc1->learned_from, master);
    EXPECT_EQ(pc1->address, "");
    EXPECT_NE(browser.find_host(u"PC2", browser.find_workgroup(u"OTHER")), nullptr);
    EXPECT_EQ(browser.find_host(u"PC3", nullptr), nullptr);
    EXPECT_EQ(browser.find_host(u"PC4", nullptr), nullptr);
    EXPECT_EQ(master->comment, u"master comment");
    EXPECT_EQ(master->learned_from, nullptr) << "a known host keeps where it came from";

    browser.process_share_line("My\\x20Docs Documents of mine", pc1);
    browser.process_share_line("IPC$", pc1);
    browser.process_share_line("\\xff bad name", pc1);
    browser.process_share_line(" no name", pc1);
    ASSERT_EQ(pc1->shares.size(), 2u);
    SambaBrowser::ShareInfo* docs = browser.find_share(pc1, u"my docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->name, u"My Docs");
    EXPECT_EQ(docs->name_utf8, "My Docs");
    EXPECT_EQ(docs->comment, u"Documents of mine");
    EXPECT_EQ(browser.find_share(nullptr, u"x"), nullptr);
}

TEST_F(SambaCanned, FailedLookupsRunTheHelperOnceUntilTheConfigurationChanges) {
    net.wins = {"10.0.0.53"};
    CountingBrowser browser(&net);
    EXPECT_EQ(browser.lookup_host(u"nowhere", nullptr), nullptr);
    EXPECT_EQ(browser.lookup_host(u"NOWHERE", nullptr), nullptr);
    EXPECT_EQ(calls(), "resolve 10.0.0.53 nowhere\nresolve nowhere\nstatus nowhere\n");
    browser.configuration_changed();
    answer("status", "10.0.0.9 REAL WG X\n");
    SambaBrowser::HostInfo* host = browser.lookup_host(u"nowhere", nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name, u"REAL");
    EXPECT_EQ(browser.lookup_host(u"nowhere", nullptr), host) << "recorded under the name";
    EXPECT_EQ(count("status"), 2);
}

TEST_F(SambaCanned, SharesAreListedWithDefaultCredentialsFromAFile) {
    CountingBrowser browser(&net);
    SambaBrowser::HostInfo* host = nullptr;
    browser.process_name_line("10.0.0.7 SERVER WG X", &host);
    browser.set_default_credentials(u"alice", u"s3cret pass");
    answer("shares", "", 5);
    answer("shares-auth", "Private Alice's\nMy\\x20Docs docs\n", 0);
    ASSERT_FALSE(browser.list_shares(host));
    EXPECT_EQ(calls(), "shares 10.0.0.7 SERVER\nshares 10.0.0.7 SERVER -A " +
                           calls().substr(calls().find("-A ") + 3));
    EXPECT_EQ(browser.asked, 0);
    EXPECT_TRUE(host->shares_listed);
    EXPECT_NE(browser.find_share(host, u"PRIVATE"), nullptr);
    EXPECT_EQ(box.ReadFile("credentials"), "600\nusername = alice\npassword = s3cret pass\n700\n");
    // No command line or environment held the password, and the file is gone.
    EXPECT_EQ(calls().find("s3cret"), std::string::npos);
    EXPECT_EQ(box.ReadFile("environments").find("s3cret"), std::string::npos);
    std::string left;
    ASSERT_EQ(TestSupport::Shell("ls -A '" + box.File("tmp") + "'", &left), 0);
    EXPECT_EQ(left, "");
    // Listed once: later calls do not run the helper.
    ASSERT_FALSE(browser.list_shares(host));
    EXPECT_EQ(count("shares"), 2);
}

TEST_F(SambaCanned, TheUserIsAskedOnlyWhenBothListingsWereRefused) {
    CountingBrowser browser(&net);
    SambaBrowser::HostInfo* host = nullptr;
    browser.process_name_line("10.0.0.7 SERVER WG X", &host);
    browser.set_default_credentials(u"alice", u"wrong");
    answer("shares", "", 5);
    answer("shares-auth", "", 5);
    const Common::Error error = browser.list_shares(host);
    EXPECT_EQ(error.GetCode(), 0x4000fu);
    EXPECT_EQ(error.GetTag() >> 32, 0x48A3CB5Au);
    EXPECT_EQ(browser.asked, 1);
    EXPECT_EQ(count("shares"), 2);
    answer("shares-auth", "", 1);
    EXPECT_EQ(browser.list_shares(host).GetCode(), 0x4000bu);
    EXPECT_EQ(browser.list_shares(nullptr).GetCode(), 0x40007u);
}

TEST_F(SambaCanned, MountingAndItsDirectories) {
    CountingBrowser browser(&net);
    SambaBrowser::HostInfo* host = nullptr;
    browser.process_name_line("10.0.0.7 SERVER WG X", &host);
    UString point;
    ASSERT_FALSE(browser.mount_share(host, u"My Docs", point));
    ASSERT_FALSE(point.empty());
    std::string made(point.begin(), point.end());
    EXPECT_EQ(made.rfind(box.File("mnt/net_"), 0), 0u) << made;
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(calls(), "mount 10.0.0.7 SERVER My Docs " + made + "\n");
    // Mounted already: handed back without the helper; a given point mounts again there.
    UString again;
    ASSERT_FALSE(browser.mount_share(host, u"MY DOCS", again));
    EXPECT_EQ(again, point);
    EXPECT_EQ(count("mount"), 1);
    box.MakeDir("mine");
    const std::string minePath = box.File("mine");
    UString mine(minePath.begin(), minePath.end());
    UString given = mine;
    ASSERT_FALSE(browser.mount_share(host, u"my docs", given));
    EXPECT_EQ(browser.find_share(host, u"my docs")->mount_point, mine);
    // Failures remove a directory the browser made, never the caller's.
    answer("mount", "", 2);
    UString fresh;
    EXPECT_EQ(browser.mount_share(host, u"Other", fresh).GetCode(), 0x4000bu);
    EXPECT_EQ(fresh, u"");
    given = mine;
    EXPECT_EQ(browser.mount_share(host, u"Other", given).GetCode(), 0x4000bu);
    EXPECT_TRUE(box.IsDir("mine"));
    std::string left;
    ASSERT_EQ(TestSupport::Shell("ls -A '" + box.File("mnt") + "'", &left), 0);
    EXPECT_EQ(left, made.substr(made.rfind('/') + 1) + "\n");
}

TEST_F(SambaCanned, BrowseWaitsForTheFirstWorkgroupOrTheEndOfDiscovery) {
    {
        CountingBrowser browser(&net);
        ASSERT_FALSE(browser.browse());
        EXPECT_EQ(count("masters"), 8) << "nothing found in eight runs";
        EXPECT_EQ(browser.find_workgroup(u"WG"), nullptr);
    }
    answer("masters", "10.0.0.1 MASTER WG M\n");
    CountingBrowser browser(&net);
    ASSERT_FALSE(browser.browse());
    EXPECT_NE(browser.find_workgroup(u"WG"), nullptr);
    EXPECT_EQ(count("masters"), 9);
    // Discovered: no further run until a lease event.
    ASSERT_FALSE(browser.browse());
    EXPECT_EQ(count("masters"), 9);
    // After a lease event the next browse discovers again (once the discovery that found the
    // workgroup has ended).
    net.lease_event();
    EXPECT_TRUE(Common::Testing::Eventually([&] {
        EXPECT_FALSE(browser.browse());
        return count("masters") == 10;
    }));
    answer("hosts", "PC1 WG first pc\nPC2 WG\nPC3 WG third\n");
    ASSERT_FALSE(browser.list_hosts(browser.find_workgroup(u"WG")));
    EXPECT_EQ(count("hosts 10.0.0.1 MASTER"), 1);
    EXPECT_NE(browser.find_host(u"PC3", nullptr), nullptr);
    ASSERT_FALSE(browser.list_hosts(browser.find_workgroup(u"WG")));
    EXPECT_EQ(count("hosts"), 1);
}

TEST_F(SambaCanned, LoginRecordWordsArePointerWide) {
    static_assert(sizeof(login_record) == 8 * sizeof(void*));
    CountingBrowser browser(&net);
    SambaBrowser::HostInfo* host = nullptr;
    browser.process_name_line("10.0.0.7 SERVER WG X", &host);
    browser.set_credentials(host, u"bob", u"pw");
    login_record record{};
    record.words[0] = 0x494e474c;
    browser.fill_login_record(host, record);
    EXPECT_EQ(record.words[0], 0x494e474cu);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.words[1]), "file");
    EXPECT_STREQ(reinterpret_cast<const char*>(record.words[2]), "SERVER");
    EXPECT_EQ(record.words[3], 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.words[4]), "bob");
    EXPECT_STREQ(reinterpret_cast<const char*>(record.words[5]), "pw");
    EXPECT_EQ(record.words[6], 0u);
    EXPECT_EQ(record.words[7], record.words[2]) << "one block holds the three copies";
    release_login_record(record);
    EXPECT_EQ(record.words[7], 0u);
    browser.fill_login_record(nullptr, record);
    EXPECT_EQ(record.words[7], 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
