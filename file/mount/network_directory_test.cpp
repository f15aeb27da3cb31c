// The network directories of the Linux namespace over the browser's maps filled from canned
// helper lines (no helper runs: every record the tests use is already known).
#include "file/mount/network_directory.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/file/file_errors.h"
#include "common/file/file_identifier.h"
#include "common/file/file_type.h"
#include "common/text/utf.h"
#include "file/mount/linux_mount_manager.h"
#include "file/net/dhcp_net.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

// Nothing is started, the state is a constant 1 and the change callback is dropped, so no change
// report can come from here: the sink test decides by itself when network_changed() runs.
class QuietNet : public NetConfig {
public:
    void start() override {}
    uint32_t state() override { return 1; }
    void set_change_callback(NetChangeCallback, void*) override {}
    std::vector<std::string> read_wins_servers() override { return {}; }
};

// Each test gets its own sandbox, path root and manager, so credentials or sinks set by one test
// do not reach the next.
class NetworkDirectories : public ::testing::Test {
protected:
    // The order of the lines matters. The name line yields the master record that both host lines
    // are given, PC1 must be known before find_host() can return it, and the share line needs that
    // record to hang Docs on. The result is WG with PC1 and its share Docs, and OTHER with PC2.
    NetworkDirectories() : root_(box_.path()), manager_(&net_) {
        box_.MakeDir("tmp");
        box_.MakeDir("mnt");
        SambaBrowser::HostInfo* master = nullptr;
        manager_.process_name_line("10.0.0.1 MASTER WG M", &master);
        manager_.process_host_line("PC1 WG first host", master);
        manager_.process_host_line("PC2 OTHER second host", master);
        pc1_ = manager_.find_host(u"PC1", nullptr);
        manager_.process_share_line("Docs documents", pc1_);
    }

    // The caller owns the directory. The cast gives null for a directory of another class, which
    // the tests that assert on it report.
    std::unique_ptr<NetworkDirectory> Network() {
        return std::unique_ptr<NetworkDirectory>(
            dynamic_cast<NetworkDirectory*>(manager_.create_directory(file_type_network_root)));
    }
    // Goes one step down or up and hands over ownership. The result is null when open_dir()
    // returns null or a directory of another class.
    static std::unique_ptr<NetworkDirectory> Open(rio_dir& from, const char16_t* name) {
        return std::unique_ptr<NetworkDirectory>(
            dynamic_cast<NetworkDirectory*>(from.open_dir(name)));
    }
    // Converted to UTF-8 so that the expected paths can be plain literals; kinds that have no UNC
    // path give an empty string.
    static std::string Path(const NetworkDirectory& dir) {
        std::string out;
        utf16_to_utf8(out, dir.full_path_text());
        return out;
    }

    // Members are built in this order and destroyed in reverse: root_ needs the path of box_, and
    // manager_ keeps company with net_, whose address it is given, so both must be declared before
    // their users.
    TestSupport::Sandbox box_;
    TestSupport::ScopedRoot root_;
    QuietNet net_;
    LinuxMountManager manager_;
    // Points at the browser's own record and is not owned here. A test can read through it what a
    // directory changed in the host.
    SambaBrowser::HostInfo* pc1_ = nullptr;
};

// Each row walks its steps from the network root and checks where the last one ends. For example
// WG, PC1, ".." comes back to kind 140 with an empty path and WG's link, because only hosts and
// what lies below them have a UNC path.
TEST_F(NetworkDirectories, SubdirectoriesTakeTheirKindFromTheNameAndPath) {
    ASSERT_NE(pc1_, nullptr);
    std::unique_ptr<NetworkDirectory> network = Network();
    ASSERT_NE(network, nullptr);
    // The rows compare the link with this record by address, not by name.
    SambaBrowser::WorkgroupInfo* wg = manager_.find_workgroup(u"WG");
    const struct {
        const char* name;
        std::vector<const char16_t*> steps;
        uint32_t kind;
        const char* path;
        bool linked;  // the workgroup link is WG's
    } cases[] = {
        {"workgroup", {u"WG"}, 140, "", true},
        {"unknown workgroup", {u"NOWHERE"}, 140, "", false},
        {"workgroup again", {u"WG", u"."}, 140, "", true},
        {"up to the network", {u"WG", u".."}, 139, "", false},
        {"host", {u"WG", u"PC1"}, 141, "\\\\PC1\\", true},
        {"share", {u"WG", u"PC1", u"Docs"}, 142, "\\\\PC1\\Docs\\", true},
        {"in a share", {u"WG", u"PC1", u"Docs", u"Sub"}, 132, "\\\\PC1\\Docs\\Sub\\", true},
        {"host up", {u"WG", u"PC1", u".."}, 140, "", true},
        {"network again", {u"."}, 139, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NetworkDirectory> at;
        rio_dir* from = network.get();
        for (const char16_t* step : c.steps) {
            // The right side is opened before the assignment destroys the previous directory,
            // which from still points to. Moving from on afterwards keeps it valid for the next
            // step.
            at = Open(*from, step);
            ASSERT_NE(at, nullptr);
            from = at.get();
        }
        EXPECT_EQ(at->network_kind(), c.kind);
        EXPECT_EQ(Path(*at), c.path);
        EXPECT_EQ(at->workgroup() == wg, c.linked);
    }
    // From the network root upwards: the namespace root, and its "net" the network again.
    std::unique_ptr<NetworkDirectory> root = Open(*network, u"..");
    // The namespace root is served by the same class under kind 138, so the cast in Open()
    // succeeds for it too.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->network_kind(), 138u);
    std::unique_ptr<NetworkDirectory> net = Open(*root, u"net");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->network_kind(), 139u);
}

TEST_F(NetworkDirectories, NamedEntriesAndRelations) {
    std::unique_ptr<NetworkDirectory> network = Network();
    std::unique_ptr<i_dir::iterator> wg(network->find(u"WG"));
    ASSERT_NE(wg, nullptr);
    EXPECT_EQ(wg->type(), 140u);
    // Finding is stricter than opening: open_dir() gives a directory of kind 140 even for this
    // unknown workgroup, while find() needs a record and otherwise returns null with the open
    // error.
    EXPECT_EQ(network->find(u"NOWHERE"), nullptr);
    EXPECT_EQ(network->last_error().GetCode(), file_error::open);
    std::unique_ptr<NetworkDirectory> group = Open(*network, u"WG");
    std::unique_ptr<NetworkDirectory> other = Open(*network, u"OTHER");
    std::unique_ptr<i_dir::iterator> host(group->find(u"PC1"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->type(), 141u);
    EXPECT_EQ(group->find(u"PC2"), nullptr) << "PC2 belongs to OTHER";
    std::unique_ptr<NetworkDirectory> pc1 = Open(*group, u"PC1");
    std::unique_ptr<NetworkDirectory> docs = Open(*pc1, u"Docs");
    std::unique_ptr<NetworkDirectory> pc2 = Open(*other, u"PC2");
    // Asked for in lower case, the share is found and reports its name as the share line spelled
    // it.
    std::unique_ptr<i_dir::iterator> share(pc1->find(u"docs"));
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(std::u16string(share->name()), u"Docs");
    // The expected numbers are seen from a: 0 for the same directory, 1 when b lies below a at
    // whatever depth, and 2 otherwise. 2 covers both unrelated directories and a b above a, as in
    // "workgroup, network".
    const struct {
        const char* name;
        NetworkDirectory* a;
        NetworkDirectory* b;
        int relation;
    } cases[] = {
        {"network, workgroup", network.get(), group.get(), 1},
        {"network, host", network.get(), pc1.get(), 1},
        {"network, share", network.get(), docs.get(), 1},
        {"workgroup, its host", group.get(), pc1.get(), 1},
        {"workgroup, host of another", group.get(), pc2.get(), 2},
        {"workgroup, itself", group.get(), group.get(), 0},
        {"workgroup, network", group.get(), network.get(), 2},
        {"host, its share", pc1.get(), docs.get(), 1},
        {"host, another host", pc1.get(), pc2.get(), 2},
        {"share, workgroup", docs.get(), group.get(), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a->relation(c.b), c.relation) << c.name;
    // dir_type() is not network_kind(): the share is of kind 142 but reports 132, and the
    // workgroup is of kind 140 but reports 137.
    EXPECT_EQ(docs->dir_type(), 132u);
    EXPECT_EQ(group->dir_type(), 137u);
}

TEST_F(NetworkDirectories, IdentifiersCompareByTheDirectorysKind) {
    std::unique_ptr<NetworkDirectory> network = Network();
    std::unique_ptr<NetworkDirectory> group = Open(*network, u"WG");
    std::unique_ptr<NetworkDirectory> pc1 = Open(*group, u"PC1");
    std::unique_ptr<NetworkDirectory> root = Open(*network, u"..");
    ASSERT_NE(pc1, nullptr);
    ASSERT_NE(root, nullptr);
    // "Zed" against "abc" shows that case is folded for the order as well: by plain character
    // codes 'Z' comes before 'a' and the result would be -1, but folded it is 1. The root looks at
    // the first letter only, so "Cat" equals "Cow".
    const struct {
        const char* name;
        NetworkDirectory* dir;
        const char16_t* a;
        const char16_t* b;
        int order;
    } cases[] = {
        {"network: same name in another case", network.get(), u"wg", u"WG", 0},
        {"network: case ignored in the order", network.get(), u"Zed", u"abc", 1},
        {"workgroup: whole names decide", group.get(), u"PC1", u"PC2", -1},
        {"workgroup: a prefix comes first", group.get(), u"PC", u"pc1", -1},
        {"host: share names without case", pc1.get(), u"docs", u"DOCS", 0},
        {"host: no name before a name", pc1.get(), nullptr, u"Docs", -1},
        {"root: by the drive letter", root.get(), u"C:", u"D:", -1},
        {"root: only the letter counts", root.get(), u"Cat", u"Cow", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null name stands for a missing identifier, which must sort before a present one.
        std::unique_ptr<file_identifier> a(c.a != nullptr ? new the_identifier(c.a) : nullptr);
        std::unique_ptr<file_identifier> b(new the_identifier(c.b));
        EXPECT_EQ(c.dir->compare_ids(a.get(), b.get()), c.order);
        // The swapped call must give the exact opposite, so the missing name is also tried as the
        // second argument, where 1 is expected.
        EXPECT_EQ(c.dir->compare_ids(b.get(), a.get()), -c.order);
    }
}

TEST_F(NetworkDirectories, RenamesAcrossSharesAreRefused) {
    std::unique_ptr<NetworkDirectory> network = Network();
    std::unique_ptr<NetworkDirectory> group = Open(*network, u"WG");
    std::unique_ptr<NetworkDirectory> pc1 = Open(*group, u"PC1");
    // Both paths are on PC1 and differ in the share, Docs against Other. rename() returns nothing,
    // so the refusal is read from last_error().
    pc1->rename(u"\\\\PC1\\Docs\\a", u"\\\\PC1\\Other\\b");
    EXPECT_EQ(pc1->last_error().GetCode(), file_error::rename);
}

TEST_F(NetworkDirectories, ExtensionCallsOfKindsWithoutAHostAreRefused) {
    std::unique_ptr<NetworkDirectory> network = Network();
    login_record request{};
    // The tag is copied as four bytes in memory order, so the word's numeric value depends on the
    // byte order and is not compared here.
    std::memcpy(&request.words[0], "LGNI", 4);
    network->control(&request);
    EXPECT_EQ(network->last_error().GetCode(), file_error::not_supported);
}

TEST_F(NetworkDirectories, TheRootNamesTheNetworkExactlyAndOnlyWithANetwork) {
    rio_dir* root = manager_.root_directory();
    ASSERT_NE(root, nullptr);
    // The expectations follow the machine the test runs on, so it holds with and without network
    // interfaces.
    const bool network = has_network_interfaces();
    std::unique_ptr<i_dir::iterator> net(root->find(u"net"));
    EXPECT_EQ(net != nullptr, network);
    if (net != nullptr) {
        EXPECT_EQ(net->type(), 139u);
    }
    std::unique_ptr<i_dir::iterator> capitals(root->find(u"NET"));
    EXPECT_EQ(capitals, nullptr) << "the name test is exact";
    // No letter is occupied: the root lists the network entry alone, or nothing.
    std::unique_ptr<i_dir::iterator> listing(root->list());
    ASSERT_NE(listing, nullptr);
    // An empty listing is still an iterator, not null; ok() tells whether it stands on an entry.
    EXPECT_EQ(listing->ok(), network);
    if (network) {
        EXPECT_EQ(std::u16string(listing->name()), u"net");
        // Stepping past the single entry reports the end through last_error().
        listing->next();
        EXPECT_EQ(listing->last_error().GetCode(), file_error::end_of_file);
    }
}

TEST_F(NetworkDirectories, CredentialsGoToTheHostOrBecomeTheDefaults) {
    std::unique_ptr<NetworkDirectory> network = Network();
    std::unique_ptr<NetworkDirectory> group = Open(*network, u"WG");
    std::unique_ptr<NetworkDirectory> pc1 = Open(*group, u"PC1");
    spwd_request request;
    request.user = u"bob";
    request.password = u"secret";
    // The host directory writes the user into the host's record, which pc1_ shows.
    pc1->control(&request);
    EXPECT_TRUE(pc1->ok());
    EXPECT_EQ(pc1_->user, u"bob");
    // "LGNI" on a share of the host names the host and its user.
    std::unique_ptr<NetworkDirectory> docs = Open(*pc1, u"Docs");
    login_record login{};
    std::memcpy(&login.words[0], "LGNI", 4);
    // The share has no credentials of its own: the answer carries those just given to its host.
    // Words 2, 4 and 5 hold pointers to C strings.
    docs->control(&login);
    EXPECT_TRUE(docs->ok());
    EXPECT_STREQ(reinterpret_cast<const char*>(login.words[2]), "PC1");
    EXPECT_STREQ(reinterpret_cast<const char*>(login.words[4]), "bob");
    EXPECT_STREQ(reinterpret_cast<const char*>(login.words[5]), "secret");
    // Must come after the last look at the strings the record points to.
    release_login_record(login);
    // On the network root they become the defaults; the hosts keep their own.
    request.user = u"carol";
    request.password = nullptr;
    // The same request on the network root must leave bob in PC1's record.
    network->control(&request);
    EXPECT_TRUE(network->ok());
    EXPECT_EQ(pc1_->user, u"bob");
}

// Counts the reports and keeps the type of the directory that made the latest one.
class CountingSink : public i_dir::notification {
public:
    void changed(i_dir& dir) override {
        ++calls;
        kind = dir.dir_type();
    }
    int calls = 0;
    uint32_t kind = 0;
};

TEST_F(NetworkDirectories, OnlyTheNetworkRootTakesAChangeSink) {
    std::unique_ptr<NetworkDirectory> network = Network();
    std::unique_ptr<NetworkDirectory> group = Open(*network, u"WG");
    // Allocated with new because its life ends through release(), not by leaving a scope.
    auto* sink = new CountingSink();
    group->set_notification(sink);
    EXPECT_EQ(group->last_error().GetCode(), file_error::not_supported);
    // The workgroup refused the sink, so the same object can be given to the network root.
    network->set_notification(sink);
    EXPECT_TRUE(network->ok());
    manager_.network_changed();
    // The first change used up the arming, so this second one is not reported and the count stays
    // at 1.
    manager_.network_changed();
    EXPECT_EQ(sink->calls, 1);
    network->set_notification(nullptr);
    // Rearming after the sink was taken away must not bring it back.
    manager_.rearm_network_sink();
    manager_.network_changed();
    EXPECT_EQ(sink->calls, 1);
    // Released last: the network root has let go of the sink by now, and its count has been read.
    sink->release();
}
}  // namespace CORVALEN_UNIT
}  // namespace
