// The runtime's storage helpers with the union factory installed: over a test root whose "/etc"
// and home directory both hold the storage folder, the storage directory joins the two.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/services/root_directory.h"
#include "file/union/list_union_dir.h"
#include "file/union/union_directory_factory.h"
#include "processor/storage/storage_dirs.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::String;
using TestSupport::Sandbox;
using TestSupport::U8;

// Sets HOME for a scope.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        const char* previous = std::getenv("HOME");
        had_ = previous != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned. had_ keeps an unset HOME apart from an empty one, so the destructor can unset
        // it again.
        previous_ = had_ ? previous : "";
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        if (had_) {
            ::setenv("HOME", previous_.c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    // A copy would restore HOME a second time when it is destroyed, possibly over a newer value.
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::string previous_;
    bool had_ = false;
};

TEST(UnionStorage, StorageDirectoryJoinsTheEtcAndHomeFolders) {
    Sandbox box;
    // Nothing exists below "etc" yet, so the deeper folders found later must have been made by the
    // storage_dir call.
    box.MakeDir("root/etc");
    box.MakeDir("base");
    box.WriteFile("home/CORVALEN/task/proc/earlier.log", "from an earlier run");
    std::unique_ptr<rio_dir> storage;
    {
        TestSupport::ScopedRoot root(box.path() + "/root");
        ScopedHome home(box.path() + "/home");
        install_union_directory_factory();
        const String base(box.File("base").c_str());
        storage.reset(Processor::storage_dir(&base, String(u"CORVALEN"), String(u"task"),
                                             String(u"proc"), 0700));
        // The installed factory is not tied to this scope, so it is cleared by hand before other
        // tests run in the same process.
        Common::set_union_directory_factory(nullptr);
    }
    ASSERT_NE(storage, nullptr);
    // A plain directory would fail this cast, so it shows that the installed factory built the
    // result.
    ASSERT_NE(dynamic_cast<list_union_dir*>(storage.get()), nullptr);
    // The folder below "/etc" comes first: it was made, it names the union, it takes new files.
    EXPECT_EQ(U8(storage->path()), box.path() + "/root/etc/CORVALEN/task/proc/");
    EXPECT_TRUE(box.IsDir("root/etc/CORVALEN/task/proc"));

    std::unique_ptr<i_dir::iterator> it(storage->list());
    ASSERT_NE(it, nullptr);
    std::vector<std::string> names;
    for (; it->ok(); it->next()) {
        names.push_back(U8(it->name()));
    }
    // The folder below "/etc" is new and empty, so the single name comes from the home member.
    EXPECT_EQ(names, (std::vector<std::string>{"earlier.log"}));
    std::unique_ptr<ri_file> earlier(storage->open_file(u"earlier.log"));
    ASSERT_NE(earlier, nullptr);
    // "from an earlier run" has 19 characters, so the size shows that the home folder's file was
    // opened.
    EXPECT_EQ(earlier->size(), 19);

    std::unique_ptr<rio_file> created(storage->create_read_write(u"this.log", 0, nullptr));
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(o_file::write_all(*created, "this run", 8));
    // Closes the file before its content is read back from the sandbox by path.
    created.reset();
    EXPECT_EQ(box.ReadFile("root/etc/CORVALEN/task/proc/this.log"), "this run");
    // The new file's text must not turn up in the home folder, since a union creates files in its
    // first member.
    EXPECT_EQ(box.ReadFile("home/CORVALEN/task/proc/this.log"), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
