/*
 * Compares the path functions with realpath, dirname and basename, run on the same texts, and uses
 * fixed tables for the rules on which those tools differ. The tests of expansion and home
 * directories set environment variables through ScopedEnv locals, with inner blocks to keep the
 * cases apart. The search test works on real files in a sandbox and changes the working directory,
 * which it must restore before it ends.
 */
#include "toolkit/files/fx_file_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "toolkit/files/fx_file_env.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/scoped_env.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::OracleLines;
using ToolkitTesting::S;
using ToolkitTesting::ScopedEnv;
using ToolkitTesting::U8;

// normalize keeps a trailing "/" that realpath does not print, so it is taken off before
// comparing. The size test leaves the root "/" whole.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Absolute paths of the parts "a", "bc", ".", "..", "" (a "/" run) and "x y".
std::vector<std::string> RandomAbsolutePaths(size_t count) {
    static const char* const kParts[] = {"a", "bc", ".", "..", "", "x y"};
    // The fixed seed gives the same paths in every run. The standard fixes the numbers of mt19937,
    // but not those of its distributions, so plain remainders are used below.
    std::mt19937 random(7);
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        std::string path;
        const size_t parts = 1 + random() % 6;
        for (size_t p = 0; p < parts; ++p) {
            // Every part follows a "/", so each path is absolute, and the empty part gives runs
            // such as "/a//bc".
            path += "/" + std::string(kParts[random() % 6]);
        }
        paths.push_back(path);
    }
    return paths;
}

TEST(FilePathsTest, AbsoluteAndNormalisedPathsAgreeWithRealpath) {
    std::vector<std::string> paths = RandomAbsolutePaths(300);
    paths.insert(paths.end(), {"/", "/../x", "/a/./b/../c", "//x", "/a/b/", "/a/b/..", "/."});
    // With -m the parts need not exist, and with -s symbolic links are not resolved, so realpath
    // works on the text alone, as normalize does. "--" ends the options.
    std::vector<std::string> arguments = {"realpath", "-m", "-s", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const std::vector<std::string> expected = OracleLines(arguments);
    // The results are matched by index, one output line for each argument, so a differing count
    // must stop the test here.
    ASSERT_EQ(expected.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const FXString path = S(paths[i].c_str());
        EXPECT_EQ(WithoutTrailingSlash(U8(FXFileOps::normalize(path))), expected[i]) << paths[i];
        // These paths are absolute and hold no "~" or "$", so expansion changes nothing and both
        // functions must agree.
        EXPECT_EQ(WithoutTrailingSlash(U8(FXFileOps::absolutePath(path))), expected[i]) << paths[i];
    }
}

TEST(FilePathsTest, RelativePathsAreResolvedAgainstTheBaseAsRealpathDoes) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // "../../../d" climbs above the root from each of the bases, where the surplus ".." must be
    // dropped: "/base/dir" gives "/d".
    const std::vector<std::string> relative = {"a", "./a/../b", "../c", "../../../d", "x/", "."};
    // The last base is not normalised: "/b/./c/.." stands for "/b", so the base must be cleaned up
    // together with the path. The list holds C strings, so base is a new std::string in each
    // round.
    for (const std::string base : {"/base/dir", "/", "/b/./c/.."}) {
        std::vector<std::string> arguments = {"realpath", "-m", "-s", "--"};
        for (const std::string& file : relative) {
            // For the base "/" this makes a double "/", which realpath counts as one.
            arguments.push_back(base + "/" + file);
        }
        const std::vector<std::string> expected = OracleLines(arguments);
        ASSERT_EQ(expected.size(), relative.size());
        for (size_t i = 0; i < relative.size(); ++i) {
            EXPECT_EQ(WithoutTrailingSlash(
                          U8(FXFileOps::absolutePath(S(base.c_str()), S(relative[i].c_str())))),
                      expected[i])
                << base << " + " << relative[i];
        }
    }
    // The working directory stands for an empty base, and the empty path gives nothing.
    EXPECT_EQ(U8(FXFileOps::absolutePath(FXString(), S("x/../y"))), std::string(cwd) + "/y");
    EXPECT_EQ(U8(FXFileOps::absolutePath(S("/b"), FXString())), "");
    EXPECT_EQ(U8(FXFileOps::currentDirectory()), cwd);
}

TEST(FilePathsTest, RelativePathsAgreeWithRealpathRelativeTo) {
    // Several texts begin alike without sharing a part, such as "/a" and "/ab" or "/a/b" and
    // "/a/bc"; a plain comparison of units would cut them in the middle of a name. "/a/b/" checks
    // that a trailing "/" of the base does not count as one more part.
    const std::vector<std::string> bases = {"/",     "/a",     "/a/b",  "/a/b/c",
                                            "/a/bc", "/x/y/z", "/a/b/", "/ab"};
    const std::vector<std::string> paths = {"/",      "/a",       "/a/b", "/a/bc",
                                            "/a/b/c", "/a/b/d",   "/x",   "/ab/c",
                                            "/a/c",   "/x/y/z/w", "/abc", "/a/b/c/d"};
    for (const std::string& base : bases) {
        // realpath takes one base in each run, so it is started once for each base with all the
        // paths.
        std::vector<std::string> arguments = {"realpath", "-m", "-s", "--relative-to=" + base,
                                              "--"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        const std::vector<std::string> expected = OracleLines(arguments);
        ASSERT_EQ(expected.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(U8(FXFileOps::relativePath(S(base.c_str()), S(paths[i].c_str()))),
                      expected[i])
                << "from " << base << " to " << paths[i];
        }
    }
    EXPECT_EQ(U8(FXFileOps::relativePath(S("/a/b"), S("/a/bc"))), "../bc");
    // An empty path gives the empty text, not the "." that stands for the same directory.
    EXPECT_EQ(U8(FXFileOps::relativePath(S("/a"), FXString())), "");
    // The one-argument form takes the working directory as its base, so only the part added here
    // is left.
    EXPECT_EQ(U8(FXFileOps::relativePath(FXFileOps::currentDirectory() + u"/q/r")), "q/r");
}

TEST(FilePathsTest, NamePartsAgreeWithDirnameAndBasename) {
    // Paths on which the rules agree: a "/" in each, none at the end, no "/" runs.
    const std::vector<std::string> paths = {
        "/usr", "/a/b/c", "a/b", "/x/.profile", "/x/a.tar.gz", "/a b/c d.e", "/\xc3\xa9/t.x"};
    std::vector<std::string> arguments = {"dirname", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const std::vector<std::string> directories = OracleLines(arguments);
    // Without -a, basename would take a second argument as a suffix to remove, not as another
    // path.
    arguments = {"basename", "-a", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const std::vector<std::string> names = OracleLines(arguments);
    ASSERT_EQ(directories.size(), paths.size());
    ASSERT_EQ(names.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const FXString path = S(paths[i].c_str());
        EXPECT_EQ(U8(FXFileOps::directoryPart(path)), directories[i]) << paths[i];
        EXPECT_EQ(U8(FXFileOps::namePart(path)), names[i]) << paths[i];
    }
}

TEST(FilePathsTest, PathTextsByTheirRules) {
    struct Case {
        const char* path;
        const char* directory;
        const char* title;
        const char* extension;
        const char* without;
        const char* parent;
    };
    // The rows cover cases where the rules part from each other. For "/usr/lib/" directoryPart
    // cuts at the last "/" and gives "/usr/lib", while parentPath passes over it and gives "/usr".
    // In "/x.d/file" the only dot is in the directory, so there is no extension, and "/x/.profile"
    // has none because its dot begins the name.
    const Case cases[] = {
        {"/usr", "/", "usr", "", "/usr", "/"},
        {"usr", "", "usr", "", "usr", ""},
        {"/a/b/c", "/a/b", "c", "", "/a/b/c", "/a/b"},
        {"/x/.profile", "/x", ".profile", "", "/x/.profile", "/x"},
        {"/x/a.tar.gz", "/x", "a.tar", "gz", "/x/a.tar", "/x"},
        {"/x.d/file", "/x.d", "file", "", "/x.d/file", "/x.d"},
        {"/usr/lib/", "/usr/lib", "", "", "/usr/lib/", "/usr"},
        {"/", "/", "", "", "/", "/"},
        {"a//b", "a/", "b", "", "a//b", "a"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const FXString path = S(c.path);
        EXPECT_EQ(U8(FXFileOps::directoryPart(path)), c.directory) << c.path;
        EXPECT_EQ(U8(FXFileOps::titlePart(path)), c.title) << c.path;
        EXPECT_EQ(U8(FXFileOps::extensionPart(path)), c.extension) << c.path;
        EXPECT_EQ(U8(FXFileOps::withoutExtension(path)), c.without) << c.path;
        EXPECT_EQ(U8(FXFileOps::parentPath(path)), c.parent) << c.path;
        EXPECT_TRUE(FXFileOps::drivePart(path).empty());
    }
    // A relative path has nothing before its leading ".." parts that they could remove, so they
    // stay.
    EXPECT_EQ(U8(FXFileOps::normalize(S("../../a/./b"))), "../../a/b");
    EXPECT_EQ(U8(FXFileOps::normalize(S("a/./b/../c"))), "a/c");
    EXPECT_EQ(U8(FXFileOps::normalize(S("a//b/"))), "a/b/");
    EXPECT_EQ(U8(FXFileOps::normalize(S(".."))), "..");
    // The first ".." removes "a"; the second finds nothing left to remove and stays in front of
    // "b".
    EXPECT_EQ(U8(FXFileOps::normalize(S("a/../../b"))), "../b");
    EXPECT_TRUE(FXFileOps::isRootPath(S("/")));
    // The root test wants exactly one "/" and does not normalise, so "//" fails it.
    EXPECT_FALSE(FXFileOps::isRootPath(S("//")));
    EXPECT_TRUE(FXFileOps::isAbsolutePath(S("/a")));
    EXPECT_FALSE(FXFileOps::isAbsolutePath(S("a/")));
    EXPECT_TRUE(FXFileOps::currentDriveText().empty());
    EXPECT_TRUE(FXFileOps::changeDrive(S("c:")));
}

TEST(FilePathsTest, ExpandedPathsTakeHomesAndVariables) {
    const ScopedEnv home("HOME", "/root");
    const ScopedEnv value("FX_TEST_VALUE", "v1");
    // A null value stands for a variable that is not set, which must expand to nothing, without an
    // error.
    const ScopedEnv unset("FX_TEST_UNSET", nullptr);
    // The sixth field of a passwd entry is the home directory. It is read from the user database,
    // as "~root" must not depend on HOME.
    const std::string rootHome = OracleLines({"sh", "-c", "getent passwd root | cut -d: -f6"})[0];
    // "$FX_TEST_VALUE.b" ends its name at the ".", while "a${FX_TEST_VALUE}b" needs the braces,
    // since the "b" would otherwise join the name. A "~" counts only at the very start, so "x~/y"
    // is unchanged.
    const std::map<std::string, std::string> cases = {
        {"~/x", "/root/x"},
        {"$(HOME)/x", "/root/x"},
        {"${HOME}/x", "/root/x"},
        {"$HOME/x", "/root/x"},
        {"~root/x", rootHome + "/x"},
        {"~", "/root"},
        {"a/$FX_TEST_VALUE.b", "a/v1.b"},
        {"a${FX_TEST_VALUE}b", "av1b"},
        {"$FX_TEST_UNSET/x", "/x"},
        {"${FX_TEST_VALUE", "v1"},
        {"x~/y", "x~/y"},
    };
    for (const auto& [path, expanded] : cases) {
        EXPECT_EQ(U8(FXFileOps::expandPath(S(path.c_str()))), expanded) << path;
    }
    // The text first becomes "/root/a/../b"; only then does ".." remove "a".
    EXPECT_EQ(U8(FXFileOps::absolutePath(S("~/a/../b"))), "/root/b");
}

TEST(FilePathsTest, HomeDirectoriesComeFromHomeThenTheUserDatabase) {
    // This is the home of the user running the test, found by user id, and is the expected last
    // resort when no variable helps.
    const std::string uidHome =
        OracleLines({"sh", "-c", "getent passwd \"$(id -u)\" | cut -d: -f6"})[0];
    const std::string rootHome = OracleLines({"sh", "-c", "getent passwd root | cut -d: -f6"})[0];
    {
        // HOME decides for homeDirectory alone: a user asked for by name comes from the database,
        // and an unknown one gives "/".
        const ScopedEnv home("HOME", "/somewhere/else");
        EXPECT_EQ(U8(FXFileOps::homeDirectory()), "/somewhere/else");
        EXPECT_EQ(U8(FXFileOps::userHome(S("root"))), rootHome);
        EXPECT_EQ(U8(FXFileOps::userHome(S("no-such-user-here"))), "/");
    }
    // HOME stays unset from here to the end of the test, so the cases below reach the lookups that
    // come after it.
    const ScopedEnv noHome("HOME", nullptr);
    {
        // USER is asked before LOGNAME: the unknown name in LOGNAME must have no effect.
        const ScopedEnv user("USER", "root");
        const ScopedEnv login("LOGNAME", "no-such-user-here");
        EXPECT_EQ(U8(FXFileOps::homeDirectory()), rootHome);
    }
    {
        // A USER that is set but unknown does not lead on to LOGNAME; the user id decides instead.
        const ScopedEnv user("USER", "no-such-user-here");
        const ScopedEnv login("LOGNAME", "root");
        EXPECT_EQ(U8(FXFileOps::homeDirectory()), uidHome);
    }
    {
        // LOGNAME counts only when USER is not set at all.
        const ScopedEnv user("USER", nullptr);
        const ScopedEnv login("LOGNAME", "root");
        EXPECT_EQ(U8(FXFileOps::homeDirectory()), rootHome);
    }
    const ScopedEnv user("USER", nullptr);
    const ScopedEnv login("LOGNAME", nullptr);
    EXPECT_EQ(U8(FXFileOps::homeDirectory()), uidHome);
}

TEST(FilePathsTest, EnvironmentValuesComeWhole) {
    // A long value shows that nothing is cut on the way, and the two-byte letter added at its end
    // shows that the tail is converted too.
    const std::string longValue(3000, 'v');
    const ScopedEnv value("FX_TEST_LONG", (longValue + "\xc3\xa9").c_str());
    EXPECT_EQ(U8(FXFileOps::environmentValue(S("FX_TEST_LONG"))), longValue + "\xc3\xa9");
    // getenv answers with a pointer to units and environmentValue with an FXString, hence the two
    // different U8 helpers.
    EXPECT_EQ(TestSupport::U8(FXFileOps::getenv(S("FX_TEST_LONG"))), longValue + "\xc3\xa9");
    EXPECT_EQ(FXFileOps::getenv(S("FX_TEST_NOT_SET_AT_ALL")), nullptr);
    EXPECT_TRUE(FXFileOps::environmentValue(FXString()).empty());
    // A program started by name after this line would be looked up in these directories, so tool
    // runs belong above it.
    const ScopedEnv path("PATH", "/p/a:/p/b");
    EXPECT_EQ(U8(FXFileOps::executableSearchPath()), "/p/a:/p/b");
}

TEST(FilePathsTest, SearchPathListsFindTheFirstExistingEntry) {
    TestSupport::Sandbox box;
    box.WriteFile("lib/fxrc", "");
    box.MakeDir("etc");
    const FXString etc = S(box.File("etc").c_str());
    const FXString lib = S(box.File("lib").c_str());
    const FXString name(u"fxrc");
    // "etc" comes first but has no such file yet, so the search must go on to "lib".
    EXPECT_EQ(U8(FXFileOps::searchPathList(etc + u':' + lib, name)), box.File("lib/fxrc"));
    // The name is normalised to "fxrc" before it is joined to an entry, so the directory "x" need
    // not exist.
    EXPECT_EQ(U8(FXFileOps::searchPathList(etc + u':' + lib, S("./x/../fxrc"))),
              box.File("lib/fxrc"));
    // Now both directories hold the file, and the earlier entry must win.
    box.WriteFile("etc/fxrc", "");
    EXPECT_EQ(U8(FXFileOps::searchPathList(etc + u':' + lib, name)), box.File("etc/fxrc"));
    // An empty entry ends the search.
    EXPECT_TRUE(FXFileOps::searchPathList(S(box.File("none").c_str()) + u"::" + lib, name).empty());
    EXPECT_TRUE(FXFileOps::searchPathList(FXString(), name).empty());
    // An absolute name is taken when it exists.
    EXPECT_EQ(U8(FXFileOps::searchPathList(FXString(), S(box.File("lib/./fxrc").c_str()))),
              box.File("lib/fxrc"));
    // An absolute name that does not exist gives the empty text, without a search through the
    // list.
    EXPECT_TRUE(FXFileOps::searchPathList(lib, S(box.File("lib/none").c_str())).empty());
    // A relative entry is taken from the working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_TRUE(FXFileOps::changeDirectory(S(box.path().c_str())));
    EXPECT_EQ(U8(FXFileOps::searchPathList(S("etc"), name)), box.File("etc/fxrc"));
    // An empty path must be refused; the working directory is restored in the next step, as later
    // tests share it.
    EXPECT_FALSE(FXFileOps::changeDirectory(FXString()));
    ASSERT_TRUE(FXFileOps::changeDirectory(S(cwd)));
}

}  // namespace CORVALEN_UNIT
}  // namespace
