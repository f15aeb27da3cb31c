// Password requests of the application through the namespace's network shares, against a real
// samba server in the network laboratory (see file/net/testing/net_lab.h): a worker opens a share
// that only its user may read, the mount asks the installed handler, the password dialog names
// the share and its computer, and the share then lists as smbclient lists it with that user.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_type.h"
#include "common/services/credentials.h"
#include "file/mount/linux_mount_manager.h"
#include "file/net/testing/net_lab.h"
#include "tests/support/sandbox.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/app/testing/scripted_password.h"

namespace {
namespace CORVALEN_UNIT {

const char kPassword[] = "Lab-Secret-78";
const char16_t kPassword16[] = u"Lab-Secret-78";

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// The names of the files below a directory (directories left out).
void CollectFiles(rio_dir& dir, std::vector<std::string>& out) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    for (; it->ok(); it->next()) {
        const std::u16string name(it->name());
        if (name == u"." || name == u"..") {
            continue;
        }
        if (it->type() >= 0x80) {
            std::unique_ptr<rio_dir> sub(dir.open_dir(name.c_str()));
            ASSERT_NE(sub, nullptr) << Narrow(name.c_str());
            CollectFiles(*sub, out);
        } else {
            out.push_back(Narrow(name.c_str()));
        }
    }
}

TEST(PasswordLab, ShareAsksThePasswordDialog) {
    net_testing::RunInNamespaces("PasswordLabChild.DISABLED_ShareAsksThePasswordDialog");
}

TEST(PasswordLabChild, DISABLED_ShareAsksThePasswordDialog) {
    net_testing::NetLab lab;
    ASSERT_TRUE(lab.ok());
    TestSupport::Sandbox& box = lab.box();
    TestSupport::ScopedRoot root(box.path());
    lab.StartClient();
    box.WriteFile("srv1/alice/notes.txt", "private\n");
    box.WriteFile("srv1/alice/sub/deeper.txt", "deeper\n");
    lab.StartSamba("srv1", "WGONE", "SRVONE", "First lab server",
                   {{"alice", "Only for Alice", "alice"}}, {{"alice", kPassword}});
    ASSERT_TRUE(lab.WaitForMasters(1)) << box.ReadFile("srv1/samba/log.nmbd");

    WidgetlibTesting::QuelmarOnScreen screen;
    WidgetlibTesting::PasswordScript script;
    WidgetlibTesting::ScopedScriptedPassword installed(script);
    script.typedUser = u"alice";
    script.typedPassword = kPassword16;
    screen.app.installHandlers();

    net_testing::LabNet net;
    LinuxMountManager manager(&net);
    // The defaults are wrong, so the mount has to ask.
    manager.set_default_credentials(u"alice", u"not-her-password");
    std::unique_ptr<rio_dir> network(manager.create_directory(file_type_network_root));
    ASSERT_NE(network, nullptr);
    std::unique_ptr<rio_dir> top(network->open_dir(u".."));
    ASSERT_NE(top, nullptr);

    std::vector<std::string> files;
    std::thread::id worker;
    screen.RunOnWorker([&] {
        worker = std::this_thread::get_id();
        std::unique_ptr<rio_dir> share(top->open_dir(u"\\\\SRVONE\\alice"));
        ASSERT_NE(share, nullptr);
        CollectFiles(*share, files);
    });
    screen.app.removeHandlers();

    ASSERT_EQ(script.made.size(), 1u) << "the dialog was shown once";
    EXPECT_EQ(script.made[0].title, u"Connect");
    EXPECT_EQ(script.made[0].text, u"Connect to alice on SRVONE");
    EXPECT_EQ(script.executeThread, worker);
    EXPECT_TRUE(script.executeHeldLock);
    EXPECT_EQ(script.deleted, 1);
    const std::string listing =
        lab.SmbFiles("SRVONE", "alice", std::string("-U 'alice%") + kPassword + "'");
    EXPECT_EQ(net_testing::SortedLines(files), listing);
    EXPECT_EQ(net_testing::SortedLines(files), "deeper.txt\nnotes.txt\n");
}
}  // namespace CORVALEN_UNIT
}  // namespace
