/*
 * Checks when the hosts file is created and in which order name_by_ip and ip_by_name ask their
 * sources, with a scripted helper and an in-memory resolver. Each test builds its own
 * HelperSandbox, which empties the resolver tables and zeroes the call counter, so expected counts
 * start from nothing. The script appends its arguments to calls.log, so a test can compare the
 * questions asked, and their order, as well as the answers.
 */
#include "common/helper/host_names.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "common/helper/testing/helper_sandbox.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Common {
namespace {
namespace CORVALEN_UNIT {

using helper_testing::HelperSandbox;
using TestSupport::ReadFile;

// A helper that logs every call to calls.log and answers from a small table.
void InstallTableHelper(const HelperSandbox& sandbox) {
    // "$*" joins the arguments with spaces, so one call becomes one log line such as "ipbyname
    // fileserver". A question outside the table prints "unknown" but exits with 1, and that text
    // must not end up as an answer.
    sandbox.InstallHelper("echo \"$*\" >> '" + sandbox.file("calls.log") +
                          "'\n"
                          "case \"$1 $2\" in\n"
                          "  'namebyip 10.0.0.7') echo fileserver; exit 0;;\n"
                          "  'ipbyname fileserver') echo 10.0.0.7; exit 0;;\n"
                          "  'resolve printer') echo '10.0.0.9 printer.lan'; exit 0;;\n"
                          "  'resolve plain') echo 10.0.0.10; exit 0;;\n"
                          "esac\n"
                          "echo unknown; exit 1");
}

std::string Calls(const HelperSandbox& sandbox) {
    return ReadFile(sandbox.file("calls.log"));
}

TEST(HostNamesTest, MissingHostsFileIsWrittenWithOneLoopbackLine) {
    HelperSandbox sandbox;
    InstallTableHelper(sandbox);
    std::string name;
    // The lookup creates the file as a side effect, before it asks the helper.
    name_by_ip("10.0.0.7", name);
    EXPECT_EQ(ReadFile(sandbox.file("etc/hosts")), "127.0.0.1 localhost.localdomain localhost\n");
    struct stat status {};
    ASSERT_EQ(::stat(sandbox.file("etc/hosts").c_str(), &status), 0);
    // The mode given to open is reduced by the umask: 022 leaves 0644, while 077 would give 0600
    // and fail here.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(HostNamesTest, ExistingHostsFileIsNeverTouched) {
    HelperSandbox sandbox;
    InstallTableHelper(sandbox);
    TestSupport::WriteFile(sandbox.file("etc/hosts"), "10.9.9.9 own\n");
    std::string address;
    // A name, not an address text, is needed here: an address text returns before the hosts file
    // is looked at.
    EXPECT_TRUE(ip_by_name("fileserver", address));
    ensure_etc_hosts();
    EXPECT_EQ(ReadFile(sandbox.file("etc/hosts")), "10.9.9.9 own\n");
}

TEST(HostNamesTest, HostsFileThatCannotBeWrittenIsTriedAgain) {
    HelperSandbox sandbox;
    // Without the directory the file can't be created, and that failure must not be remembered as
    // "file present", or the second call would return early.
    ASSERT_EQ(::rmdir(sandbox.file("etc").c_str()), 0);
    ensure_etc_hosts();
    ASSERT_EQ(::mkdir(sandbox.file("etc").c_str(), 0755), 0);
    ensure_etc_hosts();
    EXPECT_EQ(ReadFile(sandbox.file("etc/hosts")), "127.0.0.1 localhost.localdomain localhost\n");
}

// A hosts file whose writing fails part way (here at a file-size limit of 10 bytes) is not left
// half written: the next lookup finds no file and writes it whole.
TEST(HostNamesTest, HostsFileCutShortIsWrittenAgainWhole) {
    HelperSandbox sandbox;
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file-size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, write fails with EFBIG instead.
    struct sigaction ignore {};
    struct sigaction savedAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &savedAction), 0);
    struct rlimit small = saved;
    // Only the soft limit drops, so it can be raised again without privileges. The line has 42
    // bytes: the first write stores 10, the next one for the other 32 fails, and the partial file
    // is unlinked.
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ensure_etc_hosts();
    // The limit goes back before the signal action. In the other order, a write past 10 bytes in
    // between would end the process.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(::sigaction(SIGXFSZ, &savedAction, nullptr), 0);
    EXPECT_NE(::access(sandbox.file("etc/hosts").c_str(), F_OK), 0)
        << "left behind: \"" << ReadFile(sandbox.file("etc/hosts")) << "\"";
    ensure_etc_hosts();
    EXPECT_EQ(ReadFile(sandbox.file("etc/hosts")), "127.0.0.1 localhost.localdomain localhost\n");
}

TEST(HostNamesTest, NameByIpAsksTheHelperThenTheResolver) {
    HelperSandbox sandbox;
    InstallTableHelper(sandbox);
    // Both addresses are missing from the helper's table, so they reach the resolver, one for each
    // address family.
    HelperSandbox::namesByAddress = {{"10.0.0.8", "resolved.lan"}, {"::1", "six.lan"}};
    std::string name;
    name_by_ip("10.0.0.7", name);
    EXPECT_EQ(name, "fileserver");
    // An answer from the helper ends the lookup before the resolver is asked.
    EXPECT_EQ(HelperSandbox::resolverCalls, 0);

    name_by_ip("10.0.0.8", name);
    EXPECT_EQ(name, "resolved.lan");
    name_by_ip("::1", name);
    EXPECT_EQ(name, "six.lan");
    EXPECT_EQ(HelperSandbox::resolverCalls, 2);

    // Nobody knows it: the address text itself.
    name_by_ip("10.0.0.99", name);
    EXPECT_EQ(name, "10.0.0.99");
    // Not an address at all: the text, without asking the resolver.
    name_by_ip("not-an-address", name);
    EXPECT_EQ(name, "not-an-address");
    EXPECT_EQ(HelperSandbox::resolverCalls, 3);
    // The unparsable text is logged as well, because name_by_ip parses its input only after the
    // helper has failed.
    EXPECT_EQ(Calls(sandbox),
              "namebyip 10.0.0.7\nnamebyip 10.0.0.8\nnamebyip ::1\nnamebyip 10.0.0.99\n"
              "namebyip not-an-address\n");
}

TEST(HostNamesTest, IpByNameOfAnAddressTextRunsNothing) {
    HelperSandbox sandbox;
    InstallTableHelper(sandbox);
    for (const char* text : {"192.168.1.20", "fe80::1", "::ffff:10.0.0.1"}) {
        std::string address;
        ASSERT_TRUE(ip_by_name(text, address));
        EXPECT_EQ(address, text);
    }
    // The log is created by the helper's first run, so its absence shows that no helper ran.
    EXPECT_EQ(::access(sandbox.file("calls.log").c_str(), F_OK), -1);
    EXPECT_EQ(HelperSandbox::resolverCalls, 0);
}

TEST(HostNamesTest, IpByNameTriesHelperResolverAndResolve) {
    HelperSandbox sandbox;
    InstallTableHelper(sandbox);
    // This name is known to the resolver alone, which places it between the helper's "ipbyname"
    // and "resolve" steps.
    HelperSandbox::addressesByName = {{"dns-name", "10.0.0.8"}};
    std::string address;
    ASSERT_TRUE(ip_by_name("fileserver", address));
    EXPECT_EQ(address, "10.0.0.7");
    ASSERT_TRUE(ip_by_name("dns-name", address));
    EXPECT_EQ(address, "10.0.0.8");
    ASSERT_TRUE(ip_by_name("printer", address));
    EXPECT_EQ(address, "10.0.0.9");  // cut at the first space
    ASSERT_TRUE(ip_by_name("plain", address));
    EXPECT_EQ(address, "10.0.0.10");
    // A preset value shows that a failed lookup leaves the caller's string alone.
    address = "kept";
    EXPECT_FALSE(ip_by_name("nobody", address));
    EXPECT_EQ(address, "kept");
    // "dns-name" has no "resolve" line because the resolver answered it. The three names the
    // resolver missed have both lines.
    EXPECT_EQ(Calls(sandbox),
              "ipbyname fileserver\nipbyname dns-name\nipbyname printer\nresolve printer\n"
              "ipbyname plain\nresolve plain\nipbyname nobody\nresolve nobody\n");
}

TEST(HostNamesTest, LocalHostNameIsTheMachinesName) {
    HelperSandbox sandbox;
    std::string expected;
    // The shell's output ends in a line feed that gethostname doesn't return, so it is stripped
    // before comparing.
    ASSERT_EQ(TestSupport::Shell("uname -n", &expected), 0);
    while (!expected.empty() && expected.back() == '\n') {
        expected.pop_back();
    }
    std::string name;
    local_host_name(name);
    EXPECT_EQ(name, expected);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Common
