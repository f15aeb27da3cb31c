// The Linux namespace's requests of the browser: asking the user for credentials through the
// registered callback, and telling the network root's sink that the lists changed.
#include "file/mount/linux_mount_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file/windows_dir.h"
#include "common/services/credentials.h"
#include "common/text/utf.h"

namespace {
namespace CORVALEN_UNIT {

struct Asked {
    std::string path;
    std::string user;
};
std::vector<Asked> g_asked;

// Records what the manager hands over. A directory that is no windows_dir leaves the path empty,
// so the path checks in the test would fail.
bool RecordingCallback(rio_dir* directory, const char16_t* user) {
    auto* unc = dynamic_cast<windows_dir*>(directory);
    Asked asked;
    if (unc != nullptr)
        utf16_to_utf8(asked.path, unc->full_path_text());
    utf16_to_utf8(asked.user, user);
    g_asked.push_back(asked);
    return true;
}

class CountingSink : public i_dir::notification {
public:
    void changed(i_dir&) override { ++calls; }
    int calls = 0;
};

// An empty share must give the host's directory and a named share the directory below it, each
// with a closing backslash. The callback found at the start is put back at the end for the tests
// that follow.
TEST(LinuxMountManager, CredentialsAreAskedThroughTheCallbackForTheHostOrShare) {
    LinuxMountManager manager;
    SambaBrowser::HostInfo host;
    host.name = u"SRVONE";
    host.user = u"alice";
    // No callback registered: nobody can be asked.
    const Common::CredentialsCallback before = Common::set_credentials_callback(nullptr, false);
    EXPECT_FALSE(manager.ask_credentials(&host, u"docs"));
    (void)Common::set_credentials_callback(RecordingCallback, false);
    g_asked.clear();
    EXPECT_TRUE(manager.ask_credentials(&host, u""));
    EXPECT_TRUE(manager.ask_credentials(&host, u"My Docs"));
    ASSERT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(g_asked[0].path, "\\\\SRVONE\\");
    EXPECT_EQ(g_asked[1].path, "\\\\SRVONE\\My Docs\\");
    EXPECT_EQ(g_asked[0].user, "alice");
    (void)Common::set_credentials_callback(before, false);
}

TEST(LinuxMountManager, TheNetworkSinkHearsOfAChangeOncePerArming) {
    LinuxMountManager manager;
    // Made with new because it is reference counted; the test's own reference is given up by
    // release() at the end.
    auto* sink = new CountingSink();
    manager.network_changed();  // no sink: nothing happens
    manager.set_network_sink(sink);
    manager.network_changed();
    // The first call used up the arming, so this one is dropped and the count stays 1.
    manager.network_changed();
    EXPECT_EQ(sink->calls, 1);
    manager.rearm_network_sink();
    manager.network_changed();
    EXPECT_EQ(sink->calls, 2);
    manager.set_network_sink(nullptr);
    // Arming without a sink only sets the flag; network_changed still stops at the null sink.
    manager.rearm_network_sink();
    manager.network_changed();
    EXPECT_EQ(sink->calls, 2);
    sink->release();
}

TEST(LinuxMountManager, TheProcessWideCallbackServesThreadsWithoutTheirOwn) {
    const Common::CredentialsCallback previous =
        Common::set_credentials_callback(RecordingCallback, true);
    // The thread's own callback is cleared, so the lookup has to fall back to the process-wide
    // one.
    const Common::CredentialsCallback own = Common::set_credentials_callback(nullptr, false);
    EXPECT_EQ(Common::credentials_callback(), RecordingCallback);
    // Setting a callback returns the one it replaces, which shows that the process-wide entry was
    // still the test's.
    EXPECT_EQ(Common::set_credentials_callback(previous, true), RecordingCallback);
    (void)Common::set_credentials_callback(own, false);
}
}  // namespace CORVALEN_UNIT
}  // namespace
