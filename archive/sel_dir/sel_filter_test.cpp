// Selection filters: name masks through a callback that matches with fnmatch, compared with
// find -name; the merging of mask filters; kinds a callback filter never takes.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "archive/sel_dir/selection_dir.h"
#include "archive/sel_dir/testing/selection_walk.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using SelTesting::KindDir;
using SelTesting::Narrow;
using Strings = std::vector<std::string>;

// Stands in for a caller's callback: acceptAll is the one answer for files and directories alike,
// and the counters show whether the filter consulted it at all.
class FnmatchCallback : public SelectionCallback {
public:
    bool accept_dir(int32_t, rio_dir*, i_dir::iterator*, const UString&, const UString&) override {
        ++dirs;
        return acceptAll;
    }
    bool accept_file(int32_t, rio_dir*, const file_identifier*, i_dir::iterator*,
                     const UString&) override {
        // SelectedFile::accept tries the masks first, so a file that they reject never reaches
        // this counter.
        ++files;
        return acceptAll;
    }
    bool match_mask(rio_dir*, const char16_t* name, const UString& mask) override {
        // fnmatch takes the pattern before the name and returns 0 on a match. With no flags a
        // wildcard also matches a leading dot.
        return ::fnmatch(Narrow(mask.c_str()).c_str(), Narrow(name).c_str(), 0) == 0;
    }
    bool acceptAll = true;
    int dirs = 0;
    int files = 0;
};

MaskList Masks(const Strings& texts) {
    MaskList out;
    for (const std::string& text : texts) {
        out.push_back(SelTesting::Wide(text));
    }
    return out;
}

// Keeps the order of the list, so comparisons of its result also check the order in which a merge
// leaves the masks.
Strings Texts(const MaskList& masks) {
    Strings out;
    for (const UString& mask : masks) {
        out.push_back(Narrow(mask.c_str()));
    }
    return out;
}

// The tree holds files and a directory whose names start with x, so a mask such as x* shows
// whether it wrongly drops xdir along with x.bin and xray.txt.
class SelFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.MakeDir("base");
        box.WriteFile("base/top.txt", "t\n");
        box.WriteFile("base/x.bin", "b\n");
        box.WriteFile("base/xray.txt", "x\n");
        box.MakeDir("base/a");
        box.WriteFile("base/a/one.txt", "1\n");
        box.WriteFile("base/a/two.c", "2\n");
        box.MakeDir("base/a/xdir");
        box.WriteFile("base/a/xdir/in.bin", "i\n");
        box.WriteFile("base/a/xdir/in.txt", "i\n");
    }
    TestSupport::Sandbox box;
    // Must stay declared after box, whose File() its initializer calls. It is constructed before
    // SetUp creates the directory.
    posix_dir base{box.File("base")};
};

// A nonzero mode takes the files that match at least one mask; mode 0 leaves those files out.
struct MaskCase {
    const char* label;
    Strings masks;
    uint8_t mode;
};

class SelMaskTest : public SelFilterTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SelMaskTest, MasksSelectWhatFindNameGives) {
    const MaskCase& c = GetParam();
    FnmatchCallback callback;
    const FilterRef inner = make_counted<SelNodeFilterImpl>(&callback);
    NodeRef node =
        node_for_location(&base, nullptr, make_sub_filter(inner, Masks(c.masks), c.mode));
    selection_dir dir(DirRef(node->as_dir()));
    std::map<std::string, SelTesting::Seen> seen;
    SelTesting::WalkBelow(dir, box.File("base"), seen);
    std::set<std::string> got;
    for (const auto& [path, what] : seen) {
        got.insert(path);
    }
    // Masks apply to files only; directories are always walked.
    std::string names;
    for (size_t i = 0; i < c.masks.size(); ++i) {
        names += (i == 0 ? "-name '" : " -o -name '") + c.masks[i] + "'";
    }
    // For ExcludeTwo this gives ! \( -name '*.txt' -o -name '*.c' \), which leaves x.bin and
    // a/xdir/in.bin as the only files.
    const std::string test = c.mode != 0 ? "\\( " + names + " \\)" : "! \\( " + names + " \\)";
    std::string listing;
    // The -type d branch lets directories through whatever their names, -mindepth 1 drops base
    // itself, and %P prints paths relative to it, the form the walk's paths must have to compare
    // equal.
    ASSERT_EQ(
        TestSupport::Shell("cd '" + box.File("base") + "' && find . -mindepth 1 \\( -type d -o " +
                               test + " \\) -printf '%P\\n'",
                           &listing),
        0);
    std::set<std::string> want;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        want.insert(line);
    }
    EXPECT_EQ(got, want);
    EXPECT_GT(callback.dirs, 0);
}

// IncludeNothingMatches still expects a and a/xdir, because SelectedDir::accept ignores the masks.
INSTANTIATE_TEST_SUITE_P(Masks, SelMaskTest,
                         ::testing::Values(MaskCase{"IncludeTxt", {"*.txt"}, 1},
                                           MaskCase{"IncludeTwo", {"*.bin", "t*"}, 1},
                                           MaskCase{"ExcludeX", {"x*"}, 0},
                                           MaskCase{"ExcludeTwo", {"*.txt", "*.c"}, 0},
                                           MaskCase{"IncludeNothingMatches", {"*.none"}, 1}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                             // The label becomes part of the test's name, so it must be unique in
                             // the suite and free of spaces and punctuation.
                             return std::string(info.param.label);
                         });

// One merge of theirs into mine. The fields theirs and theirMode are read only when otherKind is
// 2.
struct MergeCase {
    const char* label;
    Strings mine;
    uint8_t myMode;
    int otherKind;  // 0 callback, 1 exclusion list, 2 masks
    Strings theirs;
    uint8_t theirMode;
    Strings merged;
    uint8_t mergedMode;
};

class SelMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(SelMergeTest, MergedMasks) {
    const MergeCase& c = GetParam();
    FnmatchCallback callback;
    const FilterRef inner = make_counted<SelNodeFilterImpl>(&callback);
    FilterRef mine = make_sub_filter(inner, Masks(c.mine), c.myMode);
    FilterRef other;
    if (c.otherKind == 0) {
        other = inner;
    } else if (c.otherKind == 1) {
        other = make_counted<SimpleSelNodeFilter>();
    } else {
        other = make_sub_filter(inner, Masks(c.theirs), c.theirMode);
    }
    // Merging works on a clone: the filter others share keeps its masks.
    FilterRef merged = mine->clone();
    merged->merge(*other);
    // The cast holds because cloning a mask filter yields another SelNodeSubFilterImpl.
    auto& result = static_cast<SelNodeSubFilterImpl&>(*merged);
    EXPECT_EQ(Texts(result.masks()), c.merged);
    EXPECT_EQ(result.mode(), c.mergedMode);
    EXPECT_EQ(Texts(static_cast<SelNodeSubFilterImpl&>(*mine).masks()), c.mine);
}

// IncludeWithExclude: one side takes only a, the other takes all but a and c, so together they
// miss only c and the mode turns to 0. ExcludeMinusInclude: a is taken by the other side, so only
// b stays left out. WithACallbackFilter ends with no masks, which restricts nothing, and keeps
// mode 1. WithMasklessMasks returns before the modes are compared, so mode 0 stays. An exclusion
// list leaves masks and mode untouched.
INSTANTIATE_TEST_SUITE_P(
    Merges, SelMergeTest,
    ::testing::Values(
        MergeCase{"IncludesUnite", {"a", "b"}, 1, 2, {"b", "c"}, 1, {"a", "b", "c"}, 1},
        MergeCase{"ExcludesIntersect", {"a", "b"}, 0, 2, {"b", "c"}, 0, {"b"}, 0},
        MergeCase{"ExcludeMinusInclude", {"a", "b"}, 0, 2, {"a"}, 1, {"b"}, 0},
        MergeCase{"IncludeWithExclude", {"a"}, 1, 2, {"a", "c"}, 0, {"c"}, 0},
        MergeCase{"WithACallbackFilter", {"a", "b"}, 1, 0, {}, 0, {}, 1},
        MergeCase{"WithMasklessMasks", {"a", "b"}, 0, 2, {}, 1, {}, 0},
        MergeCase{"WithAnExclusionList", {"a"}, 1, 1, {}, 0, {"a"}, 1}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.label); });

// Follows the path through InsertContainer: it asks each entry for masks with a gtms_request and,
// when there are some, wraps the caller's filter in a mask filter for the designated location
// alone.
TEST_F(SelFilterTest, AContainerEntrysMasksFilterTheLocationItDesignates) {
    // The container S's entry t designates T, which names the masks it is selected with.
    box.MakeDir("S");
    box.MakeDir("S/t");
    auto redirects = std::make_shared<SelTesting::Redirects>();
    for (uint8_t mode : {1, 0}) {
        (*redirects)[box.File("S/t")] = {box.File("base/a"), "Z", 0, {"*.txt", "x*"}, mode};
        FnmatchCallback callback;
        SelLocationList locations;
        SelLocation container;
        container.dir.reset(new KindDir({box.File("S"), "X", 143}, redirects));
        locations.push_back(std::move(container));
        Common::Error error;
        std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, nullptr, &error));
        ASSERT_NE(selection, nullptr);
        std::map<std::string, SelTesting::Seen> seen;
        // The walk starts at base/a, where the selected content lies, not at S/t, which only
        // points there.
        SelTesting::WalkBelow(*selection, box.File("base/a"), seen);
        std::set<std::string> got;
        for (const auto& [path, what] : seen) {
            got.insert(path);
        }
        if (mode != 0) {
            // two.c and in.bin match neither mask. In both modes xdir stays although x* matches
            // its name, since masks do not judge directories.
            EXPECT_EQ(got, (std::set<std::string>{"one.txt", "xdir", "xdir/in.txt"}));
        } else {
            EXPECT_EQ(got, (std::set<std::string>{"two.c", "xdir", "xdir/in.bin"}));
        }
    }
}

// The callback accepts everything, so a refusal can only come from the type check that
// SelectedDir::accept makes before calling it.
TEST_F(SelFilterTest, LocationKindsAreNeverAccepted) {
    FnmatchCallback callback;
    for (uint32_t kind : {150u, 151u, 0u}) {
        DirRef node = make_counted<SelectedDir>(new KindDir({box.File("base/a"), "", kind}),
                                                nullptr, UString(), 0, true);
        EXPECT_EQ(node->accept(&callback, nullptr, true), kind == 0) << kind;
        const FilterRef filter = make_counted<SelNodeFilterImpl>(&callback);
        // skip is the negation of accept, hence the reversed condition.
        EXPECT_EQ(filter->skip(*node, nullptr, true), kind != 0) << kind;
    }
}

// select_locations does not put the location itself to the filter, so a selection comes back even
// though the callback refuses everything. The refusals show only once the directory is listed.
TEST_F(SelFilterTest, AWholeDirectoryTheCallbackRejectsEndsAtOnceWithSuccess) {
    FnmatchCallback callback;
    callback.acceptAll = false;
    SelLocationList locations;
    SelLocation whole;
    whole.dir.reset(new posix_dir(box.File("base")));
    locations.push_back(std::move(whole));
    Common::Error error;
    std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, nullptr, &error));
    ASSERT_NE(selection, nullptr);
    EXPECT_FALSE(error);
    std::unique_ptr<i_dir> dir = SelTesting::OpenAt(*selection, box.File("base"));
    ASSERT_NE(dir, nullptr);
    std::unique_ptr<i_dir::iterator> it(dir->list());
    ASSERT_NE(it, nullptr);
    // The iterator passes over each refused entry while it is being set up, so it already stands
    // at the end before any call to next.
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    auto* node = static_cast<selection_dir*>(dir.get())->node().get();
    std::unique_ptr<SelNodeIterator> nodes = node->children_iterator(true);
    EXPECT_FALSE(nodes->valid());
    // CommonSelNodeIterator::error turns end_of_file into an empty error, so callers can tell an
    // empty listing from a failed one.
    EXPECT_FALSE(nodes->error());
    // Shows that the listing is empty because entries were refused, not because none were offered.
    EXPECT_GT(callback.files + callback.dirs, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
