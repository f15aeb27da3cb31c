#include "processor/storage/storage_dirs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/services/root_directory.h"
#include "processor/testing/trace_recorder.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::String;
using Processor::Testing::TraceRecorder;
using TestSupport::Sandbox;
using TestSupport::U8;

std::string PathOf(rio_dir* dir) {
    return dir != nullptr ? U8(dir->path()) : "<null>";
}

TEST(StorageDirs, TempDirsAreTheFirstFreeNamesBelowTheRoot) {
    Sandbox box;
    box.MakeDir("tmp/tmp0.tmp");
    String path;
    std::unique_ptr<rio_dir> first;
    std::unique_ptr<rio_dir> second;
    {
        TestSupport::ScopedRoot root(box.path());
        first.reset(Processor::make_temp_dir(path));
        second.reset(Processor::make_temp_dir(path));
    }
    EXPECT_EQ(PathOf(first.get()), box.path() + "/tmp/tmp1.tmp/");
    EXPECT_EQ(PathOf(second.get()), box.path() + "/tmp/tmp2.tmp/");
    EXPECT_EQ(U8(path), box.path() + "/tmp/tmp2.tmp/");
    EXPECT_TRUE(box.IsDir("tmp/tmp2.tmp"));
}

TEST(StorageDirs, OutputDirsAreCreatedLevelByLevel) {
    Sandbox box;
    posix_dir base(box.path());
    std::unique_ptr<rio_dir> out(Processor::open_output_dir(
        base, String(u"CORVALEN"), String(u"task"), String(u"proc"), false, 0700));
    EXPECT_EQ(PathOf(out.get()), box.path() + "/CORVALEN/task/proc/");
    EXPECT_TRUE(box.IsDir("CORVALEN/task/proc"));
    std::unique_ptr<rio_dir> two(Processor::open_output_dir(
        base, String(u"CORVALEN"), String(u"task"), String(), false, 0700));
    EXPECT_EQ(PathOf(two.get()), box.path() + "/CORVALEN/task/");

    TraceRecorder recorder(1);
    std::unique_ptr<rio_dir> missing(
        Processor::open_output_dir(base, String(u"absent"), String(u"x"), String(), true, 0700));
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(box.IsDir("absent"));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].level, 4);
    EXPECT_EQ(recorder.messages()[0].code, 0x66u);
    EXPECT_EQ(U8(recorder.messages()[0].text),
              "Cannot open folder \"" + box.path() + "/absent\" for output");
}

TEST(StorageDirs, FailedCreationIsTracedAndSoIsTheFailedOpen) {
    Sandbox box;
    posix_dir gone(box.path() + "/gone");  // its creations fail: the folder is not there
    TraceRecorder recorder(1);
    std::unique_ptr<rio_dir> out(Processor::open_output_dir(
        gone, String(u"CORVALEN"), String(u"task"), String(), false, 0700));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(box.IsDir("gone"));
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[0].level, 3);
    EXPECT_EQ(recorder.messages()[0].code, 103u);
    EXPECT_EQ(recorder.messages()[1].level, 4);
    EXPECT_EQ(recorder.messages()[1].code, 0x66u);
    EXPECT_EQ(U8(recorder.messages()[1].text),
              "Cannot open folder \"" + box.path() + "/gone/CORVALEN\" for output");
}

// The working directory object is made once per process, before main (the message catalog is
// looked for there). Each of these tests therefore runs again in a child process of this test
// program that starts in a fresh sandbox, and only the child runs the body.
constexpr const char* kChildSandbox = "CORVALEN_WORKING_DIR_SANDBOX";

class WorkingDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* sandbox = std::getenv(kChildSandbox);
        if (sandbox != nullptr) {
            box_ = std::make_unique<Sandbox>(sandbox);
            ASSERT_EQ(U8(current_posix_dir()->path()), box_->path() + "/");
            return;
        }
        RunInChild();
    }

    // True in the parent, whose part was only to run the child.
    bool InParent() const { return box_ == nullptr; }
    const Sandbox& box() const { return *box_; }

private:
    void RunInChild() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter =
            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        Sandbox parentBox;
        std::string path = parentBox.path();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(path.c_str()) != 0 || ::setenv(kChildSandbox, path.c_str(), 1) != 0) {
                ::_exit(3);
            }
            char exe[] = "/proc/self/exe";
            std::vector<char*> argv{exe, const_cast<char*>(filter.c_str()), nullptr};
            ::execv(exe, argv.data());
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in its child process";
    }

    std::unique_ptr<Sandbox> box_;
};

TEST_F(WorkingDirTest, DataDirFallbacks) {
    if (InParent()) {
        return;
    }
    std::unique_ptr<rio_dir> data(Processor::data_dir(String(u"run1")));
    EXPECT_EQ(PathOf(data.get()), box().path() + "/data/run1/");
    EXPECT_TRUE(box().IsDir("data/run1"));

    // The special folders of a local directory lie below the path root; when they cannot take
    // the output, the storage directory is data/name3.
    std::unique_ptr<rio_dir> storage;
    {
        TestSupport::ScopedRoot root(box().path() + "/no-such-root");
        storage.reset(Processor::storage_dir(nullptr, String(u"CORVALEN"), String(u"task"),
                                             String(u"proc"), 0700));
    }
    EXPECT_EQ(PathOf(storage.get()), box().path() + "/data/proc/");
    std::unique_ptr<rio_dir> noRoot(
        Processor::storage_dir_first(String(u"a"), String(u"b"), String(u"c"), 0700));
    EXPECT_EQ(PathOf(noRoot.get()), box().path() + "/data/c/");
}

std::vector<std::string> g_unionMembers;

// Records the members and stands in for the union with the first of them.
rio_dir* RecordingUnion(const std::vector<rio_dir*>& members) {
    g_unionMembers.clear();
    for (rio_dir* member : members) {
        g_unionMembers.push_back(U8(member->path()));
    }
    for (size_t i = 1; i < members.size(); ++i) {
        delete members[i];
    }
    return members.front();
}

TEST_F(WorkingDirTest, BothSpecialFoldersOfTheBaseFormAUnion) {
    if (InParent()) {
        return;
    }
    // A local directory's folders 143 and 144 are "/etc" below the root and the home directory.
    box().MakeDir("root/etc");
    box().MakeDir("home/CORVALEN/task/proc");
    const std::string previousHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    TestSupport::ScopedRoot root(box().path() + "/root");
    setenv("HOME", (box().path() + "/home").c_str(), 1);

    // Without a union at hand, the first folder alone.
    std::unique_ptr<rio_dir> alone(Processor::storage_dir(nullptr, String(u"CORVALEN"),
                                                          String(u"task"), String(u"proc"), 0700));
    Common::set_union_directory_factory(RecordingUnion);
    std::unique_ptr<rio_dir> joined(Processor::storage_dir(nullptr, String(u"CORVALEN"),
                                                           String(u"task"), String(u"proc"), 0700));
    Common::set_union_directory_factory(nullptr);
    setenv("HOME", previousHome.c_str(), 1);

    EXPECT_EQ(PathOf(alone.get()), box().path() + "/root/etc/CORVALEN/task/proc/");
    EXPECT_TRUE(box().IsDir("root/etc/CORVALEN/task/proc"));
    EXPECT_EQ(g_unionMembers,
              (std::vector<std::string>{box().path() + "/root/etc/CORVALEN/task/proc/",
                                        box().path() + "/home/CORVALEN/task/proc/"}));
    EXPECT_EQ(PathOf(joined.get()), box().path() + "/root/etc/CORVALEN/task/proc/");
}

// A root whose special folder 143 is a directory of the sandbox.
std::string g_specialPath;

class RootWithSpecialFolder : public posix_dir {
public:
    RootWithSpecialFolder() : posix_dir("/") {}
    posix_dir* open_special_dir(uint32_t kind) override {
        if (kind == Common::kSpecialFolderStorage1) {
            return new posix_dir(g_specialPath);
        }
        return posix_dir::open_special_dir(kind);
    }
};

TEST(StorageDirs, SpecialFolderOfTheRootHoldsTheOutput) {
    Sandbox box;
    box.MakeDir("special");
    g_specialPath = box.path() + "/special";
    Common::set_root_directory_provider([]() -> rio_dir* { return new RootWithSpecialFolder; });
    std::unique_ptr<rio_dir> out(
        Processor::storage_dir_first(String(u"CORVALEN"), String(u"task"), String(u"proc"), 0700));
    Common::set_root_directory_provider(nullptr);
    EXPECT_EQ(PathOf(out.get()), box.path() + "/special/CORVALEN/task/proc/");
    EXPECT_TRUE(box.IsDir("special/CORVALEN/task/proc"));
}

}  // namespace CORVALEN_UNIT
}  // namespace
