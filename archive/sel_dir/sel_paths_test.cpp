// select_paths over sandbox trees, compared with GNU find over the same include and exclude
// lists.
#include <gtest/gtest.h>

#include <set>

#include "archive/sel_dir/sel_dir.h"
#include "archive/sel_dir/testing/selection_walk.h"
#include "common/file/posix_dir.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using SelTesting::FindSet;
using SelTesting::Seen;
using SelTesting::Wide;
using SelTesting::WideList;

// The tree every case selects from.
void MakeTree(const TestSupport::Sandbox& box) {
    box.MakeDir("base");
    box.WriteFile("base/top.txt", "top of the tree\n");
    box.WriteFile("base/empty.txt", "");
    box.MakeDir("base/a");
    box.WriteFile("base/a/x.txt", "x\n");
    box.WriteFile("base/a/y.txt", "why\n");
    box.MakeDir("base/a/b");
    box.WriteFile("base/a/b/deep.bin", std::string(5000, 'q'));
    box.MakeDir("base/a/b/c");
    box.WriteFile("base/a/b/c/z.txt", "zed\n");
    box.MakeDir("base/a/empty");
    box.MakeDir("base/d");
    box.WriteFile("base/d/w.txt", "double u\n");
    box.MakeDir("base/d/e");
    box.WriteFile("base/d/e/v.txt", "vee\n");
}

// One pair of lists for select_paths. The label becomes part of the gtest case name, so it has to
// be unique within the suite and made of letters, digits or underscores.
struct PathCase {
    const char* label;
    std::vector<std::string> includes;
    std::vector<std::string> excludes;
};

// lstat does not follow a final symbolic link, so a dangling link still counts as present; a
// failure of any kind counts as absent.
bool Exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Drops every separator at the end, so "d//" gives "d", and a text of nothing but separators gives
// the empty string.
std::string StripTrailing(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

class SelectPathsTest : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override { MakeTree(box); }
    TestSupport::Sandbox box;
};

TEST_P(SelectPathsTest, WalkBelowTheBaseEqualsFind) {
    const PathCase& c = GetParam();
    posix_dir base(box.File("base"));
    // selection is declared after base and so is destroyed before it, while the directory it was
    // built from is still there.
    std::unique_ptr<ri_dir> selection(
        select_paths(&base, WideList(c.includes), WideList(c.excludes)));
    std::vector<std::string> includes;
    for (const std::string& include : c.includes) {
        // The expected set is built from the includes that exist on disk: {"nope", "d",
        // "a/none.txt"} shrinks to {"d"}. Empty includes are dropped too, and an empty list then
        // stands for the whole base.
        if (!include.empty() && Exists(box.File("base/" + include))) {
            includes.push_back(include);
        }
    }
    const bool nothing =
        (c.includes.empty() || (c.includes.size() == 1 && c.includes[0].empty())) &&
        c.excludes.empty();
    // A null selection is expected in two situations: the lists ask for nothing, as with {""} and
    // no excludes, or names were given and none exists, as with {"nope", "a/none"}. {""} with the
    // exclude "a" is neither and goes on to the comparison.
    if (nothing || (!c.includes.empty() && !c.includes[0].empty() && includes.empty())) {
        EXPECT_EQ(selection, nullptr);
        return;
    }
    ASSERT_NE(selection, nullptr);
    // find cannot name a path with a trailing separator in -path; the selection ignores it.
    std::vector<std::string> excludes;
    for (const std::string& exclude : c.excludes) {
        excludes.push_back(StripTrailing(exclude));
    }
    const auto expected = FindSet(box.File("base"), includes, excludes);
    std::map<std::string, Seen> seen;
    std::map<std::string, std::vector<std::string>> order;
    SelTesting::WalkBelow(*selection, box.File("base"), seen, &order);
    std::set<std::string> want, got;
    for (const auto& [path, what] : expected) {
        want.insert(path);
    }
    for (const auto& [path, what] : seen) {
        got.insert(path);
    }
    EXPECT_EQ(got, want);
    for (const auto& [path, what] : expected) {
        auto found = seen.find(path);
        // Already reported by the comparison of the two sets; skipping it keeps found from being
        // dereferenced at the end of the map.
        if (found == seen.end()) {
            continue;
        }
        EXPECT_EQ(found->second.type >= 0x80, what.first == 'd') << path;
        if (what.second >= 0) {
            EXPECT_EQ(found->second.size, what.second) << path;
        }
    }
    // A directory taken whole lists its entries in the real directory's order.
    std::vector<std::string> whole = includes;
    if (includes.empty()) {
        whole.push_back("");
    }
    for (const auto& [dir, names] : order) {
        bool isWhole = false;
        for (const std::string& include : whole) {
            const std::string root = StripTrailing(include);
            // The added "/" keeps a prefix from matching half a name: include "a" covers "a" and
            // "a/b" but would not cover "ab". An empty root covers every directory.
            if (root.empty() || dir == root || dir.rfind(root + "/", 0) == 0) {
                isWhole = true;
            }
        }
        // The base itself has the empty path and is not looked up in seen, which holds what lies
        // below it.
        if (!isWhole || (!dir.empty() && seen.count(dir) == 0)) {
            continue;
        }
        posix_dir real(box.File("base/" + dir));
        std::vector<std::string> listing = SelTesting::ListingOrder(real);
        std::vector<std::string> kept;
        for (const std::string& name : listing) {
            // The real listing is reduced to the selected names, so excluded entries leave gaps
            // but the relative order must still agree. With "a/b" and "a/y.txt" excluded, a is
            // compared on x.txt and empty alone.
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                kept.push_back(name);
            }
        }
        EXPECT_EQ(names, kept) << "order of " << dir;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SelectPathsTest,
    ::testing::Values(
        PathCase{"Files", {"top.txt", "a/x.txt", "a/b/c/z.txt"}, {}},
        PathCase{"Directories", {"a", "d"}, {}},
        PathCase{"ExcludesInsideIncludes", {"a", "d"}, {"a/b", "a/y.txt", "d/e/v.txt"}},
        PathCase{"IncludesInsideExcludes", {"a/b/c", "d/e"}, {"a/b", "d"}},
        PathCase{"TrailingSeparators", {"a/", "d//"}, {"a/b/"}},
        PathCase{"OneEmptyIncludeWithAnExclude", {""}, {"a"}},
        PathCase{"EmptyIncludeExcludingAFile", {""}, {"top.txt", "a/b/c"}},
        PathCase{"NothingAtAll", {}, {}}, PathCase{"OnlyAnEmptyInclude", {""}, {}},
        PathCase{"FileThenItsDirectory", {"a/b/c/z.txt", "a/x.txt", "a"}, {"a/empty"}},
        PathCase{"DirectoryThenAFileInIt", {"a", "a/x.txt", "d/e", "d"}, {}},
        PathCase{"MissingPathsAreSkipped", {"nope", "d", "a/none.txt"}, {"gone"}},
        PathCase{"NoIncludeResolves", {"nope", "a/none"}, {}}, PathCase{"WholeBase", {"."}, {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

}  // namespace CORVALEN_UNIT
}  // namespace
