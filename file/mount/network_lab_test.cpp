// The namespace's network shares against real samba servers in the network laboratory (see
// file/net/testing/net_lab.h): \\HOST\SHARE\ lists as smbclient does, renames reach the server,
// the credentials callback is asked once the defaults were refused, and "LGNI" names the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file/file_type.h"
#include "common/file/windows_dir.h"
#include "common/services/credentials.h"
#include "common/text/utf.h"
#include "file/mount/linux_mount_manager.h"
#include "file/mount/network_directory.h"
#include "file/mount/testing/fat_drives.h"
#include "file/net/testing/net_lab.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using net_testing::LabNet;

const char kPassword[] = "Lab-Secret-78";

// The callback of the test: counts its calls, keeps the directory's path and gives the host
// the right password.
LinuxMountManager* g_manager = nullptr;
int g_asked = 0;
std::string g_askedPath;
std::string g_askedUser;

bool GiveAlicesPassword(rio_dir* directory, const char16_t* user) {
    ++g_asked;
    g_askedPath.clear();
    if (auto* named = dynamic_cast<windows_dir*>(directory); named != nullptr)
        utf16_to_utf8(g_askedPath, named->full_path_text());
    g_askedUser.clear();
    if (user != nullptr)
        utf16_to_utf8(g_askedUser, user);
    SambaBrowser::HostInfo* host = g_manager->find_host(u"SRVONE", nullptr);
    if (host == nullptr)
        return false;
    const std::string password = kPassword;
    g_manager->set_credentials(host, u"alice", UString(password.begin(), password.end()).c_str());
    return true;
}

// The names of the files below a directory of the namespace (directories left out), as
// smbclient's recursive listing names them.
void collect_files(rio_dir& dir, std::vector<std::string>& out) {
    std::map<std::string, std::string> seen;
    MountTesting::Walk(dir, "/", seen);
    for (const auto& [path, bytes] : seen)
        if (!path.empty() && path.back() != '/')
            out.push_back(path.substr(path.rfind('/') + 1));
}

TEST(NetLab, NetworkShares) {
    net_testing::RunInNamespaces("NetLabChild.DISABLED_NetworkShares");
}

TEST(NetLabChild, DISABLED_NetworkShares) {
    net_testing::NetLab lab;
    ASSERT_TRUE(lab.ok());
    TestSupport::Sandbox& box = lab.box();
    TestSupport::ScopedRoot root(box.path());
    lab.StartClient();
    box.WriteFile("srv1/alice/notes.txt", "private\n");
    box.WriteFile("srv1/alice/sub/deeper.txt", "deeper\n");
    box.WriteFile("srv1/pub/open.txt", "open\n");
    lab.StartSamba("srv1", "WGONE", "SRVONE", "First lab server",
                   {{"pub", "Public files", ""}, {"alice", "Only for Alice", "alice"}},
                   {{"alice", kPassword}});
    ASSERT_TRUE(lab.WaitForMasters(1)) << box.ReadFile("srv1/samba/log.nmbd");
    box.WriteFile("alice.auth", std::string("username = alice\npassword = ") + kPassword + "\n");
    const auto smb_files = [&](const std::string& share, const std::string& auth) {
        return lab.SmbFiles("SRVONE", share, auth);
    };

    LabNet net;
    LinuxMountManager manager(&net);
    g_manager = &manager;
    const Common::CredentialsCallback before =
        Common::set_credentials_callback(GiveAlicesPassword, false);
    std::unique_ptr<rio_dir> network(manager.create_directory(file_type_network_root));
    ASSERT_NE(network, nullptr);
    std::unique_ptr<rio_dir> top(network->open_dir(u".."));
    ASSERT_NE(top, nullptr);

    // A guest share lists as smbclient lists it, with no question asked.
    std::unique_ptr<rio_dir> pub(top->open_dir(u"\\\\SRVONE\\pub"));
    ASSERT_NE(pub, nullptr);
    std::vector<std::string> files;
    collect_files(*pub, files);
    EXPECT_EQ(net_testing::SortedLines(files), smb_files("pub", "-N"));
    EXPECT_EQ(net_testing::SortedLines(files), "open.txt\n");
    EXPECT_EQ(g_asked, 0);

    // Alice's share: anonymous and the (wrong) defaults are refused, then the callback is asked
    // once, for \\SRVONE\alice\, and the share lists as smbclient lists it with her password.
    manager.set_default_credentials(u"alice", u"not-her-password");
    std::unique_ptr<rio_dir> alice(top->open_dir(u"\\\\SRVONE\\alice"));
    ASSERT_NE(alice, nullptr);
    files.clear();
    collect_files(*alice, files);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(g_askedPath, "\\\\SRVONE\\alice\\");
    const std::string auth = "-A '" + box.File("alice.auth") + "'";
    EXPECT_EQ(net_testing::SortedLines(files), smb_files("alice", auth));
    EXPECT_EQ(net_testing::SortedLines(files), "deeper.txt\nnotes.txt\n");

    // A rename in the share shows on the server.
    alice->rename(u"notes.txt", u"renamed.txt");
    EXPECT_TRUE(alice->ok()) << alice->last_error().GetCode();
    EXPECT_EQ(smb_files("alice", auth), "deeper.txt\nrenamed.txt\n");
    EXPECT_EQ(g_asked, 1) << "the share stays mounted: nobody is asked again";

    // "LGNI" on the share names the host and the user that logged on.
    auto* share = dynamic_cast<NetworkDirectory*>(alice.get());
    ASSERT_NE(share, nullptr);
    login_record login{};
    std::memcpy(&login.words[0], "LGNI", 4);
    share->control(&login);
    EXPECT_TRUE(share->ok());
    EXPECT_STREQ(reinterpret_cast<const char*>(login.words[2]), "SRVONE");
    EXPECT_STREQ(reinterpret_cast<const char*>(login.words[4]), "alice");
    release_login_record(login);

    (void)Common::set_credentials_callback(before, false);
    g_manager = nullptr;
}
}  // namespace CORVALEN_UNIT
}  // namespace
