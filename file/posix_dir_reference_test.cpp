// Directory references with POSIX syntax over the test driver. The sequences of changes run both
// through a reference and, with the C library, in a scratch directory of the real file system;
// outcomes and resulting trees (find | sort) must agree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "common/file/file_type.h"
#include "common/file/posix_dir.h"
#include "file/dir_operations.h"
#include "file/driver_backup.h"
#include "file/driver_objects.h"
#include "file/driver_path.h"
#include "file/driver_requests.h"
#include "file/testing/mounted_test_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using FileTesting::MountedTestVolume;
using TestSupport::U16;
using TestSupport::U8;

enum class Op { kCreate, kMkdir, kRename, kRmdir, kRemove };

// One change, run on the directory `dir` (a path below the root, "" for the root). A step that
// renames onto an existing name is one where the references differ from POSIX on purpose: they
// refuse with "exists" (0x40013) where POSIX replaces; it runs on the references only.
struct Step {
    Op op;
    const char* dir;
    const char* a;
    // Read for kRename only, as the new name. Like a, it counts from dir, or from the root when it
    // begins with "/".
    const char* b = "";
    bool ontoExisting = false;
};

// The steps build on one another: a step sees the tree the earlier ones left, so adding or
// removing one can change the outcome of those after it.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// The C library on the scratch directory; a name starting with "/" counts from the scratch root.
bool RunReal(const std::string& scratch, const Step& step) {
    // With dir "a/b" the name "../c/h" becomes scratch + "/a/b/../c/h". The kernel needs the
    // directories before ".." to exist, while join_posix_path drops them as text, so a step that
    // uses ".." in a missing directory could succeed on one side only.
    auto place = [&](const char* name) {
        if (name[0] == '/') {
            return scratch + name;
        }
        return scratch + (step.dir[0] != 0 ? "/" + std::string(step.dir) : "") + "/" + name;
    };
    const std::string a = place(step.a);
    switch (step.op) {
        case Op::kCreate: {
            // O_TRUNC without O_EXCL lets a create over an existing file succeed and empty it,
            // which is the outcome create_file is held to as well.
            const int fd = ::open(a.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
            return fd >= 0;
        }
        case Op::kMkdir:
            return ::mkdir(a.c_str(), 0755) == 0;
        case Op::kRename:
            return ::rename(a.c_str(), place(step.b).c_str()) == 0;
        case Op::kRmdir:
            return ::rmdir(a.c_str()) == 0;
        case Op::kRemove:
            return ::unlink(a.c_str()) == 0;
    }
    return false;
}

bool RunOurs(rio_dir& root, const Step& step, uint32_t& code) {
    // The outcome is kept in the reference the step runs on, not in root, so code and ok() are
    // read from dir before it is destroyed at the return.
    std::unique_ptr<rio_dir> dir(step.dir[0] != 0 ? root.open_dir(U16(step.dir).c_str())
                                                  : root.reopen());
    EXPECT_NE(dir, nullptr);
    const std::u16string a = U16(step.a);
    switch (step.op) {
        case Op::kCreate:
            // The new file object is deleted before the outcome is read, so no file stays open
            // into the next step; a null result leaves nothing to delete.
            std::unique_ptr<o_file>(dir->create_file(a.c_str(), 0, nullptr)).reset();
            break;
        case Op::kMkdir:
            dir->make_dir(a.c_str(), 0755);
            break;
        case Op::kRename:
            dir->rename(a.c_str(), U16(step.b).c_str());
            break;
        case Op::kRmdir:
            dir->remove_dir(a.c_str());
            break;
        case Op::kRemove:
            dir->remove_file(a.c_str());
            break;
    }
    code = dir->last_error().GetCode();
    return dir->ok();
}

// Lines "./path type" as find -printf '%p %y' gives them.
void ListOurs(rio_dir& dir, const std::string& prefix, std::vector<std::string>& lines) {
    std::unique_ptr<i_dir::iterator> entries(dir.list());
    ASSERT_NE(entries, nullptr);
    // The loop stops when ok() turns false, at the end of the directory as well as on a failure.
    // The check of end_of_file after the loop tells the two apart, so a listing cut short cannot
    // pass as complete.
    for (; entries->ok(); entries->next()) {
        const std::string path = prefix + "/" + U8(entries->name());
        const uint32_t type = entries->type();
        lines.push_back(path + (type == file_type_directory ? " d"
                                : type == file_type_symlink ? " l"
                                                            : " f"));
        if (type == file_type_directory) {
            std::unique_ptr<rio_dir> below(dir.open_dir_at(entries.get()));
            // A failed ASSERT returns from this call only; the callers further up the recursion go
            // on with their remaining entries.
            ASSERT_NE(below, nullptr);
            ListOurs(*below, path, lines);
        }
    }
    EXPECT_EQ(entries->last_error().GetCode(), file_error::end_of_file);
}

// Sorts its own copy. std::string compares bytes as unsigned values, as sort does under LC_ALL=C,
// so both texts have the same order whatever order the volume lists its entries in. The newline
// after each line matches the output of sort.
std::string Joined(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

const char* OpName(Op op) {
    switch (op) {
        case Op::kCreate:
            return "create";
        case Op::kMkdir:
            return "mkdir";
        case Op::kRename:
            return "rename";
        case Op::kRmdir:
            return "rmdir";
        case Op::kRemove:
            return "remove";
    }
    return "?";
}

// Success or failure is compared step by step and the whole tree once at the end. The tree check
// is needed because a step can report the expected outcome and still have changed the wrong entry.
TEST(PosixDirReferenceOracle, SequencesAgreeWithTheRealFileSystem) {
    // Traced through, "build and move" leaves a, a/c, a/c/b, a/c/b/f, a/new and top: g becomes h,
    // passes through a/b and a/c and ends as top, and "../../new" from a/c/b is a/new. "into its
    // own subtree" ends with b, b/c and b/c/c. "remove" leaves y and y/z, and "onto an existing
    // name" leaves m, m/x, n, n/q and p. A new step has to be fitted to the tree at its place in
    // the list.
    const Sequence sequences[] = {
        {"build and move",
         {{Op::kMkdir, "", "a"},
          {Op::kMkdir, "", "a/b"},
          {Op::kMkdir, "a", "c"},
          {Op::kCreate, "a/b", "f"},
          {Op::kCreate, "", "a/g"},
          {Op::kCreate, "a", "g"},  // an existing file is truncated
          {Op::kMkdir, "", "a"},    // exists
          {Op::kCreate, "", "a"},   // a directory
          {Op::kCreate, "", "missing/f"},
          {Op::kMkdir, "nope", "x"},  // a reference on a missing directory fails at its use
          {Op::kRename, "a", "g", "h"},
          {Op::kRename, "a", "h", "b/h"},
          {Op::kRename, "a/b", "h", "../c/h"},
          {Op::kRename, "a/b", "/a/c/h", "/top"},
          {Op::kRename, "", "top", "missing/top"},
          {Op::kRename, "", "zzz", "yyy"},
          {Op::kRename, "", "a/b", "a/c/b"},
          {Op::kCreate, "a/c/b", "../../new"}}},
        {"into its own subtree",
         {{Op::kMkdir, "", "a"},
          {Op::kMkdir, "a", "b"},
          {Op::kMkdir, "a/b", "c"},
          {Op::kRename, "", "a", "a/b/c/a"},
          {Op::kRename, "", "a", "a/x"},
          {Op::kRename, "a", "b", "b/c/b2"},
          {Op::kRename, "a/b", "c", "../../c"},
          {Op::kRename, "", "c", "a/b/c"},
          {Op::kRename, "a", "b", "/b"},
          {Op::kRename, "b", "c", "/a/c"},
          {Op::kRename, "", "a", "b/c"},
          {Op::kRename, "", "a", "b/a"},
          {Op::kRename, "b/a", "c", "../c"}}},
        {"remove",
         {{Op::kMkdir, "", "d"},
          {Op::kMkdir, "", "d/e"},
          {Op::kCreate, "d/e", "f"},
          {Op::kRmdir, "", "d"},    // full
          {Op::kRmdir, "", "d/e"},  // full
          {Op::kRemove, "d/e", "f"},
          {Op::kRemove, "d/e", "f"},  // gone
          {Op::kRmdir, "d", "e"},     // empty
          {Op::kRmdir, "", "d/e"},    // gone
          {Op::kCreate, "", "d/f2"},
          {Op::kRmdir, "", "d/f2"},  // a file
          {Op::kRemove, "", "d"},    // a directory
          {Op::kRemove, "d", "f2"},
          {Op::kRmdir, "d", "../d"},
          {Op::kMkdir, "", "x"},
          {Op::kMkdir, "x", "/y"},
          {Op::kMkdir, "x", "../y/z"},
          {Op::kRmdir, "y/z", "../../x"}}},
        {"onto an existing name",
         {{Op::kCreate, "", "p"},
          {Op::kCreate, "", "q"},
          {Op::kRename, "", "p", "q", true},
          {Op::kMkdir, "", "m"},
          {Op::kMkdir, "", "n"},
          {Op::kCreate, "n", "x"},
          {Op::kRename, "", "m", "n"},  // n is not empty: POSIX refuses too
          {Op::kRename, "", "p", "m"},  // onto a directory
          {Op::kRename, "", "n/x", "m/x"},
          {Op::kRename, "", "q", "n/q"}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // Created inside the loop, so the sequences cannot see each other's files. The real tree
        // gets a subdirectory of its own, which keeps anything else in the sandbox out of the
        // listing by find.
        TestSupport::Sandbox box;
        box.MakeDir("tree");
        const std::string scratch = box.File("tree");
        MountedTestVolume mount(box);
        auto root = mount.Root();
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + ": " + OpName(step.op) + " in '" + step.dir +
                         "': " + step.a + " " + step.b);
            uint32_t code = 0;
            const bool ours = RunOurs(*root, step, code);
            // Leaving out RunReal here keeps the two trees equal: the refused rename leaves both p
            // and q in place, while the C library would replace q and make p disappear.
            if (step.ontoExisting) {
                EXPECT_FALSE(ours);
                EXPECT_EQ(code, file_error::exists);
                continue;
            }
            const bool real = RunReal(scratch, step);
            // Only success is compared, because the C library reports errno values and not
            // file_error codes. The code is printed to explain a mismatch.
            EXPECT_EQ(ours, real) << "code " << std::hex << code;
        }
        std::vector<std::string> lines;
        ListOurs(*root, ".", lines);
        std::string found;
        // -mindepth 1 leaves out "." itself, which ListOurs does not list either. The doubled
        // backslash hands the two characters \n to find, which turns them into the line end.
        ASSERT_EQ(TestSupport::Shell("cd '" + scratch +
                                         "' && find . -mindepth 1 -printf '%p %y\\n' | LC_ALL=C "
                                         "sort",
                                     &found),
                  0);
        EXPECT_EQ(Joined(lines), found);
    }
}

// The members are built in the order box, mount, root and destroyed in reverse. That order must
// stay: mount is constructed from box, and root has to go before the driver that mount provides.
class PosixDirReferenceTest : public ::testing::Test {
protected:
    // Parents must come before their children in the list, as make_dir creates one level only. A
    // failed ASSERT leaves this helper but not the test that called it.
    void Make(std::initializer_list<const char*> dirs) {
        for (const char* dir : dirs) {
            root->make_dir(U16(dir).c_str(), 0755);
            ASSERT_TRUE(root->ok()) << dir;
        }
    }
    // A non-null result says nothing about the directory's existence, since open_dir only joins
    // the name; a missing one shows at the first real operation.
    std::unique_ptr<rio_dir> Open(rio_dir& from, const char* name) {
        std::unique_ptr<rio_dir> dir(from.open_dir(U16(name).c_str()));
        EXPECT_NE(dir, nullptr) << name;
        return dir;
    }

    TestSupport::Sandbox box;
    MountedTestVolume mount{box};
    std::unique_ptr<rio_dir> root = mount.Root();
};

TEST_F(PosixDirReferenceTest, OpeningDirectoriesJoinsNames) {
    Make({"a", "a/b"});
    struct Case {
        const char* from;
        const char* name;
        const char* path;
    };
    // The paths come from text alone: "/x/y" was not created and still opens. An absolute name
    // replaces the starting path, ".." at the root stays at the root, and doubled or trailing
    // slashes disappear before path() adds its single one.
    const Case cases[] = {
        {"", "a", "/a/"},  {"a", "..", "/"},         {"", "..", "/"},       {"a", "/x/y", "/x/y/"},
        {"a", ".", "/a/"}, {"a", "b/../b", "/a/b/"}, {"a", "b//", "/a/b/"}, {"a/b", "../..", "/"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<rio_dir> from =
            c.from[0] != 0 ? Open(*root, c.from) : std::unique_ptr<rio_dir>(root->reopen());
        std::unique_ptr<rio_dir> opened = Open(*from, c.name);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(U8(opened->path()), c.path) << c.from << " + " << c.name;
        // Even "." and ".." at the root must give a new object, because the caller deletes the
        // opened reference separately from the one it started with.
        EXPECT_NE(opened.get(), from.get());
    }
    EXPECT_EQ(root->open_dir(u""), nullptr);
    EXPECT_EQ(root->last_error().GetCode(), file_error::open);
    EXPECT_EQ(root->separator(), u'/');
    EXPECT_FALSE(root->is_separator(u'\\'));
    // open_path_dir: the directory part opened, the cursor moved to the last component.
    const char16_t* cursor = u"a/b/file";
    // The last slash of "a/b/file" is at index 3, so the cursor advances by 4. The plain name
    // further down has no slash, so the same directory is opened again and the cursor stays at its
    // start.
    std::unique_ptr<rio_dir> part(root->open_path_dir(&cursor));
    EXPECT_EQ(U8(part->path()), "/a/b/");
    EXPECT_EQ(U8(cursor), "file");
    const char16_t* plain = u"file";
    std::unique_ptr<rio_dir> here(root->open_path_dir(&plain));
    EXPECT_EQ(U8(here->path()), "/");
    EXPECT_EQ(U8(plain), "file");
}

TEST_F(PosixDirReferenceTest, Relations) {
    Make({"a", "a/b", "ab"});
    auto a = Open(*root, "a");
    auto ab = Open(*root, "ab");
    auto b = Open(*a, "b");
    // The joined path is "/a", equal to that of a although the two are different objects, so
    // relation has to compare paths and not just addresses.
    auto a2 = Open(*root, "a/b/..");
    EXPECT_EQ(a->relation(a.get()), 0);
    EXPECT_EQ(a->relation(a2.get()), 0);
    EXPECT_EQ(a->relation(b.get()), 1);
    // For the root the compared length is 1 and the character at index 0 is the slash itself, so
    // "/a/b" passes the boundary test and counts as below.
    EXPECT_EQ(root->relation(b.get()), 1);
    EXPECT_EQ(b->relation(a.get()), 2);
    // "/a" is a prefix of "/ab", but index 2 holds 'b' and not a slash, so the prefix alone does
    // not make it a parent.
    EXPECT_EQ(a->relation(ab.get()), 2) << "a sibling whose name extends this one's";
    EXPECT_EQ(a->relation(nullptr), 2);
    // A directory of another class fails the dynamic_cast in relation, whatever its path is.
    posix_dir host(box.path());
    EXPECT_EQ(root->relation(&host), 2);
    TestSupport::Sandbox other;
    MountedTestVolume second(other);
    auto secondRoot = second.Root();
    // Both paths are "/", so only the comparison of the drivers can tell these two roots apart.
    EXPECT_EQ(root->relation(secondRoot.get()), 2) << "another volume";
}

TEST_F(PosixDirReferenceTest, TheRootsOwnEntryAndLabel) {
    std::unique_ptr<i_dir::iterator> self(root->self_entry());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(U8(self->name()), "/");
    EXPECT_EQ(self->type(), 131u);
    EXPECT_EQ(self->size(), 0);
    std::unique_ptr<file_identifier> id(self->identifier());
    EXPECT_EQ(U8(dynamic_cast<the_identifier*>(id.get())->name()), "");
    // The root's entry stands alone: there is no parent listing to step through, so next() reports
    // not_supported where a listing would report its end.
    self->next();
    EXPECT_EQ(self->last_error().GetCode(), file_error::not_supported);

    Make({"sub"});
    auto sub = Open(*root, "sub");
    std::unique_ptr<i_dir::iterator> own(sub->self_entry());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(U8(own->name()), "sub");
    EXPECT_EQ(own->type(), file_type_directory);

    char16_t label[8] = {u'x', u'x'};
    // The buffer was filled with "xx" beforehand, so a zero first character shows that the failing
    // call emptied it.
    sub->volume_label(label, 8);
    EXPECT_EQ(label[0], 0);
    EXPECT_EQ(sub->last_error().GetCode(), file_error::not_supported);
    // Sets an error first; without one, ok() after the next call would prove nothing about
    // clearing.
    root->set_unsupported(1);
    root->volume_label(nullptr, 0);
    EXPECT_TRUE(root->ok()) << "a size of 0 only clears the error";
    // Five characters are the exact fit for "TEST" and its terminating zero.
    root->volume_label(label, 5);
    EXPECT_EQ(U8(label), "TEST");
    uint64_t total = 0, free = 0, available = 0;
    root->space(total, free, available);
    // Sizes are in bytes. With 800 sectors, for example, total is 409600, and free is (100 - 1) *
    // 4096 = 405504, one 4096-byte block less.
    EXPECT_EQ(total, mount.options().sectors * 512);
    EXPECT_EQ(free, (mount.options().sectors / 8 - 1) * 4096);
    EXPECT_EQ(available, free);
}

// Runs one call per case on the same reference and checks the code it leaves. Returned pointers go
// into a unique_ptr, so an object from a call that unexpectedly succeeds is still released.
TEST_F(PosixDirReferenceTest, BadArgumentsGetTheirOperationsCodes) {
    rio_dir& d = *root;
    struct Case {
        const char* what;
        std::function<void()> call;
        uint32_t code;
    };
    // The code belongs to the operation and not to the kind of mistake: a bad name is "open" for
    // set_mode, "create" for make_dir and "remove" for remove_dir. For make_node the name is
    // checked before the driver is asked, so only the valid name "n" gets as far as not_supported.
    const Case cases[] = {
        {"open_file", [&] { std::unique_ptr<i_file>(d.open_file(u"")).reset(); }, file_error::open},
        {"open_read_write", [&] { std::unique_ptr<rio_file>(d.open_read_write(nullptr)).reset(); },
         file_error::open},
        {"open_file_by_id", [&] { std::unique_ptr<i_file>(d.open_file_by_id(nullptr)).reset(); },
         file_error::open},
        {"create_file", [&] { std::unique_ptr<o_file>(d.create_file(u"", 0, nullptr)).reset(); },
         file_error::create},
        {"create_file in a missing directory",
         [&] { std::unique_ptr<o_file>(d.create_file(u"no/f", 0, nullptr)).reset(); },
         file_error::create},
        {"create_file at the root's own name",
         [&] { std::unique_ptr<o_file>(d.create_file(u"..", 0, nullptr)).reset(); },
         file_error::create},
        {"remove_file", [&] { d.remove_file(u""); }, file_error::remove},
        {"rename", [&] { d.rename(u"", u"x"); }, file_error::rename},
        {"rename the root", [&] { d.rename(u"/", u"x"); }, file_error::rename},
        {"rename onto the root", [&] { d.rename(u"x", u".."); }, file_error::rename},
        {"make_dir", [&] { d.make_dir(u"", 0); }, file_error::create},
        {"make_dir in a missing directory", [&] { d.make_dir(u"no/d", 0); }, file_error::create},
        {"remove_dir", [&] { d.remove_dir(u""); }, file_error::remove},
        {"remove_dir of the root", [&] { d.remove_dir(u"/"); }, file_error::remove},
        {"make_hard_link", [&] { d.make_hard_link(u"", u"x"); }, file_error::create},
        {"make_symlink", [&] { d.make_symlink(u"", u"x"); }, file_error::create},
        {"set_mode", [&] { d.set_mode(u"", 0644); }, file_error::open},
        {"set_owner", [&] { d.set_owner(u"", 0, 0); }, file_error::open},
        {"make_node", [&] { d.make_node(u"", 0, 0, 0, 0); }, file_error::open},
        {"make_node (the test driver has none)", [&] { d.make_node(u"n", 3, 0644, 0, 0); },
         file_error::not_supported},
        {"find_by_id", [&] { std::unique_ptr<i_dir::iterator>(d.find_by_id(nullptr)).reset(); },
         file_error::open},
        {"open_dir_at", [&] { std::unique_ptr<rio_dir>(d.open_dir_at(nullptr)).reset(); },
         file_error::open},
        {"an unknown request",
         [&] {
             uint32_t tag = control_tag("ABCD");
             d.control(&tag);
         },
         file_error::not_supported},
        {"SRSQ without a name",
         [&] {
             // The name is left unset, and the result is "open" and not not_supported: the check
             // of the name comes before the question whether the driver serves the request.
             srsq_request r;
             d.control(&r);
         },
         file_error::open},
        {"SRSQ (not served by the test driver)",
         [&] {
             srsq_request r;
             r.name = u"x";
             d.control(&r);
         },
         file_error::not_supported},
        {"RSTR with a bad name",
         [&] {
             // "a/b" is two components, so it is not a single name, and RestoreName answers such a
             // name with not_found.
             rstr_request r;
             r.name = u"a/b";
             d.control(&r);
         },
         file_error::not_found},
    };
    // Gives "rename onto the root" an existing source, so that its failure comes from the target
    // ".." and not from a missing x.
    std::unique_ptr<o_file>(root->create_file(u"x", 0, nullptr)).reset();
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(d.last_error().GetCode(), c.code) << c.what;
        // Without this, a call that reported nothing could pass on the code left by the case
        // before it.
        d.clear_error();
    }
}

// Counts the volume's lookups to show what a rename costs and which cached paths survive it.
// Moving a file leaves the paths of directories valid, so the cache can stay; renaming a directory
// changes its own path and those below it.
TEST_F(PosixDirReferenceTest, RenamingAFileNeitherWalksNorForgetsPaths) {
    Make({"a", "a/b", "c"});
    std::unique_ptr<o_file>(root->create_file(u"a/f", 0, nullptr)).reset();
    auto b = Open(*root, "a/b");
    std::unique_ptr<i_dir::iterator>(b->list()).reset();  // resolves and caches a and a/b
    const size_t cached = mount.driver().PathCacheSize();
    // Drops the lookups made by the setup, so that the list compared below holds those of the
    // rename alone.
    mount.volume().lookups.clear();
    root->rename(u"a/f", u"c/g");
    EXPECT_TRUE(root->ok());
    uint32_t id = 0;
    EXPECT_TRUE(mount.driver().CachedPathId(u"a/b", id)) << "the path cache is kept";
    EXPECT_EQ(mount.driver().PathCacheSize(), cached + 1) << "and gained the new parent";
    // Resolving the parents and asking whether f is a directory; no walk below c.
    std::vector<std::string> lookups;
    for (const UString& name : mount.volume().lookups) {
        lookups.push_back(U8(name));
    }
    // "a" is missing from the list because its path was cached by the listing of a/b. "c" is
    // looked up as the new parent, and "f" to find out what is being moved.
    EXPECT_EQ(lookups, (std::vector<std::string>{"c", "f"}));

    // A directory within one parent: no walk; the path cache starts over.
    mount.driver().ClearPathCache();
    mount.volume().lookups.clear();
    root->rename(u"a/b", u"a/b2");
    EXPECT_TRUE(root->ok());
    EXPECT_EQ(mount.driver().PathCacheSize(), 0u);
    lookups.clear();
    for (const UString& name : mount.volume().lookups) {
        lookups.push_back(U8(name));
    }
    // The cache was emptied before this rename, so "a" is looked up again; "b" is the source
    // itself. A lookup of anything below b would show up here as an extra name.
    EXPECT_EQ(lookups, (std::vector<std::string>{"a", "b"}));
    // The old reference keeps its path and fails at its next use.
    std::unique_ptr<i_dir::iterator>(b->list()).reset();
    // The reference still holds "/a/b", which is now a/b2. References are not updated by a rename,
    // so code that keeps one must open the new name itself.
    EXPECT_EQ(b->last_error().GetCode(), file_error::not_found);
}

TEST_F(PosixDirReferenceTest, RemovingADirectory) {
    Make({"full", "full/one", "empty", "held"});
    // Listing a directory makes the driver resolve it, which fills the path cache and creates the
    // directory objects that the later checks look for.
    std::unique_ptr<i_dir::iterator>(Open(*root, "full/one")->list()).reset();
    std::unique_ptr<i_dir::iterator>(Open(*root, "empty")->list()).reset();
    uint32_t id = 0;
    ASSERT_TRUE(mount.driver().CachedPathId(u"empty", id));
    // Saved because id is overwritten by the next lookup, and the path can no longer supply the id
    // once the directory is removed.
    const uint32_t emptyId = id;
    const uint32_t objects = mount.driver().directory_count();

    root->remove_dir(u"full");
    EXPECT_EQ(root->last_error().GetCode(), file_error::remove);
    EXPECT_TRUE(mount.driver().CachedPathId(u"full/one", id)) << "caches intact";
    // A refused removal must not throw away cached state: full still has a child, and both its
    // path and the number of directory objects stay as they were.
    EXPECT_EQ(mount.driver().directory_count(), objects);

    root->remove_dir(u"empty");
    EXPECT_TRUE(root->ok());
    EXPECT_FALSE(mount.driver().CachedPathId(u"empty", id));
    // The object has to go together with the path; checking by the saved id shows this even though
    // the path no longer resolves.
    EXPECT_FALSE(mount.driver().HasDirectoryObject(emptyId));

    // A directory object held by another operation is not removed.
    {
        Common::MutexLock lock(mount.driver().operation_lock());
        DirectoryHold hold(mount.driver().ResolvePath(u"/held"));
        // The directory is empty, so the hold is the only thing that can cause this refusal.
        root->remove_dir(u"held");
        EXPECT_EQ(root->last_error().GetCode(), file_error::remove);
    }
    // The hold and the lock ended with the block above, in that order, and the same call now
    // succeeds.
    root->remove_dir(u"held");
    EXPECT_TRUE(root->ok());
}

TEST_F(PosixDirReferenceTest, LinksModesAndTheDriversRequests) {
    std::unique_ptr<o_file> file(root->create_file(u"f", 0, nullptr));
    ASSERT_TRUE(o_file::write_all(*file, "abc", 3));
    file.reset();
    Make({"d"});
    // The new name comes first and the existing file second.
    root->make_hard_link(u"d/second", u"f");
    ASSERT_TRUE(root->ok());
    root->set_mode(u"d/second", 0600);
    ASSERT_TRUE(root->ok());
    // Reads the file through its first name after the mode was set through the second. Both names
    // lead to one inode, so the link count is 2 and the new mode shows here too.
    std::unique_ptr<i_dir::iterator> entry(root->find(u"f"));
    EXPECT_EQ(entry->link_count(), 2u);
    // The mask keeps the permission bits and drops the file type that mode() may carry above them.
    EXPECT_EQ(entry->mode() & 07777, 0600u);
    root->make_symlink(u"d/to-f", u"../f");
    std::unique_ptr<i_dir::iterator> link(Open(*root, "d")->find(u"to-f"));
    // The target is stored as written and not joined to a path: "../f" stays "../f".
    EXPECT_EQ(U8(link->link_target()), "../f");

    gsyp_request handle;
    // A value other than 0 beforehand, so that the 0 checked below must have been written by the
    // request.
    handle.volume = 99;
    root->control(&handle);
    EXPECT_TRUE(root->ok());
    EXPECT_EQ(handle.volume, 0u) << "not opened for a disk-administration volume";
    // Backup and restore come with the backup streams: not served yet.
    bkup_request backup;
    root->control(&backup);
    EXPECT_EQ(root->take_error().GetCode(), file_error::not_supported);
    rstr_request restore;
    restore.name = u"new";
    root->control(&restore);
    EXPECT_EQ(root->take_error().GetCode(), file_error::not_supported);
}

TEST(DriverPath, JoinSplitAndSingleNames) {
    struct Join {
        const char* path;
        const char* name;
        const char* joined;
    };
    // ".." removes one component and stops at the root, so "/a" with "../.." gives "/". An
    // absolute name discards the path before it, and "." and empty components vanish.
    const Join joins[] = {
        {"/", "a", "/a"},         {"/a", "b/c", "/a/b/c"}, {"/a", "/x", "/x"},
        {"/a/b", "..", "/a"},     {"/a", "../..", "/"},    {"/", "..", "/"},
        {"/a", "./b/./", "/a/b"}, {"/a", "", "/a"},        {"/a", "b//c//", "/a/b/c"}};
    for (const Join& j : joins) {
        EXPECT_EQ(U8(join_posix_path(U16(j.path), U16(j.name))), j.joined)
            << j.path << " + " << j.name;
    }
    EXPECT_EQ(U8(split_internal_path(u"/a/b").parent), "/a");
    // The parent of a top-level name is "/" and not an empty string, so it can be resolved like
    // other paths.
    EXPECT_EQ(U8(split_internal_path(u"/a").parent), "/");
    EXPECT_EQ(U8(split_internal_path(u"/a").leaf), "a");
    EXPECT_EQ(U8(split_internal_path(u"/").leaf), "");
    // "..." is an ordinary name: only one or two dots are special. "./a" is refused although it
    // names the same entry as "a", because the check looks at the text and does not reduce it
    // first.
    for (const char* good : {"a", "a.b", "..."}) {
        EXPECT_TRUE(is_single_name(U16(good))) << good;
    }
    for (const char* bad : {"", ".", "..", "/a", "./a", "../a", "a/b"}) {
        EXPECT_FALSE(is_single_name(U16(bad))) << bad;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
