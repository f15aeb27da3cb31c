// The union directory over two sandbox directories: listing order, the first answer, removal
// from every member, creation in the first member, "." folding back to the union, change
// reports from either member, and a union without members.
#include "file/union/list_union_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/testing/waiters.h"
#include "file/union/list_union_dir_iter.h"
#include "file/union/testing/union_listing.h"
#include "file/union/union_directory_factory.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using TestSupport::U16;
using TestSupport::U8;
using UnionTesting::LsOrder;
using UnionTesting::ReadAll;

std::unique_ptr<rio_dir> MakeUnion(std::vector<rio_dir*> members) {
    std::unique_ptr<rio_dir> joined(make_list_union_dir(members));
    EXPECT_NE(joined, nullptr);
    return joined;
}

uint32_t CodeOf(const file_object& object) {
    return object.last_error().GetCode();
}

// Two sandbox directories A and B as the members of a union, in that order.
class UnionOfTwo : public ::testing::Test {
protected:
    std::unique_ptr<rio_dir> Join() {
        first = new posix_dir(a.path());
        second = new posix_dir(b.path());
        return MakeUnion({first, second});
    }

    Sandbox a;
    Sandbox b;
    posix_dir* first = nullptr;  // owned by the union
    posix_dir* second = nullptr;
};

TEST_F(UnionOfTwo, ListsEveryMemberInOrderWithADoubleNameTwice) {
    a.WriteFile("same", "a");
    a.WriteFile("only-a", "AA");
    a.MakeDir("sub");
    b.WriteFile("same", "bbb");
    b.WriteFile("only-b", "B");
    std::unique_ptr<rio_dir> joined = Join();
    std::vector<std::string> expected = LsOrder(a.path());
    for (const std::string& name : LsOrder(b.path())) {
        expected.push_back(name);
    }

    std::unique_ptr<i_dir::iterator> it(joined->list());
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(joined->ok());
    std::vector<std::string> names;
    std::vector<std::string> sameContents;
    std::vector<std::unique_ptr<file_identifier>> sameIds;
    for (; it->ok(); it->next()) {
        names.push_back(U8(it->name()));
        if (names.back() == "same") {
            // The entry's member answers for it, through the iterator and its identifier alike.
            sameContents.push_back(ReadAll(joined->open_file_at(it.get())));
            EXPECT_EQ(it->size(), static_cast<int64_t>(sameContents.back().size()));
            sameIds.emplace_back(it->identifier());
        }
    }
    EXPECT_EQ(CodeOf(*it), file_error::end_of_file);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(sameContents, (std::vector<std::string>{"a", "bbb"}));
    ASSERT_EQ(sameIds.size(), 2u);
    ASSERT_NE(sameIds[0], nullptr);
    ASSERT_NE(sameIds[1], nullptr);
    EXPECT_EQ(ReadAll(joined->open_file_by_id(sameIds[1].get())), "bbb");
    EXPECT_EQ(ReadAll(joined->open_file_by_id(sameIds[0].get())), "a");
    std::unique_ptr<file_identifier> copy(sameIds[1]->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(joined->compare_ids(sameIds[1].get(), copy.get()), 0);
    EXPECT_NE(joined->compare_ids(sameIds[0].get(), sameIds[1].get()), 0);
    // By name, the first member that has it answers.
    EXPECT_EQ(ReadAll(joined->open_file(u"same")), "a");
    EXPECT_EQ(ReadAll(joined->open_file(u"only-b")), "B");
    EXPECT_EQ(joined->open_file(u"absent"), nullptr);
    EXPECT_NE(CodeOf(*joined), 0u);
}

TEST_F(UnionOfTwo, EmptyOrUnlistableMembersDoNotEndTheListing) {
    b.WriteFile("one", "1");
    b.WriteFile("two", "2");
    struct Case {
        const char* what;
        std::string firstPath;
    };
    const Case cases[] = {
        {"empty first member", a.path()},
        {"first member that cannot list", a.path() + "/missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<rio_dir> joined =
            MakeUnion({new posix_dir(c.firstPath), new posix_dir(b.path())});
        std::unique_ptr<i_dir::iterator> it(joined->list());
        ASSERT_NE(it, nullptr);
        std::vector<std::string> names;
        for (; it->ok(); it->next()) {
            names.push_back(U8(it->name()));
        }
        EXPECT_EQ(CodeOf(*it), file_error::end_of_file);
        EXPECT_EQ(names, LsOrder(b.path()));
    }
}

TEST_F(UnionOfTwo, IteratorsAndIdentifiersOutliveTheUnion) {
    a.WriteFile("x", "from a");
    b.WriteFile("y", "from b");
    std::unique_ptr<rio_dir> joined = Join();
    std::unique_ptr<i_dir::iterator> it(joined->list());
    ASSERT_NE(it, nullptr);
    std::unique_ptr<file_identifier> id(it->identifier());
    joined.reset();  // the members stay as long as the iterator and the identifier hold the list
    ASSERT_TRUE(it->ok());
    EXPECT_EQ(U8(it->name()), "x");
    it->next();
    ASSERT_TRUE(it->ok());
    EXPECT_EQ(U8(it->name()), "y");
    auto* unionId = dynamic_cast<list_union_dir_id*>(id.get());
    ASSERT_NE(unionId, nullptr);
    EXPECT_EQ(ReadAll(unionId->member()->open_file_by_id(unionId->inner())), "from a");
    it->next();
    EXPECT_EQ(CodeOf(*it), file_error::end_of_file);
    EXPECT_EQ(it->name(), nullptr);  // no member iterator left: the queries give null and 0
    EXPECT_EQ(it->size(), 0);
}

TEST_F(UnionOfTwo, RemovingANameRemovesItFromEveryMember) {
    struct Case {
        const char* what;
        std::vector<std::string> inA;
        std::vector<std::string> inB;
        std::u16string name;  // "$A" stands for A's absolute path
        uint32_t code;
        std::string gone;  // the file that must be missing from both afterwards
    };
    const Case cases[] = {
        {"in both", {"f"}, {"f"}, u"f", 0, "f"},
        {"in the second only", {}, {"f"}, u"f", 0, "f"},
        {"in neither", {"g"}, {"g"}, u"f", file_error::not_found, ""},
        {"below a sub-directory of both", {"d/f"}, {"d/f"}, u"d/f", 0, "d/f"},
        {"through \".\"", {"f"}, {"f"}, u"./f", 0, "f"},
        {"through the first member's own path", {"f"}, {"f"}, u"$A/f", 0, "f"},
        {"empty name", {"f"}, {"f"}, u"", file_error::not_found, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox one;
        Sandbox two;
        for (const std::string& name : c.inA) {
            one.WriteFile(name, "1");
        }
        for (const std::string& name : c.inB) {
            two.WriteFile(name, "2");
        }
        std::u16string name = c.name;
        if (name.rfind(u"$A", 0) == 0) {
            name = U16(one.path()) + name.substr(2);
        }
        std::unique_ptr<rio_dir> joined =
            MakeUnion({new posix_dir(one.path()), new posix_dir(two.path())});
        joined->remove_file(name.c_str());
        EXPECT_EQ(CodeOf(*joined), c.code);
        // What was named is gone from both; nothing else went.
        struct stat status {};
        if (!c.gone.empty()) {
            EXPECT_NE(::stat(one.File(c.gone).c_str(), &status), 0);
            EXPECT_NE(::stat(two.File(c.gone).c_str(), &status), 0);
        }
        for (const std::string& left : c.inA) {
            if (left != c.gone) {
                EXPECT_EQ(one.ReadFile(left), "1") << left;
            }
        }
        for (const std::string& left : c.inB) {
            if (left != c.gone) {
                EXPECT_EQ(two.ReadFile(left), "2") << left;
            }
        }
    }
}

// Creation goes to the first member; a copy of the name in a later member is removed only once
// the new file exists, so a creation that fails loses nothing.
TEST_F(UnionOfTwo, CreatingAFileReplacesLaterCopiesOnlyOnceItIsMade) {
    b.WriteFile("f", "old copy in b");
    std::unique_ptr<rio_dir> joined = Join();
    std::unique_ptr<rio_file> created(joined->create_read_write(u"f", 0, nullptr));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(joined->ok());
    ASSERT_TRUE(o_file::write_all(*created, "new", 3));
    created.reset();
    EXPECT_EQ(a.ReadFile("f"), "new");
    struct stat status {};
    EXPECT_NE(::stat(b.File("f").c_str(), &status), 0);
    EXPECT_EQ(ReadAll(joined->open_file(u"f")), "new");

    // The first member cannot make the file (a directory has the name): the second member's
    // copy stays, and the union reports the first member's failure.
    a.MakeDir("g");
    b.WriteFile("g", "keep me");
    EXPECT_EQ(joined->create_read_write(u"g", 0, nullptr), nullptr);
    EXPECT_NE(CodeOf(*joined), 0u);
    EXPECT_EQ(b.ReadFile("g"), "keep me");

    // Through the write side's create_file, into a sub-directory of the first member.
    a.MakeDir("d");
    b.WriteFile("d/h", "old");
    std::unique_ptr<o_file> viaWriteSide(
        static_cast<o_dir&>(*joined).create_file(u"d/h", 0, nullptr));
    ASSERT_NE(viaWriteSide, nullptr);
    viaWriteSide.reset();
    EXPECT_EQ(a.ReadFile("d/h"), "");
    EXPECT_NE(::stat(b.File("d/h").c_str(), &status), 0);
}

TEST_F(UnionOfTwo, CreatingInAUnionWhoseMembersAreOneDirectoryKeepsTheFile) {
    std::unique_ptr<rio_dir> joined = MakeUnion({new posix_dir(a.path()), new posix_dir(a.path())});
    std::unique_ptr<rio_file> created(joined->create_read_write(u"f", 0, nullptr));
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(o_file::write_all(*created, "kept", 4));
    created.reset();
    EXPECT_EQ(a.ReadFile("f"), "kept");
}

TEST_F(UnionOfTwo, DotAndPathsBackToThisLevelGiveTheUnionAgain) {
    a.WriteFile("x", "1");
    b.WriteFile("y", "2");
    b.MakeDir("only-b/inner");
    std::unique_ptr<rio_dir> joined = Join();

    std::unique_ptr<rio_dir> again(joined->open_dir(u"."));
    ASSERT_NE(again, nullptr);
    auto* union_again = dynamic_cast<list_union_dir*>(again.get());
    ASSERT_NE(union_again, nullptr);
    EXPECT_EQ(union_again->members(), static_cast<list_union_dir*>(joined.get())->members());
    EXPECT_EQ(joined->relation(again.get()), 0);
    std::unique_ptr<i_dir::iterator> it(again->list());
    std::vector<std::string> names;
    for (; it != nullptr && it->ok(); it->next()) {
        names.push_back(U8(it->name()));
    }
    std::vector<std::string> expected = LsOrder(a.path());
    for (const std::string& name : LsOrder(b.path())) {
        expected.push_back(name);
    }
    EXPECT_EQ(names, expected);

    const char16_t* path = u"y";
    std::unique_ptr<rio_dir> pathDir(joined->open_path_dir(&path));
    EXPECT_NE(dynamic_cast<list_union_dir*>(pathDir.get()), nullptr);
    EXPECT_EQ(std::u16string(path), u"y");

    // A sub-directory held by the second member only: the second member's, not a union.
    std::unique_ptr<rio_dir> sub(joined->open_dir(u"only-b"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(U8(sub->path()), b.path() + "/only-b/");
    EXPECT_EQ(dynamic_cast<list_union_dir*>(sub.get()), nullptr);
    EXPECT_EQ(joined->relation(sub.get()), 1);
    Sandbox elsewhere;
    posix_dir unrelated(elsewhere.path());
    EXPECT_EQ(joined->relation(&unrelated), 2);
    std::unique_ptr<rio_dir> reversed =
        MakeUnion({new posix_dir(b.path()), new posix_dir(a.path())});
    EXPECT_EQ(joined->relation(reversed.get()), 2);
    EXPECT_EQ(joined->open_dir(u"absent"), nullptr);
}

TEST_F(UnionOfTwo, WritesGoToTheFirstMemberAndRenamesToTheMemberThatHasTheName) {
    b.WriteFile("old", "2");
    std::unique_ptr<rio_dir> joined = Join();
    joined->make_dir(u"made", 0755);
    EXPECT_TRUE(joined->ok());
    EXPECT_TRUE(a.IsDir("made"));
    EXPECT_FALSE(b.IsDir("made"));

    joined->rename(u"old", u"new");
    EXPECT_TRUE(joined->ok());
    EXPECT_EQ(b.ReadFile("new"), "2");
    joined->rename(u"absent", u"other");
    EXPECT_NE(CodeOf(*joined), 0u);

    b.MakeDir("gone");
    joined->remove_dir(u"gone");
    EXPECT_TRUE(joined->ok());
    EXPECT_FALSE(b.IsDir("gone"));

    // The operations the union leaves to the interface's default.
    joined->set_mode(u"new", 0600);
    EXPECT_EQ(CodeOf(*joined), file_error::not_supported);

    // The first member states the syntax and the kind.
    EXPECT_EQ(joined->separator(), u'/');
    EXPECT_FALSE(joined->is_separator(u'\\'));
    EXPECT_EQ(joined->dir_type(), static_cast<uint32_t>(file_type_posix_dir));
    EXPECT_EQ(U8(joined->path()), a.path() + "/");
}

class recording_sink : public i_dir::notification {
public:
    void changed(i_dir& dir) override {
        last.store(&dir);
        calls.fetch_add(1);
    }
    std::atomic<int> calls{0};
    std::atomic<i_dir*> last{nullptr};
};

// Changes the directory and gives it a modification time of its own, so that the change shows
// even within one tick of the file system's clock.
void Change(const Sandbox& dir, const std::string& name, int64_t stamp) {
    dir.WriteFile(name, name);
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
}

TEST_F(UnionOfTwo, AChangeInEitherMemberReachesTheUnionsSink) {
    using Common::Testing::Eventually;
    std::unique_ptr<rio_dir> joined = Join();
    auto* sink = new recording_sink;
    struct Step {
        Sandbox* changed;
        posix_dir* member;
        int64_t stamp;
    };
    const Step steps[] = {{&b, second, 1000}, {&a, first, 2000}};
    int expected = 0;
    for (const Step& step : steps) {
        // Installed again for each report: a member reports once until it is re-armed.
        joined->set_notification(sink);
        ASSERT_TRUE(joined->ok());
        ASSERT_TRUE(Eventually([&] { return step.member->watch_looks() >= 1; }));
        Change(*step.changed, "file" + std::to_string(step.stamp), step.stamp);
        ++expected;
        ASSERT_TRUE(Eventually([&] { return sink->calls.load() >= expected; }));
        EXPECT_EQ(sink->last.load(), static_cast<i_dir*>(joined.get()));
    }
    joined.reset();  // detaches the sink from the members and drops the union's reference
    sink->release();
}

TEST(UnionWithoutMembers, AnswersTheDefaults) {
    std::unique_ptr<rio_dir> joined = MakeUnion({});
    EXPECT_EQ(joined->dir_type(), 137u);
    EXPECT_EQ(joined->separator(), u'\\');
    EXPECT_TRUE(joined->is_separator(u'/'));
    EXPECT_TRUE(joined->is_separator(u'\\'));
    EXPECT_FALSE(joined->is_separator(u':'));
    EXPECT_EQ(joined->open_file(u"x"), nullptr);
    EXPECT_EQ(CodeOf(*joined), file_error::not_found);
    EXPECT_EQ(joined->create_read_write(u"x", 0, nullptr), nullptr);
    EXPECT_EQ(CodeOf(*joined), file_error::not_found);
    joined->make_dir(u"x", 0755);
    EXPECT_EQ(CodeOf(*joined), file_error::not_found);
    joined->remove_file(u"x");
    EXPECT_EQ(CodeOf(*joined), file_error::not_found);
    uint64_t total = 1;
    uint64_t free = 1;
    uint64_t available = 1;
    joined->space(total, free, available);
    EXPECT_EQ(total + free + available, 0u);
    EXPECT_EQ(CodeOf(*joined), file_error::not_found);
    std::unique_ptr<i_dir::iterator> it(joined->list());
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->ok());
    EXPECT_EQ(it->name(), nullptr);
    EXPECT_EQ(joined->relation(joined.get()), 2);
}

TEST(UnionFactory, RefusedMembersStayWithTheCaller) {
    Sandbox box;
    auto* member = new posix_dir(box.path());
    // A null member refuses the whole union; the other member is the caller's again.
    EXPECT_EQ(make_list_union_dir({member, nullptr}), nullptr);
    EXPECT_EQ(U8(member->path()), box.path() + "/");
    delete member;
}

}  // namespace CORVALEN_UNIT
}  // namespace
