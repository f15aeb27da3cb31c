/*
 * Checks the path functions against the command line tools realpath, basename and dirname, and
 * against written-out results where the two follow different rules. ToolLines runs one tool on a
 * whole list, and the tests then compare output line i with input i, which is why the number of
 * lines is asserted first. Other checks depend on the process instead: on HOME, on files in a
 * sandbox and on the working directory.
 */
#include "toolkit/files/fx_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "toolkit/files/fx_file_info.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::S;
using ToolkitTesting::U8;

// One output line per argument of the tool.
std::vector<std::string> ToolLines(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> arguments = {tool};
    if (tool == "realpath") {
        // -m accepts paths that do not exist and -s leaves symbolic links alone, so the result
        // depends on the text only.
        arguments.insert(arguments.end(), {"-m", "-s"});
    } else if (tool == "basename") {
        // Without -a a second argument would be read as a suffix to strip, not as another path.
        arguments.push_back("-a");
    }
    arguments.insert(arguments.end(), args.begin(), args.end());
    return ToolkitTesting::OracleLines(arguments);
}

const std::vector<std::string> kAbsolutePaths = {
    "/",        "/a",         "/a/b",         "/a/./b/../c", "/../x",       "/a/b/",
    "/a//b/.",  "/a/../../b", "/a b/c d",     "/./.",        "/a/b/c/..",   "/a/.../b",
    "/a/..b/c", "/..",        "/x/y/../../z", "/x/./y/./",   "/\xc3\xa9/t", "/a/b/../../..",
};

TEST(PathTest, SimplifiedPathsAgreeWithRealpath) {
    const std::vector<std::string> expected = ToolLines("realpath", kAbsolutePaths);
    ASSERT_EQ(expected.size(), kAbsolutePaths.size());
    for (size_t i = 0; i < kAbsolutePaths.size(); ++i) {
        EXPECT_EQ(U8(fxsimplifypath(S(kAbsolutePaths[i].c_str()))), expected[i])
            << kAbsolutePaths[i];
    }
}

TEST(PathTest, AbsolutePathsAgreeWithRealpath) {
    const std::vector<std::string> relative = {"a",  "./a/../b", "../c",        "../../../d",
                                               "x/", ".",        "/abs/./olute"};
    const std::vector<std::string> bases = {"/base/dir", "/", "/b/./c/.."};
    std::vector<std::string> joined;
    for (const std::string& base : bases) {
        for (const std::string& file : relative) {
            // A file that starts with a slash ignores its base, so "/abs/./olute" goes to realpath
            // alone. The others are joined by hand: "/b/./c/.." and "../c" make "/b/./c/../../c",
            // which folds to "/c".
            joined.push_back(file[0] == '/' ? file : base + "/" + file);
        }
    }
    const std::vector<std::string> expected = ToolLines("realpath", joined);
    ASSERT_EQ(expected.size(), joined.size());
    size_t i = 0;
    for (const std::string& base : bases) {
        for (const std::string& file : relative) {
            EXPECT_EQ(U8(fxabsolutepath(S(base.c_str()), S(file.c_str()))), expected[i++])
                << base << " + " << file;
        }
    }
    // An empty base is the working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(U8(fxabsolutepath(FXString(), S("x/../y"))), std::string(cwd) + "/y");
    EXPECT_EQ(U8(fxgetcurrentdir()), cwd);
}

TEST(PathTest, FileNamesAndDirectoriesAgreeWithBasenameAndDirname) {
    const std::vector<std::string> paths = {
        "/a/b", "a/b", "/usr/lib/libc.so.6", "/a", "x/.profile", "/a/b/c.d/e", "a b/c d"};
    const std::vector<std::string> names = ToolLines("basename", paths);
    ASSERT_EQ(names.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(U8(fxfilename(S(paths[i].c_str()))), names[i]) << paths[i];
    }
    // Trailing slashes are tried with dirname only: basename strips them, while fxfilename gives
    // an empty name for "/x/y/", as the table in the next test shows.
    std::vector<std::string> withSlashes = paths;
    withSlashes.insert(withSlashes.end(), {"/", "/a/b/", "/a//b", "//a", "a//b//", "/a/b///"});
    const std::vector<std::string> directories = ToolLines("dirname", withSlashes);
    ASSERT_EQ(directories.size(), withSlashes.size());
    for (size_t i = 0; i < withSlashes.size(); ++i) {
        EXPECT_EQ(U8(fxfiledirectory(S(withSlashes[i].c_str()))), directories[i]) << withSlashes[i];
    }
}

TEST(PathTest, WhereTheRulesDifferFromTheTools) {
    struct Case {
        const char* path;
        const char* name;
        const char* title;
        const char* extension;
        const char* directory;
    };
    // The part after the last dot is the extension even when nothing stands before it, so
    // ".profile" has an empty title; a dot in a directory, as in "/x.d/y", does not count. A path
    // without a slash is returned as its own directory, where dirname would print ".".
    const Case cases[] = {
        {"a.tar.gz", "a.tar.gz", "a.tar", "gz", "a.tar.gz"},
        {"/x/README", "README", "README", "", "/x"},
        {"/x/.profile", ".profile", "", "profile", "/x"},
        {"/x/y/", "", "", "", "/x"},
        {"/x.d/y", "y", "y", "", "/x.d"},
        {"c:foo.txt", "foo.txt", "foo", "txt", "c:foo.txt"},
        {"c:/dir/f", "f", "f", "", "c:/dir"},
        {"c:/f", "f", "f", "", "c:/"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const FXString path = S(c.path);
        EXPECT_EQ(U8(fxfilename(path)), c.name) << c.path;
        EXPECT_EQ(U8(fxfiletitle(path)), c.title) << c.path;
        EXPECT_EQ(U8(fxfileextension(path)), c.extension) << c.path;
        EXPECT_EQ(U8(fxfiledirectory(path)), c.directory) << c.path;
    }
    EXPECT_TRUE(fxistopdir(S("/")));
    EXPECT_TRUE(fxistopdir(S("c:/")));
    EXPECT_FALSE(fxistopdir(S("c:")));
    EXPECT_FALSE(fxistopdir(S("/a")));
    EXPECT_FALSE(fxistopdir(S("//")));
    // The second ".." takes "a" away; the third finds only a ".." before it and stays.
    EXPECT_EQ(U8(fxsimplifypath(S("../a/./../../b"))), "../../b");
    EXPECT_EQ(U8(fxsimplifypath(S("a/b/../../.."))), "..");
    EXPECT_EQ(U8(fxsimplifypath(S("c:/x/../y"))), "c:/y");
}

TEST(PathTest, TildeBecomesTheHomeDirectory) {
    const char* home = std::getenv("HOME");
    // A std::string cannot be built from the null pointer that an unset HOME gives.
    const std::string expected = home == nullptr ? "" : home;
    EXPECT_EQ(U8(fxgethomedir()), expected);
    EXPECT_EQ(U8(fxexpandpath(S("~"))), expected);
    EXPECT_EQ(U8(fxexpandpath(S("~/x"))), expected + "/x");
    EXPECT_EQ(U8(fxexpandpath(S("~user/x"))), "~user/x");
    EXPECT_EQ(U8(fxexpandpath(S("a/~/x"))), "a/~/x");
    // The expected text is simplified too, because HOME itself may hold a trailing slash or dots
    // that folding removes.
    EXPECT_EQ(U8(fxabsolutepath(S("/base"), S("~/x/../y"))),
              U8(fxsimplifypath(S((expected + "/y").c_str()))));
}

TEST(PathTest, SearchPathFindsTheFirstDirectoryThatHasTheFile) {
    TestSupport::Sandbox box;
    box.WriteFile("b/fxrc", "b");
    box.WriteFile("c/fxrc", "c");
    box.WriteFile("work/here", "");
    const FXString list = S((box.File("a") + ":" + box.File("b") + ":" + box.File("c")).c_str());
    EXPECT_EQ(U8(fxsearchpath(list, S("fxrc"))), box.File("b/fxrc"));
    EXPECT_EQ(U8(fxsearchpath(list, S("missing"))), "");
    // An absolute name is not looked up in the list: it comes back if the file exists, and the
    // result is empty otherwise.
    EXPECT_EQ(U8(fxsearchpath(list, S(box.File("c/fxrc").c_str()))), box.File("c/fxrc"));
    EXPECT_EQ(U8(fxsearchpath(list, S(box.File("a/fxrc").c_str()))), "");
    EXPECT_EQ(U8(fxsearchpath(FXString(), S("fxrc"))), "");

    // Relative and empty entries are resolved against the working directory.
    char previous[4096];
    // The working directory belongs to the whole process, so it is saved here and put back for
    // whatever runs next.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(box.path().c_str()), 0);
    EXPECT_EQ(U8(fxsearchpath(S("a:./c/../c"), S("fxrc"))), box.File("c/fxrc"));
    EXPECT_EQ(U8(fxsearchpath(S("a::c"), S("work/here"))), box.File("work/here"));
    EXPECT_EQ(U8(fxfiledirpart(S("loose"))), box.path());
    ASSERT_EQ(chdir(previous), 0);

    // A directory comes back unchanged, a file as its directory with the slash kept.
    EXPECT_EQ(U8(fxfiledirpart(S(box.File("b").c_str()))), box.File("b"));
    EXPECT_EQ(U8(fxfiledirpart(S(box.File("b/fxrc").c_str()))), box.File("b") + "/");
}

}  // namespace CORVALEN_UNIT
}  // namespace
